// The one failure exit of a run.
#pragma once

#include <string_view>

namespace gradix {

// Thrown by FailWith once its block is written and Enter is read. It is no failure of its own:
// it carries the run out to the run driver, which shuts down with exit status 1, and it must
// pass every handler that catches failures. The stack unwinds on the way, so temporaries let go
// of the editor's objects before the shut-down.
struct RunEnded {};

inline constexpr char kUnexpectedError[] = "Unexpected Error.";

// Writes an empty line, "Error:", `message` and "Press Enter to exit", reads one line, and
// ends the run. Never returns: a console failure on the way propagates as a failure, otherwise
// RunEnded is thrown.
[[noreturn]] void FailWith(std::string_view message);

}  // namespace gradix
