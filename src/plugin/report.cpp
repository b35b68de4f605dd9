// The report that ends a complete run (Run::FinishAndReport), after the connection is closed.
#include <string>
#include <string_view>

#include "plugin/frame.h"
#include "plugin/run.h"

namespace gradix {

namespace {

// One line of the report. The count is written in plain decimal digits whatever the locale: no
// grouping, and a counter that wrapped keeps its minus sign.
void WriteCountLine(Console& console, std::string_view prefix, std::int32_t value,
                    std::string_view suffix) {
  std::string line(prefix);
  line += std::to_string(value);
  line += suffix;
  console.WriteLine(line);
}

}  // namespace

void Run::FinishAndReport() {
  Console& console = outside.console;
  CloseConnection();
  console.WriteLine();
  console.WriteLine();
  console.WriteLine(SectionHeader("REPORT"));
  console.WriteLine();
  WriteCountLine(console, "Surfaces Processed: ", SurfacesProcessed, ".");
  WriteCountLine(console, "Floor Flag Added to ", FlagsAdded, " Surface(s).");
  WriteCountLine(console, "Floor Flag Removed from ", FlagsRemoved, " Surface(s).");
  console.WriteLine();
  console.WriteLine("Press Enter to Exit.");
  console.WaitForEnter();
}

}  // namespace gradix
