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
  constexpr const char* de = "de_DE.UTF-8";
  constexpr const char* en = "en_US.UTF-8";
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
    LCID id;
    const char* decimal;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0x0409, "."},  // none: the C locale
      {nullptr, nullptr, de, 0x0407, ","},
      {nullptr, de, en, 0x0407, ","},
      {nullptr, en, de, 0x0409, "."},
      {en, de, de, 0x0409, "."},
      {de, en, en, 0x0407, ","},
      {"C", de, de, 0x0409, "."},
      {"", "", de, 0x0407, ","},
      {"", en, de, 0x0409, "."},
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
