/*
 * Writes the error block first and throws last, so the user reads the message before unwinding
 * starts.
 */
#include "plugin/fail.h"

#include "plugin/console.h"

namespace gradix {

void FailWith(std::string_view message) {
  WriteLine();
  WriteLine("Error:");
  WriteLine(message);
  WriteLine("Press Enter to exit");
  WaitForEnter();
  throw RunEnded{};
}

}  // namespace gradix
