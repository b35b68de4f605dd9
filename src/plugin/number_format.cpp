/*
 * Turns a double into text by letting std::to_chars do the rounding in scientific form, then
 * taking its digits and exponent apart and laying them out again in fixed or scientific notation.
 * Special values return early, so the layout sees only finite, nonzero numbers.
 */
#include "plugin/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace gradix {

std::string FormatGeneral(double value, int digits, std::string_view decimalSymbol) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero compares equal too, so it loses its sign.
  if (value == 0) return "0";

  // The correctly rounded digits and exponent: "d.ddde+XX". Seventeen digits of a finite double
  // take at most 24 bytes, so the conversion always succeeds.
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                  std::chars_format::scientific, digits - 1)
                        .ptr;
  std::string_view scientific(text, static_cast<std::size_t>(end - text));
  const std::size_t marker = scientific.find('e');
  std::string significant;
  for (char c : scientific.substr(0, marker)) {
    if (c != '.') significant.push_back(c);
  }
  while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
  // Adding 1 moves the point before the first digit: 0.75 is "7.5e-01", so the exponent is 0. It
  // is read after rounding, so 9.99 at two digits counts as 10.
  const int exponent = std::atoi(std::string(scientific.substr(marker + 1)).c_str()) + 1;

  std::string out;
  if (value < 0) out.push_back('-');
  const int count = static_cast<int>(significant.size());
  if (exponent >= -3 && exponent <= digits) {
    if (exponent >= 1) {
      // Zeros fill places beyond the kept digits: 1500 has "15" and exponent 4.
      for (int i = 0; i < exponent; ++i) out.push_back(i < count ? significant[i] : '0');
      if (count > exponent) {
        out.append(decimalSymbol);
        out.append(significant, static_cast<std::size_t>(exponent));
      }
    } else {
      out.push_back('0');
      out.append(decimalSymbol);
      // For 0.00075 the exponent is -3, so three zeros precede "75".
      out.append(static_cast<std::size_t>(-exponent), '0');
      out.append(significant);
    }
  } else {
    out.push_back(significant[0]);
    if (count > 1) {
      out.append(decimalSymbol);
      out.append(significant, 1);
    }
    out.push_back('E');
    const int shown = exponent - 1;
    if (shown < 0) out.push_back('-');
    out.append(std::to_string(std::abs(shown)));
  }
  return out;
}

}  // namespace gradix
