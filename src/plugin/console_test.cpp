#include "plugin/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
