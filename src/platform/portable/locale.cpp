// GetThreadLocale and GetLocaleInfoA: the decimal symbol of the user's numeric locale, read
// from the environment (LC_ALL, LC_NUMERIC, LANG) without touching the process's own locale.
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "platform/portable/ole.h"

namespace {

// The radix character of the environment's numeric locale; empty when it cannot be read.
std::string UserDecimalSymbol() {
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (numeric == static_cast<locale_t>(nullptr)) return {};
  const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
  std::string symbol = radix != nullptr ? radix : "";
  freelocale(numeric);
  return symbol;
}

}  // namespace

LCID GetThreadLocale() { return LOCALE_USER_DEFAULT; }

int GetLocaleInfoA(LCID /*Locale*/, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (LCType != LOCALE_SDECIMAL) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::string symbol = UserDecimalSymbol();
  if (symbol.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(symbol.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, symbol.c_str(), static_cast<std::size_t>(needed));
  return needed;
}
