#include "plugin/banner.h"

#include "plugin/run.h"

namespace gradix {

std::string SectionHeader(std::string_view name) {
  std::string line = "##(";
  line.append(name);
  line.push_back(')');
  if (line.size() < kFrameWidth) line.append(kFrameWidth - line.size(), '#');
  return line;
}

std::string FramedLine(std::string_view text) {
  std::string line = "# ";
  line.append(text);
  if (line.size() < kFrameWidth - 1) line.append(kFrameWidth - 1 - line.size(), ' ');
  line.push_back('#');
  return line;
}

void Run::ShowBanner() {
  Console& console = outside.console;
  const std::string ruled(kFrameWidth, '#');
  const std::string empty = FramedLine("");
  console.WriteLine(SectionHeader("ABOUT"));
  console.WriteLine(empty);
  console.WriteLine(FramedLine("Gradix v1.0"));
  console.WriteLine(FramedLine("The Gradix authors"));
  console.WriteLine(FramedLine("gradix@example.org"));
  console.WriteLine(FramedLine("https://example.org/gradix"));
  console.WriteLine(FramedLine("Copyright (c) 2026 The Gradix authors"));
  console.WriteLine(empty);
  console.WriteLine(ruled);
  console.WriteLine();
  console.WriteLine(SectionHeader("DESCRIPTION"));
  console.WriteLine(empty);
  // "trough" and "definied" are the program's own texts, kept as its users know them.
  console.WriteLine(FramedLine("This plugin will run trough all surfaces in"));
  console.WriteLine(FramedLine("your level and if it finds a surface with a"));
  console.WriteLine(FramedLine("slope below a user definied angle it will"));
  console.WriteLine(FramedLine("floor flag it."));
  console.WriteLine(empty);
  console.WriteLine(ruled);
}

}  // namespace gradix
