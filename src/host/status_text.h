// The texts that failed late-bound calls carry: the system's message for a status code, and
// the editor's own UTF-16 text made 8-bit, in the ANSI code page or in UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace host {

// Removes trailing blanks, control characters and full stops.
void TrimMessage(std::string& text);

// The system's message for `status`, trimmed; "OLE error %.8x" (the status in lower-case hex)
// when the system has none.
std::string SystemText(HRESULT status);

// `length` UTF-16 units as 8-bit text: the ANSI code page on Windows, UTF-8 elsewhere. A
// character that the code page lacks becomes its default character ("?").
std::string Narrow(const OLECHAR* text, std::size_t length);

// `length` UTF-16 units as UTF-8, on every platform: every character is kept.
std::string Utf8(const OLECHAR* text, std::size_t length);

}  // namespace host
