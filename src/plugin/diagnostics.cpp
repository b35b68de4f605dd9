// The line on the debugger's channel when a run ends unsuccessfully (Outside::Diagnose), and the
// pieces it is made of.
#include "plugin/diagnostics.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <exception>

#include "host/status_text.h"
#include "platform/by_reference.h"

namespace gradix {

namespace {

// A real in the shortest form that reads back to the same value ("0.75", "inf").
template <class Real>
std::string Shortest(Real value) {
  char buffer[64];
  // std::to_chars without a precision gives the shortest digits that round-trip for this type, so
  // a float 0.7 stays "0.7" while the same value as a double is "0.699999988079071". It writes no
  // terminating zero, hence the end from `written.ptr`.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, value);
  return buffer;
}

// Ten-thousandths as a decimal: "1.5", "-0.0001".
std::string Currency(std::int64_t amount) {
  const bool negative = amount < 0;
  // Negating in unsigned arithmetic keeps the lowest 64-bit amount defined, where a signed
  // negation would overflow; it comes out as -922337203685477.5808.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  // Adding 10000 and dropping the leading 1 keeps the zeros in front: a remainder of 1 becomes
  // "10001", then "0001".
  const std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  const std::size_t last = fraction.find_last_not_of('0');
  // A whole amount has the fraction "0000", where nothing is found, so 80000 gives "8" without a
  // point; 15000 gives "5000", cut to "5", hence "1.5".
  if (last != std::string::npos) text += "." + fraction.substr(0, last + 1);
  return text;
}

// A value held directly.
std::string Describe(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2:" + std::to_string(value.iVal);
    case VT_I4: return "I4:" + std::to_string(value.lVal);
    case VT_UI1: return "UI1:" + std::to_string(value.bVal);
    case VT_R4: return "R4:" + Shortest(value.fltVal);
    case VT_R8: return "R8:" + Shortest(value.dblVal);
    case VT_DATE: return "DATE:" + Shortest(value.date);
    case VT_CY: return "CY:" + Currency(value.cyVal.int64);
    case VT_BOOL: return value.boolVal != 0 ? "BOOL:true" : "BOOL:false";
    case VT_ERROR: return "ERROR:" + Hex(static_cast<std::uint32_t>(value.scode));
    case VT_DISPATCH: return "DISPATCH";
    case VT_UNKNOWN: return "UNKNOWN";
    // A null BSTR is described as an empty text. The length comes from the BSTR itself, so a zero
    // character inside does not end the text.
    case VT_BSTR:
      return "BSTR:\"" +
             ChannelText(value.bstrVal != nullptr
                             ? host::Utf8(value.bstrVal, SysStringLen(value.bstrVal))
                             : std::string()) +
             "\"";
    default: return "VT:" + Hex(value.vt);
  }
}

}  // namespace

std::string ChannelText(std::string_view text) {
  std::string line;
  // The limit counts bytes before escaping, so the result can be up to four times as long, plus
  // the note on the cut.
  const std::size_t kept = text.size() < kChannelTextLimit ? text.size() : kChannelTextLimit;
  for (std::size_t i = 0; i < kept; ++i) {
    // As a signed char, a byte from 0x80 up would be negative and sign-extend when passed to
    // snprintf, spoiling the two-digit escape.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      line += '\\';
      line += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      line += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      line += escape;
    }
  }
  if (kept < text.size()) line += " [cut: " + std::to_string(text.size()) + " bytes in all]";
  return line;
}

std::string DescribeValue(const host::Variant& value) {
  if ((value.Type() & VT_BYREF) == 0) return Describe(value.Raw());
  VARIANT referenced;
  // A reference that can't be followed still shows its type, with the by-reference bit masked off:
  // a null VT_I4 reference gives "&VT:0x00000003".
  if (FAILED(platform::FollowReference(value.Raw(), referenced))) {
    return "&VT:" + Hex(value.Type() & VT_TYPEMASK);
  }
  return "&" + Describe(referenced);
}

std::string DescribeRead(std::string_view member, const host::Variant& value) {
  return "\"" + std::string(member) + "\" gave " + DescribeValue(value);
}

// Rethrowing is the way to reach the exception's type behind the pointer, which must not be null.
std::string TextOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& known) {
    return ChannelText(known.what());
  } catch (...) {
    return "a failure of no known kind";
  }
}

void WriteDebugLine(const std::string& line) { OutputDebugStringA((line + "\n").c_str()); }

std::string ExplainFailure(const std::exception_ptr& failure,
                           const std::function<std::string(const host::CallSite&)>& nameOf) {
  try {
    std::rethrow_exception(failure);
  } catch (const host::AutomationFailure& call) {
    const host::CallSite& site = call.Site();
    std::string text;
    // A failure without a member, such as one from creating the object, gets no prefix, and
    // `nameOf` is not called.
    if (!site.member.empty()) text = "\"" + site.member + "\" on " + nameOf(site) + " failed: ";
    if (call.IsEditorException()) {
      const host::ExceptionOrigin& origin = call.Origin();
      return text + "the editor's exception " + Hex(static_cast<std::uint32_t>(call.Status())) +
             " from \"" + ChannelText(origin.source) + "\", help context " +
             std::to_string(origin.helpContext) + ": " +
             ChannelText(origin.description.empty() ? call.what() : origin.description);
    }
    // A zero status means there is none to show, so the text follows directly.
    if (call.Status() != 0) text += Hex(static_cast<std::uint32_t>(call.Status())) + " ";
    return text + ChannelText(call.what());
  } catch (const RefusedValue& refused) {
    // The value goes in as it is because UseValue made it with DescribeValue, which has already
    // escaped its text; a second pass through ChannelText would double the backslashes.
    std::string text = "\"" + refused.Site().member + "\" on " + nameOf(refused.Site()) +
                       " gave " + refused.Value() + ", refused: ";
    if (refused.Status() != 0) text += Hex(static_cast<std::uint32_t>(refused.Status())) + " ";
    return text + ChannelText(refused.what());
  } catch (...) {
    // Other failures give only their text, even when they carry a status.
    return TextOf(failure);
  }
}

}  // namespace gradix
