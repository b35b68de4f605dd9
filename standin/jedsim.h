// jedsim: the stand-in editor. It serves "JED.App" with the application, level, sector and
// surface objects that Gradix drives, holds a level read from a scenario file (JEDSIM_LEVEL, or
// the built-in demo level) and writes a log of every call it receives (JEDSIM_LOG).
//
// The core is written against the platform layer's names only, so the same code runs linked into
// the portable build and inside the Windows COM servers. It takes from that layer only what
// Windows itself provides (VARIANT, BSTR, the COM interfaces); its conversions, value rules and
// smart pointer are its own, independent of the program it checks (README.md).
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace jedsim {

// The class id under which "JED.App" is registered.
extern const CLSID kAppClsid;
inline constexpr const char kProgId[] = "JED.App";

// A new class factory for the application object, holding one reference for the caller. Each
// application object it creates reads JEDSIM_LEVEL and JEDSIM_LOG at that moment.
IClassFactory* NewAppFactory();

// Creates an application object and answers the interface `riid` of it. `levelPath` names the
// scenario file (null or empty: the demo level), `logPath` the log (null or empty: no log).
// A scenario that cannot be read, or one that says `absent`, refuses creation: E_FAIL for a
// scenario that cannot be read (the reason goes to standard error and to the log),
// REGDB_E_CLASSNOTREG for an absent editor.
HRESULT CreateApplication(const char* levelPath, const char* logPath, REFIID riid, void** ppv);
// The same from the text of a scenario; `name` stands for the file in messages.
HRESULT CreateApplicationFromText(std::string_view scenario, std::string_view name,
                                  const char* logPath, REFIID riid, void** ppv);

// Objects of jedsim alive in this process (application, level, sectors, surfaces and the objects
// that DISPATCH values hand out; class factories are not counted); 0 when everything has been
// freed.
long LiveObjects();

// What the editor does when a scenario has it quit (HOW `quit`), after its log's last line: by
// default nothing more than to fail every later call with RPC_S_CALL_FAILED, as where it runs in
// its client's process; jedsim.exe ends its process at once.
void SetQuitAction(void (*action)());

// Locks taken with IClassFactory::LockServer and not yet given back, for a server that decides
// whether it may unload.
long ServerLocks();

}  // namespace jedsim
