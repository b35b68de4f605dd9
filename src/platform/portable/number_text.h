// Numbers as text, in the decimal symbol of the user's locale: what VariantChangeTypeEx reads
// from a VT_BSTR and writes into one.
#pragma once

#include <string>

#include "platform/portable/ole.h"

namespace portable {

// The decimal symbol that GetLocaleInfoA gives for LOCALE_USER_DEFAULT, "." when none can be
// read.
std::u16string DecimalSymbol();

// Reads `text[0..length)`: optional blanks, an optional sign, digits with at most one decimal
// symbol, an optional exponent, optional blanks. S_OK with the value; DISP_E_TYPEMISMATCH when
// the text holds no such number; DISP_E_OVERFLOW when it lies beyond the range of a double.
HRESULT ParseNumber(const OLECHAR* text, UINT length, const std::u16string& decimal,
                    double& value);

// `value` with `digits` significant digits, the shorter of fixed and scientific notation.
std::u16string FormatReal(double value, int digits, const std::u16string& decimal);
// A currency amount (ten-thousandths) with up to four fraction digits.
std::u16string FormatCurrency(LONGLONG amount, const std::u16string& decimal);
// A date (days since 30 December 1899, the fraction the time of day) as "YYYY-MM-DD", with
// " HH:MM:SS" when it has a time of day. DISP_E_OVERFLOW outside years 100 to 9999.
HRESULT FormatDate(DATE date, std::u16string& text);

}  // namespace portable
