// The walk over the level's surfaces (Run::ProcessSurfaces), and the report that ends a complete
// run (Run::FinishAndReport).
#pragma once

namespace gradix {

inline constexpr char kNoSurfaceSelected[] = "No Surface Selected";

}  // namespace gradix
