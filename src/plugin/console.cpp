#include "plugin/console.h"

#include <algorithm>
#include <cstring>

namespace gradix {

namespace {

constexpr char kCtrlZ = 26;

std::string ErrorText(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

}  // namespace

HANDLE StandardOutput::Handle() {
  if (!opened_) {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    opened_ = true;
  }
  return handle_;
}

void StandardOutput::Write(const char* data, std::size_t size) {
  HANDLE handle = Handle();
  while (size > 0) {
    DWORD written = 0;
    // The buffer hands over one block at most, far below what a DWORD counts.
    if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr)) {
      throw ConsoleFailure(ErrorText("Console write failed", GetLastError()));
    }
    // Nothing written without a failure (a pipe that does not wait, with no room) would be
    // asked again for ever.
    if (written == 0) {
      throw ConsoleFailure("Console write failed (nothing written)");
    }
    data += written;
    size -= written;
  }
}

bool StandardOutput::IsConsole() { return GetFileType(Handle()) == FILE_TYPE_CHAR; }

std::size_t StandardInput::Read(char* buffer, std::size_t capacity) {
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
  return got;
}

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

void Console::WaitForEnter() {
  std::string line;
  input_.ReadLine(line);
}

}  // namespace gradix
