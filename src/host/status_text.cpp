// System message texts and narrowing of UTF-16 text.
#include "host/status_text.h"

#include <cstdio>

namespace host {

void TrimMessage(std::string& text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Without the cast, a byte above 0x7F would be negative where char is signed, and a trailing
    // accented letter would be trimmed as a control character.
    const auto c = static_cast<unsigned char>(text[end - 1]);
    // 0x7F is the one control character above the blank: "Done. \t.\x7f\x01" loses six characters
    // and leaves "Done".
    if (c > ' ' && c != '.' && c != 0x7F) break;
    --end;
  }
  text.resize(end);
}

std::string SystemText(HRESULT status) {
  char buffer[1024];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(status), 0, buffer, sizeof buffer, nullptr);
  // The length leaves out the NUL, which the buffer always has room for; 0 when it failed.
  std::string text(buffer, length);
  TrimMessage(text);
  // Covers both a failed lookup and a message that trimming used up.
  if (text.empty()) {
    std::snprintf(buffer, sizeof buffer, "OLE error %.8x", static_cast<unsigned>(status));
    text = buffer;
  }
  return text;
}

namespace {

std::string InCodePage(UINT codePage, const OLECHAR* text, std::size_t length) {
  // WideCharToMultiByte refuses a length of zero.
  if (length == 0) return {};
  const int units = static_cast<int>(length);
  // This call only measures; given an explicit length, it counts no terminating NUL.
  const int size = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text, units, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::string Narrow(const OLECHAR* text, std::size_t length) {
  return InCodePage(CP_ACP, text, length);
}

std::string Utf8(const OLECHAR* text, std::size_t length) {
  return InCodePage(CP_UTF8, text, length);
}

}  // namespace host
