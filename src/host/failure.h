// The failures that host access raises. Each carries the text it was raised with: the system's
// message for a status, the editor's own description, or one of the fixed texts below; those
// texts are what every failure of a late-bound call or a variant operation says, whoever
// catches it. The console shows none of them: a failure that leaves a stage ends the run with
// "Unexpected Error.", and the last-resort report writes only what fails while that message is
// written (the console's own failure texts, or exhausted memory). The line on the debugger's
// channel (plugin/diagnostics.h) carries them, and tests read them.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace host {

// Base of every failure the program raises on purpose: its text, and the HRESULT that says
// what failed where there is one (0 where there is none).
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text, HRESULT status = 0)
      : std::runtime_error(text), status_(status) {}
  HRESULT Status() const noexcept { return status_; }

 private:
  HRESULT status_;
};

// A refused conversion, an operand of the invalid class, a refused copy, a real outside the
// 32-bit range, a NaN compared: "Invalid variant type conversion", "Invalid variant operation",
// "Invalid floating point operation". The status is the platform's where it refused
// (VariantChangeTypeEx, VariantCopyInd, a reference that leads nowhere), DISP_E_TYPEMISMATCH
// for an operand of the invalid class, DISP_E_OVERFLOW for a value outside the range of the
// result, DISP_E_DIVBYZERO for a division by zero, and 0 for a NaN compared.
class VariantFailure : public Failure {
 public:
  using Failure::Failure;
};

// Floating-point faults outside the variant operations (overflow, an invalid operation).
class FloatingPointFailure : public Failure {
 public:
  using Failure::Failure;
};

// What the editor says of an exception of its own beside the failure's text: the source, the
// description (trimmed as the failure's text is; empty where the editor gave none) and the help
// file of its EXCEPINFO, each made UTF-8 from its UTF-16 so that no character is lost, and the
// help context.
struct ExceptionOrigin {
  std::string source;
  std::string description;
  std::string helpFile;
  DWORD helpContext = 0;
};

// The late-bound call that failed: the member's name as it was sent, and what it was called on:
// the target Variant and the interface it held (null where it held none). The two addresses
// only tell the caller which of its own references the call was made on; they are compared,
// never followed. Empty for an object's creation.
struct CallSite {
  std::string member;
  const void* target = nullptr;
  const void* object = nullptr;
};

// A failed late-bound call or object creation. `status` is the HRESULT (DISP_E_UNKNOWNNAME for
// an unknown member name; 0 only for "Variant does not reference an automation object"); `site`
// says which call it was. An exception that the editor raised (DISP_E_EXCEPTION) carries the
// editor's scode as its status and the rest of its EXCEPINFO as its origin; every other failure
// has an empty origin.
class AutomationFailure : public Failure {
 public:
  AutomationFailure(const std::string& text, HRESULT status, CallSite site = {})
      : Failure(text, status), site_(std::move(site)) {}
  AutomationFailure(const std::string& text, HRESULT scode, CallSite site, ExceptionOrigin origin)
      : Failure(text, scode), site_(std::move(site)), origin_(std::move(origin)),
        editorException_(true) {}
  const CallSite& Site() const noexcept { return site_; }
  bool IsEditorException() const noexcept { return editorException_; }
  const ExceptionOrigin& Origin() const noexcept { return origin_; }

 private:
  CallSite site_;
  ExceptionOrigin origin_;
  bool editorException_ = false;
};

inline constexpr const char kInvalidConversion[] = "Invalid variant type conversion";
inline constexpr const char kInvalidOperation[] = "Invalid variant operation";
inline constexpr const char kInvalidFloatingPoint[] = "Invalid floating point operation";
inline constexpr const char kNotAnObject[] = "Variant does not reference an automation object";

}  // namespace host
