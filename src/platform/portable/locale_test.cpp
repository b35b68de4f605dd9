#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/portable/locale.h"
#include "support/scoped_locale.h"

namespace {

using test_support::ScopedLocale;

std::string Info(LCID lcid, LCTYPE type) {
  char buffer[16] = {};
  const int size = GetLocaleInfoA(lcid, type, buffer, sizeof buffer);
  return size > 0 ? std::string(buffer) : "(fails)";
}

TEST(GetLocaleInfoA, TheUserLocaleFromTheEnvironment) {
  struct Case {
    const char* locale;
    LCID id;
    const char* decimal;
    const char* thousands;
    const char* currency;
  };
  const Case cases[] = {
      {"C", 0x0409, ".", ",", "$"},  // the C locale stands for en-US, as under Windows
      {"en_US.UTF-8", 0x0409, ".", ",", "$"},
      {"de_DE.UTF-8", 0x0407, ",", ".", "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    ScopedLocale locale(c.locale);
    EXPECT_EQ(portable::UserLocaleId(), c.id) << c.locale;
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), c.decimal) << c.locale;
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), c.thousands) << c.locale;
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY), c.currency) << c.locale;
    EXPECT_EQ(Info(c.id, LOCALE_SDECIMAL), c.decimal) << c.locale;
    EXPECT_EQ(Info(0, LOCALE_SDECIMAL), c.decimal) << c.locale;  // the neutral locale
  }
  ScopedLocale missing("xx_NOWHERE.UTF-8");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), "(fails)");
  EXPECT_EQ(portable::UserLocaleId(), 0x0409u);
}

// The thread's locale is taken once, as a Windows thread's is when it starts. Run alone, the
// first call is this test's own and sees en-US.
TEST(GetThreadLocale, IsTheUserLocaleOfTheFirstCall) {
  ScopedLocale english("en_US.UTF-8");
  const LCID first = GetThreadLocale();
  ScopedLocale german("de_DE.UTF-8");
  EXPECT_EQ(GetThreadLocale(), first);
}

TEST(GetLocaleInfoA, AnyLocaleIdWithWindowsSizes) {
  ScopedLocale english("en_US.UTF-8");
  EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(Info(0x040C, LOCALE_STHOUSAND), "\xE2\x80\xAF");  // fr-FR: a narrow no-break space
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SCURRENCY, nullptr, 0), 4);  // UTF-8 and the NUL
  char buffer[4] = "???";
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SCURRENCY, buffer, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SCURRENCY, buffer, 4), 4);  // just room for it
  EXPECT_STREQ(buffer, "\xE2\x82\xAC");
  EXPECT_EQ(GetLocaleInfoA(0x0407, 0x5A, buffer, 4), 0);  // a kind of information it lacks
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
