// The banner (Run::ShowBanner): two framed sections with an empty line between them.
#include <initializer_list>
#include <string>
#include <string_view>

#include "plugin/frame.h"
#include "plugin/run.h"

namespace gradix {

namespace {

// A section of the banner: its header, an empty framed line, each of `lines` framed, an empty
// framed line, and a rule of "#" across the frame.
void WriteSection(Console& console, std::string_view name,
                  std::initializer_list<std::string_view> lines) {
  console.WriteLine(SectionHeader(name));
  console.WriteLine(FramedLine(""));
  for (const std::string_view line : lines) console.WriteLine(FramedLine(line));
  console.WriteLine(FramedLine(""));
  console.WriteLine(std::string(kFrameWidth, '#'));
}

}  // namespace

void Run::ShowBanner() {
  WriteSection(outside.console, "ABOUT",
               {"Gradix v1.0", "The Gradix authors", "gradix@example.org",
                "https://example.org/gradix", "Copyright (c) 2026 The Gradix authors"});
  outside.console.WriteLine();
  // "trough" and "definied" are the program's own texts, kept as its users know them.
  WriteSection(outside.console, "DESCRIPTION",
               {"This plugin will run trough all surfaces in",
                "your level and if it finds a surface with a",
                "slope below a user definied angle it will", "floor flag it."});
}

}  // namespace gradix
