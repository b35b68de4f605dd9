// The locales of the portable layer: Windows locale ids for the POSIX locales that the user's
// environment names (LC_ALL, LC_NUMERIC, LANG), and the conventions for numbers that a locale
// id stands for, read from the POSIX locale behind it.
#pragma once

#include <string>

#include "platform/portable/ole.h"

namespace portable {

// What a locale writes around the digits of a number.
struct NumberFormat {
  std::u16string decimal;    // LOCALE_SDECIMAL; never empty
  std::u16string thousands;
  std::u16string currency;
};

// The locale id of the user's locale, as GetThreadLocale gives it: en-US (0x0409) for the C
// locale and for a language that has no id here.
LCID UserLocaleId();

// The conventions of `lcid`. LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, the neutral locale 0
// and the user's own id stand for the user's locale. A locale id of another language whose
// POSIX locale is missing, and the C locale, have the conventions of en-US. False when the
// user's locale cannot be read (a locale that is not installed); `format` then holds en-US's.
bool LocaleNumbers(LCID lcid, NumberFormat& format);

}  // namespace portable
