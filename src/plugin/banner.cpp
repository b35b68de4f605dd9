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
  const std::string ruled(kFrameWidth, '#');
  const std::string empty = FramedLine("");
  Io.WriteLine(SectionHeader("ABOUT"));
  Io.WriteLine(empty);
  Io.WriteLine(FramedLine("Gradix v1.0"));
  Io.WriteLine(FramedLine("The Gradix authors"));
  Io.WriteLine(FramedLine("gradix@example.org"));
  Io.WriteLine(FramedLine("https://example.org/gradix"));
  Io.WriteLine(FramedLine("Copyright (c) 2026 The Gradix authors"));
  Io.WriteLine(empty);
  Io.WriteLine(ruled);
  Io.WriteLine();
  Io.WriteLine(SectionHeader("DESCRIPTION"));
  Io.WriteLine(empty);
  // "trough" and "definied" are the program's own texts, kept as its users know them.
  Io.WriteLine(FramedLine("This plugin will run trough all surfaces in"));
  Io.WriteLine(FramedLine("your level and if it finds a surface with a"));
  Io.WriteLine(FramedLine("slope below a user definied angle it will"));
  Io.WriteLine(FramedLine("floor flag it."));
  Io.WriteLine(empty);
  Io.WriteLine(ruled);
}

}  // namespace gradix
