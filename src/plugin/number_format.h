// The general number format of the version message.
#pragma once

#include <string>
#include <string_view>

namespace gradix {

// `value` rounded to `digits` significant digits (1 to 17), trailing zeros of the fraction
// dropped, written in fixed notation when its decimal exponent e (the value as 0.d1d2... times
// 10 to the e) lies in -3..digits, otherwise in scientific notation ("5E-5", "1.5E20").
// `decimalSymbol` separates the fraction. Zero is "0"; infinities and NaN are "INF", "-INF"
// and "NAN".
std::string FormatGeneral(double value, int digits, std::string_view decimalSymbol);

}  // namespace gradix
