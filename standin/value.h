// The values that the editor holds and answers with, written as in its scenario files and its
// log: `I4:5`, `R8:0.5`, `BSTR:"text"`, `DISPATCH`, a bare number, ...
//
// jedsim reads VARIANTs, follows references and writes numbers by its own rules rather than
// through the program's Variant or the portable VARIANT functions: it checks what those send,
// so it must not share their faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text.h"

namespace jedsim {

// A value of one of the automation kinds. `integer` holds every integer kind, BOOL (its 16
// bits as they stand: -1 is true, 0 false, and an editor may answer any other), ERROR (the
// status) and CY (in units of 1/10000); `real` holds R4 (exactly a float), R8 and DATE; `text`
// holds BSTR; `decimal` holds DECIMAL. A DISPATCH value stands for a fresh object with no
// members, made each time the value is handed out.
struct Value {
  VARTYPE vt = VT_EMPTY;
  std::int64_t integer = 0;
  double real = 0;
  OleString text;
  DECIMAL decimal{};

  static Value I4(std::int32_t v) {
    Value value;
    value.vt = VT_I4;
    value.integer = v;
    return value;
  }
  static Value R8(double v) {
    Value value;
    value.vt = VT_R8;
    value.real = v;
    return value;
  }
};

// A whole number as scenario files write it: an optional sign and decimal digits, within
// [min, max].
bool ParseInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);
// A 32-bit code: `0x` (optional) and hexadecimal digits.
bool ParseHex32(std::string_view text, std::uint32_t& out);

// Reads a value written as in a scenario file. On failure, `error` says why.
bool ParseValue(std::string_view word, Value& out, std::string& error);

// Writes a value as in a scenario file (a DISPATCH value as `DISPATCH`).
void AppendValue(std::string& out, const Value& value);
std::string FormatValue(const Value& value);

// Reals in the shortest form that reads back to the same value; `inf`, `-inf`, `nan`.
void AppendReal(std::string& out, double value);
void AppendFloat(std::string& out, float value);
// `0x` and eight upper-case hex digits.
void AppendHex(std::string& out, std::uint32_t value);

// A client may hand a reference to a VARIANT that itself holds a reference to a VARIANT, and so
// on. The editor follows at most this many references to VARIANTs in a row, wherever it reads,
// writes or logs an argument; what stands behind a longer chain counts as unreadable.
inline constexpr int kMostVariantRefs = 4;

// Where a chain of references to VARIANTs that starts at a VARIANT ends.
struct RefChain {
  enum class End {
    Reached,   // `last` is not a reference to a VARIANT: a value, or a reference to one
    NullRef,   // `last` is a reference to nothing
    TooDeep,   // `last` is a reference to a VARIANT beyond kMostVariantRefs
  };
  const VARIANT* last;
  int refs;  // references to VARIANTs followed to reach `last`
  End end;
};
RefChain FollowRefs(const VARIANT& variant);

// A value that a client wrote (by value, or what a reference points at). False for kinds the
// editor does not store (objects, arrays, a null reference).
bool ValueFromVariant(const VARIANT& variant, Value& out);

// Fills a VARIANT with a value other than DISPATCH. Fails only when memory runs out.
HRESULT ValueToVariant(const Value& value, VARIANT& out);

// An argument in any integer form, by value or by reference (a reference to a VARIANT too).
bool IntegerFromVariant(const VARIANT& variant, std::int64_t& out);
// An integer passed by reference, for the editor to write into: a reference to an integer, or
// a reference to a VARIANT that holds an integer or nothing (written as I4).
bool IsIntegerReference(const VARIANT& variant);
// Writes an integer through such an argument, in its own integer kind; false (and nothing
// written) for any other argument.
bool WriteIntegerThrough(const VARIANT& variant, std::int32_t value);

}  // namespace jedsim
