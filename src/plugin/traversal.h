// The walk over the level's surfaces, and the report that ends a complete run.
#pragma once

namespace gradix {

inline constexpr char kNoSurfaceSelected[] = "No Surface Selected";

// Every surface of every sector (ProcessAll), or every selected surface, each after its own
// progress dot, handed to ProcessSurface. Every bound is read from the editor once.
void ProcessSurfaces();

// Closes the connection, writes the report and waits for Enter.
void FinishAndReport();

}  // namespace gradix
