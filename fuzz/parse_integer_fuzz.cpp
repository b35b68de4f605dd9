// ParseInteger against a reference model of the angle answer's grammar, written differently:
// the model works on the digits as text (leading zeros stripped, then compared by length and
// lexicographically with the limits), the parser with capped arithmetic. Both must accept the
// same texts with the same value and refuse the same texts, with ConversionFailure only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/options.h"

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Digits as text no larger than `limit` (both without leading zeros).
bool NotAbove(std::string_view digits, std::string_view limit) {
  if (digits.size() != limit.size()) return digits.size() < limit.size();
  return digits <= limit;
}

std::optional<std::int32_t> Model(std::string_view text) {
  const std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string_view::npos) return std::nullopt;
  text.remove_prefix(blanks);

  std::string_view prefix;
  for (std::string_view p : {"0x", "0X", "$", "x", "X"}) {
    if (text.substr(0, p.size()) == p) {
      prefix = p;
      break;
    }
  }
  if (!prefix.empty()) {
    std::string_view digits = text.substr(prefix.size());
    // "0x" with no hexadecimal digit after it is not a decimal 0 followed by an x either.
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
      if (!IsHexDigit(c)) return std::nullopt;
    }
    digits = WithoutLeadingZeros(digits);
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t bits = 0;
    for (char c : digits) {
      const unsigned d = IsDecimalDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      bits = bits * 16 + d;
    }
    return static_cast<std::int32_t>(bits);
  }

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!IsDecimalDigit(c)) return std::nullopt;
  }
  const std::string_view digits = WithoutLeadingZeros(text);
  if (!NotAbove(digits, negative ? "2147483648" : "2147483647")) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return static_cast<std::int32_t>(negative ? -value : value);
}

[[noreturn]] void Mismatch(std::string_view text, const char* what) {
  std::fprintf(stderr, "ParseInteger and the model disagree (%s) on %zu bytes: \"", what,
               text.size());
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = Model(text);
  std::optional<std::int32_t> got;
  try {
    got = gradix::ParseInteger(text);
  } catch (const gradix::ConversionFailure&) {
  }
  if (got.has_value() != expected.has_value()) {
    Mismatch(text, expected ? "the model accepts" : "the model refuses");
  }
  if (got && *got != *expected) Mismatch(text, "different values");
  return 0;
}
