/*
 * Checks how VariantChangeTypeEx turns numbers, texts, references and objects into a VT_I4 or a
 * VT_R8, and which status it gives where it cannot. The number and text tests are tables:
 * CheckNumbers walks the rows, and Change converts each into a fresh destination and reduces the
 * result to a status and a double. Change asks for the user's default locale, so the tests whose
 * texts depend on conventions first set a locale with ScopedLocale, which has to stay alive while
 * the rows run. Destination handling, reference counts and explicit locale ids don't fit the
 * tables and are tested by direct calls.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/portable/locale.h"
#include "support/fake_dispatch.h"
#include "support/scoped_locale.h"
#include "support/variants.h"

namespace {

using test_support::ScopedLocale;

using test_support::FakeDispatch;

using test_support::raw::Bool;
using test_support::raw::Cy;
using test_support::raw::Date;
using test_support::raw::I1;
using test_support::raw::I2;
using test_support::raw::I4;
using test_support::raw::Make;
using test_support::raw::R4;
using test_support::raw::R8;
using test_support::raw::Ui1;
using test_support::raw::Ui2;
using test_support::raw::Ui4;
using test_support::raw::Ui8;
using test_support::raw::BoolBits;
using test_support::raw::ByReference;
using test_support::raw::Decimal;
VARIANT Error() { return test_support::raw::Error(E_FAIL); }
// The tables only borrow their texts.
VARIANT Text(std::u16string_view text) { return test_support::raw::TableText(text); }

// The result as a number.
struct Outcome {
  HRESULT status;
  double number = 0;
};

// Converts in the user's default locale. On failure `number` keeps its initial 0, so a caller may
// compare it without looking at the status first. `src` is not cleared here: whoever made it still
// owns what it holds.
Outcome Change(const VARIANT& src, VARTYPE vt) {
  VARIANT dest = Make(VT_EMPTY);
  Outcome out;
  out.status = VariantChangeTypeEx(&dest, &src, LOCALE_USER_DEFAULT, 0, vt);
  if (SUCCEEDED(out.status)) {
    EXPECT_EQ(dest.vt, vt);
    // Both branches become a double, which holds every 32-bit integer exactly, so one field serves
    // both kinds without loss.
    out.number = dest.vt == VT_I4 ? dest.lVal : dest.dblVal;
  }
  VariantClear(&dest);
  return out;
}

// One row of a table. `expected` counts only where `status` is S_OK; rows that fail put 0 there as
// a filler. `name` is printed with a failure, as it is all that tells one row from another.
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
      // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is compared separately. An integer
      // result has no negative zero, so a VT_I4 row that gives zero must expect plain 0.
      EXPECT_EQ(std::signbit(out.number), std::signbit(c->expected)) << c->name;  // -0 too
    }
  }
}

// Covers the kinds that hold a number themselves, and the empty, null and error kinds. The range
// is checked after rounding, which decides the rows at the limits: 2147483647.5 lies between an
// odd and an even integer, goes to the even 2147483648 and overflows, while -2147483648.5 goes to
// the even -2147483648 and still fits.
TEST(VariantChangeTypeEx, ToNumbers) {
  // Cy takes ten-thousandths, so 25000 is 2.5. Decimal takes the digits, the scale, the sign and
  // the upper 32 bits: Decimal(25, 1, true) is -2.5, and Decimal(25000000001, 10) is 2.5000000001,
  // just past the half, hence 3. The UI8 row with 2^63 has the top bit set, so it is negative when
  // read as signed; ToNumber takes it through the unsigned type to a real instead.
  const NumberCase cases[] = {
      {"2.5 rounds to even", R8(2.5), VT_I4, S_OK, 2},
      {"3.5 rounds to even", R8(3.5), VT_I4, S_OK, 4},
      {"-2.5 rounds to even", R8(-2.5), VT_I4, S_OK, -2},
      {"-3.5 rounds to even", R8(-3.5), VT_I4, S_OK, -4},
      {"2.51 rounds up", R8(2.51), VT_I4, S_OK, 3},
      {"float half", R4(0.5f), VT_I4, S_OK, 0},
      {"date half", Date(1.5), VT_I4, S_OK, 2},
      {"largest I4", R8(2147483647.0), VT_I4, S_OK, 2147483647},
      {"rounds past I4", R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
      {"smallest I4", R8(-2147483648.5), VT_I4, S_OK, -2147483648.0},
      {"below I4", R8(-2147483649.0), VT_I4, DISP_E_OVERFLOW, 0},
      {"NaN", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
      {"currency half to even", Cy(25000), VT_I4, S_OK, 2},
      {"currency -3.5", Cy(-35000), VT_I4, S_OK, -4},
      {"currency 1.2345", Cy(12345), VT_R8, S_OK, 1.2345},
      {"empty to I4", Make(VT_EMPTY), VT_I4, S_OK, 0},
      {"empty to R8", Make(VT_EMPTY), VT_R8, S_OK, 0},
      {"null to I4", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"null to R8", Make(VT_NULL), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"error", Error(), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"true to I4", Bool(true), VT_I4, S_OK, -1},
      {"true to R8", Bool(true), VT_R8, S_OK, -1},
      {"byte to R8", Ui1(200), VT_R8, S_OK, 200},
      {"R4 widened", R4(0.1f), VT_R8, S_OK, static_cast<double>(0.1f)},
      // A boolean is passed on as it stands: an editor may answer true as 1.
      {"BOOL 1 to I4", BoolBits(1), VT_I4, S_OK, 1},
      {"BOOL 1 to R8", BoolBits(1), VT_R8, S_OK, 1},
      // An unsigned kind as wide as the signed one is taken bit for bit.
      {"UI4 top to I4", Ui4(4294967295u), VT_I4, S_OK, -1},
      {"UI4 2^31 to I4", Ui4(2147483648u), VT_I4, S_OK, -2147483648.0},
      {"UI2 top to I4", Ui2(65535), VT_I4, S_OK, 65535},
      {"UI8 to I4", Ui8(7), VT_I4, S_OK, 7},
      {"UI8 2^63 to R8", Ui8(1ULL << 63), VT_R8, S_OK, 9223372036854775808.0},
      {"I1 -1 to I4", I1(-1), VT_I4, S_OK, -1},
      // DECIMAL: rounded exactly, halves to even; the nearest double.
      {"DECIMAL 2.5", Decimal(25, 1), VT_I4, S_OK, 2},
      {"DECIMAL 3.5", Decimal(35, 1), VT_I4, S_OK, 4},
      {"DECIMAL -2.5", Decimal(25, 1, true), VT_I4, S_OK, -2},
      {"DECIMAL beyond the half", Decimal(25000000001, 10), VT_I4, S_OK, 3},
      {"DECIMAL 0.8", Decimal(8, 1), VT_R8, S_OK, 0.8},
      {"DECIMAL -0 is 0", Decimal(0, 0, true), VT_R8, S_OK, 0},
      {"DECIMAL of 96 bits", Decimal(~0ULL, 0, false, ~0U), VT_R8, S_OK, 79228162514264337593543950335.0},
      {"DECIMAL too large for I4", Decimal(2147483648, 0), VT_I4, DISP_E_OVERFLOW, 0},
      {"DECIMAL smallest I4", Decimal(21474836485, 1, true), VT_I4, S_OK, -2147483648.0},
      {"DECIMAL scale 28", Decimal(15, 28), VT_R8, S_OK, 15e-28},
      {"DECIMAL scale 29", Decimal(15, 29), VT_R8, E_INVALIDARG, 0},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
}

// Texts in the C locale, which the portable layer takes as en-US: decimal point, thousands
// comma, dollar.
TEST(VariantChangeTypeEx, TextToNumbers) {
  // Must come before the rows are run: they are read with LOCALE_USER_DEFAULT, and in a locale
  // with a decimal comma "1,000" would be 1.
  ScopedLocale c("C");
  // Some rows show that the digits are not passed through a double on the way to an integer:
  // 2.500000000000000000001 has 2.5 as its nearest double, which would round to 2 and not 3, and
  // 2147483647.49999999999999999 would become 2147483647.5 and overflow. In "1e3,5" the 5 joins
  // the digits and not the exponent: 15 times 10^3 is 15000. The row with a NUL gives its length,
  // 3, because a string built from the bare literal would end before the NUL and test nothing.
  const NumberCase cases[] = {
      {"integer", Text(u"7"), VT_I4, S_OK, 7},
      {"blanks and sign", Text(u"  -12 \t"), VT_I4, S_OK, -12},
      {"line breaks and no-break spaces", Text(u"\r\n\u00A07\v\f\u3000"), VT_I4, S_OK, 7},
      {"typographic spaces", Text(u"\u20007\u200A"), VT_I4, S_OK, 7},
      {"zero-width space", Text(u"7\u200B"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"plus", Text(u"+3"), VT_I4, S_OK, 3},
      {"sign, then blanks", Text(u"-  7"), VT_I4, S_OK, -7},
      {"trailing minus", Text(u"7 -"), VT_I4, S_OK, -7},
      {"minus before and after", Text(u"-7-"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"two minus before", Text(u"--7"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"two plus before", Text(u"++7"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"plus, then minus", Text(u"+-7"), VT_I4, S_OK, -7},
      {"parentheses", Text(u"( 7 )"), VT_I4, S_OK, -7},
      {"parentheses and minus", Text(u"(-7)"), VT_I4, S_OK, -7},
      {"parenthesis left open", Text(u"(7"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"open parenthesis with a minus", Text(u"(7-"), VT_I4, S_OK, -7},
      {"closing parenthesis alone", Text(u"7)"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"currency before", Text(u"$5"), VT_I4, S_OK, 5},
      {"currency after", Text(u"5 $"), VT_I4, S_OK, 5},
      {"currency in parentheses", Text(u"($1,000.50)"), VT_R8, S_OK, -1000.5},
      {"currency twice before", Text(u"$$5"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"no exponent after currency", Text(u"$1e3"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"thousands", Text(u"1,000"), VT_I4, S_OK, 1000},
      {"thousands anywhere", Text(u"1,0,0"), VT_I4, S_OK, 100},
      {"thousands after the point", Text(u"1.5,5"), VT_R8, S_OK, 1.55},
      {"thousands first", Text(u",1"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"thousands after the exponent", Text(u"1e3,5"), VT_R8, S_OK, 15000},
      {"hexadecimal", Text(u"&H1F"), VT_I4, S_OK, 31},
      {"hexadecimal, 32 bits", Text(u"&HFFFFFFFF"), VT_I4, S_OK, -1},
      {"lower-case hexadecimal digits", Text(u"&Hfa"), VT_I4, S_OK, 250},
      {"hexadecimal beyond 32 bits", Text(u"&H100000000"), VT_I4, DISP_E_OVERFLOW, 0},
      {"hexadecimal beyond 64 bits", Text(u"&H10000000000000000"), VT_I4, DISP_E_OVERFLOW, 0},
      {"real beyond 64 bits", Text(u"&H10000000000000000"), VT_R8, DISP_E_OVERFLOW, 0},
      {"hexadecimal real", Text(u"&H80000000"), VT_R8, S_OK, -2147483648.0},
      {"hexadecimal real beyond", Text(u"&HFFFFFFFF"), VT_R8, DISP_E_OVERFLOW, 0},
      {"hexadecimal ignores a sign", Text(u"-&H1F"), VT_I4, S_OK, 31},
      {"octal", Text(u"&o17"), VT_I4, S_OK, 15},
      {"octal digit out of range", Text(u"&O8"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"hexadecimal with currency", Text(u"&H1F$"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"currency before hexadecimal", Text(u"$&H10"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"0x is no prefix", Text(u"0x1F"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"ends at a NUL", Text(std::u16string(u"7\0x", 3)), VT_I4, S_OK, 7},
      {"decimal", Text(u"0.85"), VT_R8, S_OK, 0.85},
      {"minus zero", Text(u"-0"), VT_R8, S_OK, -0.0},
      {"no leading digit", Text(u".5"), VT_R8, S_OK, 0.5},
      {"no trailing digit", Text(u"5."), VT_R8, S_OK, 5},
      {"exponent", Text(u"1.5E3"), VT_R8, S_OK, 1500},
      {"negative exponent", Text(u"25e-1"), VT_R8, S_OK, 2.5},
      {"a minus after the exponent's digits", Text(u"1e5-"), VT_R8, S_OK, -100000},
      {"a point in the exponent", Text(u"1e3.5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"rounds to even", Text(u"2.5"), VT_I4, S_OK, 2},
      {"rounds up beyond the half", Text(u"2.500000000000000000001"), VT_I4, S_OK, 3},
      {"below 0.1 rounds to 0", Text(u"0.08"), VT_I4, S_OK, 0},
      {"below 1 rounds up", Text(u"0.8"), VT_I4, S_OK, 1},
      {"the largest I4", Text(u"2147483647.49999999999999999"), VT_I4, S_OK, 2147483647},
      {"too large for I4", Text(u"2147483648"), VT_I4, DISP_E_OVERFLOW, 0},
      {"too large for a double", Text(u"1e400"), VT_R8, DISP_E_OVERFLOW, 0},
      {"just too large for a double", Text(u"1e309"), VT_R8, DISP_E_OVERFLOW, 0},
      {"the largest double", Text(u"1.7976931348623157e308"), VT_R8, S_OK, DBL_MAX},
      {"too small is zero", Text(u"1e-400"), VT_R8, S_OK, 0},
      {"half the smallest double is zero", Text(u"2.4703282292062327e-324"), VT_R8, S_OK, 0},
      {"and below zero, minus zero", Text(u"-2.4703282292062327e-324"), VT_R8, S_OK, -0.0},
      {"empty text", Text(u""), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"blanks only", Text(u"   "), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"word", Text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"trailing letter", Text(u"12a"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"bare exponent", Text(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"sign alone", Text(u"-"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"symbol alone", Text(u"."), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"two symbols", Text(u"1.2.3"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"blank inside", Text(u"1 000"), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
}

// ChangeType follows a reference before it looks at the kind, so the value pointed at takes the
// same path as one held directly: 3.5 rounds to the even 4, as in the tables.
TEST(VariantChangeTypeEx, ByReferenceSourcesConvertTheirValue) {
  double real = 3.5;
  BSTR text = test_support::NewText("12");
  VARIANT inner = I2(9);
  EXPECT_EQ(Change(ByReference(VT_R8, &real), VT_I4).number, 4);
  EXPECT_EQ(Change(ByReference(VT_BSTR, &text), VT_R8).number, 12);
  EXPECT_EQ(Change(ByReference(VT_VARIANT, &inner), VT_I4).number, 9);
  // A by-reference variant owns nothing, and the conversions only read the text, so it is still
  // the test's to free.
  SysFreeString(text);
}

TEST(VariantChangeTypeEx, LeavesTheDestinationOnFailureAndWorksInPlace) {
  ScopedLocale c("C");
  VARIANT v = test_support::raw::Text("2.5");  // its own: the conversion frees it
  // Source and destination are the same variant. This works because the number is made in a
  // separate result before the destination is cleared; clearing first would free the text before
  // it was read. Afterwards `v` holds a plain double, so nothing is left to free.
  EXPECT_EQ(VariantChangeTypeEx(&v, &v, LOCALE_USER_DEFAULT, 0, VT_R8), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 2.5);

  VARIANT dest = I4(5);
  VARIANT null = Make(VT_NULL);
  // A null is refused while the separate result is being made, before the destination is cleared,
  // so the 5 must survive.
  EXPECT_EQ(VariantChangeTypeEx(&dest, &null, LOCALE_USER_DEFAULT, 0, VT_I4),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, 5);
  // The kinds the program never asks for are not made.
  const VARTYPE others[] = {VT_I2, VT_UI1, VT_R4, VT_BOOL, VT_BSTR, VT_I4 | VT_BYREF, 0x7F};
  // `dest` is shared by all rounds: the wanted kind is checked before the destination is touched,
  // so it must still be the I4 5 after each. VT_I4 | VT_BYREF is refused too, because the kind is
  // compared whole, flag included.
  for (const VARTYPE vt : others) {
    const VARIANT seven = I4(7);
    EXPECT_EQ(VariantChangeTypeEx(&dest, &seven, LOCALE_USER_DEFAULT, 0, vt), E_NOTIMPL) << vt;
    EXPECT_EQ(dest.vt, VT_I4);
    EXPECT_EQ(dest.lVal, 5);
  }
}

TEST(VariantChangeTypeEx, ObjectConvertsAsItsValueProperty) {
  FakeDispatch object;
  object.value = R8(2.5);
  VARIANT src = Make(VT_DISPATCH);
  // Set without AddRef: `src` only borrows the object and is never cleared, so no Release would
  // match one.
  src.pdispVal = &object;
  const Outcome out = Change(src, VT_I4);
  EXPECT_EQ(out.status, S_OK);
  EXPECT_EQ(out.number, 2);
  // One call is enough: the value that comes back is a plain double, which converts without asking
  // the object again.
  ASSERT_EQ(object.invokes.size(), 1u);
  EXPECT_EQ(object.invokes.back().id, DISPID_VALUE);
  EXPECT_EQ(object.invokes.back().flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(object.invokes.back().args.size(), 0u);
  EXPECT_EQ(object.invokes.back().lcid, LOCALE_USER_DEFAULT);
  // The conversion leaves the count as it was, keeping no reference to the object.
  EXPECT_EQ(object.refs, 1u);

  // The status that Invoke fails with is not passed on; ChangeType turns it into
  // DISP_E_TYPEMISMATCH.
  object.invokeStatus = DISP_E_MEMBERNOTFOUND;  // an object without a value converts to nothing
  EXPECT_EQ(Change(src, VT_R8).status, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Change(Make(VT_DISPATCH), VT_I4).status, DISP_E_BADVARTYPE);  // a null object

  // Invoke has to succeed again here, or the mismatch below would come from the failed call and
  // not from the null value.
  object.invokeStatus = S_OK;
  object.value = Make(VT_NULL);
  EXPECT_EQ(Change(src, VT_R8).status, DISP_E_TYPEMISMATCH);

  object.value = Make(VT_DISPATCH);  // an object whose value is the object itself
  object.value.pdispVal = &object;
  // Stands for the reference that `object.value` now holds. Without it the count would not cover
  // both holders.
  object.AddRef();
  // The depth limit is what ends this: each answer is the same object again, until the ninth look,
  // at depth 8, is refused.
  EXPECT_EQ(Change(src, VT_I4).status, DISP_E_TYPEMISMATCH);
  // Its own reference and the one in `value`. The reference in each answer was released when
  // ChangeType cleared that result, on the failing path too.
  EXPECT_EQ(object.refs, 2u);
}

// Objects whose value is an object again are followed eight deep, and no further: the eighth
// object's value converts, a ninth object does not.
TEST(VariantChangeTypeEx, ObjectsAreFollowedEightDeep) {
  FakeDispatch chain[9];  // each holds the one before it: the later ones go first
  chain[0].value = R8(2.5);
  // Object 0 holds 2.5 and every later one holds the object before it, so a conversion that starts
  // at chain[n - 1] meets n objects before the number.
  for (int i = 1; i < 9; ++i) {
    chain[i].value = Make(VT_DISPATCH);
    chain[i].value.pdispVal = &chain[i - 1];
    chain[i - 1].AddRef();
  }
  // From chain[7] the objects are met at depths 0 to 7, and the 2.5 arrives at depth 8, where a
  // plain number is still converted. From chain[8] it is chain[0] that arrives at depth 8, and an
  // object there is refused.
  for (const int objects : {8, 9}) {
    VARIANT src = Make(VT_DISPATCH);
    src.pdispVal = &chain[objects - 1];
    const Outcome out = Change(src, VT_I4);
    EXPECT_EQ(out.status, objects == 8 ? S_OK : DISP_E_TYPEMISMATCH) << objects;
    EXPECT_EQ(out.number, objects == 8 ? 2 : 0) << objects;
  }
  // Each of these has its own reference and the one held by its successor. chain[8] is left out,
  // since no object holds it.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(chain[i].refs, 2u) << i;  // every value let go
}

TEST(VariantChangeTypeEx, TextUsesTheConventionsOfTheUserLocale) {
  ScopedLocale german("de_DE.UTF-8");
  char symbol[8] = {};
  // The 2 counts the comma and the terminating NUL. These are assertions that stop the test, as
  // the rows mean nothing under another locale's symbols.
  ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8), 2)
      << "the de_DE.UTF-8 locale is not installed (locales-all)";
  ASSERT_STREQ(symbol, ",");
  // The point only groups here and is dropped wherever it stands, so "0.85" is read as 085, which
  // is 85.
  const NumberCase cases[] = {
      {"comma", Text(u"0,85"), VT_R8, S_OK, 0.85},
      {"comma half", Text(u" 2,5 "), VT_I4, S_OK, 2},
      {"comma exponent", Text(u"1,5e2"), VT_R8, S_OK, 150},
      {"point for thousands", Text(u"1.234,5"), VT_R8, S_OK, 1234.5},
      {"a point alone groups too", Text(u"0.85"), VT_R8, S_OK, 85},
      {"euro after", Text(u"1.000,50 \u20AC"), VT_R8, S_OK, 1000.5},
      {"dollar is no currency here", Text(u"$5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
  };
  CheckNumbers(std::begin(cases), std::end(cases));
}

// glibc's locales for these have no thousands separator: every number is read without one.
TEST(VariantChangeTypeEx, TextInALocaleWithoutThousandsSeparator) {
  for (const char* name : {"pt_PT.UTF-8", "bg_BG.UTF-8", "gl_ES.UTF-8", "ar_SA.UTF-8"}) {
    ScopedLocale locale(name);
    portable::NumberFormat format;
    // The two assertions establish what the test relies on: the locale can be read, and its
    // separator is empty. The decimal symbol is then taken from the locale, so the same rows serve
    // each name.
    ASSERT_TRUE(portable::LocaleNumbers(LOCALE_USER_DEFAULT, format)) << name;
    ASSERT_EQ(format.thousands, u"") << name;
    const std::u16string point = format.decimal;
    const NumberCase cases[] = {
        {"integer", Text(u"1234"), VT_I4, S_OK, 1234},
        {"fraction", Text(u"1234" + point + u"5"), VT_R8, S_OK, 1234.5},
        {"exponent", Text(u" -1" + point + u"5e2 "), VT_R8, S_OK, -150},
        {"blank inside", Text(u"1 234"), VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    // The row names repeat for each locale, so the trace adds which one a failure belongs to.
    SCOPED_TRACE(name);
    CheckNumbers(std::begin(cases), std::end(cases));
  }
}

// An explicit locale id has its own conventions, whatever the user's.
TEST(VariantChangeTypeEx, TextUsesTheLocaleIdGiven) {
  ScopedLocale german("de_DE.UTF-8");
  // Change cannot be used here because it always passes LOCALE_USER_DEFAULT. The destination needs
  // no clearing, as a VT_R8 owns nothing.
  const auto in = [](const char16_t* text, LCID lcid) {
    VARIANT dest = Make(VT_EMPTY);
    const VARIANT src = Text(text);
    EXPECT_EQ(VariantChangeTypeEx(&dest, &src, lcid, 0, VT_R8), S_OK) << lcid;
    return dest.dblVal;
  };
  EXPECT_EQ(in(u"1,000", 0x0409), 1000);     // en-US
  // The comma is the decimal symbol here, so the text is 1 with three zeros after it.
  EXPECT_EQ(in(u"1,000", 0x0407), 1);        // de-DE
  EXPECT_EQ(in(u"1,000", LOCALE_USER_DEFAULT), 1);
  EXPECT_EQ(in(u"1,000", 0x7F), 1000);       // no such locale here: en-US's conventions
  char symbol[8] = {};
  EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SDECIMAL, symbol, 8), 2);
  EXPECT_STREQ(symbol, ".");
}

// ReadText does not stop when the locale cannot be read, but goes on with en-US's conventions. A
// point taken as a thousands separator would give 5 instead of 0.5.
TEST(VariantChangeTypeEx, UnreadableLocaleFallsBackToAPoint) {
  ScopedLocale missing("xx_NOWHERE.UTF-8");
  char symbol[8] = {};
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8), 0);
  EXPECT_EQ(Change(Text(u"0.5"), VT_R8).number, 0.5);
}

}  // namespace
