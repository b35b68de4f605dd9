// Reading numbers from text and from DECIMALs, and rounding them to integers and reals.
#include "platform/portable/number_parse.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace portable {
namespace {

// An exponent is counted up to this size; beyond it every number is zero or out of range.
constexpr long long kExponentLimit = 1000000000;

// White space around a number and after a sign: the Unicode spaces, line and page breaks.
bool IsWhite(OLECHAR c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

// The value of `c` as a digit of base 16 or 8; -1 when it is none.
int DigitOf(OLECHAR c, int base) {
  int value = -1;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value < base ? value : -1;
}

// Reads the text from left to right; `at_` is where the next character stands.
class Reader {
 public:
  Reader(std::u16string_view text, const NumberFormat& format) : text_(text), format_(format) {}

  HRESULT Read(ParsedNumber& number) {
    ReadLeading();
    const bool ok = Starts(u"&H") || Starts(u"&h") ? ReadBased(number, 16)
                    : Starts(u"&O") || Starts(u"&o") ? ReadBased(number, 8)
                                                      : ReadDecimal(number);
    if (!ok) return DISP_E_TYPEMISMATCH;
    ReadTrailing(!number.based);
    const bool minus = leadingMinus_ || trailingMinus_;
    // An opening parenthesis needs its closing one, or a minus sign.
    if (at_ != text_.size() || (paren_ && !closed_ && !minus)) return DISP_E_TYPEMISMATCH;
    number.negative = minus || closed_;
    return S_OK;
  }

 private:
  bool Starts(std::u16string_view what) const {
    return !what.empty() && text_.substr(at_, what.size()) == what;
  }
  OLECHAR Next() const { return at_ < text_.size() ? text_[at_] : 0; }

  // White space, one plus, one minus, one opening parenthesis and one currency symbol, in any
  // order.
  void ReadLeading() {
    for (;;) {
      const OLECHAR c = Next();
      if (IsWhite(c)) {
        ++at_;
      } else if (c == u'+' && !leadingPlus_) {
        leadingPlus_ = true;
        ++at_;
      } else if (c == u'-' && !leadingMinus_) {
        leadingMinus_ = true;
        ++at_;
      } else if (c == u'(' && !paren_) {
        paren_ = true;
        ++at_;
      } else if (!currency_ && Starts(format_.currency)) {
        currency_ = true;
        at_ += format_.currency.size();
      } else {
        return;
      }
    }
  }

  // Hexadecimal or octal digits right after the prefix; never after a currency symbol.
  bool ReadBased(ParsedNumber& number, int base) {
    if (currency_) return false;
    at_ += 2;
    number.based = true;
    const int shift = base == 16 ? 4 : 3;
    const std::size_t first = at_;
    for (int digit; (digit = DigitOf(Next(), base)) >= 0; ++at_) {
      if ((number.bits >> (64 - shift)) != 0) number.tooLarge = true;
      number.bits = (number.bits << shift) | static_cast<std::uint64_t>(digit);
    }
    return at_ != first;
  }

  // Digits with thousands separators, at most one decimal symbol and an exponent (not after a
  // currency symbol). A thousands separator after the exponent's digits ends the exponent, and
  // the digits after it belong to the number again; one before them is passed over.
  bool ReadDecimal(ParsedNumber& number) {
    bool digits = false;
    bool decimal = false;
    bool exponent = false;      // an exponent has begun
    bool inExponent = false;   // its digits are being read
    bool exponentDigits = false;
    bool exponentNegative = false;
    long long exponentValue = 0;
    long long fractionDigits = 0;
    std::string all;  // the digits of the number as they stand
    for (;;) {
      const OLECHAR c = Next();
      if (IsDigit(c)) {
        if (inExponent) {
          if (exponentValue < kExponentLimit) exponentValue = exponentValue * 10 + (c - u'0');
          exponentDigits = true;
        } else {
          all.push_back(static_cast<char>(c));
          if (decimal) ++fractionDigits;
          digits = true;
        }
        ++at_;
      } else if (inExponent && !exponentDigits && (c == u'+' || c == u'-')) {
        if (c == u'-') exponentNegative = true;
        ++at_;
      } else if (!decimal && !exponent && Starts(format_.decimal)) {
        decimal = true;
        at_ += format_.decimal.size();
      } else if ((digits || decimal || exponent) && Starts(format_.thousands)) {
        if (exponentDigits) inExponent = false;
        at_ += format_.thousands.size();
      } else if ((c == u'e' || c == u'E') && !exponent && !currency_) {
        exponent = inExponent = true;
        ++at_;
      } else {
        break;
      }
    }
    if (!digits || (exponent && !exponentDigits)) return false;
    // The significant digits and the power of ten of the last one.
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return true;  // zero
    const std::size_t last = all.find_last_not_of('0');
    number.digits = all.substr(first, last - first + 1);
    const auto trailingZeros = static_cast<long long>(all.size() - 1 - last);
    number.exponent = (exponentNegative ? -exponentValue : exponentValue) - fractionDigits +
                      trailingZeros;
    return true;
  }

  // White space, signs (a plus only where none stood before the number, a minus likewise),
  // closing parentheses (only after an opening one), and after a decimal number thousands
  // separators and currency symbols.
  void ReadTrailing(bool decimalNumber) {
    for (;;) {
      const OLECHAR c = Next();
      if (IsWhite(c) || (c == u'+' && !leadingPlus_)) {
        ++at_;
      } else if (c == u'-' && !leadingMinus_) {
        trailingMinus_ = true;
        ++at_;
      } else if (decimalNumber && Starts(format_.thousands)) {
        at_ += format_.thousands.size();
      } else if (c == u')' && paren_) {
        closed_ = true;
        ++at_;
      } else if (decimalNumber && Starts(format_.currency)) {
        at_ += format_.currency.size();
      } else {
        break;
      }
    }
  }

  std::u16string_view text_;
  const NumberFormat& format_;
  std::size_t at_ = 0;
  bool leadingPlus_ = false;
  bool leadingMinus_ = false;
  bool trailingMinus_ = false;
  bool paren_ = false;
  bool closed_ = false;
  bool currency_ = false;
};

// Rounds `number`, a decimal, to an unsigned magnitude, halves to the even neighbour. False
// when the magnitude is 2^63 or more.
bool RoundedMagnitude(const ParsedNumber& number, std::uint64_t& magnitude) {
  magnitude = 0;
  if (number.digits.empty()) return true;
  const auto count = static_cast<long long>(number.digits.size());
  const long long whole = count + number.exponent;  // digits before the decimal point
  if (whole > 19) return false;
  if (whole < 0) return true;  // below 0.1
  for (long long i = 0; i < whole; ++i) {
    const int digit = i < count ? number.digits[static_cast<std::size_t>(i)] - '0' : 0;
    if (magnitude > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / 10) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
  }
  if (whole < count) {  // a fraction: the digits carry no zero at their end
    const char first = number.digits[static_cast<std::size_t>(whole)];
    const bool more = whole + 1 < count;
    if (first > '5' || (first == '5' && (more || (magnitude & 1) != 0))) ++magnitude;
  }
  return magnitude < (std::uint64_t{1} << 63);
}

}  // namespace

HRESULT ParseNumberText(const OLECHAR* text, std::size_t length, const NumberFormat& format,
                        ParsedNumber& number) {
  number = ParsedNumber{};
  std::u16string_view view(text != nullptr ? text : u"", text != nullptr ? length : 0);
  view = view.substr(0, view.find(u'\0'));
  return Reader(view, format).Read(number);
}

HRESULT ParseDecimal(const DECIMAL& decimal, ParsedNumber& number) {
  number = ParsedNumber{};
  if (decimal.scale > 28 || (decimal.sign & ~DECIMAL_NEG) != 0) return E_INVALIDARG;
  // The 96-bit magnitude in decimal, the last digit first.
  std::uint32_t parts[3] = {decimal.Hi32, decimal.Mid32, decimal.Lo32};
  std::string reversed;
  while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0) {
    std::uint64_t rest = 0;
    for (std::uint32_t& part : parts) {
      const std::uint64_t current = (rest << 32) | part;
      part = static_cast<std::uint32_t>(current / 10);
      rest = current % 10;
    }
    reversed.push_back(static_cast<char>('0' + rest));
  }
  const std::size_t zeros = reversed.find_first_not_of('0');
  if (zeros == std::string::npos) return S_OK;  // zero, whatever its sign
  number.digits.assign(reversed.rbegin(), reversed.rend() - static_cast<long>(zeros));
  number.exponent = static_cast<long long>(zeros) - decimal.scale;
  number.negative = (decimal.sign & DECIMAL_NEG) != 0;
  return S_OK;
}

HRESULT NumberToInteger(const ParsedNumber& number, LONG& out) {
  if (number.based) {
    if (number.tooLarge || number.bits > 0xFFFFFFFFu) return DISP_E_OVERFLOW;
    out = static_cast<LONG>(static_cast<ULONG>(number.bits));
    return S_OK;
  }
  std::uint64_t magnitude = 0;
  if (!RoundedMagnitude(number, magnitude)) return DISP_E_OVERFLOW;
  const auto value = static_cast<LONGLONG>(magnitude);
  const LONGLONG signedValue = number.negative ? -value : value;
  if (signedValue < -2147483648LL || signedValue > 2147483647LL) return DISP_E_OVERFLOW;
  out = static_cast<LONG>(signedValue);
  return S_OK;
}

HRESULT NumberToReal(const ParsedNumber& number, double& out) {
  if (number.based) {
    if (number.tooLarge || number.bits > 0x80000000u) return DISP_E_OVERFLOW;
    out = number.bits == 0x80000000u ? -2147483648.0 : static_cast<double>(number.bits);
    return S_OK;
  }
  if (number.digits.empty()) {
    out = number.negative ? -0.0 : 0.0;
    return S_OK;
  }
  // The decimal point's place decides the numbers that are far out of range.
  const long long magnitude = static_cast<long long>(number.digits.size()) + number.exponent;
  if (magnitude > 310) return DISP_E_OVERFLOW;
  if (magnitude < -330) {
    out = number.negative ? -0.0 : 0.0;
    return S_OK;
  }
  std::string written = number.negative ? "-" : "";
  written += number.digits;
  written += 'e';
  written += std::to_string(number.exponent);
  // The text is the digits and a power of ten, which from_chars reads whole; it fails only
  // beyond the range of a double.
  double value = 0;
  const auto read = std::from_chars(written.data(), written.data() + written.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return DISP_E_OVERFLOW;
    value = number.negative ? -0.0 : 0.0;
  }
  out = value;
  return S_OK;
}

}  // namespace portable
