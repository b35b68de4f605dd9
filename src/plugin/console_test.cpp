#include "plugin/console.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/fake_console.h"

namespace gradix {
namespace {

using test_support::FakeSink;
using test_support::FakeSource;

std::vector<std::string> ReadLines(LineReader& reader, int count) {
  std::vector<std::string> lines;
  std::string line;
  for (int i = 0; i < count; ++i) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // the first reads; every later one is empty
};

TEST(LineReader, SplitsLinesWhateverTheBlockSizes) {
  const std::string longLine(1000, 'x');
  const std::vector<LineCase> cases = {
      {"CR LF", "30\r\nA\r\nY\r\n", {"30", "A", "Y"}},
      {"CR alone", "30\rA\rY", {"30", "A", "Y"}},
      {"lone LF is a character", "3\n0\r\nA", {"3\n0", "A"}},
      {"LF only after its own CR", "\r\n\nA\r", {"", "\nA"}},
      {"two CRs make an empty line", "a\r\rb\r\n", {"a", "", "b"}},
      {"end of input ends the line", "30\r\nS", {"30", "S"}},
      {"Ctrl-Z ends the line and the input", "3\x1a" "0\r\nA\r\n", {"3"}},
      {"Ctrl-Z after a CR", "30\r\x1a" "A\r\n", {"30"}},
      {"no length limit", longLine + "\r\n" + longLine + "\r\n", {longLine, longLine}},
      {"nothing at all", "", {}},
  };
  const std::vector<std::vector<std::size_t>> chunkings = {{128}, {1}, {2}, {3}, {7, 1, 128}};
  for (const LineCase& c : cases) {
    for (const auto& chunks : chunkings) {
      SCOPED_TRACE(std::string(c.name) + ", first block " + std::to_string(chunks[0]));
      FakeSource source(c.input, chunks);
      LineReader reader(source);
      std::vector<std::string> expected = c.lines;
      expected.insert(expected.end(), 3, "");
      EXPECT_EQ(ReadLines(reader, static_cast<int>(expected.size())), expected);
      const int reads = source.reads;
      ReadLines(reader, 1);
      EXPECT_EQ(source.reads, reads) << "the input has ended";
      EXPECT_LE(source.largestAsk, kConsoleBlock);
    }
  }
}

TEST(LineReader, NeverReadsAgainOnceInputHasEnded) {
  for (const std::string input : {"30", "30\x1a" "A\r\n"}) {
    FakeSource source(input, {128});
    LineReader reader(source);
    ReadLines(reader, 1);
    const int reads = source.reads;
    EXPECT_EQ(ReadLines(reader, 5), std::vector<std::string>(5, ""));
    EXPECT_EQ(source.reads, reads);
  }
}

TEST(LineReader, ALineEndingAtTheEndOfABlockDoesNotWaitForMore) {
  // An answer typed at a console arrives as one block; the reader must hand it over without
  // asking for the next block, which would wait for the next answer.
  FakeSource source("30\r", {128});
  LineReader reader(source);
  std::string line;
  reader.ReadLine(line);
  EXPECT_EQ(line, "30");
  EXPECT_EQ(source.reads, 1);
}

TEST(LineReader, AFailedReadRaises) {
  FakeSource source("ab", {1});
  source.atEnd = [] { throw ConsoleFailure("read failed"); };
  LineReader reader(source);
  std::string line;
  EXPECT_THROW(reader.ReadLine(line), ConsoleFailure);
  // A failed read is no end of input: the next read asks again.
  EXPECT_THROW(reader.ReadLine(line), ConsoleFailure);
}

// One end of a pipe or connection, closed with it: a handle on Windows, a descriptor elsewhere.
class PipeEnd {
 public:
#ifdef _WIN32
  using Native = HANDLE;
  static constexpr Native kNone = nullptr;
  HANDLE Handle() const { return end_; }
#else
  using Native = int;
  static constexpr Native kNone = -1;
  HANDLE Handle() const { return PortableHandleOf(end_); }
#endif
  PipeEnd() = default;
  ~PipeEnd() { Close(); }
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  // Takes `end` over, closing the one held before.
  void Reset(Native end = kNone) {
    Close();
    end_ = end;
  }
  Native Get() const { return end_; }

 private:
  void Close() {
    if (end_ == kNone) return;
#ifdef _WIN32
    CloseHandle(end_);
#else
    close(end_);
#endif
  }
  Native end_ = kNone;
};

// A stream that carries `bytes` and whose writer has then gone, so that the read after the bytes
// fails as a broken pipe: on Windows a pipe whose write end is closed, elsewhere a connection
// closed by its peer with data left unread (reset).
class BrokenPipe {
 public:
  explicit BrokenPipe(const std::string& bytes) {
    const auto size = static_cast<DWORD>(bytes.size());
    PipeEnd writer;
#ifdef _WIN32
    HANDLE ends[2] = {nullptr, nullptr};
    if (!CreatePipe(&ends[0], &ends[1], nullptr, 0)) return;
    reader_.Reset(ends[0]);
    writer.Reset(ends[1]);
    DWORD written = 0;
    ok_ = WriteFile(writer.Get(), bytes.data(), size, &written, nullptr) && written == size;
#else
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    reader_.Reset(ends[0]);
    writer.Reset(ends[1]);
    ok_ = write(ends[1], bytes.data(), size) == static_cast<ssize_t>(size) &&
          write(ends[0], "x", 1) == 1;  // left unread by the peer: its close resets
#endif
  }
  bool Ok() const { return ok_; }
  HANDLE Reader() const { return reader_.Handle(); }

 private:
  bool ok_ = false;
  PipeEnd reader_;
};

TEST(StandardInput, AWriterThatHasGoneEndsTheInputWithoutAFailure) {
  BrokenPipe pipe("30");
  ASSERT_TRUE(pipe.Ok());
  StandardInput input(pipe.Reader());
  LineReader reader(input);
  std::string line;
  ASSERT_NO_THROW(reader.ReadLine(line));
  EXPECT_EQ(line, "30");
  ASSERT_NO_THROW(reader.ReadLine(line));
  EXPECT_EQ(line, "");
}

// A pipe that does not wait, filled to the last byte: on Windows a write to it succeeds with
// nothing written. Its ends are closed with it.
class FullPipe {
 public:
  FullPipe() {
    const std::string block(4096, 'x');
#ifdef _WIN32
    HANDLE ends[2] = {nullptr, nullptr};
    if (!CreatePipe(&ends[0], &ends[1], nullptr, 4096)) return;
    reader_.Reset(ends[0]);
    writer_.Reset(ends[1]);
    DWORD mode = PIPE_NOWAIT;
    if (!SetNamedPipeHandleState(writer_.Get(), &mode, nullptr, nullptr)) return;
    // Blocks while they fit, then single bytes until not one is taken.
    for (std::size_t size = block.size(); size > 0; size = size > 1 ? 1 : 0) {
      for (int i = 0; i < 1 << 12; ++i) {
        DWORD written = 0;
        if (!WriteFile(writer_.Get(), block.data(), static_cast<DWORD>(size), &written, nullptr)) {
          return;
        }
        if (written == 0) break;
      }
    }
#else
    int ends[2];
    if (pipe(ends) != 0) return;
    reader_.Reset(ends[0]);
    writer_.Reset(ends[1]);
    if (fcntl(writer_.Get(), F_SETFL, O_NONBLOCK) != 0) return;
    for (std::size_t size = block.size(); size > 0; size = size > 1 ? 1 : 0) {
      while (write(writer_.Get(), block.data(), size) > 0) {
      }
      if (errno != EAGAIN) return;
    }
#endif
    ok_ = true;
  }
  bool Ok() const { return ok_; }
  HANDLE Writer() const { return writer_.Handle(); }

 private:
  bool ok_ = false;
  PipeEnd reader_;
  PipeEnd writer_;
};

// Ends this test program with a failure when the test that holds it has not ended within 30 s:
// a write that asks again for ever must fail the test, not hang it.
class Watchdog {
 public:
#ifdef _WIN32
  Watchdog()
      : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_(CreateThread(nullptr, 0, &Watch, done_, 0, nullptr)) {}
  ~Watchdog() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
  }
#else
  Watchdog() { alarm(30); }  // SIGALRM ends the program
  ~Watchdog() { alarm(0); }
#endif
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
#ifdef _WIN32
  static DWORD WINAPI Watch(void* done) {
    if (WaitForSingleObject(done, 30000) == WAIT_TIMEOUT) {
      std::fputs("the test did not end within 30 s\n", stderr);
      ExitProcess(3);
    }
    return 0;
  }
  HANDLE done_;
  HANDLE thread_;
#endif
};

TEST(StandardOutput, AWriteThatTakesNothingFailsInsteadOfAskingAgain) {
  FullPipe pipe;
  if (!pipe.Ok()) GTEST_SKIP() << "no pipe that does not wait";
  const Watchdog watchdog;
  StandardOutput output(pipe.Writer());
  try {
    output.Write("Surfaces Processed: 2.\r\n", 24);
    FAIL() << "the write returned";
  } catch (const ConsoleFailure& failure) {
    EXPECT_STREQ(failure.what(), "Console write failed (nothing written)");
  }
}

#ifndef _WIN32
// A write that the output takes in parts goes on from where the last part ended. The output is a
// connection whose writes give up after 150 ms: the platform's write takes a first part, waits
// in vain for room and answers with that part; its reader begins only while the write of the
// rest waits. Whatever the timing, what arrives is the start of what was written, and all of it
// when the write returned.
TEST(StandardOutput, AWriteTakenInPartsGoesOnWhereTheLastPartEnded) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  PipeEnd reader;
  PipeEnd writer;
  reader.Reset(ends[0]);
  writer.Reset(ends[1]);
  const timeval giveUp = {0, 150000};
  const int room = 4096;
  ASSERT_EQ(setsockopt(writer.Get(), SOL_SOCKET, SO_SNDTIMEO, &giveUp, sizeof giveUp), 0);
  ASSERT_EQ(setsockopt(writer.Get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
  std::string data;  // counting words: no stretch of it repeats another
  for (std::uint32_t word = 0; data.size() < (1u << 18); ++word) {
    data.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  std::string received;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(375));
    char block[4096];
    for (ssize_t got; (got = read(reader.Get(), block, sizeof block)) > 0;) {
      received.append(block, static_cast<std::size_t>(got));
    }
  });
  const Watchdog watchdog;
  bool whole = true;
  try {
    StandardOutput(writer.Handle()).Write(data.data(), data.size());
  } catch (const ConsoleFailure&) {
    whole = false;  // no room at all for 150 ms: the reader came late
  }
  writer.Reset();  // the reader sees the end
  drain.join();
  ASSERT_LE(received.size(), data.size());
  EXPECT_TRUE(received == data.substr(0, received.size())) << "not the start of what was written";
  EXPECT_TRUE(!whole || received.size() == data.size());
}
#endif

TEST(OutputBuffer, FileOrPipeGetsFullBlocksUntilTheFlush) {
  FakeSink sink(false);
  OutputBuffer out(sink);
  out.Write("Angle: ");
  EXPECT_TRUE(sink.writes.empty());
  const std::string dots(300, '.');
  for (char dot : dots) out.Write(std::string_view(&dot, 1));
  out.WriteLine("end");
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0].size(), kConsoleBlock);
  EXPECT_EQ(sink.writes[1].size(), kConsoleBlock);
  out.Flush();
  out.Flush();  // nothing pending: no empty write
  ASSERT_EQ(sink.writes.size(), 3u);
  std::string all;
  for (const auto& w : sink.writes) all += w;
  EXPECT_EQ(all, "Angle: " + dots + "end\r\n");
}

TEST(OutputBuffer, ConsoleSeesEveryWriteAtOnce) {
  FakeSink sink(true);
  OutputBuffer out(sink);
  out.Write("Angle: ");
  out.Write(".");
  out.WriteLine();
  out.WriteLine(std::string(200, 'x'));
  const std::vector<std::string> expected = {"Angle: ", ".", "\r\n", std::string(128, 'x'),
                                             std::string(72, 'x') + "\r\n"};
  EXPECT_EQ(sink.writes, expected);
}

TEST(OutputBuffer, AFailedWriteRaises) {
  FakeSink sink(true);
  OutputBuffer out(sink);
  sink.fail = true;
  EXPECT_THROW(out.WriteLine("Error:"), ConsoleFailure);
  sink.fail = false;
  out.WriteLine("next");  // what failed is not written again
  EXPECT_EQ(sink.writes, std::vector<std::string>{"next\r\n"});
}

}  // namespace
}  // namespace gradix
