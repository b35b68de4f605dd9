// GetThreadLocale and GetLocaleInfoA, and the conventions for numbers of a locale id: Windows
// keeps one user locale, which the portable layer takes from the environment (LC_ALL, then
// LC_NUMERIC, then LANG) without touching the process's own locale.
#include "platform/portable/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace portable {
namespace {

constexpr LCID kEnglishUs = 0x0409;
constexpr LCID kNeutral = 0x0000;

// Windows' locale ids of the POSIX locales. For a language, the first line is its default.
struct Locale {
  const char* name;  // language_TERRITORY
  LCID id;
};
constexpr Locale kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A},
    {"es_AR", 0x2C0A}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"sv_SE", 0x041D},
    {"sv_FI", 0x081D}, {"da_DK", 0x0406}, {"nb_NO", 0x0414}, {"nn_NO", 0x0814},
    {"fi_FI", 0x040B}, {"is_IS", 0x040F}, {"pl_PL", 0x0415}, {"cs_CZ", 0x0405},
    {"sk_SK", 0x041B}, {"hu_HU", 0x040E}, {"sl_SI", 0x0424}, {"hr_HR", 0x041A},
    {"ro_RO", 0x0418}, {"bg_BG", 0x0402}, {"ru_RU", 0x0419}, {"uk_UA", 0x0422},
    {"el_GR", 0x0408}, {"tr_TR", 0x041F}, {"he_IL", 0x040D}, {"ar_SA", 0x0401},
    {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
    {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"lt_LT", 0x0427}, {"lv_LV", 0x0426},
    {"et_EE", 0x0425}, {"ca_ES", 0x0403}, {"eu_ES", 0x042D}, {"gl_ES", 0x0456},
    {"th_TH", 0x041E}, {"vi_VN", 0x042A}, {"id_ID", 0x0421}, {"ms_MY", 0x043E},
    {"hi_IN", 0x0439},
};

// The name of the user's locale in the environment; empty for the C locale.
std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name = value;
    if (name == "C" || name == "POSIX" || name.substr(0, 2) == "C.") return {};
    return std::string(name);
  }
  return {};
}

// "de_DE.UTF-8@euro" without its code set and modifier: "de_DE".
std::string_view LanguageAndTerritory(std::string_view name) {
  return name.substr(0, name.find_first_of(".@"));
}

LCID IdOfName(std::string_view name) {
  const std::string_view wanted = LanguageAndTerritory(name);
  if (wanted.empty()) return kEnglishUs;
  for (const Locale& locale : kLocales) {
    if (wanted == locale.name) return locale.id;
  }
  const std::string_view language = wanted.substr(0, wanted.find('_'));
  for (const Locale& locale : kLocales) {
    if (language == std::string_view(locale.name).substr(0, language.size()) &&
        locale.name[language.size()] == '_') {
      return locale.id;
    }
  }
  return kEnglishUs;
}

// The name of a locale id of the table; nullptr for any other.
const char* NameOfId(LCID lcid) {
  for (const Locale& locale : kLocales) {
    if (locale.id == lcid) return locale.name;
  }
  return nullptr;
}

bool IsUserLocale(LCID lcid) {
  return lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == kNeutral ||
         lcid == UserLocaleId();
}

// A text that the POSIX locale gives, in UTF-16: UTF-8 as the locales of the portable layer
// are, or one byte a character where it is not.
std::u16string LocaleTextToUtf16(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (units > 1) {
    out.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), units);
    out.pop_back();  // the NUL
  }
  if (out.find(u'\uFFFD') != std::u16string::npos) {
    out.clear();
    for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<unsigned char>(*c));
  }
  return out;
}

// The conventions of the POSIX locale `name`; false when it is not installed.
bool ReadLocale(const std::string& name, NumberFormat& format) {
  locale_t locale = newlocale(LC_NUMERIC_MASK | LC_MONETARY_MASK, name.c_str(),
                              static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  format.decimal = LocaleTextToUtf16(nl_langinfo_l(RADIXCHAR, locale));
  format.thousands = LocaleTextToUtf16(nl_langinfo_l(THOUSEP, locale));
  format.currency = LocaleTextToUtf16(nl_langinfo_l(CURRENCY_SYMBOL, locale));
  freelocale(locale);
  return !format.decimal.empty();
}

void EnglishUs(NumberFormat& format) {
  format.decimal = u".";
  format.thousands = u",";
  format.currency = u"$";
}

}  // namespace

LCID UserLocaleId() { return IdOfName(UserLocaleName()); }

bool LocaleNumbers(LCID lcid, NumberFormat& format) {
  if (IsUserLocale(lcid)) {
    const std::string name = UserLocaleName();
    if (!name.empty() && ReadLocale(name, format)) return true;
    EnglishUs(format);
    return name.empty();
  }
  const char* name = NameOfId(lcid);
  if (name == nullptr ||
      (!ReadLocale(std::string(name) + ".UTF-8", format) && !ReadLocale(name, format))) {
    EnglishUs(format);
  }
  return true;
}

}  // namespace portable

// As on Windows, a thread's locale is the user's as it was when the thread first asked, and a
// later change of the user's locale leaves it as it is; there is no SetThreadLocale here.
LCID GetThreadLocale() {
  thread_local const LCID id = portable::UserLocaleId();
  return id;
}

int GetLocaleInfoA(LCID locale, LCTYPE lcType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lcType != LOCALE_SDECIMAL) {  // the only kind of information the program asks for
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  portable::NumberFormat format;
  if (!portable::LocaleNumbers(locale, format)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // In the ANSI code page, which is UTF-8 in the portable layer. A decimal symbol is never
  // empty.
  const std::u16string& symbol = format.decimal;
  const int units = static_cast<int>(symbol.size());
  std::string text(
      static_cast<std::size_t>(
          WideCharToMultiByte(CP_ACP, 0, symbol.data(), units, nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_ACP, 0, symbol.data(), units, text.data(),
                      static_cast<int>(text.size()), nullptr, nullptr);
  const int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, text.c_str(), static_cast<std::size_t>(needed));
  return needed;
}
