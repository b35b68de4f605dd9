#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// The second call gets exactly the capacity the first one asked for, so the two must agree on the
// count. A refused conversion gives 0 both times and returns an empty string, which then differs
// from the expected text.
std::u16string Convert(UINT codePage, const char* text, int size) {
  const int needed = MultiByteToWideChar(codePage, 0, text, size, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(needed), u'?');
  EXPECT_EQ(MultiByteToWideChar(codePage, 0, text, size, out.data(), needed), needed);
  return out;
}

TEST(MultiByteToWideChar, DecodesUtf8InBothCodePages) {
  struct Case {
    const char* text;
    int size;
    std::u16string expected;
  };
  const Case cases[] = {
      {"JED.App", -1, std::u16string(u"JED.App\0", 8)},  // -1 counts the NUL
      {"JED.App", 3, u"JED"},
      {"\xC3\xA9t\xC3\xA9", -1, std::u16string(u"\u00e9t\u00e9\0", 4)},
      {"ab\xC3\xA9", -1, std::u16string(u"ab\u00e9\0", 4)},  // ASCII, then a sequence
      {"\xE2\x82\xAC", 3, u"\u20ac"},
      {"\xF0\x9F\x98\x80", 4, u"\U0001F600"},  // a surrogate pair
      {"a\xFFz", 3, u"a\uFFFDz"},              // not UTF-8
      {"a\x80z", 3, u"a\uFFFDz"},              // a continuation byte with no lead
      {"\x7F\xC2\x80", 3, u"\u007F\u0080"},    // the largest of one byte, the smallest of two,
      {"\xE0\xA0\x80", 3, u"\u0800"},          // three and four bytes
      {"\xF0\x90\x80\x80", 4, u"\U00010000"},
      {"\xDF\xBF\xEF\xBF\xBF", 5, u"\u07FF\uFFFF"},  // the largest of two and three bytes
      {"\xED\x9F\xBF", 3, u"\uD7FF"},          // the last before the surrogates
      {"\xF4\x8F\xBF\xBF", 4, u"\U0010FFFF"},  // the largest
      {"\xF1\x80\x80\x80", 4, u"\U00040000"},  // a lead whose every bit counts
      // What is not UTF-8, replaced as often as Windows replaces it (measured under Wine):
      {"a\xC3", 2, u"a\uFFFD"},                // the text ends within a sequence: the rest
      {"\xE0\x41", 2, u"\uFFFD"},              // is one U+FFFD, even a letter
      {"a\xC3\xA9", 2, u"a\uFFFD"},            // nothing beyond the count is read
      {"\xE0\x41\x42", 3, u"\uFFFDAB"},        // a lead without a continuation: the lead
      {"\xE2\x82\xE2\x82\xAC", 5, u"\uFFFD\u20ac"},  // cut short later: the bytes before
      {"\xF0\x9F\x98\x41", 4, u"\uFFFDA"},
      {"\xC0\xAF", 2, u"\uFFFD\uFFFD"},        // C0, C1 and F5 to FF lead nothing
      {"\xC1\xBF", 2, u"\uFFFD\uFFFD"},
      {"\xF5\x80", 2, u"\uFFFD\uFFFD"},
      // A second byte that makes the sequence overlong, a surrogate or too large goes with
      // its lead; the bytes after it are replaced one by one.
      {"\xE0\x9F\xBF", 3, u"\uFFFD\uFFFD"},
      {"\xF0\x8F\xBF\xBF", 4, u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", 3, u"\uFFFD\uFFFD"},
      {"\xED\xBF\xBF", 3, u"\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x41", 4, u"\uFFFD\uFFFDA"},
  };
  for (const UINT codePage : {CP_ACP, CP_UTF8}) {
    for (const Case& c : cases) {
      EXPECT_EQ(Convert(codePage, c.text, c.size), c.expected) << c.text;
    }
  }
}

TEST(MultiByteToWideChar, CopiesAsciiOfEveryLengthAndFindsALateSequence) {
  const std::string letters = "GetSurfaceNormalXsurfflagsNMultiSelected";
  for (std::size_t n = 0; n <= letters.size(); ++n) {
    const std::string name = letters.substr(0, n);
    std::u16string expected(name.begin(), name.end());
    expected.push_back(u'\0');
    EXPECT_EQ(Convert(CP_ACP, name.c_str(), -1), expected) << n;
    // A count of 0 is refused as an invalid parameter, so the empty name is left out here.
    if (n != 0) {  // a counted name: exactly its bytes, no NUL added, nothing read beyond
      // The lead byte just past the count would show up as an extra U+FFFD if it were read.
      const std::string counted = name + "\xC3";
      EXPECT_EQ(Convert(CP_ACP, counted.data(), static_cast<int>(n)), expected.substr(0, n)) << n;
    }
    // The same with a two-byte sequence at the end: decoded, not copied.
    const std::string accented = name + "\xC3\xA9";
    std::u16string decoded(name.begin(), name.end());
    decoded += u"\u00e9";
    decoded.push_back(u'\0');
    EXPECT_EQ(Convert(CP_ACP, accented.c_str(), -1), decoded) << n;
  }
}

TEST(MultiByteToWideChar, RefusesBadArgumentsAndShortBuffers) {
  char16_t out[4];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, out, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, out, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, out, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, out, 4), 0);
  SetLastError(0);  // no room below 0, no buffer for room (Windows alike, measured under Wine)
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Any count below 0 is taken as -1: the text and its NUL.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -2, out, 4), 4);
}

std::string Narrow(UINT codePage, const char16_t* text, int size) {
  const int needed = WideCharToMultiByte(codePage, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '?');
  EXPECT_EQ(WideCharToMultiByte(codePage, 0, text, size, out.data(), needed, nullptr, nullptr),
            needed);
  return out;
}

TEST(WideCharToMultiByte, EncodesUtf8InBothCodePages) {
  struct Case {
    const char16_t* text;
    int size;
    std::string expected;
  };
  const Case cases[] = {
      {u"JED.App", -1, std::string("JED.App\0", 8)},  // -1 counts the NUL
      {u"JED.App", 3, "JED"},
      {u"\u00e9\u20ac", 2, "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", 2, "\xF0\x9F\x98\x80"},        // a surrogate pair
      // The largest and the smallest of one, two and three bytes.
      {u"\x7F\x80\u07FF\u0800", 4, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
      // The largest of three bytes, the smallest of four; the first and the last pair.
      {u"\uFFFF\U00010000", 3, "\xEF\xBF\xBF\xF0\x90\x80\x80"},
      {u"\U0010FFFF", 2, "\xF4\x8F\xBF\xBF"},
      {u"\xD7FF\xE000", 2, "\xED\x9F\xBF\xEE\x80\x80"},  // next to the surrogates: kept
      {u"\xDBFF\xDBFF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // two high surrogates, two
      {u"\xDC00\xDC00", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // low ones: no pair
      {u"\xD83Dx", 2, "\xEF\xBF\xBDx"},                // a high surrogate before another unit
      {u"\xD83D\xD83D\xDE00", 3, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // before a pair
      {u"a\xD83D", 2, "a\xEF\xBF\xBD"},                // a high surrogate at the end
      {u"\xD83D\xDE00", 1, "\xEF\xBF\xBD"},            // and its partner beyond the count
      {u"\xDE00" u"a", 2, "\xEF\xBF\xBD" "a"},               // a low surrogate alone
  };
  for (const UINT codePage : {CP_ACP, CP_UTF8}) {
    for (const Case& c : cases) {
      EXPECT_EQ(Narrow(codePage, c.text, c.size), c.expected) << c.expected;
    }
  }
}

TEST(WideCharToMultiByte, RefusesBadArgumentsAndShortBuffers) {
  char out[4];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac\u20ac", 2, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, out, 4, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);  // UTF-8 has no default character
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", -1, out, 4, nullptr, nullptr), 0);
  SetLastError(0);  // no room below 0, no buffer for room (Windows alike, measured under Wine)
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, out, -1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, nullptr, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Any count below 0 is taken as -1: the text and its NUL.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -2, out, 4, nullptr, nullptr), 4);
}

}  // namespace
