// Writing numbers as text for VariantChangeTypeEx.
#include "platform/portable/number_text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace portable {

namespace {

// Digits and signs written by the C library, one UTF-16 unit a character.
std::u16string AsciiToUtf16(const char* ascii) {
  std::u16string out;
  for (; *ascii != '\0'; ++ascii) out.push_back(static_cast<OLECHAR>(*ascii));
  return out;
}

}  // namespace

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
  out += AsciiToUtf16(std::to_string(magnitude / 10000).c_str());
  unsigned long long fraction = magnitude % 10000;
  if (fraction != 0) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04llu", fraction);
    std::string digits = buffer;
    while (digits.back() == '0') digits.pop_back();
    out += decimal;
    out += AsciiToUtf16(digits.c_str());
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
  text = AsciiToUtf16(buffer);
  return S_OK;
}

}  // namespace portable
