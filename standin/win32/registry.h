// Registration of jedsim as "JED.App" in HKEY_CLASSES_ROOT:
//
//   HKCR\JED.App\CLSID                          = {class id}
//   HKCR\CLSID\{class id}\ProgID                = JED.App
//   HKCR\CLSID\{class id}\InprocServer32        = path of jedsim.dll, ThreadingModel Apartment
//   HKCR\CLSID\{class id}\LocalServer32         = "path of jedsim.exe"
//
// The two servers share the class id. Removing one server leaves the other's registration
// intact; the ProgID and the class key go with the last server.
#pragma once

#include <windows.h>

#include <string>

namespace jedsim::win32 {

enum class Server { InProcess, Local };

// `modulePath` is the full path of jedsim.dll or jedsim.exe.
HRESULT RegisterServer(Server server, const wchar_t* modulePath);
// Succeeds also when nothing was registered.
HRESULT UnregisterServer(Server server);

// The full path of a loaded module (nullptr: the program itself); empty when it cannot be read.
std::wstring ModulePath(HMODULE module);

}  // namespace jedsim::win32
