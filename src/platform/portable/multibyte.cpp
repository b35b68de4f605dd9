// MultiByteToWideChar and WideCharToMultiByte: the one pair of conversions between UTF-8 and
// UTF-16 in the portable layer, whose ANSI code page is UTF-8. What is not valid in the text it
// comes from becomes U+FFFD, as on Windows without MB_ERR_INVALID_CHARS or WC_ERR_INVALID_CHARS.
#include <cstddef>

#include "platform/portable/ole.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8CodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one code point at `in[0..size)`; sets `used` to the bytes taken. What is not UTF-8
// becomes U+FFFD as Windows makes it (measured under Wine): a byte that leads no sequence (a
// continuation byte, C0, C1, F5 to FF) alone; a sequence that the text ends within, with all
// that is left of the text; a lead whose second byte is no continuation byte, alone; a second
// byte that makes the sequence overlong, a surrogate or more than U+10FFFF, with its lead, so
// that the continuation bytes after them are replaced one by one; the bytes up to one that cuts
// the sequence short after its second.
char32_t DecodeUtf8(const unsigned char* in, std::size_t size, std::size_t& used) {
  const unsigned char lead = in[0];
  used = 1;
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;
  std::size_t length;
  char32_t value;
  if (lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
  } else {
    length = 4, value = lead & 0x07;
  }
  if (size < length) {
    used = size;
    return kReplacement;
  }
  const unsigned char second = in[1];
  if (!IsContinuation(second)) return kReplacement;
  used = 2;
  if ((lead == 0xE0 && second < 0xA0) ||  // below U+0800: overlong
      (lead == 0xED && second > 0x9F) ||  // U+D800 and above: surrogates
      (lead == 0xF0 && second < 0x90) ||  // below U+10000: overlong
      (lead == 0xF4 && second > 0x8F)) {  // above U+10FFFF
    return kReplacement;
  }
  value = (value << 6) | (second & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(in[i])) {
      used = i;
      return kReplacement;
    }
    value = (value << 6) | (in[i] & 0x3F);
  }
  used = length;
  return value;
}

// Decodes one code point at `in[0..size)`: a surrogate pair, or a single unit; a surrogate
// without its partner is U+FFFD. Sets `used` to the units taken.
char32_t DecodeUtf16(const WCHAR* in, std::size_t size, std::size_t& used) {
  const char32_t unit = in[0];
  used = 1;
  if (IsHighSurrogate(unit) && size > 1 && IsLowSurrogate(in[1])) {
    used = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (in[1] - 0xDC00);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return kReplacement;
  return unit;
}

std::size_t Utf8Length(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}
std::size_t Utf16Length(char32_t code) { return code < 0x10000 ? 1 : 2; }

// Writes `code` as UTF-8: Utf8Length(code) bytes at `out`.
void EncodeUtf8(char32_t code, char* out) {
  const std::size_t tail = Utf8Length(code) - 1;
  if (tail == 0) {
    out[0] = static_cast<char>(code);
    return;
  }
  constexpr unsigned char kLead[] = {0xC0, 0xE0, 0xF0};  // of two, three and four bytes
  out[0] = static_cast<char>(kLead[tail - 1] | (code >> (6 * tail)));
  for (std::size_t i = 1; i <= tail; ++i) {
    out[i] = static_cast<char>(0x80 | ((code >> (6 * (tail - i))) & 0x3F));
  }
}

// Writes `code` as UTF-16: Utf16Length(code) units at `out`.
void EncodeUtf16(char32_t code, WCHAR* out) {
  if (code < 0x10000) {
    out[0] = static_cast<WCHAR>(code);
    return;
  }
  out[0] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
  out[1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
}

// Converts `in[0..size)` a code point at a time into at most `capacity` units at `buffer`, or
// only counts them where `capacity` is 0. On failure 0, with the last error set.
template <class From, class To, class Decode, class Length, class Encode>
int Transcode(const From* in, std::size_t size, To* buffer, int capacity, Decode decode,
              Length length, Encode encode) {
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t used;
    const char32_t code = decode(in + pos, size - pos, used);
    pos += used;
    const std::size_t count = length(code);
    if (capacity != 0) {
      if (written + count > static_cast<std::size_t>(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      encode(code, buffer + written);
    }
    written += count;
    if (written > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(written);
}

// A text of `count` elements, or up to and with its NUL where `count` is -1 (or any count
// below 0: Windows takes each as -1, measured under Wine).
template <class Char>
std::size_t Extent(const Char* text, int count) {
  if (count >= 0) return static_cast<std::size_t>(count);
  std::size_t size = 0;
  while (text[size] != 0) ++size;
  return size + 1;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  if (!IsUtf8CodePage(codePage) || dwFlags != 0 || lpMultiByteStr == nullptr ||
      cbMultiByte == 0 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  return Transcode(in, Extent(lpMultiByteStr, cbMultiByte), lpWideCharStr, cchWideChar,
                   DecodeUtf8, Utf16Length, EncodeUtf16);
}

int WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  // UTF-8 has no default character: Windows refuses one for it.
  if (!IsUtf8CodePage(codePage) || dwFlags != 0 || lpWideCharStr == nullptr ||
      cchWideChar == 0 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && lpMultiByteStr == nullptr) || lpDefaultChar != nullptr ||
      lpUsedDefaultChar != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Transcode(lpWideCharStr, Extent(lpWideCharStr, cchWideChar), lpMultiByteStr,
                   cbMultiByte, DecodeUtf16, Utf8Length, EncodeUtf8);
}
