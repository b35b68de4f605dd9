// jedsim: the stand-in editor. It serves "JED.App" with the application, level, sector and
// surface objects that Gradix drives, holds a level read from a scenario file (JEDSIM_LEVEL, or
// the built-in demo level) and writes a log of every call it receives (JEDSIM_LOG).
//
// The core is written against the platform layer's names only, so the same code runs linked into
// the portable build and inside the Windows COM servers.
#pragma once

#include "platform/platform.h"

namespace jedsim {

// The class id under which "JED.App" is registered.
extern const CLSID kAppClsid;
inline constexpr const char kProgId[] = "JED.App";

// A new class factory for the application object, holding one reference for the caller. Each
// application object it creates reads JEDSIM_LEVEL and JEDSIM_LOG at that moment.
IClassFactory* NewAppFactory();

// Objects of jedsim alive in this process; 0 when everything has been freed.
long LiveObjects();

}  // namespace jedsim
