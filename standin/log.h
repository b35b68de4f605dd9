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

  // Writes `text` and a line end. With `flush` false the line may wait in the buffer until the
  // next Flush: the state lines at the end come after the client's last call, with nothing
  // between them that a dying run could leave half done, so they reach the file together.
  void Line(std::string_view text, bool flush = true);
  void Flush();

 private:
  explicit Log(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

}  // namespace jedsim
