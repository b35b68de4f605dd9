#include "plugin/surface.h"

#include <cmath>
#include <numbers>

#include "host/failure.h"
#include "host/jed.h"
#include "plugin/diagnostics.h"
#include "plugin/run.h"

namespace gradix {

namespace {

using platform::kFloatOverflow;

// A float's overflow, with the status that a conversion of the platform gives for it.
[[noreturn]] void Overflow() {
  throw host::FloatingPointFailure("Floating point overflow", DISP_E_OVERFLOW);
}

// Reads a normal component: a number the editor gives, as the nearest float.
float ReadComponent(const host::Variant& surface, host::Variant& working, jed::Query member) {
  jed::Read(surface, member, working);
  return UseValue(surface, member.name, working, [&] { return ToFloat(host::ToReal(working)); });
}

// Reads "surfflags" and writes it back with one added or taken away.
void ChangeFloorFlag(const host::Variant& surface, host::Variant& working, bool add) {
  const host::Variant one = host::Variant::FromInteger(1);
  jed::Read(surface, jed::surface::kChangedFlags, working);
  working = UseValue(surface, jed::surface::kChangedFlags.name, working, [&] {
    return add ? host::Add(working, one) : host::Subtract(working, one);
  });
  jed::Write(surface, jed::surface::kChangedFlags, host::Arg::Value(working));
}

}  // namespace

float ToFloat(double value) {
  if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow) Overflow();
  return static_cast<float>(value);
}

float DotProduct(Vec3 a, Vec3 b) {
  const long double sum = static_cast<long double>(a.x) * b.x +
                          static_cast<long double>(a.y) * b.y +
                          static_cast<long double>(a.z) * b.z;
  if (std::isnan(sum)) {
    // Infinity times zero is an invalid operation, whatever else came in; so are infinities of
    // opposite signs summed. A NaN that came in otherwise goes on: the comparison refuses it.
    // Either fault leaves a NaN in the sum, so a sum that is a number needs no looking into.
    const auto infinityTimesZero = [](float p, float q) {
      return (std::isinf(p) && q == 0.0f) || (p == 0.0f && std::isinf(q));
    };
    const bool nanIn = std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z) ||
                       std::isnan(b.x) || std::isnan(b.y) || std::isnan(b.z);
    if (infinityTimesZero(a.x, b.x) || infinityTimesZero(a.y, b.y) ||
        infinityTimesZero(a.z, b.z) || !nanIn) {
      throw host::FloatingPointFailure(host::kInvalidFloatingPoint);
    }
    return static_cast<float>(sum);
  }
  // Products of floats cannot overflow in extended precision; only the final rounding can.
  if (std::isfinite(sum) && std::fabs(sum) >= static_cast<long double>(kFloatOverflow)) {
    Overflow();
  }
  return static_cast<float>(sum);
}

long double FloorThreshold(std::int32_t angle) {
  // Reduced exactly in whole degrees, with cos(-a) = cos(a) = cos(360 - a), to 0..180.
  std::int64_t degrees = static_cast<std::int64_t>(angle);
  if (degrees < 0) degrees = -degrees;
  degrees %= 360;
  if (degrees > 180) degrees = 360 - degrees;
  switch (degrees) {
    case 0: return 1.0L;
    case 60: return 0.5L;
    case 90: return 0.0L;
    case 120: return -0.5L;
    case 180: return -1.0L;
    default:
      return std::cos(static_cast<long double>(degrees) * std::numbers::pi_v<long double> /
                      180.0L);
  }
}

bool IsBelowThreshold(float up, long double threshold) {
  if (std::isnan(up)) throw host::FloatingPointFailure(host::kInvalidFloatingPoint);
  return threshold < static_cast<long double>(up);
}

bool IsFloorSurface(host::Variant surface) {
  host::Variant flags;
  jed::Read(surface, jed::surface::kFloorTestFlags, flags);
  return UseValue(surface, jed::surface::kFloorTestFlags.name, flags, [&] {
    const host::Variant remainder = host::Remainder(flags, host::Variant::FromInteger(2));
    return host::Compare(remainder, host::Variant::FromInteger(0)) != host::Ordering::Equal;
  });
}

void Run::ProcessSurface(long double threshold, std::int32_t sectorIndex,
                         std::int32_t surfaceIndex) {
  surfaceSectorAt = sectorIndex;
  surfaceAt = surfaceIndex;
  // The editor may write into both indices; they are this call's own copies.
  jed::Read(Level, jed::level::kGetSurface, Surface,
            {host::Arg::IntRef(sectorIndex), host::Arg::IntRef(surfaceIndex)});

  host::Variant working;
  Vec3 normal;
  normal.x = ReadComponent(Surface, working, jed::surface::kNormalX);
  normal.y = ReadComponent(Surface, working, jed::surface::kNormalY);
  normal.z = ReadComponent(Surface, working, jed::surface::kNormalZ);
  const float up = DotProduct(normal, UpVector);

  if (IsBelowThreshold(up, threshold)) {
    if (!IsFloorSurface(Surface)) {
      ChangeFloorFlag(Surface, working, true);
      CountOne(FlagsAdded);
    }
  } else if (RemoveFloorFlag && IsFloorSurface(Surface)) {
    ChangeFloorFlag(Surface, working, false);
    CountOne(FlagsRemoved);
  }
  CountOne(SurfacesProcessed);
  jed::Call(Surface, jed::surface::kRelease);
}

}  // namespace gradix
