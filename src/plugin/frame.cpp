/*
 * Pads text with "#" or blanks into console lines of one width, without ever cutting it.
 */
#include "plugin/frame.h"

namespace gradix {

std::string SectionHeader(std::string_view name) {
  std::string line = "##(";
  line.append(name);
  line.push_back(')');
  // Without this check, a longer line would make the unsigned subtraction wrap.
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

}  // namespace gradix
