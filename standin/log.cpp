/*
 * Writes log lines to a file opened in binary mode, so that line ends stay LF on Windows too.
 */
#include "log.h"

namespace jedsim {

std::unique_ptr<Log> Log::Open(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<Log>(new Log(file));
}

Log::~Log() { std::fclose(file_); }

void Log::Line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace jedsim
