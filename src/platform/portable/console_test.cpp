#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

HANDLE AsHandle(int fd) { return PortableHandleOf(fd); }

// A pseudo-terminal: the test types on `master`, the code reads `slave`. In line mode a read
// gives one line at most; out of it (`stty -icanon`) a read gives whatever has been typed, lines
// typed ahead or pasted all at once.
struct Terminal {
  explicit Terminal(bool lineMode = true) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode;
    if (slave >= 0 && tcgetattr(slave, &mode) == 0) {
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nothing comes back to the master
      if (!lineMode) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
      }
      tcsetattr(slave, TCSANOW, &mode);
    }
  }
  ~Terminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void Type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  int master = -1;
  int slave = -1;
};

// The bound of a test that reads a terminal: should it still be running after a few seconds
// (a read waiting for a byte the code lost), it types end-of-input keys on the terminal every
// few milliseconds until it is over, so that the waiting read returns and the test fails.
class Deadline {
 public:
  explicit Deadline(int master)
      : watcher_([this, master] {
          std::unique_lock lock(mutex_);
          if (overChanged_.wait_for(lock, std::chrono::seconds(5), [this] { return over_; })) {
            return;
          }
          expired_ = true;
          while (!overChanged_.wait_for(lock, std::chrono::milliseconds(20),
                                         [this] { return over_; })) {
            if (write(master, "\x04", 1) != 1) return;
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    overChanged_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool Expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable overChanged_;
  bool over_ = false;
  bool expired_ = false;
  std::thread watcher_;
};

// Reads `handle` with `size`-byte reads until `count` bytes have come.
std::string ReadBytes(HANDLE handle, DWORD size, std::size_t count) {
  std::string all;
  std::string buffer(size + 8, '#');
  while (all.size() < count) {
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(handle, buffer.data(), size, &got, nullptr));
    EXPECT_LE(got, size);
    EXPECT_EQ(buffer[size], '#') << "wrote past the caller's buffer";
    if (got == 0) break;
    all.append(buffer, 0, got);
  }
  return all;
}

// In line mode and out of it, where the lines typed ahead arrive in one read.
TEST(ReadFile, TerminalDeliversEachLineFeedAsCrLf) {
  for (const bool lineMode : {true, false}) {
    for (const DWORD size : {1u, 2u, 3u, 4u, 5u, 128u}) {
      SCOPED_TRACE(std::string(lineMode ? "line mode" : "-icanon") + ", reads of " +
                   std::to_string(size));
      Terminal terminal(lineMode);
      ASSERT_GE(terminal.slave, 0);
      Deadline deadline(terminal.master);
      terminal.Type("12\n\n\nyes\n\n");
      const std::string expected = "12\r\n\r\n\r\nyes\r\n\r\n";
      EXPECT_EQ(ReadBytes(AsHandle(terminal.slave), size, expected.size()), expected);
      if (lineMode) {
        terminal.Type("\x04");  // end of input typed at the start of a line
        DWORD got = 99;
        char byte;
        EXPECT_TRUE(ReadFile(AsHandle(terminal.slave), &byte, 1, &got, nullptr));
        EXPECT_EQ(got, 0u);
      }
      ASSERT_FALSE(deadline.Expired()) << "a read waited for ever";
    }
  }
}

// A read or a write of no bytes needs no buffer and does nothing, not even on a terminal that
// holds a line feed back. Of some bytes without a buffer, each fails as Windows fails it
// (measured under Wine, on files, pipes and devices), with nothing done.
TEST(ReadFile, NoBytesOrNoBuffer) {
  Terminal terminal;
  ASSERT_GE(terminal.slave, 0);
  Deadline deadline(terminal.master);
  const HANDLE handle = AsHandle(terminal.slave);
  terminal.Type("\n");
  EXPECT_EQ(ReadBytes(handle, 1, 1), "\r");  // the LF is held back
  DWORD got = 99;
  EXPECT_TRUE(ReadFile(handle, nullptr, 0, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadBytes(handle, 1, 1), "\n");
  got = 99;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(ReadFile(handle, nullptr, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
  EXPECT_EQ(got, 0u);
  got = 99;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(WriteFile(handle, nullptr, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  EXPECT_EQ(got, 0u);
  got = 99;
  EXPECT_TRUE(WriteFile(handle, nullptr, 0, &got, nullptr));
  EXPECT_EQ(got, 0u);
  ASSERT_FALSE(deadline.Expired()) << "a read waited for ever";
}

TEST(ReadFile, PipesAndFilesPassBytesUnchanged) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "a\nb\r\n", 5), 5);
  close(ends[1]);
  EXPECT_EQ(ReadBytes(AsHandle(ends[0]), 128, 5), "a\nb\r\n");
  DWORD got = 99;
  char byte;
  EXPECT_TRUE(ReadFile(AsHandle(ends[0]), &byte, 1, &got, nullptr));  // writer gone: the end
  EXPECT_EQ(got, 0u);
  close(ends[0]);
}

TEST(ReadFile, ResetConnectionIsABrokenPipeAndBadHandleIsInvalid) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ASSERT_EQ(write(ends[0], "x", 1), 1);
  close(ends[1]);  // closed with data unread: the peer sees a reset
  DWORD got = 0;
  char buffer[4];
  SetLastError(0);
  EXPECT_FALSE(ReadFile(AsHandle(ends[0]), buffer, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  close(ends[0]);

  const int closed = dup(0);
  close(closed);
  for (HANDLE bad : {AsHandle(closed), INVALID_HANDLE_VALUE, HANDLE{}}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(bad, buffer, 4, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WriteFile(bad, "x", 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST(WriteFile, PipeWithoutReaderFailsWithNoDataAndRaisesNoSignal) {
  signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test program
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  DWORD written = 99;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(AsHandle(ends[1]), "report\r\n", 8, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  EXPECT_EQ(written, 0u);
  sigset_t waiting;
  sigpending(&waiting);
  EXPECT_EQ(sigismember(&waiting, SIGPIPE), 0);

  // A SIGPIPE that was already waiting is not the write's to take away.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  raise(SIGPIPE);
  EXPECT_FALSE(WriteFile(AsHandle(ends[1]), "report\r\n", 8, &written, nullptr));
  sigpending(&waiting);
  EXPECT_EQ(sigismember(&waiting, SIGPIPE), 1);
  const timespec now = {0, 0};
  sigtimedwait(&pipeSignal, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(ends[1]);
}

// A pipe that does not wait takes what fits and the write succeeds, telling how much went; once
// the pipe is full, a write succeeds with nothing written.
TEST(WriteFile, PipeThatDoesNotWaitTakesWhatFits) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string text(1 << 20, 'x');  // more than the pipe holds
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(AsHandle(ends[1]), text.data(), static_cast<DWORD>(text.size()),
                        &written, nullptr));
  EXPECT_LT(written, text.size());
  DWORD more = 99;
  EXPECT_TRUE(WriteFile(AsHandle(ends[1]), "x", 1, &more, nullptr));
  EXPECT_EQ(more, 0u);
  close(ends[1]);
  std::size_t arrived = 0;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    arrived += static_cast<std::size_t>(got);
  }
  close(ends[0]);
  EXPECT_GT(arrived, 0u);
  EXPECT_EQ(written, arrived);
}

TEST(WriteFile, WritesEverythingAndAFullDiskFails) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string text(100000, 'x');
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(AsHandle(fileno(file)), text.data(), static_cast<DWORD>(text.size()),
                        &written, nullptr));
  EXPECT_EQ(written, text.size());
  std::fclose(file);

  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_FALSE(WriteFile(AsHandle(full), "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    close(full);
  }
}

TEST(GetFileType, TellsTerminalFilePipeAndClosed) {
  Terminal terminal;
  ASSERT_GE(terminal.slave, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int closed = dup(0);
  close(closed);

  EXPECT_EQ(GetFileType(AsHandle(terminal.slave)), FILE_TYPE_CHAR);
  EXPECT_EQ(GetFileType(AsHandle(fileno(file))), FILE_TYPE_DISK);
  EXPECT_EQ(GetFileType(AsHandle(ends[0])), FILE_TYPE_PIPE);
  EXPECT_EQ(GetFileType(AsHandle(sockets[0])), FILE_TYPE_PIPE);
  for (HANDLE bad : {AsHandle(closed), INVALID_HANDLE_VALUE, HANDLE{}}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileType(bad), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }

  std::fclose(file);
  for (int fd : {ends[0], ends[1], sockets[0], sockets[1]}) close(fd);
}

TEST(GetStdHandle, DescriptorsZeroAndOneAndInvalidOnlyWhenClosed) {
  EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), AsHandle(0));
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), AsHandle(1));
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetStdHandle(7), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  dup2(saved, 0);
  close(saved);
}

}  // namespace

// The debugger's channel is standard error: each text arrives there as it stands, and one that
// has nowhere to go (a pipe whose reader has gone, a full device) is dropped without a signal.
TEST(OutputDebugStringA, WritesToStandardErrorAndDropsWhatCannotGo) {
  signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test program
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  const std::string big(100000, 'y');  // more than a pipe holds at once: the rest follows
  std::string arrived;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) arrived.append(buffer, got);
  });
  OutputDebugStringA("gradix: one line \\x1b\n");
  OutputDebugStringA(big.c_str());
  OutputDebugStringA(nullptr);
  OutputDebugStringA("z");  // one byte
  dup2(saved, STDERR_FILENO);  // the reader sees the end
  reader.join();
  close(ends[0]);
  EXPECT_EQ(arrived, "gradix: one line \\x1b\n" + big + "z");

  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  OutputDebugStringA("nobody reads this\n");
  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    dup2(full, STDERR_FILENO);
    close(full);
    OutputDebugStringA("no room for this\n");
  }
  dup2(saved, STDERR_FILENO);
  close(saved);
  sigset_t waiting;
  sigpending(&waiting);
  EXPECT_EQ(sigismember(&waiting, SIGPIPE), 0);
}

// A write that takes only part of a text, here one byte, is followed by more until the whole
// text is out. A pipe with one byte of room takes that byte of a longer text at once, and waits
// for room for the rest; a signal then ends the write with that one byte taken.
TEST(OutputDebugStringA, WritesTheRestOfATextThatAWriteTookOnlyPartOf) {
  struct sigaction interrupt = {};
  struct sigaction previous = {};
  interrupt.sa_handler = [](int) {};  // no SA_RESTART: the write ends with what it took
  sigemptyset(&interrupt.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(capacity, 0);
  ASSERT_GT(page, 0);
  const std::string full(static_cast<std::size_t>(capacity) - 1, 'f');
  ASSERT_EQ(write(ends[1], full.data(), full.size()), static_cast<ssize_t>(full.size()));
  std::string text;  // a whole number of pages and one byte, which fills the room left
  for (long i = 0; i < 2 * page + 1; ++i) text += static_cast<char>('a' + i % 26);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  const pthread_t writer = pthread_self();
  std::string arrived;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the writer waits for room
    pthread_kill(writer, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) arrived.append(buffer, got);
  });
  OutputDebugStringA(text.c_str());
  dup2(saved, STDERR_FILENO);  // the reader sees the end
  close(saved);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(arrived.size(), full.size() + text.size());
  EXPECT_TRUE(arrived == full + text);
}
