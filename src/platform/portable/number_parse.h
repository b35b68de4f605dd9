// Numbers read from text, as VariantChangeTypeEx reads a VT_BSTR, and from a DECIMAL; and what
// such a number becomes as an integer or a real.
#pragma once

#include <cstdint>
#include <string>

#include "platform/portable/locale.h"
#include "platform/portable/ole.h"

namespace portable {

// A number before it is made one of the numeric kinds: decimal digits times a power of ten, or
// the bits of a hexadecimal or octal text.
struct ParsedNumber {
  bool negative = false;
  // Decimal: the significant digits ('0' to '9', no zero first or last; none for zero) and the
  // power of ten of the last one.
  std::string digits;
  long long exponent = 0;
  // Hexadecimal (&H) or octal (&O): the value, and whether it needs more than 64 bits. Its sign
  // is not used.
  bool based = false;
  std::uint64_t bits = 0;
  bool tooLarge = false;
};

// Reads `text[0..length)`, up to its first NUL, as Windows reads a number under the standard
// parsing flags: white space, signs before or after the digits (a sign may be followed by
// white space), parentheses for a negative number, the currency symbol before or after,
// thousands separators within the digits, one decimal symbol, an exponent, `&H` hexadecimal
// and `&O` octal. DISP_E_TYPEMISMATCH when the text holds no such number.
HRESULT ParseNumberText(const OLECHAR* text, std::size_t length, const NumberFormat& format,
                        ParsedNumber& number);

// The value of a DECIMAL; E_INVALIDARG for a scale above 28 or a sign byte other than 0 and
// DECIMAL_NEG. A DECIMAL zero has no sign.
HRESULT ParseDecimal(const DECIMAL& decimal, ParsedNumber& number);

// The number rounded to a 32-bit integer, halves to the even neighbour. Hexadecimal and octal
// values of up to 32 bits are taken as the bits of the result. DISP_E_OVERFLOW outside the
// range.
HRESULT NumberToInteger(const ParsedNumber& number, LONG& out);

// The double nearest to the number. Hexadecimal and octal values are 32-bit integers: up to
// 7FFFFFFF as they are, 80000000 as -2147483648, larger ones out of range. DISP_E_OVERFLOW
// beyond the largest double.
HRESULT NumberToReal(const ParsedNumber& number, double& out);

}  // namespace portable
