// Numbers written as text, with a locale's decimal symbol: what VariantChangeTypeEx writes
// into a VT_BSTR.
#pragma once

#include <string>

#include "platform/portable/ole.h"

namespace portable {

// `value` with `digits` significant digits, the shorter of fixed and scientific notation.
std::u16string FormatReal(double value, int digits, const std::u16string& decimal);
// A currency amount (ten-thousandths) with up to four fraction digits.
std::u16string FormatCurrency(LONGLONG amount, const std::u16string& decimal);
// A date (days since 30 December 1899, the fraction the time of day) as "YYYY-MM-DD", with
// " HH:MM:SS" when it has a time of day. DISP_E_OVERFLOW outside years 100 to 9999.
HRESULT FormatDate(DATE date, std::u16string& text);

}  // namespace portable
