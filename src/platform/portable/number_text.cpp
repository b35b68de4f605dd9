// Reading and writing numbers as text for VariantChangeTypeEx.
#include "platform/portable/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace portable {

namespace {

bool IsBlank(OLECHAR c) { return c == u' ' || c == u'\t'; }
bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

std::u16string Widen(const char* ascii) {
  std::u16string out;
  for (; *ascii != '\0'; ++ascii) out.push_back(static_cast<OLECHAR>(*ascii));
  return out;
}

}  // namespace

std::u16string DecimalSymbol() {
  char symbol[16];
  const int size = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol);
  if (size <= 1) return u".";
  OLECHAR wide[16];
  const int units = MultiByteToWideChar(CP_ACP, 0, symbol, -1, wide, 16);
  if (units <= 1) return u".";
  return std::u16string(wide, static_cast<std::size_t>(units - 1));
}

HRESULT ParseNumber(const OLECHAR* text, UINT length, const std::u16string& decimal,
                    double& value) {
  const OLECHAR* p = text;
  const OLECHAR* end = text + length;
  while (p < end && IsBlank(*p)) ++p;
  std::string ascii;  // the number rewritten for from_chars: '-', digits, '.', 'e'
  bool negative = false;
  if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  if (negative) ascii.push_back('-');
  int digits = 0;
  int integer_digits = 0;  // digits before the decimal symbol, leading zeros excluded
  int leading_fraction_zeros = 0;  // zeros after the symbol before the first significant digit
  bool significant = false;
  for (; p < end && IsDigit(*p); ++p, ++digits) {
    ascii.push_back(static_cast<char>(*p));
    if (*p != u'0') significant = true;
    if (significant) ++integer_digits;
  }
  if (!decimal.empty() && static_cast<std::size_t>(end - p) >= decimal.size() &&
      std::u16string_view(p, decimal.size()) == decimal) {
    p += decimal.size();
    ascii.push_back('.');
    for (; p < end && IsDigit(*p); ++p, ++digits) {
      ascii.push_back(static_cast<char>(*p));
      if (*p != u'0') significant = true;
      if (!significant) ++leading_fraction_zeros;
    }
  }
  if (digits == 0) return DISP_E_TYPEMISMATCH;
  long long exponent = 0;
  if (p < end && (*p == u'e' || *p == u'E')) {
    ++p;
    bool negative_exponent = false;
    if (p < end && (*p == u'+' || *p == u'-')) negative_exponent = *p++ == u'-';
    if (p == end || !IsDigit(*p)) return DISP_E_TYPEMISMATCH;
    for (; p < end && IsDigit(*p); ++p) {
      if (exponent < 100000000) exponent = exponent * 10 + (*p - u'0');
    }
    if (negative_exponent) exponent = -exponent;
    ascii += 'e' + std::to_string(exponent);
  }
  while (p < end && IsBlank(*p)) ++p;
  if (p != end) return DISP_E_TYPEMISMATCH;
  if (!significant) {
    value = negative ? -0.0 : 0.0;
    return S_OK;
  }
  const auto [last, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large, or so small that it is zero: the first significant digit tells which.
    const long long magnitude =
        (integer_digits > 0 ? integer_digits : -leading_fraction_zeros) + exponent;
    if (magnitude > 0) return DISP_E_OVERFLOW;
    value = negative ? -0.0 : 0.0;
    return S_OK;
  }
  if (error != std::errc() || last != ascii.data() + ascii.size()) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

std::u16string FormatReal(double value, int digits, const std::u16string& decimal) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  std::u16string out;
  for (const char* c = buffer; *c != '\0'; ++c) {
    const bool plain = (*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || *c == '+' ||
                       *c == '-';
    if (plain) {
      out.push_back(static_cast<OLECHAR>(*c));
    } else {
      out += decimal;  // the radix character, whatever the C library wrote for it
    }
  }
  return out;
}

std::u16string FormatCurrency(LONGLONG amount, const std::u16string& decimal) {
  const bool negative = amount < 0;
  // Works on the magnitude as unsigned, so that the most negative amount has one too.
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(amount)
               : static_cast<unsigned long long>(amount);
  std::u16string out = negative ? u"-" : u"";
  out += Widen(std::to_string(magnitude / 10000).c_str());
  unsigned long long fraction = magnitude % 10000;
  if (fraction != 0) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04llu", fraction);
    std::string digits = buffer;
    while (digits.back() == '0') digits.pop_back();
    out += decimal;
    out += Widen(digits.c_str());
  }
  return out;
}

HRESULT FormatDate(DATE date, std::u16string& text) {
  // The range of years that a Windows DATE covers.
  if (!(date >= -657434.0 && date < 2958466.0)) return DISP_E_OVERFLOW;
  // A negative date counts its days back from day 0 but its time of day forward.
  double whole = std::trunc(date);
  long long seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds == 86400) {
    seconds = 0;
    whole += date < 0 ? -1 : 1;
  }
  // Days since 1 March of year 0, then the civil date (proleptic Gregorian calendar).
  const long long days = static_cast<long long>(whole) + 693899;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;
  const long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long shifted_month = (5 * day_of_year + 2) / 153;
  const long long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[128];
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month,
                  day, seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  text = Widen(buffer);
  return S_OK;
}

}  // namespace portable
