/*
 * Writes and removes the registry entries through which COM finds the two servers. RegisterServer
 * creates keys from the parent down and carries one status through the chain, so the first failure
 * skips the remaining steps and becomes the result. UnregisterServer works the other way, from the
 * server's own key up to the keys both servers share. Both take their paths from ClassKeyPath and
 * ServerKeyName, so one finds what the other wrote.
 */
#include "registry.h"

#include <string>
#include <type_traits>

#include "jedsim.h"
#include "text.h"

namespace jedsim::win32 {
namespace {

// OLECHAR is wchar_t on Windows, so the editor's UTF-16 texts are the registry's wide texts.
static_assert(std::is_same_v<OleString, std::wstring>);

// An open registry key, closed when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  LONG Create(HKEY parent, const std::wstring& path) {
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
  }
  LONG Open(HKEY parent, const std::wstring& path) {
    return RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_);
  }
  // Sets a text value; an empty name sets the key's default value.
  LONG SetText(const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and counts the terminating null: "JED.App" has 7 characters, so (7 + 1)
    // * 2 = 16 bytes.
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring ClassIdText() {
  // A GUID in braces takes 38 characters and a terminating null, 39 in all.
  wchar_t text[40] = {};
  StringFromGUID2(kAppClsid, text, 40);
  return text;
}

std::wstring ClassKeyPath() { return L"CLSID\\" + ClassIdText(); }

const wchar_t* ServerKeyName(Server server) {
  return server == Server::InProcess ? L"InprocServer32" : L"LocalServer32";
}

HRESULT FromStatus(LONG status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

bool KeyExists(HKEY parent, const std::wstring& path) {
  Key key;
  return key.Open(parent, path) == ERROR_SUCCESS;
}

// Deletes a key with everything under it; a key that is not there is no failure.
LONG DeleteTree(HKEY parent, const std::wstring& path) {
  LONG status = RegDeleteTreeW(parent, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the buffer's size returned, so only a smaller length
    // proves the path whole. The buffer then grows from 260 to 520 characters and so on.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HRESULT RegisterServer(Server server, const wchar_t* modulePath) {
  const OleString progId = Ole(kProgId);
  const std::wstring classKey = ClassKeyPath();

  Key progIdKey, progIdClass, classRoot, classProgId, serverKey;
  LONG status = progIdKey.Create(HKEY_CLASSES_ROOT, progId);
  if (status == ERROR_SUCCESS) status = progIdKey.SetText(nullptr, progId);
  if (status == ERROR_SUCCESS) status = progIdClass.Create(progIdKey.Get(), L"CLSID");
  if (status == ERROR_SUCCESS) status = progIdClass.SetText(nullptr, ClassIdText());
  if (status == ERROR_SUCCESS) status = classRoot.Create(HKEY_CLASSES_ROOT, classKey);
  if (status == ERROR_SUCCESS) status = classRoot.SetText(nullptr, progId);
  if (status == ERROR_SUCCESS) status = classProgId.Create(classRoot.Get(), L"ProgID");
  if (status == ERROR_SUCCESS) status = classProgId.SetText(nullptr, progId);
  if (status == ERROR_SUCCESS) status = serverKey.Create(classRoot.Get(), ServerKeyName(server));
  if (status == ERROR_SUCCESS) {
    if (server == Server::InProcess) {
      status = serverKey.SetText(nullptr, modulePath);
      if (status == ERROR_SUCCESS) status = serverKey.SetText(L"ThreadingModel", L"Apartment");
    } else {
      // COM appends its own switches to this command line, so the path is quoted.
      status = serverKey.SetText(nullptr, L"\"" + std::wstring(modulePath) + L"\"");
    }
  }
  return FromStatus(status);
}

HRESULT UnregisterServer(Server server) {
  const std::wstring classKey = ClassKeyPath();
  // The server's own key goes first; if that fails, the shared keys stay untouched.
  LONG status = DeleteTree(HKEY_CLASSES_ROOT, classKey + L"\\" + ServerKeyName(server));
  if (status != ERROR_SUCCESS) return FromStatus(status);

  const Server other = server == Server::InProcess ? Server::Local : Server::InProcess;
  // The other server still needs the class key and the ProgID, so both stay while its key exists.
  if (KeyExists(HKEY_CLASSES_ROOT, classKey + L"\\" + ServerKeyName(other))) return S_OK;

  status = DeleteTree(HKEY_CLASSES_ROOT, classKey);
  if (status == ERROR_SUCCESS) status = DeleteTree(HKEY_CLASSES_ROOT, Ole(kProgId));
  return FromStatus(status);
}

}  // namespace jedsim::win32
