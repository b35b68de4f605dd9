#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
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
    const char16_t* thousands;
    const char16_t* currency;
  };
  const Case cases[] = {
      {"C", 0x0409, ".", u",", u"$"},  // the C locale stands for en-US, as under Windows
      {"C.UTF-8", 0x0409, ".", u",", u"$"},  // so does the C locale in UTF-8: "$1,000" is 1000
      {"en_US.UTF-8", 0x0409, ".", u",", u"$"},
      {"de_DE.UTF-8", 0x0407, ",", u".", u"\u20AC"},
      {"de_AT.UTF-8", 0x0C07, ",", u".", u"\u20AC"},  // a territory of its own: not de-DE
      // A territory that has no id here takes its language's first: German in Italy, de-DE.
      {"de_IT.UTF-8", 0x0407, ",", u".", u"\u20AC"},
  };
  for (const Case& c : cases) {
    ScopedLocale locale(c.locale);
    EXPECT_EQ(portable::UserLocaleId(), c.id) << c.locale;
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), c.decimal) << c.locale;
    portable::NumberFormat format;
    EXPECT_TRUE(portable::LocaleNumbers(LOCALE_USER_DEFAULT, format)) << c.locale;
    EXPECT_EQ(format.thousands, c.thousands) << c.locale;
    EXPECT_EQ(format.currency, c.currency) << c.locale;
    EXPECT_EQ(Info(c.id, LOCALE_SDECIMAL), c.decimal) << c.locale;
    EXPECT_EQ(Info(0, LOCALE_SDECIMAL), c.decimal) << c.locale;  // the neutral locale
  }
  ScopedLocale missing("xx_NOWHERE.UTF-8");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), "(fails)");
  EXPECT_EQ(portable::UserLocaleId(), 0x0409u);
}

// The variables that name the user's locale, set as given (nullptr: unset) for the life of the
// object, and as they were again after it.
class ScopedLocaleVariables {
 public:
  ScopedLocaleVariables(const char* all, const char* numeric, const char* lang) {
    const char* const values[] = {all, numeric, lang};
    for (int i = 0; i < 3; ++i) {
      if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
      if (values[i] != nullptr) {
        setenv(kNames[i], values[i], 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  ~ScopedLocaleVariables() {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  ScopedLocaleVariables(const ScopedLocaleVariables&) = delete;
  ScopedLocaleVariables& operator=(const ScopedLocaleVariables&) = delete;

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::optional<std::string> saved_[3];
};

// LC_ALL wins over LC_NUMERIC, which wins over LANG; one that is empty counts as unset. A
// desktop that sets only LANG gets its locale's decimal symbol.
TEST(GetLocaleInfoA, TheFirstOfLcAllLcNumericAndLang) {
  constexpr const char* kDe = "de_DE.UTF-8";
  constexpr const char* kEn = "en_US.UTF-8";
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
    LCID id;
    const char* decimal;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0x0409, "."},  // none: the C locale
      {nullptr, nullptr, kDe, 0x0407, ","},
      {nullptr, kDe, kEn, 0x0407, ","},
      {nullptr, kEn, kDe, 0x0409, "."},
      {kEn, kDe, kDe, 0x0409, "."},
      {kDe, kEn, kEn, 0x0407, ","},
      {"C", kDe, kDe, 0x0409, "."},
      {"", "", kDe, 0x0407, ","},
      {"", kEn, kDe, 0x0409, "."},
  };
  for (const Case& c : cases) {
    ScopedLocaleVariables variables(c.all, c.numeric, c.lang);
    SCOPED_TRACE(std::string("LC_ALL=") + (c.all ? c.all : "(unset)") + " LC_NUMERIC=" +
                 (c.numeric ? c.numeric : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)"));
    EXPECT_EQ(portable::UserLocaleId(), c.id);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), c.decimal);
  }
}

// The thread's locale is taken once, as a Windows thread's is when it starts. Run alone, the
// first call is this test's own and sees en-US.
TEST(GetThreadLocale, IsTheUserLocaleOfTheFirstCall) {
  ScopedLocale english("en_US.UTF-8");
  const LCID first = GetThreadLocale();
  EXPECT_EQ(first, 0x0409u);
  ScopedLocale german("de_DE.UTF-8");
  EXPECT_EQ(GetThreadLocale(), first);
}

TEST(GetLocaleInfoA, AnyLocaleIdWithWindowsSizes) {
  ScopedLocale english("en_US.UTF-8");
  EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL), ",");
  portable::NumberFormat french;
  EXPECT_TRUE(portable::LocaleNumbers(0x040C, french));
  EXPECT_EQ(french.thousands, u"\u202F");  // fr-FR: a narrow no-break space
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SDECIMAL, nullptr, 0), 2);  // the symbol and the NUL
  char buffer[4] = "???";
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SDECIMAL, buffer, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SDECIMAL, buffer, 2), 2);  // just room for it
  EXPECT_STREQ(buffer, ",");
  EXPECT_EQ(GetLocaleInfoA(0x0407, 0x000F, buffer, 4), 0);  // LOCALE_STHOUSAND: not given
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);

  // In UTF-8, the ANSI code page: Pashto's decimal symbol, U+066B, takes two bytes.
  ScopedLocale pashto("ps_AF.UTF-8");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 3);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 3), 3);
  EXPECT_STREQ(buffer, "\xD9\xAB");
}

}  // namespace
