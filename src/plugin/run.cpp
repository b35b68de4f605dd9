#include "plugin/run.h"

namespace gradix {

std::string ReadDecimalSymbol() {
  char symbol[16] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                                    static_cast<int>(sizeof symbol));
  // The length counts the terminating NUL; 0 means the call failed.
  if (length > 1 && symbol[0] != '\0') {
    symbol[sizeof symbol - 1] = '\0';
    return symbol;
  }
  return ".";
}

}  // namespace gradix
