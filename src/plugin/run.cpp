// The run driver and the one failure exit of a run.
//
// Exit status: 0 after a complete run, 1 after every other (FailWith, the last-resort report,
// or output that could not be written out at the end).
#include "plugin/run.h"

#include <exception>
#include <string>

#include "host/automation.h"
#include "plugin/diagnostics.h"

namespace gradix {

std::string ReadDecimalSymbol() {
  char symbol[16];
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol,
                                    static_cast<int>(sizeof symbol));
  // The length counts the terminating NUL; 0 means the call failed, 1 an empty symbol.
  if (length > 1) return std::string(symbol, static_cast<std::size_t>(length - 1));
  return ".";
}

std::string Run::Explain(const std::exception_ptr& failure) const {
  return ExplainFailure(failure, [this](const host::CallSite& site) { return NameOf(site); });
}

std::string Run::NameOf(const host::CallSite& site) const {
  const auto on = [&site](const host::Variant& reference) {
    return site.target == &reference ||
           (site.object != nullptr && site.object == host::ObjectOf(reference));
  };
  if (on(Surface)) {
    return "surface " + std::to_string(surfaceAt) + " of sector " + std::to_string(surfaceSectorAt);
  }
  if (on(Sector)) return "sector " + std::to_string(sectorAt);
  if (on(Level)) return "the level";
  if (on(App)) return "the application";
  return "an object of the editor";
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

// The five stages, in their order, each with its name for the debugger's channel.
struct Stage {
  const char* name;
  void (Run::*run)();
};
constexpr Stage kStages[] = {
    {"ShowBanner", &Run::ShowBanner},       {"ConnectToHost", &Run::ConnectToHost},
    {"AskOptions", &Run::AskOptions},       {"ProcessSurfaces", &Run::ProcessSurfaces},
    {"FinishAndReport", &Run::FinishAndReport},
};

}  // namespace

int RunOnce(const Outside& outside) {
  Run run(outside);
  try {
    try {
      for (const Stage& stage : kStages) {
        run.stage = stage.name;
        (run.*stage.run)();
      }
      return 0;
    } catch (const RunEnded&) {
      throw;
    } catch (...) {
      // A failed editor call, a refused conversion, a console failure, a floating-point fault
      // or exhausted memory: the console shows none of it, the debugger's channel all.
      const std::exception_ptr failure = std::current_exception();
      outside.Diagnose([&] {
        return std::string("gradix: Unexpected Error. in ") + run.stage + ": " +
               run.Explain(failure);
      });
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

int FlushOutput(const Outside& outside, int status) {
  try {
    outside.console.Flush();
  } catch (...) {
    // The end of the output is lost. A run that ended unsuccessfully has said why already.
    if (status == 0) {
      const std::exception_ptr failure = std::current_exception();
      outside.Diagnose([&] {
        return "gradix: the output could not be written out at the end: " + TextOf(failure);
      });
    }
    return 1;
  }
  return status;
}

}  // namespace gradix
