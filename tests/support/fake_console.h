// The console's two ends for the tests: a source of input bytes handed out in blocks of chosen
// sizes, a sink that keeps every write, and a run's Console over the two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/console.h"

namespace test_support {

// Hands out `bytes` in blocks whose sizes cycle through `chunks` (never more than asked for),
// then the end of input, or what `atEnd` throws there (a failed read).
class FakeSource final : public gradix::ByteSource {
 public:
  explicit FakeSource(std::string bytes, std::vector<std::size_t> chunks = {gradix::kConsoleBlock})
      : bytes_(std::move(bytes)), chunks_(std::move(chunks)) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    ++reads;
    largestAsk = std::max(largestAsk, capacity);
    if (atEnd && at_ == bytes_.size()) atEnd();
    std::size_t size = std::min({chunks_[turn_++ % chunks_.size()], capacity, bytes_.size() - at_});
    bytes_.copy(buffer, size, at_);
    at_ += size;
    return size;
  }
  int reads = 0;
  std::size_t largestAsk = 0;
  std::function<void()> atEnd;

 private:
  std::string bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t at_ = 0;
  std::size_t turn_ = 0;
};

// Keeps every write; a console (every write shown at once) or a file.
class FakeSink final : public gradix::ByteSink {
 public:
  explicit FakeSink(bool console) : console_(console) {}
  void Write(const char* data, std::size_t size) override {
    if (fail) throw gradix::ConsoleFailure("write failed");
    writes.emplace_back(data, size);
  }
  bool IsConsole() override { return console_; }
  std::vector<std::string> writes;
  bool fail = false;

 private:
  bool console_;
};

// A run's console that reads `input` and writes to a file.
class FakeConsole {
 public:
  explicit FakeConsole(std::string input = {}) : source(std::move(input)) {}
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  // Everything written so far.
  std::string Output() {
    console.Flush();
    std::string all;
    for (const std::string& write : sink.writes) all += write;
    return all;
  }

  FakeSource source;
  FakeSink sink{false};
  gradix::Console console{source, sink};
};

}  // namespace test_support
