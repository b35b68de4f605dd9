/*
 * Converts a Value to and from its written form, and to and from a VARIANT. ParseValue picks a
 * parser by the word before the colon and AppendValue goes the other way, both taking most integer
 * names from one table so that the two directions agree. Reading or writing through a reference
 * starts with FollowRefs, which alone decides how far references are followed. Integers of all
 * widths share one signed 64-bit field with BOOL, CY and ERROR, so that field means nothing
 * without the kind code beside it. No state is kept between calls.
 */
#include "value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace jedsim {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Demands a digit after at most one sign. ParseInteger needs this to refuse `+-5`, where
// from_chars would take the minus once the plus is gone.
bool IsIntegerSyntax(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool ParseUnsigned64(std::string_view s, std::uint64_t& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // from_chars takes no sign for an unsigned type, and no blank.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops without an error at the first character it can't use: `12x` reads as 12, and
  // only the comparison of `end` refuses it.
  return ec == std::errc() && end == s.data() + s.size();
}

// Real sets the range as well as the precision: `1e39` is a valid double but out of range as a
// float. from_chars also takes `inf` and `nan`, and ignores the locale, so `1,5` stops at the
// comma and is refused.
template <typename Real>
bool ParseRealAs(std::string_view s, Real& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// [sign] digits [. at most four digits], in units of 1/10000.
bool ParseCurrency(std::string_view s, std::int64_t& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (whole.empty() || fraction.size() > 4) return false;
  if (dot != std::string_view::npos && fraction.empty()) return false;
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(1) << 63;  // |INT64_MIN|
  // Runs over the integer digits and then exactly four more, with zeros where the fraction is
  // short: `1.5` gives the digits 1 5 0 0 0, so 15000.
  for (std::size_t i = 0; i < whole.size() + 4; ++i) {
    char c = '0';
    if (i < whole.size()) {
      c = whole[i];
    } else if (i - whole.size() < fraction.size()) {
      c = fraction[i - whole.size()];
    }
    if (!IsDigit(c)) return false;
    // Tested before multiplying, so that the new magnitude can't pass 2^63. With a last digit of 8
    // the bound is 922337203685477580, which just lets 922337203685477.5808 through; the check
    // after the loop then allows it only with a minus.
    if (magnitude > (kLimit - static_cast<std::uint64_t>(c - '0')) / 10) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!negative && magnitude == kLimit) return false;
  // The minus is applied in unsigned arithmetic, as 2^63 has no positive signed form to negate: 0
  // - 2^63 is again 2^63, whose bits are INT64_MIN.
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool ParseText(std::string_view s, OleString& out, std::string& error) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    error = "a text is written in double quotes";
    return false;
  }
  std::string raw;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      // The escaped character must lie before the closing quote. In `"a\"` the backslash is at
      // index 2 of 4 characters, so i + 2 reaches the size and the text is refused.
      if (i + 2 >= s.size() || (s[i + 1] != '"' && s[i + 1] != '\\')) {
        error = "only \\\" and \\\\ may follow a backslash";
        return false;
      }
      c = s[++i];
    } else if (c == '"') {
      error = "a double quote inside a text is written \\\"";
      return false;
    }
    raw += c;
  }
  if (!Utf8ToOle(raw, out)) {
    error = "text that is not UTF-8";
    return false;
  }
  return true;
}

// [sign] digits [. digits]: a 96-bit magnitude and as many fraction digits as are written, at
// most 28.
bool ParseDecimal(std::string_view s, DECIMAL& out) {
  out = DECIMAL{};
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') out.sign = DECIMAL_NEG;
    s.remove_prefix(1);
  }
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (whole.empty() || fraction.size() > 28) return false;
  if (dot != std::string_view::npos && fraction.empty()) return false;
  std::uint32_t parts[3] = {0, 0, 0};  // low, middle, high
  for (std::size_t i = 0; i < whole.size() + fraction.size(); ++i) {
    const char c = i < whole.size() ? whole[i] : fraction[i - whole.size()];
    if (!IsDigit(c)) return false;
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (std::uint32_t& part : parts) {
      // Multiplies the 96-bit number by ten and adds the digit, lowest word first. A word gives at
      // most (2^32 - 1) * 10 + 9, which fits 64 bits, and its upper half moves on to the next
      // word. A carry left after the last word means 2^96 or more.
      const std::uint64_t next = std::uint64_t{part} * 10 + carry;
      part = static_cast<std::uint32_t>(next);
      carry = next >> 32;
    }
    if (carry != 0) return false;
  }
  out.Lo32 = parts[0];
  out.Mid32 = parts[1];
  out.Hi32 = parts[2];
  // The point is stored only as its place: `-0.080` becomes magnitude 80 with scale 3 and the sign
  // bit, so the trailing zero survives.
  out.scale = static_cast<BYTE>(fraction.size());
  return true;
}

// A DECIMAL as it is written: every digit of its scale, a minus for a negative one.
void AppendDecimal(std::string& out, const DECIMAL& d) {
  std::uint32_t parts[3] = {d.Hi32, d.Mid32, d.Lo32};
  std::string digits;
  while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0) {
    std::uint64_t rest = 0;
    for (std::uint32_t& part : parts) {
      // Long division by ten, highest word first: the remainder so far stands in front of the next
      // word. What remains after the lowest word is the next decimal digit, counted from the
      // right.
      const std::uint64_t current = (rest << 32) | part;
      part = static_cast<std::uint32_t>(current / 10);
      rest = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + rest));
  }
  while (digits.size() <= d.scale) digits.insert(digits.begin(), '0');
  // The padding has left at least one digit before the point: 80 with scale 3 was filled up to
  // 0080 and becomes 0.080. A zero magnitude, which yields no digits above, gets its zeros the
  // same way.
  if (d.scale > 0) digits.insert(digits.end() - d.scale, '.');
  if ((d.sign & DECIMAL_NEG) != 0) out += '-';
  out += digits;
}

struct IntegerKind {
  const char* name;
  VARTYPE vt;
  std::int64_t min;
  std::int64_t max;
};

// UI8 is missing because its upper half doesn't fit the signed bounds, and is handled apart
// wherever the table is used. A kind added here also needs a case in the switches of Deref,
// IntegerOfPlain, ValueToVariant and WriteIntegerThrough.
constexpr IntegerKind kIntegerKinds[] = {
    {"I2", VT_I2, -32768, 32767},
    {"I4", VT_I4, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {"UI1", VT_UI1, 0, 255},
    {"I1", VT_I1, -128, 127},
    {"UI2", VT_UI2, 0, 65535},
    {"UI4", VT_UI4, 0, 4294967295LL},
    {"INT", VT_INT, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {"UINT", VT_UINT, 0, 4294967295LL},
    {"I8", VT_I8, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
};

const IntegerKind* FindIntegerKind(VARTYPE vt) {
  for (const auto& kind : kIntegerKinds) {
    if (kind.vt == vt) return &kind;
  }
  return nullptr;
}

template <typename Real>
void AppendShortest(std::string& out, Real value) {
  // to_chars may show the sign or payload of a NaN, so every NaN is written as the same word
  // before it gets there.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec == std::errc()) out.append(buffer, end);
}

bool IsIntegerKind(VARTYPE vt) { return FindIntegerKind(vt) != nullptr || vt == VT_UI8; }

// The VARIANT that a reference points at, as a VARIANT by value (sharing its text).
bool Deref(const VARIANT& in, VARIANT& out) {
  const RefChain chain = FollowRefs(in);
  // Past this test the last link is a plain value, or a reference that isn't null and doesn't lead
  // to a VARIANT, so the switch below can read through its pointer.
  if (chain.end != RefChain::End::Reached) return false;
  const VARIANT& last = *chain.last;
  if ((last.vt & VT_BYREF) == 0) {
    // Copies the structure only. A string or object in it still belongs to the source, so `out`
    // must not be cleared.
    out = last;
    return true;
  }
  const VARTYPE base = static_cast<VARTYPE>(last.vt & ~VT_BYREF);
  VARIANT v;
  v.vt = base;
  v.wReserved1 = v.wReserved2 = v.wReserved3 = 0;
  v.llVal = 0;
  switch (base) {
    case VT_I1:
    // Kinds of one width share a field, as only the bits are copied here. IntegerOfPlain applies
    // the sign later, by the type code.
    case VT_UI1: v.bVal = *last.pbVal; break;
    case VT_I2:
    case VT_UI2: v.iVal = *last.piVal; break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: v.lVal = *last.plVal; break;
    case VT_I8:
    case VT_UI8: v.llVal = *last.pllVal; break;
    case VT_R4: v.fltVal = *last.pfltVal; break;
    case VT_R8: v.dblVal = *last.pdblVal; break;
    case VT_DATE: v.date = *last.pdate; break;
    case VT_CY: v.cyVal = *last.pcyVal; break;
    case VT_BOOL: v.boolVal = *last.pboolVal; break;
    case VT_DECIMAL:
      v.decVal = *last.pdecVal;  // overlays the type code, set again below
      v.vt = VT_DECIMAL;
      break;
    case VT_ERROR: v.scode = *last.pscode; break;
    case VT_BSTR: v.bstrVal = *last.pbstrVal; break;
    case VT_DISPATCH: v.pdispVal = *last.ppdispVal; break;
    case VT_UNKNOWN: v.punkVal = *last.ppunkVal; break;
    default: return false;
  }
  out = v;
  return true;
}

// Where an integer passed by reference is written: the last VARIANT of its chain, which either
// refers to an integer or, reached through a reference to a VARIANT, holds one or nothing. The
// client lent that VARIANT for writing by passing it by reference.
VARIANT* IntegerTarget(const VARIANT& variant) {
  // An integer passed by value is refused here, although the same VARIANT would be accepted behind
  // a reference.
  if ((variant.vt & VT_BYREF) == 0) return nullptr;
  const RefChain chain = FollowRefs(variant);
  if (chain.end != RefChain::End::Reached) return nullptr;
  auto* last = const_cast<VARIANT*>(chain.last);
  if (last->vt == VT_EMPTY || IsIntegerKind(static_cast<VARTYPE>(last->vt & ~VT_BYREF))) {
    return last;
  }
  return nullptr;
}

// Expects a VARIANT without references, as Deref leaves it, and widens by type code: the byte 200
// gives -56 as I1 and 200 as UI1. For other kinds, BOOL included, `out` is left alone.
bool IntegerOfPlain(const VARIANT& v, std::int64_t& out) {
  switch (v.vt) {
    case VT_I1: out = static_cast<signed char>(v.bVal); return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = static_cast<std::uint16_t>(v.iVal); return true;
    case VT_I4:
    case VT_INT: out = v.lVal; return true;
    case VT_UI4:
    case VT_UINT: out = static_cast<std::uint32_t>(v.lVal); return true;
    case VT_I8: out = v.llVal; return true;
    case VT_UI8:
      // A UI8 above INT64_MAX looks negative in llVal. It is capped so that it still compares as a
      // large number: 18446744073709551615 comes out as 9223372036854775807.
      out = v.llVal < 0 ? std::numeric_limits<std::int64_t>::max() : v.llVal;
      return true;
    default: return false;
  }
}

}  // namespace

bool ParseInteger(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (!IsIntegerSyntax(s)) return false;
  if (s[0] == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (v < min || v > max) return false;
  out = v;
  return true;
}

bool ParseHex32(std::string_view s, std::uint32_t& out) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so v is below 2^36 here and can't wrap, however long the text is.
    // Leading zeros beyond eight digits are accepted.
    if (v > 0xFFFFFFFFu) return false;
  }
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseValue(std::string_view word, Value& out, std::string& error) {
  // The zero fields set here are what `BOOL:false` relies on. After a failure `out` may already
  // carry a kind, so only the result tells whether it can be used.
  out = Value{};
  if (EqualsIgnoreCase(word, "EMPTY")) return true;
  if (EqualsIgnoreCase(word, "NULL")) {
    out.vt = VT_NULL;
    return true;
  }
  if (EqualsIgnoreCase(word, "DISPATCH")) {
    out.vt = VT_DISPATCH;
    return true;
  }
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) {
    // The integer attempt must come first, because the real parser would take `4` too. A whole
    // number that fits 32 bits becomes I4, and anything else numeric R8: `4.0` and `2147483648`
    // are both R8.
    std::int64_t i;
    if (ParseInteger(word, std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), i)) {
      out = Value::I4(static_cast<std::int32_t>(i));
      return true;
    }
    double d;
    if (ParseRealAs(word, d)) {
      out = Value::R8(d);
      return true;
    }
    error = "not a value: " + std::string(word);
    return false;
  }
  const std::string_view kind = word.substr(0, colon);
  const std::string_view rest = word.substr(colon + 1);
  const std::string kindName(kind);
  for (const auto& k : kIntegerKinds) {
    if (!EqualsIgnoreCase(kind, k.name)) continue;
    out.vt = k.vt;
    if (!ParseInteger(rest, k.min, k.max, out.integer)) {
      error = "not a whole number in the range of " + std::string(k.name) + ": " + std::string(rest);
      return false;
    }
    return true;
  }
  if (EqualsIgnoreCase(kind, "UI8")) {
    std::uint64_t u;
    if (!ParseUnsigned64(rest, u)) {
      error = "not a whole number in the range of UI8: " + std::string(rest);
      return false;
    }
    out.vt = VT_UI8;
    // Keeps the 64 bits as they are, so numbers from 2^63 up are negative in the field:
    // 18446744073709551615 is held as -1. AppendValue casts back.
    out.integer = static_cast<std::int64_t>(u);
    return true;
  }
  if (EqualsIgnoreCase(kind, "R4")) {
    // Read as a float from the start, which rounds once and applies a float's range. Widening it
    // to double afterwards loses nothing.
    float f;
    if (!ParseRealAs(rest, f)) {
      error = "not a number in the range of R4: " + std::string(rest);
      return false;
    }
    out.vt = VT_R4;
    out.real = f;
    return true;
  }
  if (EqualsIgnoreCase(kind, "R8") || EqualsIgnoreCase(kind, "DATE")) {
    out.vt = EqualsIgnoreCase(kind, "R8") ? VT_R8 : VT_DATE;
    if (!ParseRealAs(rest, out.real)) {
      error = "not a number in the range of " + kindName + ": " + std::string(rest);
      return false;
    }
    return true;
  }
  if (EqualsIgnoreCase(kind, "CY")) {
    out.vt = VT_CY;
    if (!ParseCurrency(rest, out.integer)) {
      error = "not a currency amount (at most 4 fraction digits): " + std::string(rest);
      return false;
    }
    return true;
  }
  if (EqualsIgnoreCase(kind, "BOOL")) {
    out.vt = VT_BOOL;
    if (EqualsIgnoreCase(rest, "true")) {
      out.integer = VARIANT_TRUE;
    } else if (!EqualsIgnoreCase(rest, "false") && !ParseInteger(rest, -32768, 32767, out.integer)) {
      error = "BOOL is true, false or a 16-bit whole number, not " + std::string(rest);
      return false;
    }
    return true;
  }
  if (EqualsIgnoreCase(kind, "DECIMAL")) {
    out.vt = VT_DECIMAL;
    if (!ParseDecimal(rest, out.decimal)) {
      error = "not a DECIMAL (at most 28 fraction digits, below 2^96): " + std::string(rest);
      return false;
    }
    return true;
  }
  if (EqualsIgnoreCase(kind, "ERROR")) {
    std::uint32_t code;
    if (!ParseHex32(rest, code)) {
      error = "not a 32-bit hexadecimal code: " + std::string(rest);
      return false;
    }
    out.vt = VT_ERROR;
    // The signed 32-bit step makes 0x80020004 a negative number, the same as ValueFromVariant gets
    // from an SCODE.
    out.integer = static_cast<std::int32_t>(code);
    return true;
  }
  if (EqualsIgnoreCase(kind, "BSTR")) {
    out.vt = VT_BSTR;
    return ParseText(rest, out.text, error);
  }
  error = "unknown kind of value: " + kindName;
  return false;
}

void AppendReal(std::string& out, double value) { AppendShortest(out, value); }
void AppendFloat(std::string& out, float value) { AppendShortest(out, value); }

void AppendHex(std::string& out, std::uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

void AppendValue(std::string& out, const Value& value) {
  if (const IntegerKind* kind = FindIntegerKind(value.vt)) {
    out += kind->name;
    out += ':';
    out += std::to_string(value.integer);
    return;
  }
  switch (value.vt) {
    case VT_EMPTY: out += "EMPTY"; return;
    case VT_NULL: out += "NULL"; return;
    case VT_DISPATCH: out += "DISPATCH"; return;
    case VT_UI8:
      out += "UI8:";
      out += std::to_string(static_cast<std::uint64_t>(value.integer));
      return;
    case VT_R4:
      out += "R4:";
      AppendFloat(out, static_cast<float>(value.real));
      return;
    case VT_R8:
      out += "R8:";
      AppendReal(out, value.real);
      return;
    case VT_DATE:
      out += "DATE:";
      AppendReal(out, value.real);
      return;
    case VT_CY: {
      out += "CY:";
      std::uint64_t magnitude = static_cast<std::uint64_t>(value.integer);
      if (value.integer < 0) {
        out += '-';
        magnitude = 0 - magnitude;
      }
      out += std::to_string(magnitude / 10000);
      // Adding 10000 and dropping the leading 1 keeps the zeros in front: 1 becomes 10001 and then
      // `0001`. Zeros at the end go next, so 3.2500 is written 3.25 and a whole amount gets no
      // point.
      std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
      while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
      if (!fraction.empty()) out += '.' + fraction;
      return;
    }
    case VT_BOOL:
      if (value.integer == VARIANT_TRUE || value.integer == VARIANT_FALSE) {
        out += value.integer == VARIANT_TRUE ? "BOOL:true" : "BOOL:false";
      } else {
        out += "BOOL:" + std::to_string(value.integer);
      }
      return;
    case VT_DECIMAL:
      out += "DECIMAL:";
      AppendDecimal(out, value.decimal);
      return;
    case VT_ERROR:
      out += "ERROR:";
      AppendHex(out, static_cast<std::uint32_t>(value.integer));
      return;
    case VT_BSTR: {
      std::string utf8;
      AppendUtf8(utf8, value.text.data(), value.text.size());
      out += "BSTR:\"";
      for (char c : utf8) {
        // Escapes the two characters that ParseText unescapes. Working on bytes is enough, as the
        // bytes of a multi-byte UTF-8 sequence are all 0x80 or above.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
      return;
    }
    default:
      out += "VT:";
      AppendHex(out, value.vt);
      return;
  }
}

std::string FormatValue(const Value& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

// `last` points into the caller's VARIANTs, so the result can be used only as long as they exist.
RefChain FollowRefs(const VARIANT& variant) {
  RefChain chain{&variant, 0, RefChain::End::Reached};
  while ((chain.last->vt & VT_BYREF) != 0) {
    if (chain.last->byref == nullptr) {
      chain.end = RefChain::End::NullRef;
      break;
    }
    if ((chain.last->vt & ~VT_BYREF) != VT_VARIANT) break;
    // Tested before the step: when four references have been followed and a fifth is found, `last`
    // stays on the fifth. The count also ends a chain that leads back to itself.
    if (chain.refs == kMostVariantRefs) {
      chain.end = RefChain::End::TooDeep;
      break;
    }
    chain.last = chain.last->pvarVal;
    ++chain.refs;
  }
  return chain;
}

bool ValueFromVariant(const VARIANT& variant, Value& out) {
  VARIANT v;
  if (!Deref(variant, v)) return false;
  out = Value{};
  out.vt = v.vt;
  if (IntegerOfPlain(v, out.integer)) {
    // Puts back the raw bits in place of the capped number, because a Value keeps UI8 unchanged.
    if (v.vt == VT_UI8) out.integer = v.llVal;
    return true;
  }
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_R4: out.real = v.fltVal; return true;
    case VT_R8: out.real = v.dblVal; return true;
    case VT_DATE: out.real = v.date; return true;
    case VT_CY: out.integer = v.cyVal.int64; return true;
    case VT_BOOL: out.integer = v.boolVal; return true;
    case VT_DECIMAL: out.decimal = v.decVal; return true;
    case VT_ERROR: out.integer = v.scode; return true;
    case VT_BSTR:
      // Copies by the stored length, so null characters inside the text are kept. A null BSTR
      // counts as an empty text.
      if (v.bstrVal != nullptr) out.text.assign(v.bstrVal, SysStringLen(v.bstrVal));
      return true;
    default: return false;
  }
}

// Overwrites `out` without clearing it, so it must not own anything on entry. After success a BSTR
// in it belongs to the caller, who frees it with VariantClear; after a failure it is VT_EMPTY.
HRESULT ValueToVariant(const Value& value, VARIANT& out) {
  out.vt = VT_EMPTY;
  out.wReserved1 = out.wReserved2 = out.wReserved3 = 0;
  out.llVal = 0;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_I1:
    case VT_UI1: out.bVal = static_cast<BYTE>(value.integer); break;
    case VT_I2:
    case VT_UI2: out.iVal = static_cast<SHORT>(value.integer); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: out.lVal = static_cast<LONG>(value.integer); break;
    case VT_I8:
    case VT_UI8: out.llVal = value.integer; break;
    case VT_R4: out.fltVal = static_cast<float>(value.real); break;
    case VT_R8: out.dblVal = value.real; break;
    case VT_DATE: out.date = value.real; break;
    case VT_CY: out.cyVal.int64 = value.integer; break;
    case VT_BOOL: out.boolVal = static_cast<VARIANT_BOOL>(value.integer); break;
    case VT_DECIMAL: out.decVal = value.decimal; break;  // its type code is set below
    case VT_ERROR: out.scode = static_cast<SCODE>(value.integer); break;
    case VT_BSTR:
      out.bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
      if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
      break;
    default: return E_UNEXPECTED;
  }
  out.vt = value.vt;
  return S_OK;
}

bool IntegerFromVariant(const VARIANT& variant, std::int64_t& out) {
  VARIANT v;
  return Deref(variant, v) && IntegerOfPlain(v, out);
}

bool IsIntegerReference(const VARIANT& variant) { return IntegerTarget(variant) != nullptr; }

bool WriteIntegerThrough(const VARIANT& variant, std::int32_t value) {
  VARIANT* target = IntegerTarget(variant);
  if (target == nullptr) return false;
  // Makes an empty VARIANT an I4 before its kind is looked at below. IntegerTarget lets VT_EMPTY
  // through only behind a reference.
  if (target->vt == VT_EMPTY) target->vt = VT_I4;
  const bool byRef = (target->vt & VT_BYREF) != 0;
  switch (target->vt & ~VT_BYREF) {
    case VT_I1:
    // Writes to the place pointed at or into the VARIANT's own field, and leaves the kind as it
    // was. Narrow kinds keep the low bits: 999 in a UI1 becomes 231.
    case VT_UI1: (byRef ? *target->pbVal : target->bVal) = static_cast<BYTE>(value); break;
    case VT_I2:
    case VT_UI2: (byRef ? *target->piVal : target->iVal) = static_cast<SHORT>(value); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: (byRef ? *target->plVal : target->lVal) = value; break;
    default: (byRef ? *target->pllVal : target->llVal) = value; break;  // I8, UI8
  }
  return true;
}

}  // namespace jedsim
