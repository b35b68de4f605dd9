// Runs the real gradix as a child process: the answers on standard input, standard output to a
// pipe that is drained and thrown away (or to /dev/null), and the wall time and the child's own
// peak resident memory measured with wait4.
#pragma once

#include <string>

namespace bench {

enum class Sink { Pipe, DevNull };

struct ChildRun {
  double seconds = 0;         // from the start of the child to its end
  long peakKib = 0;           // ru_maxrss of the child
  int exitStatus = -1;        // -1 when it did not exit normally
  std::string tail;           // the last bytes of its output (empty for /dev/null)
};

// The gradix to run: $GRADIX_BENCH_PROGRAM, or the one of this build.
const char* GradixProgram();

// Starts `program` with JEDSIM_LEVEL set to `levelPath`, JEDSIM_LOG unset and standard input
// read from `answersPath`, and waits for it. Aborts when the child cannot be started.
ChildRun RunGradix(const char* program, const std::string& levelPath,
                   const std::string& answersPath, Sink sink);

}  // namespace bench
