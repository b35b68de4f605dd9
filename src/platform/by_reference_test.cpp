// Following a reference, on both builds: the value as a VARIANT of its own kind, and nothing
// left over from what the VARIANT held before.
#include "platform/by_reference.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FollowReference, GivesTheValueAloneWithNothingLeftOver) {
  BYTE byte = 200;
  SHORT small = -2;
  VARIANT_BOOL yes = VARIANT_TRUE;
  LONG number = -3;
  float real = 0.5f;
  LONGLONG wide = -4;
  const struct {
    VARTYPE vt;
    void* value;
    std::size_t size;
  } cases[] = {
      {VT_UI1, &byte, 1}, {VT_I2, &small, 2},  {VT_BOOL, &yes, 2},
      {VT_I4, &number, 4}, {VT_R4, &real, 4}, {VT_I8, &wide, 8},
  };
  for (const auto& c : cases) {
    VARIANT reference;
    std::memset(&reference, 0, sizeof reference);
    reference.vt = static_cast<VARTYPE>(c.vt | VT_BYREF);
    reference.byref = c.value;
    VARIANT out;
    std::memset(&out, 0xAB, sizeof out);  // what the VARIANT held before
    ASSERT_EQ(platform::FollowReference(reference, out), S_OK) << c.vt;
    LONGLONG expected = 0;
    std::memcpy(&expected, c.value, c.size);
    EXPECT_EQ(out.vt, c.vt);
    EXPECT_EQ(out.llVal, expected) << c.vt;
    EXPECT_EQ(out.wReserved1 | out.wReserved2 | out.wReserved3, 0) << c.vt;
  }
}

// A DECIMAL fills the whole VARIANT; where its type code stands, a DECIMAL of its own holds
// nothing.
TEST(FollowReference, ADecimalFillsTheWholeVariant) {
  DECIMAL decimal;
  std::memset(&decimal, 0, sizeof decimal);
  decimal.scale = 1;
  decimal.Lo64 = 25;
  VARIANT reference;
  std::memset(&reference, 0, sizeof reference);
  reference.vt = VT_DECIMAL | VT_BYREF;
  reference.pdecVal = &decimal;
  VARIANT out;
  std::memset(&out, 0xAB, sizeof out);
  ASSERT_EQ(platform::FollowReference(reference, out), S_OK);
  EXPECT_EQ(out.vt, VT_DECIMAL);
  EXPECT_EQ(out.decVal.scale, 1);
  EXPECT_EQ(out.decVal.sign, 0);
  EXPECT_EQ(out.decVal.Hi32, 0u);
  EXPECT_EQ(out.decVal.Lo64, 25u);
}

}  // namespace
