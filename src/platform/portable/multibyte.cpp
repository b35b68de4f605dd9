// MultiByteToWideChar: UTF-8 to UTF-16. The ANSI code page of the portable layer is UTF-8.
// A byte that starts no valid sequence becomes U+FFFD, as on Windows without
// MB_ERR_INVALID_CHARS.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/portable/ole.h"

namespace {

// Copies `length` bytes into as many UTF-16 units; false when one of them is not ASCII (what
// was written is then of no use). Member names go through here on every call, so eight bytes are
// widened at a time where the processor can; never a byte beyond `length` is read.
bool WidenAscii(const unsigned char* in, std::size_t length, WCHAR* out) {
#if defined(__SSE2__)
  if (length >= 8) {
    const __m128i zero = _mm_setzero_si128();
    const auto eight = [&](std::size_t at) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
      return _mm_movemask_epi8(bytes);
    };
    int high = 0;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) high |= eight(at);
    if (at < length) high |= eight(length - 8);  // the last few, over what is already done
    return high == 0;
  }
  if (length >= 4) {  // four at the start and four at the end, overlapping
    const __m128i zero = _mm_setzero_si128();
    const auto four = [&](std::size_t at) {
      std::uint32_t word;
      std::memcpy(&word, in + at, sizeof word);
      const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
      return _mm_movemask_epi8(bytes);
    };
    return (four(0) | four(length - 4)) == 0;
  }
#endif
  unsigned char bits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    bits |= in[i];
    out[i] = static_cast<WCHAR>(in[i]);
  }
  return bits < 0x80;
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one code point at `in[0..size)`; sets `used` to the bytes taken.
char32_t DecodeOne(const unsigned char* in, std::size_t size, std::size_t& used) {
  const unsigned char lead = in[0];
  used = 1;
  if (lead < 0x80) return lead;
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  std::size_t i = 1;
  for (; i < length && i < size && IsContinuation(in[i]); ++i) value = (value << 6) | (in[i] & 0x3F);
  used = i;
  if (i < length) return kReplacement;  // cut short: the next byte starts afresh
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  return value;
}

// Decodes `size` bytes into at most `cchWideChar` units (only counts them when that is 0). Kept
// out of line, so that the ASCII path stays small enough to be inlined into its callers.
[[gnu::noinline]] int Decode(const unsigned char* in, std::size_t size, LPWSTR lpWideCharStr,
                             int cchWideChar) {
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t used;
    const char32_t code = DecodeOne(in + pos, size - pos, used);
    pos += used;
    const std::size_t units = code >= 0x10000 ? 2 : 1;
    if (cchWideChar != 0) {
      if (written + units > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      if (units == 2) {
        lpWideCharStr[written] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
        lpWideCharStr[written + 1] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        lpWideCharStr[written] = static_cast<WCHAR>(code);
      }
    }
    written += units;
    if (written > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  return static_cast<int>(written);
}

// Everything but a counted ASCII text that fits: checks the arguments, finds the end of a
// NUL-terminated text (copied as it is when it is ASCII and fits), and decodes.
[[gnu::noinline]] int Convert(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                              int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if ((CodePage != CP_ACP && CodePage != CP_UTF8) || dwFlags != 0 || lpMultiByteStr == nullptr ||
      cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  const std::size_t size = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1
                                             : static_cast<std::size_t>(cbMultiByte);
  if (cbMultiByte == -1 && size <= static_cast<std::size_t>(cchWideChar) &&
      WidenAscii(in, size, lpWideCharStr)) {
    return static_cast<int>(size);
  }
  return Decode(in, size, lpWideCharStr, cchWideChar);
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  // A member name on its way to a lookup: counted, plain ASCII, with room for it. It is copied
  // as it is, and nothing else is looked at.
  if ((CodePage == CP_ACP || CodePage == CP_UTF8) && dwFlags == 0 && cbMultiByte > 0 &&
      cchWideChar >= cbMultiByte && lpMultiByteStr != nullptr && lpWideCharStr != nullptr &&
      WidenAscii(reinterpret_cast<const unsigned char*>(lpMultiByteStr),
                 static_cast<std::size_t>(cbMultiByte), lpWideCharStr)) {
    return cbMultiByte;
  }
  return Convert(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar);
}
