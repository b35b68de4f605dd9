// Classification of one surface by the upward component of its normal, and the update of its
// floor flag (the lowest bit of its flags) in Run::ProcessSurface.
#pragma once

#include <cstdint>

#include "host/variant.h"

namespace gradix {

struct Vec3 {
  float x;
  float y;
  float z;
};

// The editor's upward direction is the z axis. Named like the run's state, as
// RequiredHostVersion is (connection.cpp), not as the project names its constants.
// NOLINTNEXTLINE(readability-identifier-naming)
inline constexpr Vec3 UpVector{0.0f, 0.0f, 1.0f};

// a.x*b.x + a.y*b.y + a.z*b.z, carried in extended precision and rounded once to a float.
// Infinity times zero (or opposite infinities summed) and a sum too large for a float raise
// host::FloatingPointFailure.
float DotProduct(Vec3 a, Vec3 b);

// A finite or infinite double as the nearest float; a finite value too large for a float
// raises host::FloatingPointFailure.
float ToFloat(double value);

// The cosine of `angle` degrees in extended precision: exact where it is rational (multiples of
// 60 and 90 degrees), otherwise the extended cosine of the angle reduced modulo 360 in whole
// numbers. A negative angle gives the same value as its absolute value.
long double FloorThreshold(std::int32_t angle);

// True when a surface whose up component is `up` lies below `threshold` (a FloorThreshold), that
// is when the threshold is less than `up`. A NaN raises host::FloatingPointFailure.
bool IsBelowThreshold(float up, long double threshold);

// True when the surface's flags ("SurfFlags") are odd. Takes its own reference to the surface
// for the length of the call.
bool IsFloorSurface(host::Variant surface);

}  // namespace gradix
