// One run of the plug-in: its state (the settings, counters, saved map mode and editor objects),
// what it reaches outside itself (its Outside: the console, the editor's factory, the locale's
// decimal symbol) and its stages over it, each in a file of its own. Each member function of Run
// and the file that defines it:
//   ShowBanner               banner.cpp (the frame of the console's lines in frame.h)
//   ConnectToHost            connection.cpp
//   CloseConnection          connection.cpp: the first half of FinishAndReport
//   AskOptions               options.cpp (with the angle's parsing, ParseInteger)
//   ProcessSurfaces          traversal.cpp
//   ProcessAllSurfaces       traversal.cpp: the walk of ProcessSurfaces over every surface
//   ProcessSelectedSurfaces  traversal.cpp: its walk over the selected ones
//   ProcessSurface           surface.cpp (with the floor rule)
//   FinishAndReport          report.cpp
//   FailWith                 run.cpp, with the run driver RunOnce: the five stages under one
//                            catch-all, where a failure that escapes a stage (a failed editor
//                            call among them) becomes "Unexpected Error.", and the exit status
//   Explain, NameOf          run.cpp: what the run knows for the line on the debugger's channel,
//                            which diagnostics.cpp makes
//   Run (the constructor)    here
// The stages share nothing but the Run's fields, and reach outside the run only through its
// Outside: each can run alone on a Run of its own.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "host/failure.h"
#include "host/variant.h"
#include "plugin/console.h"

namespace gradix {

// Thrown by FailWith once its block is written and Enter is read. It is no failure of its own:
// it carries the run out to the run driver, which shuts down with exit status 1, and it must
// pass every handler that catches failures. The stack unwinds on the way, so temporaries let go
// of the editor's objects before the shut-down.
struct RunEnded {};

// Everything a run reaches outside itself, handed to it by the run driver (or by a test).
struct Outside {
  // Creates an object from its ProgID, as host::CreateAutomationObject does; a failure raises.
  using Factory = std::function<host::Variant(const char* progId)>;

  // The console every stage writes to and reads from.
  Console& console;
  // Creates the editor's application object: host::CreateAutomationObject in the program.
  Factory createObject;
  // The decimal symbol of the user's locale, read at start-up; the version message uses it.
  std::string decimalSymbol;
  // The debugger's channel, which takes one line, without its line end: WriteDebugLine in the
  // program. Nothing is written where there is none.
  std::function<void(const std::string&)> debugChannel;

  // Writes the line that `compose` makes on the debugger's channel: one line for every run that
  // ends unsuccessfully, before its error block. A failure while the line is made or written
  // (no memory) changes nothing of how the run ends.
  template <class Compose>
  void Diagnose(const Compose& compose) const noexcept {
    try {
      if (debugChannel) debugChannel(compose());
    } catch (...) {
    }
  }
};

struct Run {
  explicit Run(Outside outside) : outside(std::move(outside)) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The stages, in the order the run driver calls them.

  // Writes the banner; it reads no input and calls no editor.
  void ShowBanner();
  // Creates "JED.App" into App through outside.createObject, refuses an editor older than
  // RequiredHostVersion, fetches Level, saves the map mode into SavedMapMode and switches the
  // editor to map mode 1.
  void ConnectToHost();
  // Asks the three questions and sets Angle, ProcessAll and RemoveFloorFlag.
  void AskOptions();
  // Every surface of every sector (ProcessAll), or every selected surface, each after its own
  // progress dot, handed to ProcessSurface. Every bound is read from the editor once.
  void ProcessSurfaces();
  // Closes the connection, writes the report and waits for Enter.
  void FinishAndReport();

  // Steps of the stages.

  // The two walks of ProcessSurfaces: every surface of every sector, or the selected ones.
  void ProcessAllSurfaces(long double threshold);
  void ProcessSelectedSurfaces(long double threshold);

  // Fetches the surface into Surface, judges it against `threshold` (FloorThreshold of Angle),
  // adds its floor flag below the threshold or (with RemoveFloorFlag) removes it at or above,
  // keeps the counters, and calls the editor's "release" on it.
  void ProcessSurface(long double threshold, std::int32_t sectorIndex,
                      std::int32_t surfaceIndex);
  // Puts the saved map mode back, lets the editor update its map, and calls the editor's
  // "release" on the sector held last (when there is one) and on the application.
  void CloseConnection();

  // The one failure exit: writes an empty line, "Error:", `message` and "Press Enter to exit",
  // reads one line, and ends the run. Never returns: a console failure on the way propagates as
  // a failure, otherwise RunEnded is thrown.
  [[noreturn]] void FailWith(std::string_view message);

  // What `failure` says of itself, for that line: for a failed call of the editor, the member
  // and the object it was called on, the status and the failure's text, and for an exception
  // that the editor raised its source and help context too; for any other failure its text.
  std::string Explain(const std::exception_ptr& failure) const;
  // The object of the editor that a call was made on, as far as the run knows it: "the
  // application", "the level", "sector S" or "surface I of sector S".
  std::string NameOf(const host::CallSite& site) const;

  // The run's state is named like the stages that share it, by the words a run is described in
  // throughout the project, outside the project's naming of data members (README.md, "Naming").
  // NOLINTBEGIN(readability-identifier-naming)

  // Settings, changed only by the option prompts. `Angle` is in degrees.
  std::int32_t Angle = 45;
  bool ProcessAll = true;
  bool RemoveFloorFlag = false;

  // Counters for the report. They only ever grow by one, through CountOne.
  std::int32_t SurfacesProcessed = 0;
  std::int32_t FlagsAdded = 0;
  std::int32_t FlagsRemoved = 0;

  // The editor's map mode as found at connection; handed back only when a run completes.
  std::int32_t SavedMapMode = 0;

  // The editor's objects: the application, its level, the sector fetched last and the surface
  // processed last. Each holds one counted reference. Members are destroyed in the reverse of
  // this order, so a Run lets go of Surface, Sector, Level and then App: each object before the
  // one it was fetched from.
  host::Variant App;
  host::Variant Level;
  host::Variant Sector;
  host::Variant Surface;

  // NOLINTEND(readability-identifier-naming)

  const Outside outside;

  // Where the run is, for the line on the debugger's channel: the stage that runs, the index of
  // the sector that Sector holds, and the sector and surface index of the surface that Surface
  // holds.
  const char* stage = "";
  std::int32_t sectorAt = 0;
  std::int32_t surfaceSectorAt = 0;
  std::int32_t surfaceAt = 0;
};

// Adds one to a counter; past 2147483647 it wraps to -2147483648 instead of overflowing.
inline void CountOne(std::int32_t& counter) noexcept {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// True when `value` holds a reference to an editor object (directly or by reference).
inline bool HoldsObject(const host::Variant& value) noexcept {
  return (value.Type() & VT_TYPEMASK) == VT_DISPATCH;
}

// The decimal symbol of the user's locale; "." when it cannot be read.
std::string ReadDecimalSymbol();

// The run driver: one Run on `outside`, its five stages under one catch-all; gives the exit
// status, 0 after a complete run and 1 after every other. Every failure that escapes a stage
// ends the run through FailWith with "Unexpected Error."; a failure inside that FailWith reaches
// the last-resort report, which writes the failure's own description. The Run, with its holds on
// the editor's objects, is gone when this returns.
int RunOnce(const Outside& outside);

// Writes out the output still pending; gives `status`, or 1 when the write fails. A complete run
// whose output is lost at the end says so on the debugger's channel.
int FlushOutput(const Outside& outside, int status);

}  // namespace gradix
