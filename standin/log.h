// The editor's log: one event a line, UTF-8 with LF line ends, flushed as each line is written
// so that a run that dies still leaves every line up to that point.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace jedsim {

class Log {
 public:
  // Creates or truncates the file; null when it cannot be opened.
  static std::unique_ptr<Log> Open(const char* path);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Writes `text` and a line end, and hands both to the file before it returns.
  void Line(std::string_view text);

 private:
  explicit Log(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

}  // namespace jedsim
