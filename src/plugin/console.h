// The console: standard output through a 128-byte buffer, standard input read line by line.
//
// Output is written out whenever the buffer fills, and also at the end of every write when
// standard output is a console, so that a prompt or a progress dot shows at once. Lines end in
// CR LF. A line of input ends at CR; an LF directly after it is consumed with it, an LF
// anywhere else is an ordinary character. The end of input, a pipe closed by its writer or a
// Ctrl-Z ends the current line, and every later read gives an empty line at once. Every write
// and read is tested; a failed one raises ConsoleFailure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/failure.h"
#include "platform/platform.h"

namespace gradix {

class ConsoleFailure : public host::Failure {
 public:
  using host::Failure::Failure;
};

inline constexpr std::size_t kConsoleBlock = 128;

// Where output bytes go. Write either writes all of `size` bytes or raises ConsoleFailure.
class ByteSink {
 public:
  virtual void Write(const char* data, std::size_t size) = 0;
  // True when the sink is a console, on which every write is shown at once.
  virtual bool IsConsole() = 0;

 protected:
  ~ByteSink() = default;
};

// Where input bytes come from. Read gives 1 to `capacity` bytes, or 0 at the end of input;
// a failure raises ConsoleFailure.
class ByteSource {
 public:
  virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;

 protected:
  ~ByteSource() = default;
};

class OutputBuffer {
 public:
  explicit OutputBuffer(ByteSink& sink) noexcept : sink_(sink) {}
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Hands what is pending to the sink in one write. It is gone whether or not that write
  // succeeds: a failed write raises ConsoleFailure and is not tried again.
  void Flush();

 private:
  void Append(std::string_view text);
  void EndOfWrite();

  ByteSink& sink_;
  char buffer_[kConsoleBlock];
  std::size_t used_ = 0;
  int console_ = -1;  // unknown until the first write
};

class LineReader {
 public:
  explicit LineReader(ByteSource& source) noexcept : source_(source) {}
  // Reads one line into `line`, without its line end.
  void ReadLine(std::string& line);

 private:
  ByteSource& source_;
  char buffer_[kConsoleBlock];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  bool skipLineFeed_ = false;  // the last line ended at a CR that closed a block
};

// Output to a handle: standard output, fetched at its first use, or a handle of the caller's.
class StandardOutput final : public ByteSink {
 public:
  StandardOutput() noexcept = default;
  explicit StandardOutput(HANDLE handle) noexcept : handle_(handle), opened_(true) {}
  void Write(const char* data, std::size_t size) override;
  bool IsConsole() override;

 private:
  HANDLE Handle();

  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

// Input from a handle: standard input, fetched at the first read, or a handle of the caller's.
// A pipe whose writer has gone is the end of input.
class StandardInput final : public ByteSource {
 public:
  StandardInput() noexcept = default;
  explicit StandardInput(HANDLE handle) noexcept : handle_(handle), opened_(true) {}
  std::size_t Read(char* buffer, std::size_t capacity) override;

 private:
  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

// A run's console: lines read from `input`, output buffered on its way to `output`.
class Console {
 public:
  Console(ByteSource& input, ByteSink& output) noexcept : input_(input), output_(output) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(std::string_view text) { output_.Write(text); }
  void WriteLine(std::string_view text = {}) { output_.WriteLine(text); }
  void ReadLine(std::string& line) { input_.ReadLine(line); }
  // Reads one line and discards it.
  void WaitForEnter();
  void Flush() { output_.Flush(); }

 private:
  LineReader input_;
  OutputBuffer output_;
};

}  // namespace gradix
