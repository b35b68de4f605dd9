/*
 * Checks BSTR allocation, length and release, reading the stored byte count straight from memory
 * as well as through SysStringLen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

std::uint32_t BytePrefix(BSTR s) {
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(s) - 4, 4);
  return bytes;
}

TEST(Bstr, RoundTripKeepsLengthPrefixAndTerminator) {
  struct Case {
    const char16_t* text;
    UINT length;
  };
  // In the last row the length passed in decides, not the first NUL: three characters, six bytes.
  const Case cases[] = {{u"", 0}, {u"A", 1}, {u"JED.App", 7}, {u"a\0b", 3}};
  for (const Case& c : cases) {
    BSTR s = SysAllocStringLen(c.text, c.length);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), c.length);
    EXPECT_EQ(BytePrefix(s), c.length * 2);
    EXPECT_EQ(std::memcmp(s, c.text, c.length * 2), 0);
    EXPECT_EQ(s[c.length], u'\0');
    SysFreeString(s);
  }
}

TEST(Bstr, NullInputs) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);  // allowed
  BSTR blank = SysAllocStringLen(nullptr, 3);  // room for three characters, zeroed
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 3u);
  EXPECT_EQ(blank[0], u'\0');
  EXPECT_EQ(blank[3], u'\0');
  SysFreeString(blank);
}

TEST(Bstr, LengthWhoseByteCountCannotBeHeldIsRefused) {
  // 0x80000000 characters of two bytes need 0x100000000 bytes, one more than a 32-bit count can
  // hold.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

}  // namespace
