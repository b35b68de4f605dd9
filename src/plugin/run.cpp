// The run driver and the one failure exit of a run.
//
// Exit status: 0 after a complete run, 1 after every other (FailWith, the last-resort report,
// or output that could not be written out at the end).
#include "plugin/run.h"

#include <exception>

namespace gradix {

std::string ReadDecimalSymbol() {
  char symbol[16] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                                    static_cast<int>(sizeof symbol));
  // The length counts the terminating NUL; 0 means the call failed.
  if (length > 1 && symbol[0] != '\0') {
    symbol[sizeof symbol - 1] = '\0';
    return symbol;
  }
  return ".";
}

void Run::FailWith(std::string_view message) {
  Console& console = outside.console;
  console.WriteLine();
  console.WriteLine("Error:");
  console.WriteLine(message);
  console.WriteLine("Press Enter to exit");
  console.WaitForEnter();
  throw RunEnded{};
}

namespace {

// The message of every failure that no condition of its own names.
constexpr char kUnexpectedError[] = "Unexpected Error.";

// The last resort: a failure inside the FailWith of the catch-all, written as it is.
void ReportLastResort(Console& console, const char* description) noexcept {
  try {
    console.WriteLine(description);
  } catch (...) {
  }
}

}  // namespace

int RunOnce(const Outside& outside) {
  Run run(outside);
  try {
    try {
      run.ShowBanner();
      run.ConnectToHost();
      run.AskOptions();
      run.ProcessSurfaces();
      run.FinishAndReport();
      return 0;
    } catch (const RunEnded&) {
      throw;
    } catch (...) {
      // A failed editor call, a refused conversion, a console failure, a floating-point fault
      // or exhausted memory: the failure's own text is not shown.
      run.FailWith(kUnexpectedError);
    }
  } catch (const RunEnded&) {
    return 1;
  } catch (const std::exception& failure) {
    ReportLastResort(outside.console, failure.what());
    return 1;
  } catch (...) {
    ReportLastResort(outside.console, "Unknown failure");
    return 1;
  }
}

int FlushOutput(Console& console, int status) {
  try {
    console.Flush();
  } catch (...) {
    return 1;  // the end of the output is lost
  }
  return status;
}

}  // namespace gradix
