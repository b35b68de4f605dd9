// The line on the debugger's channel that says why a run ended unsuccessfully: a debug viewer or
// a debugger shows it on Windows, standard error elsewhere. The console shows only the run's
// fixed message; this line carries what the program knew at that moment (Outside::Diagnose writes
// it). Whatever in it comes from outside the program (the editor's texts, the user's answers,
// the texts of values) passes through ChannelText.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "host/automation.h"
#include "host/failure.h"
#include "host/variant.h"

namespace gradix {

// How much of one text from outside the program a line holds.
inline constexpr std::size_t kChannelTextLimit = 512;

// `text` fit for one line of the channel: its first kChannelTextLimit bytes, then, where there
// was more, " [cut: N bytes in all]"; a backslash written "\\", a double quote "\"" and every
// byte that is no printable ASCII character "\xNN", so that the text can neither end the line,
// nor move a terminal's cursor, nor end the quotes it is written in.
std::string ChannelText(std::string_view text);

// A value that the editor gave, written as the stand-in editor's scenarios write values:
// "I4:0", "R8:0.75", "BSTR:\"0,75\"" (the text as UTF-8, through ChannelText), "BOOL:true",
// "EMPTY", with "&" before a value held by reference.
std::string DescribeValue(const host::Variant& value);

// What reading the editor's `member` gave: "\"Version\" gave R8:0.75".
std::string DescribeRead(std::string_view member, const host::Variant& value);

// What a failure says of itself, through ChannelText: its own text.
std::string TextOf(const std::exception_ptr& failure);

// A value that a successful call of the editor gave and that the run could not use (a normal
// that no conversion makes a number, flags that no arithmetic takes): the call that gave it, the
// value as the editor gave it (DescribeValue), and the text and status of the conversion or
// operation that refused it, which are this failure's own.
class RefusedValue : public host::Failure {
 public:
  RefusedValue(const host::Failure& refusal, host::CallSite site, std::string value)
      : host::Failure(refusal.what(), refusal.Status()), site_(std::move(site)),
        value_(std::move(value)) {}
  const host::CallSite& Site() const noexcept { return site_; }
  const std::string& Value() const noexcept { return value_; }

 private:
  host::CallSite site_;
  std::string value_;
};

// Gives what `use` makes of `value`, which reading `member` on `target` gave; a failure of the
// conversion or operation in `use` leaves as a RefusedValue. Only a refusal costs anything.
template <class Use>
auto UseValue(const host::Variant& target, std::string_view member, const host::Variant& value,
              const Use& use) -> decltype(use()) {
  try {
    return use();
  } catch (const host::Failure& refusal) {
    throw RefusedValue(refusal, {std::string(member), &target, host::ObjectOf(target)},
                       DescribeValue(value));
  }
}

// What `failure` says of itself, for the line: for a failed call of the editor, the member and
// the object it was called on (named by `nameOf`), the status and the failure's text, and for an
// exception that the editor raised its source, help context and description too; for a value
// refused, the call that gave it, the value, the status and the text of the refusal; for any
// other failure its text.
std::string ExplainFailure(const std::exception_ptr& failure,
                           const std::function<std::string(const host::CallSite&)>& nameOf);

// Writes one line, and its line end, on the process's debugger's channel (OutputDebugStringA).
void WriteDebugLine(const std::string& line);

}  // namespace gradix
