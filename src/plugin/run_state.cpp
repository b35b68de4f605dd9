/*
 * Defines the single set of variables that the stages share, with settings at their defaults and
 * counters at zero. DecimalSymbol stays empty until ReadDecimalSymbol runs.
 */
#include "plugin/run_state.h"

namespace gradix {

std::int32_t Angle = 45;
bool ProcessAll = true;
bool RemoveFloorFlag = false;

std::int32_t SurfacesProcessed = 0;
std::int32_t FlagsAdded = 0;
std::int32_t FlagsRemoved = 0;

std::int32_t SavedMapMode = 0;

// Destroyed in reverse order at exit, so Surface goes first and App last.
host::Variant App;
host::Variant Level;
host::Variant Sector;
host::Variant Surface;

std::string DecimalSymbol;

void ReadDecimalSymbol() {
  char symbol[16] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                                    static_cast<int>(sizeof symbol));
  // The length counts the terminating NUL; 0 means the call failed.
  if (length > 1 && symbol[0] != '\0') {
    symbol[sizeof symbol - 1] = '\0';
    DecimalSymbol = symbol;
  } else {
    DecimalSymbol = ".";
  }
}

}  // namespace gradix
