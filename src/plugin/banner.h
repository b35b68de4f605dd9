// The frame of the console's lines: the banner's and the section headers of every stage.
#pragma once

#include <string>
#include <string_view>

namespace gradix {

inline constexpr std::size_t kFrameWidth = 47;

// "##(NAME)" filled with "#" to the frame width.
std::string SectionHeader(std::string_view name);
// "# TEXT" filled with blanks, closed by "#" as the last character of the frame.
std::string FramedLine(std::string_view text);

}  // namespace gradix
