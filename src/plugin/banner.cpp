#include "plugin/banner.h"

#include "plugin/console.h"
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
  WriteLine(SectionHeader("ABOUT"));
  WriteLine(empty);
  WriteLine(FramedLine("Gradix v1.0"));
  WriteLine(FramedLine("The Gradix authors"));
  WriteLine(FramedLine("gradix@example.org"));
  WriteLine(FramedLine("https://example.org/gradix"));
  WriteLine(FramedLine("Copyright (c) 2026 The Gradix authors"));
  WriteLine(empty);
  WriteLine(ruled);
  WriteLine();
  WriteLine(SectionHeader("DESCRIPTION"));
  WriteLine(empty);
  WriteLine(FramedLine("This plugin will run trough all surfaces in"));
  WriteLine(FramedLine("your level and if it finds a surface with a"));
  WriteLine(FramedLine("slope below a user definied angle it will"));
  WriteLine(FramedLine("floor flag it."));
  WriteLine(empty);
  WriteLine(ruled);
}

}  // namespace gradix
