/*
 * Creates application objects from a scenario file, a scenario's text or the demo level, and
 * supplies the class factory through which COM clients ask for them. CreateInstance and both
 * CreateApplication functions end in Create, which builds a World, opens its log, reads the
 * scenario into it and gives the World to the new application object. The log comes first, so that
 * a refused scenario can still leave its reason there.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boundary.h"
#include "com_ptr.h"
#include "jedsim.h"
#include "objects.h"

namespace jedsim {

// {5C0D7E4A-2B19-4F63-A8D5-71E3C94B0A26}
const CLSID kAppClsid = {0x5c0d7e4a, 0x2b19, 0x4f63, {0xa8, 0xd5, 0x71, 0xe3, 0xc9, 0x4b, 0x0a, 0x26}};

namespace {

std::atomic<long> gServerLocks{0};

bool ReadWholeFile(const char* path, std::string& out) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  // fread answers 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it must be asked before the file is closed.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

HRESULT Refuse(World& world, const std::string& reason, HRESULT status, bool tell) {
  if (tell) std::fprintf(stderr, "jedsim: %s\n", reason.c_str());
  world.Line("create refused " + reason);
  return status;
}

// A null `text` means the file at `levelPath`, or the demo level when that is null or empty;
// `name` is then replaced.
HRESULT Create(const std::string* text, std::string_view name, const char* levelPath,
               const char* logPath, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  try {
    auto world = std::make_shared<World>();
    if (logPath != nullptr && *logPath != 0) {
      world->log = Log::Open(logPath);
      // A log that cannot be opened does not stop the creation; the editor runs without one.
      if (!world->log) std::fprintf(stderr, "jedsim: cannot write the log %s\n", logPath);
    }
    std::string fileText;
    if (text == nullptr) {
      if (levelPath != nullptr && *levelPath != 0) {
        name = levelPath;
        if (!ReadWholeFile(levelPath, fileText)) {
          return Refuse(*world, std::string(levelPath) + ": cannot be read", E_FAIL, true);
        }
      } else {
        name = "demo";
        fileText = kDemoScenario;
      }
      // `fileText` is declared outside the block above because `text` points at it until
      // ReadScenario is done.
      text = &fileText;
    }
    std::string error;
    if (!ReadScenario(*text, name, world->scenario, error)) {
      return Refuse(*world, error, E_FAIL, true);
    }
    if (world->scenario.absent) return Refuse(*world, "absent", REGDB_E_CLASSNOTREG, false);
    world->mapMode = world->scenario.mapMode;
    // `app` owns the reference from creation and QueryInterface adds the client's own, so an
    // object whose interface is refused is freed on return.
    const ComPtr<Object> app(NewApp(std::move(world)));
    return app->QueryInterface(riid, ppv);
  } catch (...) {
    return FailureStatus();
  }
}

class AppFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    return QueryClassFactory(this, riid, ppvObject);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                           void** ppvObject) override {
    // The aggregation refusal returns before Create would clear the pointer. A null one goes on to
    // Create, which answers E_POINTER.
    if (ppvObject != nullptr) *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateApplication(std::getenv("JEDSIM_LEVEL"), std::getenv("JEDSIM_LOG"), riid,
                             ppvObject);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    if (fLock) {
      ++gServerLocks;
    } else {
      --gServerLocks;
    }
    return S_OK;
  }

 private:
  ~AppFactory() = default;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT CreateApplication(const char* levelPath, const char* logPath, REFIID riid, void** ppv) {
  return Create(nullptr, {}, levelPath, logPath, riid, ppv);
}

HRESULT CreateApplicationFromText(std::string_view scenario, std::string_view name,
                                  const char* logPath, REFIID riid, void** ppv) {
  try {
    // The copy can throw for want of memory, so it is made inside the try.
    const std::string text(scenario);
    return Create(&text, name, nullptr, logPath, riid, ppv);
  } catch (...) {
    return FailureStatus();
  }
}

IClassFactory* NewAppFactory() { return new AppFactory(); }

long ServerLocks() { return gServerLocks.load(); }

}  // namespace jedsim
