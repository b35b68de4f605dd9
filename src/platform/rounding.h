// How a number is rounded when it changes kind, as oleaut32 rounds it. The program's own
// conversions apply these rules on every platform, and the portable layer's VariantChangeTypeEx
// does too, so that both give what Windows gives.
#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The nearest integer, a half to the even neighbour, whatever the floating-point unit's
// rounding mode.
inline long double RoundHalfEven(long double x) noexcept {
  long double down = std::floor(x);
  const long double rest = x - down;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(down, 2.0L) != 0)) down += 1;
  return down;
}

// A currency amount (ten-thousandths) in whole units, a half to the even neighbour.
inline std::int64_t RoundCurrency(std::int64_t amount) noexcept {
  std::int64_t whole = amount / 10000;
  const std::int64_t rest = amount % 10000;  // takes the sign of the amount
  if (rest > 5000 || (rest == 5000 && whole % 2 != 0)) ++whole;
  if (rest < -5000 || (rest == -5000 && whole % 2 != 0)) --whole;
  return whole;
}

// The smallest magnitude that rounds to a float infinity: halfway between the largest float
// and 2^128, where rounding to even goes up.
inline constexpr double kFloatOverflow = 0x1.ffffffp127;

}  // namespace platform
