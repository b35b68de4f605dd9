/*
 * Spawns a child with a rebuilt environment and redirected standard streams, then reaps it and
 * fills in a ChildRun. The clock starts just before the spawn and stops once wait4 has returned,
 * so draining the pipe falls inside the measured time. Failed setup calls end in Die, which
 * aborts, so a caller gets back only a run that really started.
 */
#include "child_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {
namespace {

constexpr std::size_t kTail = 512;

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

// The environment of this process with JEDSIM_LEVEL replaced and JEDSIM_LOG left out.
std::vector<std::string> ChildEnvironment(const std::string& levelPath) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The compared lengths take in the equals sign, so a longer name that merely begins the same
    // way is kept.
    if (std::strncmp(*e, "JEDSIM_LEVEL=", 13) == 0 || std::strncmp(*e, "JEDSIM_LOG=", 11) == 0) {
      continue;
    }
    env.emplace_back(*e);
  }
  env.push_back("JEDSIM_LEVEL=" + levelPath);
  return env;
}

}  // namespace

const char* GradixProgram() {
  const char* program = std::getenv("GRADIX_BENCH_PROGRAM");
  return program != nullptr && *program != 0 ? program : GRADIX_PROGRAM;
}

ChildRun RunGradix(const char* program, const std::string& levelPath,
                   const std::string& answersPath, Sink sink) {
  std::vector<std::string> env = ChildEnvironment(levelPath);
  std::vector<char*> envp;
  // envp borrows the strings in env, so env must stay unchanged until the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int input = open(answersPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) Die("gradix-bench: open answers");
  int out[2] = {-1, -1};
  if (sink == Sink::Pipe) {
    if (pipe2(out, O_CLOEXEC) != 0) Die("gradix-bench: pipe");
  } else {
    out[1] = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out[1] < 0) Die("gradix-bench: open /dev/null");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input);
  // If this process kept the write end open, the read loop would never see end of file.
  close(out[1]);
  if (spawned != 0) {
    // posix_spawn returns its error number, while perror reads errno.
    errno = spawned;
    Die(program);
  }

  // Draining comes before the wait, since a child blocked on a full pipe would never exit.
  if (sink == Sink::Pipe) {
    static char buffer[1 << 16];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.tail.append(buffer, static_cast<std::size_t>(n));
      // Trimming waits until more than 1024 bytes are held: 1000 plus 100 makes 1100, cut to the
      // last 512.
      if (run.tail.size() > 2 * kTail) run.tail.erase(0, run.tail.size() - kTail);
    }
    close(out[0]);
  }

  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Die("gradix-bench: wait4");
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKib = usage.ru_maxrss;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace bench
