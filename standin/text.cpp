/*
 * Converts text between UTF-8 and UTF-16 and compares a UTF-16 name with an ASCII one. Both
 * conversions pass through a 32-bit code point: decoding checks a whole sequence before it emits a
 * unit for it, encoding joins surrogate pairs before it emits bytes.
 */
#include "text.h"

#include <cstdint>

namespace jedsim {

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which AppendUtf8 ensures. U+00FC takes
// two bytes: 0xC0 | 3 and 0x80 | 0x3C, that is C3 BC.
void AppendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool Utf8ToOle(std::string_view text, OleString& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t cp;
    std::size_t extra;
    std::uint32_t min;
    if (lead < 0x80) {
      cp = lead, extra = 0, min = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // i is below size(), so the subtraction cannot wrap. A sequence cut off by the end of the text
    // fails before text[i + k] is read.
    if (text.size() - i - 1 < extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // min is the smallest code point that needs this many bytes: C0 80 decodes to 0 and is refused
    // as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<OLECHAR>(0xD800 + (cp >> 10));
      out += static_cast<OLECHAR>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<OLECHAR>(cp);
    }
    i += extra + 1;
  }
  return true;
}

OleString Ole(std::string_view text) {
  OleString out;
  if (!Utf8ToOle(text, out)) out.clear();
  return out;
}

void AppendUtf8(std::string& out, const OLECHAR* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    AppendCodePoint(out, unit);
  }
}

bool EqualsIgnoreCase(const OLECHAR* a, std::string_view b) {
  std::size_t i = 0;
  for (; a[i] != 0; ++i) {
    // The range test must precede the narrowing cast: U+0141 cut to a char would pass for 'A'.
    if (i >= b.size() || a[i] > 0x7F) return false;
    if (FoldCase(static_cast<char>(a[i])) != FoldCase(b[i])) return false;
  }
  return i == b.size();
}

}  // namespace jedsim
