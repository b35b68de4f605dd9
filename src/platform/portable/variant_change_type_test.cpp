#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/portable/fake_dispatch.h"

namespace {

using portable_test::FakeDispatch;

VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I2(SHORT x) { VARIANT v = Make(VT_I2); v.iVal = x; return v; }
VARIANT I4(LONG x) { VARIANT v = Make(VT_I4); v.lVal = x; return v; }
VARIANT R4(float x) { VARIANT v = Make(VT_R4); v.fltVal = x; return v; }
VARIANT R8(double x) { VARIANT v = Make(VT_R8); v.dblVal = x; return v; }
VARIANT Date(double x) { VARIANT v = Make(VT_DATE); v.date = x; return v; }
VARIANT Cy(LONGLONG x) { VARIANT v = Make(VT_CY); v.cyVal.int64 = x; return v; }
VARIANT Bool(bool x) { VARIANT v = Make(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT Ui1(BYTE x) { VARIANT v = Make(VT_UI1); v.bVal = x; return v; }
VARIANT Error() { VARIANT v = Make(VT_ERROR); v.scode = E_FAIL; return v; }
// The tables only borrow their texts; they are freed when the test program ends.
struct Texts {
  ~Texts() {
    for (BSTR text : all) SysFreeString(text);
  }
  std::vector<BSTR> all;
};
VARIANT Text(const char16_t* s) {
  static Texts texts;
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(s);
  texts.all.push_back(v.bstrVal);
  return v;
}

// The result as a number, or as text for VT_BSTR.
struct Outcome {
  HRESULT status;
  double number = 0;
  std::u16string text;
};

Outcome Change(const VARIANT& src, VARTYPE vt) {
  VARIANT dest = Make(VT_EMPTY);
  Outcome out;
  out.status = VariantChangeTypeEx(&dest, &src, LOCALE_USER_DEFAULT, 0, vt);
  if (SUCCEEDED(out.status)) {
    EXPECT_EQ(dest.vt, vt);
    switch (dest.vt) {
      case VT_I2: out.number = dest.iVal; break;
      case VT_I4: out.number = dest.lVal; break;
      case VT_UI1: out.number = dest.bVal; break;
      case VT_R4: out.number = dest.fltVal; break;
      case VT_R8: out.number = dest.dblVal; break;
      case VT_BOOL: out.number = dest.boolVal; break;
      case VT_BSTR: out.text.assign(dest.bstrVal, SysStringLen(dest.bstrVal)); break;
      default: break;
    }
  }
  VariantClear(&dest);
  return out;
}

struct NumberCase {
  const char* name;
  VARIANT src;
  VARTYPE vt;
  HRESULT status;
  double expected;
};

void CheckNumbers(const NumberCase* begin, const NumberCase* end) {
  for (const NumberCase* c = begin; c != end; ++c) {
    const Outcome out = Change(c->src, c->vt);
    EXPECT_EQ(out.status, c->status) << c->name;
    if (c->status == S_OK) {
      EXPECT_EQ(out.number, c->expected) << c->name;
    }
  }
}

TEST(VariantChangeTypeEx, ToNumbers) {
  const NumberCase cases[] = {
      {"2.5 rounds to even", R8(2.5), VT_I4, S_OK, 2},
      {"3.5 rounds to even", R8(3.5), VT_I4, S_OK, 4},
      {"-2.5 rounds to even", R8(-2.5), VT_I4, S_OK, -2},
      {"-3.5 rounds to even", R8(-3.5), VT_I4, S_OK, -4},
      {"2.51 rounds up", R8(2.51), VT_I4, S_OK, 3},
      {"float half", R4(0.5f), VT_I2, S_OK, 0},
      {"date half", Date(1.5), VT_I4, S_OK, 2},
      {"largest I4", R8(2147483647.0), VT_I4, S_OK, 2147483647},
      {"rounds past I4", R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
      {"smallest I4", R8(-2147483648.5), VT_I4, S_OK, -2147483648.0},
      {"below I4", R8(-2147483649.0), VT_I4, DISP_E_OVERFLOW, 0},
      {"NaN", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
      {"I4 into I2", I4(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {"I4 into I2 fits", I4(-32768), VT_I2, S_OK, -32768},
      {"negative into UI1", I2(-1), VT_UI1, DISP_E_OVERFLOW, 0},
      {"currency half to even", Cy(25000), VT_I4, S_OK, 2},
      {"currency -3.5", Cy(-35000), VT_I4, S_OK, -4},
      {"currency 1.2345", Cy(12345), VT_R8, S_OK, 1.2345},
      {"empty to I4", Make(VT_EMPTY), VT_I4, S_OK, 0},
      {"empty to R8", Make(VT_EMPTY), VT_R8, S_OK, 0},
      {"null to I4", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"null to R8", Make(VT_NULL), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"null to BOOL", Make(VT_NULL), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {"error", Error(), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"true to I4", Bool(true), VT_I4, S_OK, -1},
      {"true to R8", Bool(true), VT_R8, S_OK, -1},
      {"false to I2", Bool(false), VT_I2, S_OK, 0},
      {"byte to R8", Ui1(200), VT_R8, S_OK, 200},
      {"I4 to BOOL", I4(5), VT_BOOL, S_OK, VARIANT_TRUE},
      {"0.0 to BOOL", R8(0.0), VT_BOOL, S_OK, VARIANT_FALSE},
      {"R8 to R4", R8(0.1), VT_R4, S_OK, 0.1f},
      {"R8 beyond R4", R8(1e39), VT_R4, DISP_E_OVERFLOW, 0},
      {"R4 widened", R4(0.1f), VT_R8, S_OK, static_cast<double>(0.1f)},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
}

TEST(VariantChangeTypeEx, TextToNumbers) {
  const NumberCase cases[] = {
      {"integer", Text(u"7"), VT_I4, S_OK, 7},
      {"blanks and sign", Text(u"  -12 \t"), VT_I4, S_OK, -12},
      {"plus", Text(u"+3"), VT_I2, S_OK, 3},
      {"decimal", Text(u"0.85"), VT_R8, S_OK, 0.85},
      {"no leading digit", Text(u".5"), VT_R8, S_OK, 0.5},
      {"no trailing digit", Text(u"5."), VT_R8, S_OK, 5},
      {"exponent", Text(u"1.5E3"), VT_R8, S_OK, 1500},
      {"negative exponent", Text(u"25e-1"), VT_R8, S_OK, 2.5},
      {"rounds to even", Text(u"2.5"), VT_I4, S_OK, 2},
      {"too large for I4", Text(u"2147483648"), VT_I4, DISP_E_OVERFLOW, 0},
      {"too large for a double", Text(u"1e400"), VT_R8, DISP_E_OVERFLOW, 0},
      {"too small is zero", Text(u"1e-400"), VT_R8, S_OK, 0},
      {"text to BOOL", Text(u"0"), VT_BOOL, S_OK, VARIANT_FALSE},
      {"comma is not the symbol", Text(u"0,5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"empty text", Text(u""), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"blanks only", Text(u"   "), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"word", Text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"trailing letter", Text(u"12a"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"bare exponent", Text(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"sign alone", Text(u"-"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"symbol alone", Text(u"."), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"two symbols", Text(u"1.2.3"), VT_R8, DISP_E_TYPEMISMATCH, 0},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
}

TEST(VariantChangeTypeEx, ToText) {
  struct Case {
    VARIANT src;
    const char16_t* expected;
  };
  const Case cases[] = {
      {I4(-42), u"-42"},         {I2(7), u"7"},
      {Bool(true), u"-1"},       {Bool(false), u"0"},
      {R8(0.8), u"0.8"},         {R8(1.0 / 3), u"0.333333333333333"},
      {R8(1e20), u"1E+20"},      {R4(0.1f), u"0.1"},
      {Cy(12500), u"1.25"},      {Cy(-30000), u"-3"},
      {Make(VT_EMPTY), u""},     {Date(36526.5), u"2000-01-01 12:00:00"},
      {Date(0), u"1899-12-30"},  {Ui1(255), u"255"},
  };
  for (const Case& c : cases) {
    const Outcome out = Change(c.src, VT_BSTR);
    EXPECT_EQ(out.status, S_OK) << c.src.vt;
    EXPECT_EQ(out.text, c.expected) << c.src.vt;
  }
  EXPECT_EQ(Change(Make(VT_NULL), VT_BSTR).status, DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeTypeEx, ByReferenceSourcesConvertTheirValue) {
  double real = 3.5;
  BSTR text = SysAllocString(u"12");
  VARIANT inner = I2(9);
  VARIANT src = Make(VT_R8 | VT_BYREF);
  src.pdblVal = &real;
  EXPECT_EQ(Change(src, VT_I4).number, 4);
  src = Make(VT_BSTR | VT_BYREF);
  src.pbstrVal = &text;
  EXPECT_EQ(Change(src, VT_R8).number, 12);
  EXPECT_EQ(Change(src, VT_BSTR).text, u"12");
  src = Make(VT_VARIANT | VT_BYREF);
  src.pvarVal = &inner;
  EXPECT_EQ(Change(src, VT_I4).number, 9);
  SysFreeString(text);
}

TEST(VariantChangeTypeEx, LeavesTheDestinationOnFailureAndWorksInPlace) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(u"2.5");  // its own: the conversion frees it
  EXPECT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_R8), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 2.5);

  VARIANT dest = I4(5);
  VARIANT null = Make(VT_NULL);
  EXPECT_EQ(VariantChangeTypeEx(&dest, &null, LOCALE_USER_DEFAULT, 0, VT_I4),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, 5);
  EXPECT_EQ(VariantChangeTypeEx(&dest, &null, LOCALE_USER_DEFAULT, 0, 0x7F), DISP_E_BADVARTYPE);
}

TEST(VariantChangeTypeEx, ObjectConvertsAsItsValueProperty) {
  FakeDispatch object;
  object.value = R8(2.5);
  VARIANT src = Make(VT_DISPATCH);
  src.pdispVal = &object;
  const Outcome out = Change(src, VT_I4);
  EXPECT_EQ(out.status, S_OK);
  EXPECT_EQ(out.number, 2);
  EXPECT_EQ(object.last_member, DISPID_VALUE);
  EXPECT_EQ(object.last_flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(object.last_argument_count, 0u);
  EXPECT_EQ(object.last_lcid, LOCALE_USER_DEFAULT);
  EXPECT_EQ(object.references, 1u);

  object.status = DISP_E_MEMBERNOTFOUND;  // returned as it came
  EXPECT_EQ(Change(src, VT_R8).status, DISP_E_MEMBERNOTFOUND);

  object.status = S_OK;
  object.value = Make(VT_NULL);
  EXPECT_EQ(Change(src, VT_R8).status, DISP_E_TYPEMISMATCH);
}

// Sets LC_ALL for the life of the object.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) saved_ = old;
    setenv("LC_ALL", name, 1);
  }
  ~ScopedLocale() {
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(VariantChangeTypeEx, TextUsesTheDecimalSymbolOfTheUserLocale) {
  ScopedLocale german("de_DE.UTF-8");
  char symbol[8] = {};
  ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8), 2)
      << "the de_DE.UTF-8 locale is not installed (locales-all)";
  ASSERT_STREQ(symbol, ",");
  const NumberCase cases[] = {
      {"comma", Text(u"0,85"), VT_R8, S_OK, 0.85},
      {"comma half", Text(u" 2,5 "), VT_I4, S_OK, 2},
      {"comma exponent", Text(u"1,5e2"), VT_R8, S_OK, 150},
      {"point", Text(u"0.85"), VT_R8, DISP_E_TYPEMISMATCH, 0},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
  EXPECT_EQ(Change(R8(0.8), VT_BSTR).text, u"0,8");
  EXPECT_EQ(Change(Cy(12500), VT_BSTR).text, u"1,25");
}

TEST(VariantChangeTypeEx, UnreadableLocaleFallsBackToAPoint) {
  ScopedLocale missing("xx_NOWHERE.UTF-8");
  char symbol[8] = {};
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8), 0);
  EXPECT_EQ(Change(Text(u"0.5"), VT_R8).number, 0.5);
}

}  // namespace
