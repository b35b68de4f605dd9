// The line on the debugger's channel that says why a run ended unsuccessfully: a debug viewer or
// a debugger shows it on Windows, standard error elsewhere. The console shows only the run's
// fixed message; this line carries what the program knew at that moment (Outside::Diagnose writes
// it). Whatever in it comes from outside the program (the editor's texts, the user's answers)
// passes through ChannelText.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "host/variant.h"

namespace gradix {

// How much of one text from outside the program a line holds.
inline constexpr std::size_t kChannelTextLimit = 512;

// `text` fit for one line of the channel: its first kChannelTextLimit bytes, then, where there
// was more, " [cut: N bytes in all]"; a backslash written "\\" and every byte that is no
// printable ASCII character "\xNN", so that the text can neither end the line nor move a
// terminal's cursor.
std::string ChannelText(std::string_view text);

// A value that the editor gave, written as the stand-in editor's scenarios write values:
// "I4:0", "R8:0.75", "BSTR:\"0,75\"" (the text through ChannelText), "BOOL:true", "EMPTY", with
// "&" before a value held by reference.
std::string DescribeValue(const host::Variant& value);

// What reading the editor's `member` gave: "\"Version\" gave R8:0.75".
std::string DescribeRead(std::string_view member, const host::Variant& value);

// What a failure says of itself, through ChannelText: its own text.
std::string TextOf(const std::exception_ptr& failure);

// Writes one line, and its line end, on the process's debugger's channel (OutputDebugStringA).
void WriteDebugLine(const std::string& line);

}  // namespace gradix
