// What the program's own operations make of the values an editor can answer with, one line per
// value and operation:
//
//     VALUE <TAB> OPERATION <TAB> OUTCOME
//
// The same source is built twice: natively, on the portable layer, and for Windows, on the real
// ole32 and oleaut32. Run in the same locale, the two must print the same lines; the
// differential test compares them. The operations are the program's (To integer, To real, Add,
// Subtract, Remainder, Compare, a copy) and the platform routines under them
// (VariantChangeTypeEx, VariantCopyInd, VariantClear), plus the locale, the system texts
// of the statuses that an editor can give, and the values of the Windows names the portable
// layer declares.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/failure.h"
#include "host/status_text.h"
#include "host/variant.h"
#include "platform/platform.h"
#include "support/variants.h"

namespace {

using host::Variant;

// ---------------------------------------------------------------------------------------------
// Writing values and outcomes

std::string Real(double value) {
  // Only a NaN differs from itself. It is written by hand because to_chars may add a sign or a
  // payload, which can differ between the two builds.
  if (value != value) return "nan";
  char buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, and
  // it ignores the locale. A float arrives here widened, so 0.7f is written 0.699999988079071.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "?";
}

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
  return buffer;
}

// UTF-16 text in double quotes; anything but printable ASCII as \uXXXX.
std::string Quoted(const OLECHAR* text, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
      out += buffer;
    }
  }
  return out + "\"";
}

std::string Decimal(const DECIMAL& d) {
  // The 96-bit magnitude in decimal, then the power of ten put in as a point.
  std::uint32_t parts[3] = {d.Lo32, d.Mid32, d.Hi32};
  std::string digits;
  while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0) {
    std::uint64_t rest = 0;
    // One long division by ten, from the highest part down; the final remainder is the next digit
    // from the right. For Mid32 = 1 and the others 0 (4294967296), the middle part leaves 1, the
    // low part then divides 4294967296 into 429496729 and leaves the digit 6. As the remainder is
    // below 10, each quotient fits in 32 bits.
    for (int i = 2; i >= 0; --i) {
      const std::uint64_t current = (rest << 32) | parts[i];
      parts[i] = static_cast<std::uint32_t>(current / 10);
      rest = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + rest));
  }
  if (digits.empty()) digits = "0";
  // Zeros are put in front until a digit stands before the point: 8 with scale 2 becomes 008 and
  // then 0.08, while 25 with scale 1 needs none and becomes 2.5.
  if (d.scale > 0) {
    while (digits.size() <= d.scale) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - d.scale, '.');
  }
  std::string out = "DECIMAL:";
  // The sign is written for a zero as well, so a negative zero shows as -0 and stays apart from 0.
  if (d.sign & DECIMAL_NEG) out += '-';
  out += digits;
  // Shows what the digits cannot: sign bits other than DECIMAL_NEG, or a scale above 28, the
  // greatest that a DECIMAL allows. The input with scale 29 gets this suffix.
  if ((d.sign & ~DECIMAL_NEG) != 0 || d.scale > 28) {
    out += " (sign " + Hex(d.sign) + ", scale " + std::to_string(d.scale) + ")";
  }
  return out;
}

std::string Describe(const VARIANT& v, int depth = 0);

// What a by-reference VARIANT points at.
std::string DescribeReferenced(const VARIANT& v, int depth) {
  // Drops VT_BYREF and keeps the kind: 0x4003 becomes 3, VT_I4.
  const auto base = static_cast<VARTYPE>(v.vt & VT_TYPEMASK);
  if (v.byref == nullptr) {
    // The kind's name, as its values are written.
    VARIANT kind;
    std::memset(&kind, 0, sizeof kind);
    kind.vt = base;
    // Describes a zeroed value of the kind and keeps what stands before the colon: I4:0 gives I4,
    // and the result is &I4(null). VARIANT is spelled out because Describe has no name for
    // VT_VARIANT and would give VT:0x0000000C.
    const std::string name = base == VT_VARIANT ? "VARIANT" : Describe(kind, depth + 1);
    return "&" + name.substr(0, name.find(':')) + "(null)";
  }
  // Bounds the recursion, so that a VARIANT that refers to itself, directly or in a ring, still
  // gets a finite text.
  if (depth > 2) return "&...";
  VARIANT value;
  std::memset(&value, 0, sizeof value);
  switch (base) {
    case VT_VARIANT: return "&VARIANT(" + Describe(*v.pvarVal, depth + 1) + ")";
    case VT_DECIMAL:
      value.decVal = *v.pdecVal;
      break;
    // Only the bytes that the kind has are read, since the storage pointed at need be no larger.
    // The rest of the value stays zero from the memset above.
    case VT_I1: case VT_UI1: std::memcpy(&value.bVal, v.byref, 1); break;
    case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&value.iVal, v.byref, 2); break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
      std::memcpy(&value.lVal, v.byref, 4);
      break;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN:
      // A pointer is copied by the build's own width, 4 or 8 bytes. The copy only borrows the text
      // or object, so it must not be cleared.
      std::memcpy(&value.llVal, v.byref, sizeof(void*));
      break;
    default: std::memcpy(&value.llVal, v.byref, 8); break;
  }
  // Set after the copy, because a DECIMAL fills the whole VARIANT and its reserved word lies over
  // vt: a kind set earlier would be overwritten.
  value.vt = base;
  return "&" + Describe(value, depth + 1);
}

std::string Describe(const VARIANT& v, int depth) {
  if ((v.vt & VT_BYREF) != 0) return DescribeReferenced(v, depth);
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    // bVal is unsigned, so the cast restores the sign: the byte 0xFF is written -1 here and 255
    // under VT_UI1.
    case VT_I1: return "I1:" + std::to_string(static_cast<signed char>(v.bVal));
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_UI2: return "UI2:" + std::to_string(static_cast<std::uint16_t>(v.iVal));
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_INT: return "INT:" + std::to_string(v.lVal);
    case VT_UI4: return "UI4:" + std::to_string(static_cast<std::uint32_t>(v.lVal));
    case VT_UINT: return "UINT:" + std::to_string(static_cast<std::uint32_t>(v.lVal));
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_UI8: return "UI8:" + std::to_string(static_cast<std::uint64_t>(v.llVal));
    case VT_R4: return "R4:" + Real(v.fltVal);
    case VT_R8: return "R8:" + Real(v.dblVal);
    case VT_DATE: return "DATE:" + Real(v.date);
    // The stored integer is printed undivided, so no rounding of the probe's own can hide a
    // difference: 1.5 is written CY:15000/10000.
    case VT_CY: return "CY:" + std::to_string(v.cyVal.int64) + "/10000";
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_ERROR: return "ERROR:" + Hex(static_cast<std::uint32_t>(v.scode));
    case VT_BSTR:
      if (v.bstrVal == nullptr) return "BSTR:(null)";
      // The length comes from the BSTR itself, so a text with a null character inside is written
      // to its end.
      return "BSTR:" + Quoted(v.bstrVal, SysStringLen(v.bstrVal));
    // Only null or not null is told, as an address would change from run to run and make equal
    // outcomes look different.
    case VT_DISPATCH: return v.pdispVal == nullptr ? "DISPATCH:(null)" : "DISPATCH";
    case VT_UNKNOWN: return v.punkVal == nullptr ? "UNKNOWN:(null)" : "UNKNOWN";
    case VT_DECIMAL: return Decimal(v.decVal);
    default: return "VT:" + Hex(v.vt);
  }
}

// ---------------------------------------------------------------------------------------------
// An object of the editor's that answers its value property (DISPID_VALUE) with a value, or
// refuses it with a status.

class ValueObject final : public IDispatch {
 public:
  // Takes a bitwise copy of the VARIANT without taking ownership: a text or object inside it must
  // live in the tables below for as long as this object is used.
  ValueObject(const VARIANT& value, HRESULT status) : value_(value), status_(status) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      // Succeeds without AddRef, which is sound here only because the counts are constants and no
      // Release ever destroys the object.
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives as long as the probe: its counts are not needed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    // Only the value property exists; the call kind and the arguments are not looked at. The set
    // status is checked before the result is touched, so a refusing object leaves the caller's
    // VARIANT as it was.
    if (member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    if (FAILED(status_)) return status_;
    // The caller gets a copy of its own to clear, so the stored value can answer each of the many
    // operations that ask for it.
    return result != nullptr ? VariantCopy(result, &value_) : S_OK;
  }

 private:
  VARIANT value_;
  HRESULT status_;
};

// ---------------------------------------------------------------------------------------------
// The values

struct Input {
  std::string name;
  VARIANT value;
  bool texts;  // a text: also converted under explicit locale ids
  // oleaut32 faults on it (a reference that points nowhere): not run on Windows.
  bool faultsOnWindows;
};

// Storage that outlives every input: what references point at, texts, objects.
std::deque<VARIANT> referencedVariants;
// Deques, because adding at the end leaves existing elements where they are. The inputs hold
// pointers to these elements, which a vector would invalidate when it grows.
std::deque<std::int64_t> referencedScalars;
std::deque<DECIMAL> referencedDecimals;
std::deque<BSTR> texts;
std::deque<IDispatch*> referencedObjects;
std::deque<ValueObject> objects;
std::vector<Input> inputs;

using test_support::raw::ByReference;
using test_support::raw::Make;

// Adds a value to the table, once: by its name, which is the value written out unless given.
void Add(const VARIANT& v, bool faults = false, std::string name = {}) {
  static std::set<std::string> names;
  if (name.empty()) name = Describe(v);
  // A value whose name is already known is dropped, so a name and an operation identify one line
  // of the output. The text 1.5, for one, is listed twice below but probed once. Storage made for
  // a dropped value stays in its table.
  if (names.insert(name).second) inputs.push_back({std::move(name), v, v.vt == VT_BSTR, faults});
}

template <class T>
void AddScalar(VARTYPE vt, T value) {
  VARIANT v = Make(vt);
  // The scalar members of a VARIANT share one address, so copying the value's bytes there fills
  // the member that belongs to vt, whichever it is. No conversion or range check takes place,
  // which lets odd values such as a BOOL of 2 through.
  std::memcpy(&v.llVal, &value, sizeof value);
  Add(v);
}

// A text that the probe frees as it ends.
VARIANT TextValue(std::u16string_view text) {
  const VARIANT v = test_support::raw::Text(text);
  // From here on the texts table owns the string. The VARIANT returned, and each bitwise copy of
  // it, must not be cleared, or main would free the string a second time.
  texts.push_back(v.bstrVal);
  return v;
}

VARIANT Object(const VARIANT& value, HRESULT status = S_OK) {
  objects.emplace_back(value, status);
  VARIANT v = Make(VT_DISPATCH);
  // The address stays valid because objects is a deque. Equal answers still make separate objects.
  v.pdispVal = &objects.back();
  return v;
}

// An object, named by what its value property answers: every object is written "DISPATCH".
void AddObject(const VARIANT& value, HRESULT status = S_OK) {
  // A refusing object is named by its status alone, for example DISPATCH(fails 0x80020003), since
  // its value is never given out.
  const std::string answer = FAILED(status) ? "fails " + Hex(static_cast<std::uint32_t>(status))
                                            : Describe(value);
  Add(Object(value, status), false, "DISPATCH(" + answer + ")");
}

// A reference to a copy of `value`'s scalar, in the kind of `value`.
VARIANT ReferenceTo(const VARIANT& value) {
  // A DECIMAL takes 16 bytes and so needs storage of its own; every other kind that is referred to
  // this way fits in the 8 bytes of a referencedScalars element.
  if (value.vt == VT_DECIMAL) {
    return ByReference(value.vt, &referencedDecimals.emplace_back(value.decVal));
  }
  return ByReference(value.vt, &referencedScalars.emplace_back(value.llVal));
}

VARIANT VariantReferenceTo(const VARIANT& value) {
  return ByReference(VT_VARIANT, &referencedVariants.emplace_back(value));
}

void AddValues() {
  Add(Make(VT_EMPTY));
  Add(Make(VT_NULL));
  for (SHORT x : {0, 1, -1, 7, 32767, -32768}) AddScalar<SHORT>(VT_I2, x);
  // The lowest LONG is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int; its wider type would also keep the list from having a single element type.
  for (LONG x : {0, 1, -1, 2, 3, -3, 7, 2147483647, -2147483647 - 1}) AddScalar<LONG>(VT_I4, x);
  // 2147483520 is the greatest float below 2147483648, so these two stand on either side of the
  // upper limit of a 32-bit integer.
  for (float x : {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, -2.5f, 0.7f, 0.8f, 1e10f, -1e10f,
                  2147483520.0f, 2147483648.0f, -2147483648.0f, 1e-45f, 3.4028235e38f,
                  std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    AddScalar<float>(VT_R4, x);
  }
  // The halves tell the rounding rules apart: 0.5, 1.5, 2.5 and 3.5 go to 0, 2, 2 and 4 when
  // rounded to even, but to 1, 2, 3 and 4 when rounded away from zero. 0.49999999999999994 is the
  // greatest double below 0.5, which adding 0.5 and cutting off would wrongly raise to 1. The
  // values near 2147483647.5 and -2147483648.5 do the same at the limits of a 32-bit integer.
  for (double x : {0.0, -0.0, 0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 0.49999999999999994, 0.8,
                   0.75, 0.85, 7.0, 2147483647.0, 2147483647.4999998, 2147483647.5,
                   2147483648.0, -2147483648.0, -2147483648.5, -2147483648.5000005,
                   -2147483649.0, 4294967295.0, 1e300, -1e300, 5e-324,
                   std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    AddScalar<double>(VT_R8, x);
  }
  // A currency value counts ten-thousandths: 25000 is 2.5, 21474836475000 is 2147483647.5 and
  // 21474836474999 is 2147483647.4999, just below that half.
  for (LONGLONG x : std::initializer_list<LONGLONG>{0, 1LL, 5000LL, 15000LL, 25000LL, -15000LL, -25000LL, 8000LL, 70000LL,
                     21474836475000LL, 21474836474999LL, -21474836485000LL,
                     std::numeric_limits<LONGLONG>::max(), std::numeric_limits<LONGLONG>::min()}) {
    Add(test_support::raw::Cy(x));
  }
  for (double x : {0.0, 1.5, 2.5, -1.5, 0.8, 36526.5, 2958465.99, 1e10, -1e10}) {
    AddScalar<double>(VT_DATE, x);
  }
  // A BOOL is properly 0 or -1; the others show whether an operation keeps the stored number or
  // reduces it to true or false.
  for (SHORT x : {0, -1, 1, 2, -2, 32767}) AddScalar<SHORT>(VT_BOOL, x);
  for (std::uint32_t x : {0u, 0x80020004u, 0x80004005u}) AddScalar<std::uint32_t>(VT_ERROR, x);
  for (std::int8_t x : {0, 1, -1, 127, -128}) AddScalar<std::int8_t>(VT_I1, x);
  for (BYTE x : {0, 1, 7, 128, 255}) AddScalar<BYTE>(VT_UI1, x);
  for (std::uint16_t x : {0, 1, 32767, 32768, 65535}) AddScalar<std::uint16_t>(VT_UI2, x);
  for (std::uint32_t x : {0u, 1u, 2147483647u, 2147483648u, 4294967295u}) {
    AddScalar<std::uint32_t>(VT_UI4, x);
    AddScalar<std::uint32_t>(VT_UINT, x);
  }
  for (LONG x : {0, 7, -1, 2147483647, -2147483647 - 1}) AddScalar<LONG>(VT_INT, x);
  // The list's type is named because its elements are of several integer types, from which a plain
  // braced list could not deduce one.
  for (std::int64_t x : std::initializer_list<std::int64_t>{0, 7, -1, 2147483647, 2147483648LL, -2147483648LL,
                         -2147483649LL, 4294967295LL, std::numeric_limits<std::int64_t>::max(),
                         std::numeric_limits<std::int64_t>::min()}) {
    AddScalar<std::int64_t>(VT_I8, x);
  }
  for (std::uint64_t x : std::initializer_list<std::uint64_t>{0, 7, 2147483648ULL, 4294967296ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    AddScalar<std::uint64_t>(VT_UI8, x);
  }

  // DECIMAL: (negative, scale, high 32 bits, low 64 bits).
  struct Dec {
    bool negative;
    BYTE scale;
    std::uint32_t hi;
    std::uint64_t lo;
  };
  // The scale moves the point: 25 with scale 1 is 2.5, 8 with scale 2 is 0.08, and 21474836475
  // with scale 1 is 2147483647.5. 25000000001 with scale 10 is 2.5000000001, just past a half. The
  // set also has a negative zero, the greatest magnitude in both signs and, last, a scale of 29,
  // which is beyond the valid range.
  for (const Dec& d : {Dec{false, 0, 0, 0}, Dec{true, 0, 0, 0}, Dec{false, 0, 0, 7},
                       Dec{true, 0, 0, 7}, Dec{false, 1, 0, 15}, Dec{false, 1, 0, 25},
                       Dec{true, 1, 0, 25}, Dec{false, 1, 0, 35}, Dec{false, 2, 0, 8},
                       Dec{false, 1, 0, 8}, Dec{false, 2, 0, 75}, Dec{false, 0, 0, 1000},
                       Dec{false, 0, 0, 2147483647}, Dec{false, 0, 0, 2147483648ULL},
                       Dec{true, 0, 0, 2147483648ULL}, Dec{true, 0, 0, 2147483649ULL},
                       Dec{false, 1, 0, 21474836475ULL}, Dec{false, 1, 0, 21474836474ULL},
                       Dec{true, 1, 0, 21474836485ULL}, Dec{false, 28, 0, 1},
                       Dec{false, 28, 0, 5000000000000000000ULL},
                       Dec{false, 28, 0x0A18F07DU, 0x736B90BE55000001ULL},
                       Dec{false, 0, 0xFFFFFFFFU, 0xFFFFFFFFFFFFFFFFULL},
                       Dec{true, 0, 0xFFFFFFFFU, 0xFFFFFFFFFFFFFFFFULL},
                       Dec{false, 28, 0xFFFFFFFFU, 0xFFFFFFFFFFFFFFFFULL},
                       Dec{false, 10, 0, 25000000001ULL}, Dec{false, 29, 0, 1}}) {
    Add(test_support::raw::Decimal(d.lo, d.scale, d.negative, d.hi));
  }

  // Objects: their value property decides.
  const VARIANT five = test_support::raw::I4(5);
  const VARIANT half = test_support::raw::R8(2.5);
  AddObject(five);
  AddObject(half);
  AddObject(TextValue(u"7"));
  AddObject(Make(VT_NULL));
  // An object whose value is again an object, so one look at the value property does not yet reach
  // the 5.
  AddObject(Object(five));
  AddObject(Make(VT_EMPTY), DISP_E_MEMBERNOTFOUND);
  VARIANT unknown = Make(VT_UNKNOWN);
  // The same kind of object, offered as IUnknown: its IDispatch, and with it the 5, can be had
  // only through QueryInterface.
  unknown.punkVal = Object(five).pdispVal;
  Add(unknown);
  Add(Make(VT_UNKNOWN));
  Add(Make(VT_DISPATCH));

  // Texts, in both locales: blanks, signs, separators, currency, bases, rounding, ranges.
  using namespace std::literals;
  // The sv suffix keeps the full length of texts with null characters inside: 7, null, 8 stays
  // three units, where a plain pointer would end after the 7. Many numbers come in both notations,
  // such as 1,000.5 and 1.000,5, because the point and the comma change roles between the US and
  // German locales.
  const std::u16string_view kTexts[] = {
      u""sv, u" "sv, u"7"sv, u"  7  "sv, u"\t7\t"sv, u"7\r\n"sv, u"\r\n7"sv, u"\n7"sv, u"\v7"sv, u"\f7"sv,
      u"\u00A07"sv, u"7\u00A0"sv, u"\u20027"sv, u"\u30007"sv, u"\u00857"sv, u"+7"sv, u"-7"sv, u"- 7"sv, u"+ 7"sv,
      u"-  7"sv, u"7-"sv, u"7+"sv, u"7 -"sv, u"7 +"sv, u"--7"sv, u"++7"sv, u"+-7"sv, u"-7-"sv, u"(7)"sv, u"( 7 )"sv, u"(-7)"sv,
      u"-(7)"sv, u"(7"sv, u"7)"sv, u"((7))"sv, u"(7)-"sv, u" (7) "sv, u"&H1F"sv, u"&h1f"sv, u"&HFFFFFFFF"sv,
      u"&H80000000"sv, u"&H7FFFFFFF"sv, u"&HFFFF"sv, u"&H8000"sv, u"&H100000000"sv,
      u"&HFFFFFFFFFFFFFFFF"sv, u"&H10000000000000000"sv,
      u"&H0000000000001F"sv, u"&O17"sv, u"&o777"sv, u"&O37777777777"sv,
      u"&O40000000000"sv, u"&H"sv, u"&O"sv, u"&"sv, u"&X1"sv, u"&B101"sv, u"-&H1F"sv, u"&H-1"sv, u"&H1F.5"sv,
      u"&H1F "sv, u" &H1F"sv, u"&H 1F"sv, u"(&H1F)"sv, u"&H1F-"sv, u"&O8"sv, u"&HG"sv, u"0x1F"sv, u"$1F"sv, u"$&H10"sv,
      u"1,000"sv, u"1,000,000"sv, u"1,0,0"sv, u",1"sv, u"1,"sv, u"1,,000"sv, u"-1,000"sv, u"1,000.5"sv,
      u"1,000,5"sv, u"1.000"sv, u"1.000,5"sv, u"1.234,5"sv, u"1.234.567"sv, u"1.5"sv, u"0,5"sv, u"0,08"sv,
      u"0.08"sv, u"0.5"sv, u"1.5"sv, u"2.5"sv, u"3.5"sv, u"-2.5"sv, u"-0.5"sv, u"0.49999999999999994"sv,
      u"0.500000000000000001"sv, u"2.500000000000000000001"sv, u"0.8"sv, u"0.75"sv, u"0.85"sv,
      u"2147483647"sv, u"2147483647.4"sv, u"2147483647.5"sv, u"2147483648"sv, u"-2147483648"sv,
      u"-2147483648.5"sv, u"-2147483648.6"sv, u"-2147483649"sv, u"4294967295"sv, u"4294967296"sv,
      u"9223372036854775807"sv, u"18446744073709551616"sv, u"1e3"sv, u"1E3"sv, u"1e+3"sv, u"1e-3"sv, u"1e5-"sv,
      u"1.5e2"sv, u"1,5e2"sv, u"1e"sv, u"e3"sv, u"1e3.5"sv, u"1e 3"sv, u"1 e3"sv, u"1d3"sv, u"1D3"sv, u"1e400"sv,
      u"-1e400"sv, u"1e-400"sv, u"1e308"sv, u"1.7976931348623157e308"sv, u"1.7976931348623159e308"sv,
      u"4.9e-324"sv, u"2.4703282292062327e-324"sv, u"$5"sv, u"5$"sv, u"$ 5"sv, u"-$5"sv, u"$-5"sv, u"($5)"sv,
      u"$5-"sv, u"$1,000.50"sv, u"$$5"sv, u"\u20AC5"sv, u"5 \u20AC"sv, u"5\u20AC"sv, u"-5 \u20AC"sv,
      u"1.000,50 \u20AC"sv, u"\u00A35"sv, u"DM5"sv, u".5"sv, u"5."sv, u"."sv, u","sv, u"-"sv, u"+"sv, u"()"sv,
      u"abc"sv, u"7abc"sv, u"7 8"sv, u"7\u00008"sv, u"7\u0000"sv, u"\u00007"sv, u" 7\u0000x"sv, u"\uFF17"sv,
      u"\u0667"sv, u"0"sv, u"-0"sv, u"+0"sv, u"00007"sv, u"-0.0"sv, u"0.0e5"sv,
      u"000000000000000000000000000000000000001"sv,
      u"12345678901234567890123"sv, u"0.1234567890123456789012345678901"sv,
      u"1234567890123456789012345678901234567890"sv,
      u"100000000000000000000000000000000000000000000000000000000000000000000000000000000"sv,
      u"0.0000000000000000000000000000000000000000000000000000000000000000000000000000001"sv,
      u"1 000"sv, u"1\u00A0000"sv, u"1'000"sv, u"True"sv, u"False"sv, u"#TRUE#"sv, u"Yes"sv, u"1.5.5"sv,
      u"1,5,5"sv, u"0.0000000001"sv, u"123456789012345678"sv, u"12345678901234567"sv,
      u"0.30000000000000004"sv, u"9007199254740993"sv, u"1.00000000000000011102230246251565"sv,
      u"79228162514264337593543950335"sv, u"79228162514264337593543950336"sv,
      // Normals, versions and counts as an editor may write them.
      u"0.7071067811865476"sv, u"0,7071067811865476"sv, u"6.123233995736766e-17"sv,
      u"-1.8369701987210297e-16"sv, u"1.0"sv, u"1,0"sv, u"0.80"sv, u"0,8"sv, u"1.2.0"sv,
      u"12"sv, u" 12 "sv, u"12.0"sv, u"12,0"sv, u"1.000.000"sv, u"-0.0000001"sv};
  for (const std::u16string_view text : kTexts) Add(TextValue(text));
  VARIANT nullText = Make(VT_BSTR);
  Add(nullText);

  // By reference: scalars, a text, a reference to a VARIANT holding each kind of value.
  const std::size_t direct = inputs.size();
  // The bound was taken before the loop, as Add appends to the same table; with the growing size
  // the loop would go on to refer to its own references.
  for (std::size_t i = 0; i < direct; ++i) {
    // A copy, not a reference: an Add below may make the vector move its elements.
    const VARIANT value = inputs[i].value;
    const VARTYPE vt = value.vt;
    // Kinds left out here have either no content to point at or a pointer as content. References
    // to a text and to an object are added by hand after the loop.
    const bool referable = vt != VT_EMPTY && vt != VT_NULL && vt != VT_BSTR &&
                           vt != VT_DISPATCH && vt != VT_UNKNOWN;
    // Every third input keeps the table small; DECIMAL, BOOL and UI4 are taken in full.
    const bool sample = i % 3 == 0 || vt == VT_DECIMAL || vt == VT_BOOL || vt == VT_UI4;
    if (referable && sample) Add(ReferenceTo(value));
    if (sample || vt == VT_BSTR) {
      // Every text passes the outer test, so for texts the index alone decides: those at multiples
      // of 5 are taken, whether or not they are in the sample.
      if (vt != VT_BSTR || i % 5 == 0) Add(VariantReferenceTo(value));
    }
  }
  // Called for its effect on texts: the next line needs the address of the stored BSTR, not the
  // VARIANT returned.
  TextValue(u"2.5");
  Add(ByReference(VT_BSTR, &texts.back()));
  // This null entry is passed to SysFreeString at the end like the others, which accepts null.
  Add(ByReference(VT_BSTR, &texts.emplace_back(nullptr)));
  Add(ByReference(VT_DISPATCH, &referencedObjects.emplace_back(Object(five).pdispVal)));
  Add(ByReference(VT_DISPATCH, &referencedObjects.emplace_back(nullptr)));
  Add(VariantReferenceTo(Make(VT_UNKNOWN)));
  // Nested references: a VARIANT reference to a VARIANT that is a reference again.
  const VARIANT seven = test_support::raw::I2(7);
  // These are written &VARIANT(&I2:7) and &VARIANT(&VARIANT(I2:7)): two steps to the 7 in each
  // case, but through different kinds of reference.
  Add(VariantReferenceTo(ReferenceTo(seven)));
  Add(VariantReferenceTo(VariantReferenceTo(seven)));
  // References that point nowhere.
  for (VARTYPE vt : {VT_I4, VT_R8, VT_BSTR, VT_VARIANT, VT_DECIMAL}) {
    Add(Make(static_cast<VARTYPE>(vt | VT_BYREF)), true);
  }
  // Type codes that are no value kind.
  Add(Make(0x7F));
  Add(Make(VT_VARIANT));
}

// ---------------------------------------------------------------------------------------------
// The operations

void Line(const std::string& value, const char* operation, const std::string& outcome) {
  // A tab, line break or null character in an argument would break the line or cut it short.
  // Quoted escapes them in the texts of values.
  std::printf("%s\t%s\t%s\n", value.c_str(), operation, outcome.c_str());
}

// Runs a program operation: its result, or the failure it raised.
std::string Try(const std::function<std::string()>& operation) {
  try {
    return operation();
  } catch (const std::exception& failure) {
    // The message becomes part of the line, so the two builds must agree on the wording of a
    // failure and not only on its occurrence.
    return std::string("fail ") + failure.what();
  }
}

std::string Order(host::Ordering order) {
  switch (order) {
    case host::Ordering::Less: return "less";
    case host::Ordering::Equal: return "equal";
    case host::Ordering::Greater: return "greater";
  }
  return "?";
}

std::string Status(HRESULT hr) { return Hex(static_cast<std::uint32_t>(hr)); }

std::string ChangeType(const VARIANT& value, LCID lcid, VARTYPE vt) {
  VARIANT out = Make(VT_EMPTY);
  // The cast only satisfies the parameter's type: with a separate destination the source is not
  // changed. The result is described on success only, for example 0x00000000 I4:2, and a failure
  // leaves the status alone.
  const HRESULT hr = VariantChangeTypeEx(&out, const_cast<VARIANT*>(&value), lcid, 0, vt);
  std::string outcome = Status(hr);
  if (SUCCEEDED(hr)) outcome += " " + Describe(out);
  VariantClear(&out);
  return outcome;
}

void Probe(const Input& input) {
  // The calls below pick their names by position, so a new operation belongs at the end or needs
  // the indices changed with it. The list is also what stands in for an input that is not run.
  const char* const kOperations[] = {
      "ToInteger", "ToReal", "Add 1", "Subtract 1", "Remainder 2", "Compare 0", "Compare 0.8",
      "Copy", "VariantChangeTypeEx I4", "VariantChangeTypeEx R8", "VariantCopyInd",
      "VariantClear"};
#ifdef _WIN32
  if (input.faultsOnWindows) {
    // One line for each operation is still printed, so these inputs show up in the Windows output
    // too. The locale operations further down need no such line, as they are for direct texts and
    // these inputs are all references.
    for (const char* operation : kOperations) Line(input.name, operation, "not run: faults");
    return;
  }
#endif
  // A bitwise copy, so the table's entry stays as it is. Until the end of this function both name
  // the same text or object, which is owned by the tables.
  VARIANT raw = input.value;
  Variant value = Variant::Adopt(raw);  // handed back below: the table keeps what it holds
  const Variant one = Variant::FromInteger(1);
  const Variant two = Variant::FromInteger(2);
  const Variant zero = Variant::FromInteger(0);
  // The inputs hold 0.8 in several kinds. As a float it widens to 0.800000011920929, so comparing
  // it with this double shows which precision decides.
  const Variant version = Variant::FromReal(0.8);
  const std::string& name = input.name;
  Line(name, kOperations[0], Try([&] { return "I4:" + std::to_string(host::ToInteger(value)); }));
  Line(name, kOperations[1], Try([&] { return "R8:" + Real(host::ToReal(value)); }));
  Line(name, kOperations[2], Try([&] { return Describe(host::Add(value, one).Raw()); }));
  Line(name, kOperations[3], Try([&] { return Describe(host::Subtract(value, one).Raw()); }));
  Line(name, kOperations[4], Try([&] { return Describe(host::Remainder(value, two).Raw()); }));
  Line(name, kOperations[5], Try([&] { return Order(host::Compare(value, zero)); }));
  Line(name, kOperations[6], Try([&] { return Order(host::Compare(value, version)); }));
  Line(name, kOperations[7], Try([&] {
         const Variant copy = value;
         return Describe(copy.Raw());
       }));
  // This line and the next follow the user's locale, so their outcome for a text such as 1,5 can
  // change with the machine's settings.
  Line(name, kOperations[8], ChangeType(value.Raw(), LOCALE_USER_DEFAULT, VT_I4));
  Line(name, kOperations[9], ChangeType(value.Raw(), LOCALE_USER_DEFAULT, VT_R8));
  {
    VARIANT copy = Make(VT_EMPTY);
    // VariantCopyInd follows a reference and copies what it points at, whereas the VariantCopy
    // below copies the reference as such.
    const HRESULT hr = VariantCopyInd(&copy, const_cast<VARIANT*>(&value.Raw()));
    Line(name, kOperations[10], Status(hr) + (SUCCEEDED(hr) ? " " + Describe(copy) : ""));
    VariantClear(&copy);
  }
  {
    // Clearing is tried on a copy because clearing the value itself would free a text that the
    // table owns.
    VARIANT copy = Make(VT_EMPTY);
    HRESULT hr = VariantCopy(&copy, const_cast<VARIANT*>(&value.Raw()));
    if (SUCCEEDED(hr)) {
      hr = VariantClear(&copy);
      Line(name, kOperations[11], Status(hr) + " " + Describe(copy));
    } else {
      // No copy means nothing to clear; the word copy tells this status from one that VariantClear
      // returned.
      Line(name, kOperations[11], "copy " + Status(hr));
    }
  }
  if (input.texts) {
    // Explicit locale ids: English (United States) and German (Germany).
    Line(name, "VariantChangeTypeEx R8 0409", ChangeType(value.Raw(), 0x0409, VT_R8));
    Line(name, "VariantChangeTypeEx R8 0407", ChangeType(value.Raw(), 0x0407, VT_R8));
    Line(name, "VariantChangeTypeEx I4 0407", ChangeType(value.Raw(), 0x0407, VT_I4));
  }
  // Give the value back without letting go of anything: the table owns it.
  VARIANT* held = value.RawForWrite();
  // All bytes zero is VT_EMPTY, so the destructor of value finds nothing to free. Otherwise a text
  // would be freed here and again in main. A return added between Adopt and this line would have
  // to do the same.
  std::memset(held, 0, sizeof *held);
}

void ProbeLocale() {
  Line("locale", "GetThreadLocale", Hex(GetThreadLocale()));
  for (LCID lcid : {LCID{LOCALE_USER_DEFAULT}, LCID{0}, LCID{0x0409}, LCID{0x0407}}) {
    char buffer[16] = {};
    // The size counts the terminating null, so a point gives 2 and ".". On failure the size is 0
    // and the zeroed buffer prints as an empty text.
    const int size = GetLocaleInfoA(lcid, LOCALE_SDECIMAL, buffer, sizeof buffer);
    Line("locale " + Hex(lcid), "LOCALE_SDECIMAL", std::to_string(size) + " \"" + buffer + "\"");
  }
}

void ProbeMessages() {
  // Held unsigned because most of these codes exceed the greatest signed 32-bit number, and a
  // braced list of HRESULT would reject them as narrowing.
  const std::uint32_t kStatuses[] = {
      0x80004001, 0x80004002, 0x80004003, 0x80004005, 0x8000FFFF, 0x8007000E, 0x80070057,
      0x80070005, 0x80020001, 0x80020003, 0x80020004, 0x80020005, 0x80020006, 0x80020007,
      0x80020008, 0x80020009, 0x8002000A, 0x8002000B, 0x8002000E, 0x80020012, 0x80040110,
      0x80040111, 0x80040154, 0x800401F3, 0x800401F0, 0x80010108, 0x800706BA, 0x800706BE,
      0x80010105, 0x80010001, 0x00000001, 0x80041234};
  for (std::uint32_t status : kStatuses) {
    Line("status " + Hex(status), "SystemText", host::SystemText(static_cast<HRESULT>(status)));
  }
}

// The values of the Windows names that the portable layer declares (platform/portable/ole.h),
// and of the interface ids it defines: on Windows the MinGW-w64 headers' own.
void ProbeConstants() {
  const auto value = [](const char* name, std::uint32_t number) {
    Line(std::string("constant ") + name, "value", Hex(number));
  };
// #name takes the argument as it is written, before its own macro is expanded, so the line shows
// the name and not the number. The cast gives negative values a fixed form: VARIANT_TRUE, which is
// -1, prints as 0xFFFFFFFF.
#define CONSTANT(name) value(#name, static_cast<std::uint32_t>(name))
  CONSTANT(S_OK); CONSTANT(S_FALSE); CONSTANT(E_NOTIMPL); CONSTANT(E_NOINTERFACE);
  CONSTANT(E_POINTER); CONSTANT(E_FAIL); CONSTANT(E_UNEXPECTED); CONSTANT(E_OUTOFMEMORY);
  CONSTANT(E_INVALIDARG); CONSTANT(DISP_E_UNKNOWNINTERFACE); CONSTANT(DISP_E_MEMBERNOTFOUND);
  CONSTANT(DISP_E_PARAMNOTFOUND); CONSTANT(DISP_E_TYPEMISMATCH); CONSTANT(DISP_E_UNKNOWNNAME);
  CONSTANT(DISP_E_NONAMEDARGS); CONSTANT(DISP_E_BADVARTYPE); CONSTANT(DISP_E_EXCEPTION);
  CONSTANT(DISP_E_OVERFLOW); CONSTANT(DISP_E_BADINDEX); CONSTANT(DISP_E_BADPARAMCOUNT);
  CONSTANT(DISP_E_DIVBYZERO); CONSTANT(CLASS_E_NOAGGREGATION); CONSTANT(CLASS_E_CLASSNOTAVAILABLE);
  CONSTANT(REGDB_E_CLASSNOTREG); CONSTANT(CO_E_CLASSSTRING); CONSTANT(CO_E_NOTINITIALIZED);
  CONSTANT(E_ACCESSDENIED); CONSTANT(RPC_E_CALL_REJECTED); CONSTANT(RPC_E_SERVERFAULT);
  CONSTANT(RPC_E_DISCONNECTED); CONSTANT(RPC_S_SERVER_UNAVAILABLE); CONSTANT(RPC_S_CALL_FAILED);
  CONSTANT(VARIANT_TRUE); CONSTANT(VARIANT_FALSE); CONSTANT(VT_EMPTY); CONSTANT(VT_NULL);
  CONSTANT(VT_I2); CONSTANT(VT_I4); CONSTANT(VT_R4); CONSTANT(VT_R8); CONSTANT(VT_CY);
  CONSTANT(VT_DATE); CONSTANT(VT_BSTR); CONSTANT(VT_DISPATCH); CONSTANT(VT_ERROR);
  CONSTANT(VT_BOOL); CONSTANT(VT_VARIANT); CONSTANT(VT_UNKNOWN); CONSTANT(VT_DECIMAL);
  CONSTANT(VT_I1); CONSTANT(VT_UI1); CONSTANT(VT_UI2); CONSTANT(VT_UI4); CONSTANT(VT_I8);
  CONSTANT(VT_UI8); CONSTANT(VT_INT); CONSTANT(VT_UINT); CONSTANT(VT_BYREF); CONSTANT(VT_TYPEMASK);
  CONSTANT(DECIMAL_NEG); CONSTANT(DISPID_UNKNOWN); CONSTANT(DISPID_VALUE);
  CONSTANT(DISPID_PROPERTYPUT); CONSTANT(DISPATCH_METHOD); CONSTANT(DISPATCH_PROPERTYGET);
  CONSTANT(DISPATCH_PROPERTYPUT); CONSTANT(DISPATCH_PROPERTYPUTREF); CONSTANT(CP_ACP);
  CONSTANT(CP_UTF8); CONSTANT(CLSCTX_INPROC_SERVER); CONSTANT(CLSCTX_LOCAL_SERVER);
  CONSTANT(LOCALE_USER_DEFAULT); CONSTANT(LOCALE_SYSTEM_DEFAULT); CONSTANT(LOCALE_SDECIMAL);
  CONSTANT(FORMAT_MESSAGE_IGNORE_INSERTS); CONSTANT(FORMAT_MESSAGE_FROM_SYSTEM);
  CONSTANT(STD_INPUT_HANDLE); CONSTANT(STD_OUTPUT_HANDLE); CONSTANT(FILE_TYPE_UNKNOWN);
  CONSTANT(FILE_TYPE_DISK); CONSTANT(FILE_TYPE_CHAR); CONSTANT(FILE_TYPE_PIPE);
  CONSTANT(ERROR_SUCCESS); CONSTANT(ERROR_INVALID_HANDLE); CONSTANT(ERROR_HANDLE_EOF);
  CONSTANT(ERROR_BROKEN_PIPE); CONSTANT(ERROR_NO_DATA); CONSTANT(ERROR_GEN_FAILURE);
  CONSTANT(ERROR_INVALID_PARAMETER); CONSTANT(ERROR_DISK_FULL); CONSTANT(ERROR_INSUFFICIENT_BUFFER);
  CONSTANT(ERROR_MR_MID_NOT_FOUND); CONSTANT(ERROR_INVALID_FLAGS);
  CONSTANT(ERROR_RESOURCE_LANG_NOT_FOUND); CONSTANT(ERROR_NOACCESS);
  CONSTANT(ERROR_INVALID_USER_BUFFER);
#undef CONSTANT
  // A handle is a pointer and needs a cast that CONSTANT does not make. Only the low 32 bits are
  // kept, so the value -1 prints the same from a 32-bit and a 64-bit build.
  value("INVALID_HANDLE_VALUE",
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE)));
  // The conversion sets 0x8007 above an error code but leaves success alone: 112 becomes
  // 0x80070070, while the 0 in the next call stays 0.
  value("HRESULT_FROM_WIN32(ERROR_DISK_FULL)",
        static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_DISK_FULL)));
  value("HRESULT_FROM_WIN32(ERROR_SUCCESS)",
        static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_SUCCESS)));
  const struct {
    const char* name;
    const IID& id;
  } ids[] = {{"IID_NULL", IID_NULL}, {"IID_IUnknown", IID_IUnknown},
             {"IID_IDispatch", IID_IDispatch}, {"IID_IClassFactory", IID_IClassFactory}};
  for (const auto& id : ids) {
    // Written field by field and not as raw memory, so the byte order of the machine does not
    // matter.
    std::string text = Hex(id.id.Data1) + " " + Hex(id.id.Data2) + " " + Hex(id.id.Data3);
    for (const auto byte : id.id.Data4) text += " " + Hex(byte);
    Line(std::string("constant ") + id.name, "value", text);
  }
}

}  // namespace

int main() {
  OleInitialize(nullptr);
  // Must come before the loop over inputs, and after OLE has been initialised. Probe adds no
  // inputs, so the loop runs over a table that no longer changes.
  AddValues();
  ProbeLocale();
  for (const Input& input : inputs) Probe(input);
  ProbeMessages();
  ProbeConstants();
  // Puts the lines out before anything is torn down, so trouble in the clean-up cannot cost any of
  // them.
  std::fflush(stdout);
  // The one place where the texts are freed. Probe has emptied each Variant that borrowed one, and
  // the inputs that still point at them are not used again.
  for (BSTR text : texts) SysFreeString(text);
  OleUninitialize();
  return 0;
}
