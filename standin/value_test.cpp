/*
 * Checks the written form and the VARIANT form of values, mostly by going there and back. Texts
 * are parsed and formatted again, some with a VARIANT in between, so a mistake in one direction
 * shows up as a changed text. The tests on integer arguments chain VARIANTs over local variables,
 * write through the start of a chain and then look at the variable at its end. Each test builds
 * its own data and depends on no other.
 */
#include "value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace jedsim {
namespace {

// Written form -> the form it is written back in.
TEST(ValueTest, ReadsEveryKindAndWritesItBack) {
  // The two texts differ where a value can be written in several ways: a plus is dropped, CY loses
  // its trailing zeros, BOOL:-1 becomes true and a bare number gains its kind. DECIMAL keeps its
  // zeros, as they are part of its scale.
  const struct {
    const char* written;
    VARTYPE vt;
    const char* rewritten;
  } cases[] = {
      {"EMPTY", VT_EMPTY, "EMPTY"},
      {"NULL", VT_NULL, "NULL"},
      {"DISPATCH", VT_DISPATCH, "DISPATCH"},
      {"I2:-32768", VT_I2, "I2:-32768"},
      {"I4:-3", VT_I4, "I4:-3"},
      {"I4:+7", VT_I4, "I4:7"},
      {"UI1:255", VT_UI1, "UI1:255"},
      {"R4:0.7", VT_R4, "R4:0.7"},
      {"R4:-inf", VT_R4, "R4:-inf"},
      {"R8:0.699999988079071", VT_R8, "R8:0.699999988079071"},
      {"R8:-inf", VT_R8, "R8:-inf"},
      {"R8:nan", VT_R8, "R8:nan"},
      {"R8:1e39", VT_R8, "R8:1e+39"},
      {"CY:1.5", VT_CY, "CY:1.5"},
      {"CY:-0.0001", VT_CY, "CY:-0.0001"},
      {"CY:922337203685477.5807", VT_CY, "CY:922337203685477.5807"},
      {"CY:-922337203685477.5808", VT_CY, "CY:-922337203685477.5808"},
      {"CY:3.2500", VT_CY, "CY:3.25"},
      {"DATE:2.5", VT_DATE, "DATE:2.5"},
      {"BOOL:true", VT_BOOL, "BOOL:true"},
      {"BOOL:false", VT_BOOL, "BOOL:false"},
      {"BOOL:1", VT_BOOL, "BOOL:1"},  // what an editor may answer for true
      {"BOOL:-1", VT_BOOL, "BOOL:true"},
      {"DECIMAL:2.5", VT_DECIMAL, "DECIMAL:2.5"},
      {"DECIMAL:-0.080", VT_DECIMAL, "DECIMAL:-0.080"},
      {"DECIMAL:79228162514264337593543950335", VT_DECIMAL, "DECIMAL:79228162514264337593543950335"},
      {"DECIMAL:0.0000000000000000000000000001", VT_DECIMAL, "DECIMAL:0.0000000000000000000000000001"},
      {"BSTR:\"0.8\"", VT_BSTR, "BSTR:\"0.8\""},
      {R"(BSTR:"say \"hi\" \\ # ")", VT_BSTR, R"(BSTR:"say \"hi\" \\ # ")"},
      {"BSTR:\"\"", VT_BSTR, "BSTR:\"\""},
      {"BSTR:\"gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\"", VT_BSTR, "BSTR:\"gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\""},
      // Three bytes: the euro sign, and U+E000 just above the surrogates.
      {"BSTR:\"\xE2\x82\xAC\xEE\x80\x80\"", VT_BSTR, "BSTR:\"\xE2\x82\xAC\xEE\x80\x80\""},
      {"ERROR:0x80020004", VT_ERROR, "ERROR:0x80020004"},
      {"ERROR:1", VT_ERROR, "ERROR:0x00000001"},
      {"4", VT_I4, "I4:4"},
      {"-2147483648", VT_I4, "I4:-2147483648"},
      {"2147483648", VT_R8, "R8:2147483648"},
      {"0.5", VT_R8, "R8:0.5"},
      {"1e39", VT_R8, "R8:1e+39"},
      {"4.0", VT_R8, "R8:4"},
      {"-inf", VT_R8, "R8:-inf"},
      {"UI4:4294967295", VT_UI4, "UI4:4294967295"},
      {"I8:-9223372036854775808", VT_I8, "I8:-9223372036854775808"},
      {"UI8:18446744073709551615", VT_UI8, "UI8:18446744073709551615"},  // above 2^63
  };
  for (const auto& c : cases) {
    Value v;
    std::string error;
    ASSERT_TRUE(ParseValue(c.written, v, error)) << c.written << ": " << error;
    EXPECT_EQ(v.vt, c.vt) << c.written;
    EXPECT_EQ(FormatValue(v), c.rewritten) << c.written;
  }
}

// Some entries lie one step past a limit: 922337203685477.5808 is valid only with a minus,
// 79228162514264337593543950336 is 2^96, and the last DECIMAL has 29 fraction digits. The UTF-8
// cases are a byte that never occurs, a sequence cut short by the closing quote, and an encoded
// surrogate, U+DFFF.
TEST(ValueTest, RefusesMalformedValues) {
  for (const char* bad : {"", "I4:", "I4:2147483648", "I2:40000", "UI1:-1", "UI1:256", "I4:1.5",
                          "UI8:-1", "UI8:++1", "UI8:18446744073709551616",
                          "R4:1e39", "R8:", "R8:0x10", "R8:1,5", "CY:1.23456", "CY:1.",
                          "CY:922337203685477.5808", "BOOL:yes", "BSTR:abc", "BSTR:\"a",
                          "BSTR:\"a\\n\"", "BSTR:\"a\"b\"", "BSTR:\"\xFF\"", "BSTR:\"a\xC3\"",
                          "BSTR:\"\xED\xBF\xBF\"", "ERROR:0x123456789", "ERROR:xyz", "ERROR:",
                          "XYZ:1", "four", "++4", "- 4",
                          "BOOL:40000", "DECIMAL:1e3", "DECIMAL:.5", "DECIMAL:1.", "DECIMAL:1,5",
                          "DECIMAL:79228162514264337593543950336",
                          "DECIMAL:0.00000000000000000000000000001"}) {
    Value v;
    std::string error;
    EXPECT_FALSE(ParseValue(bad, v, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// One float is written as a float and then as a double, which needs more digits to be told from
// its neighbours. 0.1 + 0.2 isn't the double nearest 0.3, so it takes 17 digits. The sign of the
// NaN must not show.
TEST(ValueTest, RealsAreWrittenInTheShortestFormThatReadsBack) {
  std::string out;
  AppendFloat(out, 0.7f);
  out += ' ';
  AppendReal(out, static_cast<double>(0.7f));
  out += ' ';
  AppendReal(out, 0.1 + 0.2);
  out += ' ';
  AppendReal(out, -std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(out, "0.7 0.699999988079071 0.30000000000000004 nan");
}

// v[0] holds its integer, v[1] to v[4] refer to integers of four different widths, and v[5] refers
// to a VARIANT that holds one.
TEST(ValueTest, IntegerArgumentsInAnyFormByValueOrByReference) {
  std::int32_t i4 = -7;
  short i2 = 12;
  BYTE ui1 = 200;
  LONGLONG i8 = 1LL << 40;
  VARIANT inner;
  inner.vt = VT_I2;
  inner.iVal = 5;
  VARIANT v[6];
  v[0].vt = VT_I4;
  v[0].lVal = 3;
  v[1].vt = VT_BYREF | VT_I4;
  // On Windows LONG is long and int32_t is int, distinct types of the same size, hence the cast.
  v[1].plVal = reinterpret_cast<LONG*>(&i4);
  v[2].vt = VT_BYREF | VT_I2;
  v[2].piVal = &i2;
  v[3].vt = VT_BYREF | VT_UI1;
  v[3].pbVal = &ui1;
  v[4].vt = VT_BYREF | VT_I8;
  v[4].pllVal = &i8;
  v[5].vt = VT_BYREF | VT_VARIANT;
  v[5].pvarVal = &inner;
  const std::int64_t expected[] = {3, -7, 12, 200, 1LL << 40, 5};
  for (int k = 0; k < 6; ++k) {
    std::int64_t out = 0;
    EXPECT_TRUE(IntegerFromVariant(v[k], out)) << k;
    EXPECT_EQ(out, expected[k]) << k;
  }
  VARIANT real;
  real.vt = VT_R8;
  real.dblVal = 1;
  VARIANT nullRef;
  nullRef.vt = VT_BYREF | VT_I4;
  nullRef.plVal = nullptr;
  std::int64_t out;
  // A real is refused even when it is a whole number, as here; nothing is converted.
  EXPECT_FALSE(IntegerFromVariant(real, out));
  EXPECT_FALSE(IntegerFromVariant(nullRef, out));

  // The writes must land in i4, i2 and inner, which are checked below, and not in the VARIANTs
  // that refer to them. v[0] is refused because it was passed by value.
  EXPECT_TRUE(WriteIntegerThrough(v[1], 999));
  EXPECT_TRUE(WriteIntegerThrough(v[2], 999));
  EXPECT_TRUE(WriteIntegerThrough(v[5], 999));
  EXPECT_FALSE(WriteIntegerThrough(v[0], 999));
  EXPECT_FALSE(WriteIntegerThrough(nullRef, 999));
  EXPECT_EQ(i4, 999);
  EXPECT_EQ(i2, 999);
  EXPECT_EQ(inner.iVal, 999);
}

// Reading, checking and writing an integer argument all follow the same chain of references to
// VARIANTs, ending in an I4 held by value or by reference.
TEST(ValueTest, ReferencesToVariantsAreFollowedAsDeepAsTheEditorGoesAndNoDeeper) {
  // Goes from no reference to one more than the limit, so both sides of the boundary are tried
  // with either ending.
  for (int refs = 0; refs <= kMostVariantRefs + 1; ++refs) {
    for (const bool endByRef : {false, true}) {
      std::int32_t pointee = 5;
      // Sized once and never grown, because the links hold addresses of their neighbours in this
      // vector.
      std::vector<VARIANT> links(static_cast<std::size_t>(refs) + 1);
      VARIANT& end = links.back();
      if (endByRef) {
        end.vt = VT_BYREF | VT_I4;
        end.plVal = reinterpret_cast<LONG*>(&pointee);
      } else {
        end.vt = VT_I4;
        end.lVal = 5;
      }
      for (int k = refs - 1; k >= 0; --k) {
        links[k].vt = VT_BYREF | VT_VARIANT;
        links[k].pvarVal = &links[k + 1];
      }
      const std::string where =
          std::to_string(refs) + (endByRef ? " refs, I4 by reference" : " refs");
      const bool within = refs <= kMostVariantRefs;
      // An I4 by value with no reference in front can be read but has nowhere to be written, the
      // one case within the limit where the two differ.
      const bool writable = within && (refs > 0 || endByRef);
      std::int64_t read = 0;
      EXPECT_EQ(IntegerFromVariant(links[0], read), within) << where;
      if (within) {
        EXPECT_EQ(read, 5) << where;
      }
      EXPECT_EQ(IsIntegerReference(links[0]), writable) << where;
      EXPECT_EQ(WriteIntegerThrough(links[0], 9), writable) << where;
      // Looks at the end of the chain directly: 9 where the write was allowed, and still 5 where
      // it was refused.
      EXPECT_EQ(endByRef ? pointee : end.lVal, writable ? 9 : 5) << where;
      const RefChain chain = FollowRefs(links[0]);
      EXPECT_EQ(chain.end, within ? RefChain::End::Reached : RefChain::End::TooDeep) << where;
      EXPECT_EQ(chain.refs, std::min(refs, kMostVariantRefs)) << where;
    }
  }
}

// Two links lead to the empty VARIANT, so the write has to reach it through `middle` and set its
// kind as well as its number. Passed directly, `empty` is refused, as it then counts as passed by
// value.
TEST(ValueTest, AnEmptyVariantBehindAReferenceTakesAnI4) {
  VARIANT empty;
  empty.vt = VT_EMPTY;
  VARIANT middle;
  middle.vt = VT_BYREF | VT_VARIANT;
  middle.pvarVal = &empty;
  VARIANT outer;
  outer.vt = VT_BYREF | VT_VARIANT;
  outer.pvarVal = &middle;
  VARIANT real;
  real.vt = VT_R8;
  real.dblVal = 1;
  VARIANT toReal;
  toReal.vt = VT_BYREF | VT_VARIANT;
  toReal.pvarVal = &real;
  EXPECT_TRUE(IsIntegerReference(outer));
  EXPECT_FALSE(IsIntegerReference(toReal));
  EXPECT_FALSE(IsIntegerReference(empty));
  EXPECT_TRUE(WriteIntegerThrough(outer, 7));
  EXPECT_EQ(empty.vt, VT_I4);
  EXPECT_EQ(empty.lVal, 7);
  EXPECT_FALSE(WriteIntegerThrough(toReal, 7));
  EXPECT_EQ(real.vt, VT_R8);
}

// Every kind the editor stores comes back from a VARIANT as it went in: by value, and by
// reference, as a client writes it.
TEST(ValueTest, VariantRoundTrip) {
  for (const char* written :
       {"I4:5", "R4:0.7", "CY:-1.25", "BOOL:true", "BOOL:1", "BSTR:\"x\\\"y\"",
        "ERROR:0x80020004", "NULL", "UI1:7", "DECIMAL:-1.50", "UI8:18446744073709551615",
        "I2:-2", "I1:-3", "UI2:65535", "UI4:4294967295", "INT:-4", "UINT:4294967295",
        "I8:-9223372036854775808", "R8:0.1", "DATE:2.5", "EMPTY"}) {
    Value v;
    std::string error;
    ASSERT_TRUE(ParseValue(written, v, error));
    VARIANT raw;
    ASSERT_EQ(ValueToVariant(v, raw), S_OK);
    Value back;
    ASSERT_TRUE(ValueFromVariant(raw, back));
    EXPECT_EQ(FormatValue(back), written);
    if (raw.vt != VT_EMPTY && raw.vt != VT_NULL) {  // neither has a value to point at
      VARIANT ref;
      // Points at the value inside `raw`, so `raw` must not be cleared before `ref` has been read.
      ref.vt = static_cast<VARTYPE>(raw.vt | VT_BYREF);
      // A DECIMAL fills the VARIANT from its start, over the type code, while the other kinds
      // begin where llVal does.
      ref.byref = raw.vt == VT_DECIMAL ? static_cast<void*>(&raw.decVal)
                                       : static_cast<void*>(&raw.llVal);
      ASSERT_TRUE(ValueFromVariant(ref, back)) << written;
      EXPECT_EQ(FormatValue(back), written) << "by reference";
    }
    // Frees the BSTR that ValueToVariant allocated. `ref` only borrowed it and is not cleared.
    VariantClear(&raw);
  }
}

}  // namespace
}  // namespace jedsim
