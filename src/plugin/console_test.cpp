#include "plugin/console.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace gradix {
namespace {

// Hands out `bytes` in blocks whose sizes cycle through `chunks` (never more than asked for),
// then the end of input.
class FakeSource final : public ByteSource {
 public:
  FakeSource(std::string bytes, std::vector<std::size_t> chunks)
      : bytes_(std::move(bytes)), chunks_(std::move(chunks)) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    ++reads;
    largestAsk = std::max(largestAsk, capacity);
    if (failAtEnd && at_ == bytes_.size()) throw ConsoleFailure("read failed");
    std::size_t size = std::min({chunks_[turn_++ % chunks_.size()], capacity, bytes_.size() - at_});
    bytes_.copy(buffer, size, at_);
    at_ += size;
    return size;
  }
  int reads = 0;
  std::size_t largestAsk = 0;
  bool failAtEnd = false;

 private:
  std::string bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t at_ = 0;
  std::size_t turn_ = 0;
};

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
  source.failAtEnd = true;
  LineReader reader(source);
  std::string line;
  EXPECT_THROW(reader.ReadLine(line), ConsoleFailure);
  // A failed read is no end of input: the next read asks again.
  EXPECT_THROW(reader.ReadLine(line), ConsoleFailure);
}

// The process's standard input replaced by a stream that carries `bytes` and whose writer has
// then gone, so that the read after the bytes fails as a broken pipe: on Windows a pipe whose
// write end is closed, elsewhere a connection closed by its peer with data left unread (reset).
// The process's console opens standard input on its first read, so no other test of this
// program may read it first.
class BrokenStandardInput {
 public:
  explicit BrokenStandardInput(const std::string& bytes) {
    const auto size = static_cast<DWORD>(bytes.size());
#ifdef _WIN32
    HANDLE writer = nullptr;
    ok_ = CreatePipe(&reader_, &writer, nullptr, 0) != 0;
    DWORD written = 0;
    ok_ = ok_ && WriteFile(writer, bytes.data(), size, &written, nullptr) && written == size;
    if (writer != nullptr) CloseHandle(writer);
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
    ok_ = ok_ && SetStdHandle(STD_INPUT_HANDLE, reader_);
#else
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    ok_ = write(ends[1], bytes.data(), size) == static_cast<ssize_t>(size) &&
          write(ends[0], "x", 1) == 1;  // left unread by the peer: its close resets
    close(ends[1]);
    saved_ = dup(0);
    ok_ = ok_ && saved_ >= 0 && dup2(ends[0], 0) == 0;
    close(ends[0]);
#endif
  }
  ~BrokenStandardInput() {
#ifdef _WIN32
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (reader_ != nullptr) CloseHandle(reader_);
#else
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    }
#endif
  }
  BrokenStandardInput(const BrokenStandardInput&) = delete;
  BrokenStandardInput& operator=(const BrokenStandardInput&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#ifdef _WIN32
  HANDLE reader_ = nullptr;
  HANDLE saved_ = nullptr;
#else
  int saved_ = -1;
#endif
};

TEST(StandardInput, AWriterThatHasGoneEndsTheInputWithoutAFailure) {
  BrokenStandardInput input("30");
  ASSERT_TRUE(input.ok());
  std::string line;
  ASSERT_NO_THROW(ReadLine(line));
  EXPECT_EQ(line, "30");
  ASSERT_NO_THROW(ReadLine(line));
  EXPECT_EQ(line, "");
}

class FakeSink final : public ByteSink {
 public:
  explicit FakeSink(bool console) : console_(console) {}
  void Write(const char* data, std::size_t size) override {
    if (fail) throw ConsoleFailure("write failed");
    writes.emplace_back(data, size);
  }
  bool IsConsole() override { return console_; }
  std::vector<std::string> writes;
  bool fail = false;

 private:
  bool console_;
};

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
