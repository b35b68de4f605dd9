// jedsim.exe: the stand-in editor as a COM local server.
//
//   jedsim.exe /RegServer     registers it as "JED.App" (LocalServer32)
//   jedsim.exe /UnregServer   removes that registration
//   jedsim.exe [-Embedding]   serves one client: COM starts it so for each CoCreateInstance
//
// The class object is registered for a single use, so every client gets a server of its own,
// started with the client's environment (JEDSIM_LEVEL, JEDSIM_LOG). The server ends once the
// object it made and everything that came from it have been freed, which is after the log's
// `end` line has been written. A server started by hand, before its client, creates the file
// that JEDSIM_READY names once its class object is registered: from then on a client's
// CoCreateInstance reaches it instead of starting a server of its own. Whoever started it
// withdraws it by deleting that file: a server that has made no object (no client has asked
// yet, or it refused the one that asked) then revokes its class object and ends (one that is
// merely killed leaves its registration behind, and the next client of the prefix is handed a
// server that no longer runs). A server that COM started and that refused its client ends at
// its next look, as it has no one to withdraw it. A scenario's `quit` ends the server at once,
// in the middle of the call it names.
#include <windows.h>

#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>

#include "boundary.h"
#include "com_ptr.h"
#include "jedsim.h"
#include "registry.h"
#include "text.h"

namespace {

using jedsim::ComPtr;

// How often the message loop looks whether everything has been freed, in milliseconds.
constexpr UINT kIdleCheckInterval = 20;

// The class object that COM hands to the client: the core's factory, plus what the server needs
// to know to end: whether it has made an object or refused one, and whether a client holds a
// lock.
class ServerFactory final : public IClassFactory {
 public:
  explicit ServerFactory(ComPtr<IClassFactory> core) : core_(std::move(core)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return jedsim::QueryClassFactory(this, riid, ppv);
  }
  // The factory lives on the stack of WinMain for the whole run; the count only guards it.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    const HRESULT status = core_->CreateInstance(outer, riid, ppv);
    if (SUCCEEDED(status)) {
      made_ = true;
    } else {
      refused_ = true;
    }
    return status;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    locks_ += lock ? 1 : -1;
    return S_OK;
  }

  bool Made() const { return made_; }
  bool Refused() const { return refused_; }
  bool Locked() const { return locks_ > 0; }

 private:
  ComPtr<IClassFactory> core_;
  ULONG refs_ = 0;
  long locks_ = 0;
  bool made_ = false;
  bool refused_ = false;
};

// A table-strong marshalling of the class object, held while the server serves, so that the
// object's stub outlives the client's reference to it. Without it the client's Release of the
// factory, which follows its CreateInstance at once, removes the last stub of IClassFactory, and
// Wine then takes that interface off its RPC server and waits for the calls on it to end. When
// the thread that answered CreateInstance has not yet finished with that call (a loaded
// machine), the wait misses its end and never returns: the apartment no longer dispatches, and
// the client waits in CoCreateInstance for ever. Let go of once the class object is revoked,
// when no client calls any more.
class FactoryAnchor {
 public:
  explicit FactoryAnchor(IClassFactory* factory) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
    ComPtr<IStream> held(stream);
    if (SUCCEEDED(CoMarshalInterface(stream, IID_IClassFactory, factory, MSHCTX_LOCAL, nullptr,
                                     MSHLFLAGS_TABLESTRONG))) {
      stream_ = std::move(held);
    }
  }
  ~FactoryAnchor() {
    if (!stream_) return;
    const LARGE_INTEGER start = {};
    stream_->Seek(start, STREAM_SEEK_SET, nullptr);
    CoReleaseMarshalData(stream_.Get());
  }
  FactoryAnchor(const FactoryAnchor&) = delete;
  FactoryAnchor& operator=(const FactoryAnchor&) = delete;

  bool Held() const { return static_cast<bool>(stream_); }

 private:
  ComPtr<IStream> stream_;
};

// The file JEDSIM_READY names, if any: created once the server serves (AnnounceReady), and
// deleted by whoever started the server to withdraw it (Withdrawn).
const char* ReadyFile() {
  const char* path = std::getenv("JEDSIM_READY");
  return path && *path ? path : nullptr;
}

void AnnounceReady(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool Withdrawn(const char* path) {
  return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

// Whether the server's work is done: everything it made has been freed (and no client holds a
// lock), or it made nothing and whoever started it has withdrawn it. A server that made nothing
// does not end when it refuses its client: the refusal's answer is still on its way then, and a
// server that ended at its next look (20 ms) was seen on a loaded machine to end before that
// answer had left (the client then read RPC_S_CALL_FAILED or ERROR_NOACCESS as the status of its
// CoCreateInstance). Started by COM, a server has no one to withdraw it and ends so all the same.
bool Done(const ServerFactory& factory, const char* ready) {
  if (factory.Made()) return !factory.Locked() && jedsim::LiveObjects() == 0;
  return ready ? Withdrawn(ready) : factory.Refused();
}

// The end of a server whose scenario has the editor quit: at once, in the middle of the call,
// with a status of its own.
constexpr UINT kQuitStatus = 3;
void QuitAtOnce() { TerminateProcess(GetCurrentProcess(), kQuitStatus); }

bool HasSwitch(const char* commandLine, const char* name) {
  for (const char* p = commandLine; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* word = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if ((*word == '/' || *word == '-') &&
        jedsim::EqualsIgnoreCase(std::string_view(word + 1, static_cast<size_t>(p - word - 1)),
                                 name)) {
      return true;
    }
  }
  return false;
}

// Registers the class object and serves until its client has let go of everything, or until
// whoever started the server withdraws it before any client came: gives the exit status.
int ServeWith(ServerFactory& factory) {
  const FactoryAnchor anchor(&factory);
  DWORD cookie = 0;
  if (!anchor.Held() || FAILED(CoRegisterClassObject(jedsim::kAppClsid, &factory,
                                                     CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                                                     &cookie))) {
    return 1;
  }
  const char* ready = ReadyFile();
  if (ready) AnnounceReady(ready);
  SetTimer(nullptr, 0, kIdleCheckInterval, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr && Done(factory, ready)) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoRevokeClassObject(cookie);
  return 0;
}

int Serve() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  jedsim::SetQuitAction(QuitAtOnce);
  // The factory outlives COM on this thread, which lets go of whatever it still holds of the
  // factory when it is uninitialised.
  ServerFactory factory(ComPtr<IClassFactory>(jedsim::NewAppFactory()));
  const int status = ServeWith(factory);
  CoUninitialize();
  return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR commandLine,
                   int /*show*/) {
  try {
    if (HasSwitch(commandLine, "RegServer")) {
      const std::wstring path = jedsim::win32::ModulePath(nullptr);
      if (path.empty()) return 1;
      return SUCCEEDED(jedsim::win32::RegisterServer(jedsim::win32::Server::Local, path.c_str()))
                 ? 0
                 : 1;
    }
    if (HasSwitch(commandLine, "UnregServer")) {
      return SUCCEEDED(jedsim::win32::UnregisterServer(jedsim::win32::Server::Local)) ? 0 : 1;
    }
    return Serve();
  } catch (...) {
    return 1;
  }
}
