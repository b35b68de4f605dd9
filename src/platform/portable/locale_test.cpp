#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace {

TEST(GetLocaleInfoA, DecimalSymbolFromTheEnvironmentWithWindowsSizes) {
  std::optional<std::string> saved;
  if (const char* old = std::getenv("LC_ALL")) saved = old;
  struct Case {
    const char* locale;
    const char* symbol;
  };
  for (const Case& c : {Case{"C", "."}, Case{"de_DE.UTF-8", ","}, Case{"en_US.UTF-8", "."}}) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 2) << c.locale;
    char buffer[4] = "???";
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4), 2);
    EXPECT_STREQ(buffer, c.symbol);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  char buffer[4];
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x0F, buffer, 4), 0);  // not the decimal
  if (saved) {
    setenv("LC_ALL", saved->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(GetThreadLocale(), LOCALE_USER_DEFAULT);
}

}  // namespace
