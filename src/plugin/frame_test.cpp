#include "plugin/frame.h"

#include <gtest/gtest.h>

#include <string>

namespace gradix {
namespace {

// Each line fills the frame, 47 characters; a text too long for it makes the line longer, and
// is never cut.
TEST(Frame, LinesFillTheFrameWidth) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::string fits(kFrameWidth - 3, 't');  // "# ", the text and "#": the frame exactly
  const Case cases[] = {
      {SectionHeader("ABOUT"), "##(ABOUT)" + std::string(38, '#')},
      {SectionHeader(std::string(kFrameWidth - 4, 'N')),
       "##(" + std::string(kFrameWidth - 4, 'N') + ")"},
      {SectionHeader(std::string(kFrameWidth, 'N')), "##(" + std::string(kFrameWidth, 'N') + ")"},
      {FramedLine(""), "# " + std::string(44, ' ') + "#"},
      {FramedLine("Gradix v1.0"), "# Gradix v1.0" + std::string(33, ' ') + "#"},
      {FramedLine(fits), "# " + fits + "#"},
      {FramedLine(fits + "u"), "# " + fits + "u#"},
      {FramedLine(fits + "uv"), "# " + fits + "uv#"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
}  // namespace gradix
