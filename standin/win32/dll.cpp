// jedsim.dll: the stand-in editor as an in-process COM server. `regsvr32 jedsim.dll` registers
// it as "JED.App", `regsvr32 /u jedsim.dll` removes it.
#include <windows.h>

#include "boundary.h"
#include "com_ptr.h"
#include "jedsim.h"
#include "registry.h"

namespace {
HMODULE thisModule = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    // DllRegisterServer needs this handle to write the DLL's own path; with a null handle
    // ModulePath would name the host program, such as regsvr32.exe.
    thisModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, jedsim::kAppClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    // This ComPtr drops the creation reference on every way out, so on success the client is left
    // with just the reference that QueryInterface added.
    const jedsim::ComPtr<IClassFactory> factory(jedsim::NewAppFactory());
    return factory->QueryInterface(riid, ppv);
  } catch (...) {
    return jedsim::FailureStatus();
  }
}

STDAPI DllCanUnloadNow() {
  // Both counts must be zero: a client may hold a lock without any object, and unloading then
  // would take away code it still means to call.
  return jedsim::LiveObjects() == 0 && jedsim::ServerLocks() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  try {
    const std::wstring path = jedsim::win32::ModulePath(thisModule);
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return jedsim::win32::RegisterServer(jedsim::win32::Server::InProcess, path.c_str());
  } catch (...) {
    return jedsim::FailureStatus();
  }
}

STDAPI DllUnregisterServer() {
  try {
    return jedsim::win32::UnregisterServer(jedsim::win32::Server::InProcess);
  } catch (...) {
    return jedsim::FailureStatus();
  }
}
