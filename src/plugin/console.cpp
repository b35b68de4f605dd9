#include "plugin/console.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace gradix {

namespace {

constexpr char kCtrlZ = 26;

std::string ErrorText(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

class StandardOutput final : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override {
    Open();
    while (size > 0) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 0x40000000u));
      DWORD written = 0;
      if (!WriteFile(handle_, data, chunk, &written, nullptr)) {
        throw ConsoleFailure(ErrorText("Console write failed", GetLastError()));
      }
      if (written == 0 || written > chunk) {
        throw ConsoleFailure("Console write failed (nothing written)");
      }
      data += written;
      size -= written;
    }
  }
  bool IsConsole() override {
    Open();
    return GetFileType(handle_) == FILE_TYPE_CHAR;
  }

 private:
  void Open() {
    if (!opened_) {
      handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
      opened_ = true;
    }
  }
  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

class StandardInput final : public ByteSource {
 public:
  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (!opened_) {
      handle_ = GetStdHandle(STD_INPUT_HANDLE);
      opened_ = true;
    }
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(capacity), &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) return 0;  // the writer has gone: the end of input
      throw ConsoleFailure(ErrorText("Console read failed", error));
    }
    if (got > capacity) throw ConsoleFailure("Console read failed (too many bytes)");
    return got;
  }

 private:
  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

StandardOutput& OutputSink() {
  static StandardOutput sink;
  return sink;
}

OutputBuffer& Output() {
  static OutputBuffer buffer(OutputSink());
  return buffer;
}

LineReader& Input() {
  static StandardInput source;
  static LineReader reader(source);
  return reader;
}

}  // namespace

void OutputBuffer::Append(std::string_view text) {
  while (!text.empty()) {
    const std::size_t room = kConsoleBlock - used_;
    const std::size_t take = std::min(room, text.size());
    std::memcpy(buffer_ + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
    if (used_ == kConsoleBlock) Flush();
  }
}

void OutputBuffer::EndOfWrite() {
  if (console_ < 0) console_ = sink_.IsConsole() ? 1 : 0;
  if (console_ == 1) Flush();
}

void OutputBuffer::Write(std::string_view text) {
  Append(text);
  EndOfWrite();
}

void OutputBuffer::WriteLine(std::string_view text) {
  Append(text);
  Append("\r\n");
  EndOfWrite();
}

void OutputBuffer::Flush() {
  if (used_ == 0) return;
  const std::size_t size = used_;
  // What was pending is gone whether or not the write succeeds: a failed write is not retried.
  used_ = 0;
  sink_.Write(buffer_, size);
}

void LineReader::ReadLine(std::string& line) {
  line.clear();
  while (!ended_) {
    if (next_ == filled_) {
      next_ = filled_ = 0;
      const std::size_t got = source_.Read(buffer_, kConsoleBlock);
      if (got == 0) {
        ended_ = true;
        break;
      }
      filled_ = got;
    }
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[next_] == '\n') {
        ++next_;
        continue;
      }
    }
    const char* begin = buffer_ + next_;
    const char* end = buffer_ + filled_;
    const char* stop = begin;
    while (stop != end && *stop != '\r' && *stop != kCtrlZ) ++stop;
    line.append(begin, stop);
    next_ = static_cast<std::size_t>(stop - buffer_);
    if (stop == end) continue;
    ++next_;
    if (*stop == kCtrlZ) {
      ended_ = true;
      break;
    }
    // A CR ends the line; an LF directly after it belongs to the line end. When the CR closes
    // the block, the LF is looked for at the next read instead of waiting for more input now.
    if (next_ < filled_) {
      if (buffer_[next_] == '\n') ++next_;
    } else {
      skipLineFeed_ = true;
    }
    return;
  }
}

void Write(std::string_view text) { Output().Write(text); }
void WriteLine(std::string_view text) { Output().WriteLine(text); }
void ReadLine(std::string& line) { Input().ReadLine(line); }
void WaitForEnter() {
  std::string line;
  Input().ReadLine(line);
}
void FlushOutput() { Output().Flush(); }

}  // namespace gradix
