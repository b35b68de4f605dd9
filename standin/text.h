// Text of the stand-in editor: UTF-8 in its files and log, UTF-16 (OLECHAR) towards its clients.
// The conversions are jedsim's own, not the program's: the log is how tests see what the program
// sent, and a fault in the program's conversion must not be hidden by the same fault here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace jedsim {

static_assert(sizeof(OLECHAR) == 2, "OLECHAR is a UTF-16 code unit");

using OleString = std::basic_string<OLECHAR>;

// UTF-8 to UTF-16. Returns false, with `out` unspecified, on a malformed sequence.
bool Utf8ToOle(std::string_view text, OleString& out);
// ASCII or well-formed UTF-8 known at compile time, for the editor's own texts.
OleString Ole(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(std::string& out, const OLECHAR* text, std::size_t length);

// Letter case folded for ASCII only, as the editor matches member names and scenario words.
// Usable at compile time, where the member table is checked.
constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// A name sent by a client, null-terminated UTF-16; a unit beyond ASCII matches nothing.
bool EqualsIgnoreCase(const OLECHAR* a, std::string_view b);

}  // namespace jedsim
