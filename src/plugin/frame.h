// The frame of the console's lines, 47 characters wide: the section headers of the banner and of
// every stage, and the banner's framed lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gradix {

inline constexpr std::size_t kFrameWidth = 47;

// "##(NAME)" filled with "#" to the frame width.
std::string SectionHeader(std::string_view name);
// "# TEXT" filled with blanks, closed by "#" as the last character of the frame.
std::string FramedLine(std::string_view text);

}  // namespace gradix
