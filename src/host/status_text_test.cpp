#include "host/status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(StatusText, TrimsTrailingBlanksControlsAndStops) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Unspecified error\r\n", "Unspecified error"},
      {"Done. \t.\x7f\x01", "Done"},
      {"v0.8 ok", "v0.8 ok"},
      {"Halt!\r\n", "Halt!"},
      {"Surface locked!", "Surface locked!"},
      {" .\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    TrimMessage(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(StatusText, SystemMessageOrOleError) {
  const std::string known = SystemText(E_FAIL);
  EXPECT_FALSE(known.empty());
  EXPECT_EQ(known.find("OLE error"), std::string::npos);
  EXPECT_NE(known.back(), '.');
  EXPECT_NE(known.back(), '\n');
  EXPECT_EQ(SystemText(static_cast<HRESULT>(0x8BADF00Du)), "OLE error 8badf00d");
  EXPECT_EQ(SystemText(static_cast<HRESULT>(0x0000ABCDu)), "OLE error 0000abcd");
}

TEST(StatusText, NarrowsUtf16) {
  const OLECHAR ascii[] = {'N', 'o', ' ', 's', 'u', 'c', 'h'};
  EXPECT_EQ(Narrow(ascii, 7), "No such");
  EXPECT_EQ(Narrow(ascii, 1), "N");
  EXPECT_EQ(Narrow(ascii, 0), "");
#ifndef _WIN32
  const OLECHAR wide[] = {0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, 'x'};
  EXPECT_EQ(Narrow(wide, 6), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDx");
  // The last character of two bytes and the first of three.
  const OLECHAR boundary[] = {0x07FF, 0x0800};
  EXPECT_EQ(Narrow(boundary, 2), "\xDF\xBF\xE0\xA0\x80");
#endif
}

// The editor's texts for the line on the debugger's channel: UTF-8 on every platform, so that
// a character that the ANSI code page lacks (in Windows' en-US, 1252) is kept where Narrow
// writes "?".
TEST(StatusText, Utf8KeepsEveryCharacter) {
  const OLECHAR wide[] = {'J', 0x65E5, 0x672C, 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0x07FF, 0x0800};
  EXPECT_EQ(Utf8(wide, 9), "J\xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                           "\xDF\xBF\xE0\xA0\x80");
  EXPECT_EQ(Utf8(wide, 0), "");
#ifdef _WIN32
  EXPECT_EQ(Narrow(wide, 3), "J??");
#endif
}

}  // namespace
}  // namespace host
