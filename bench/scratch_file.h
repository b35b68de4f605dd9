// A file in the temporary directory that lives as long as its owner: the scenarios and the
// answers that the benchmarks hand to jedsim and to gradix.
#pragma once

#include <string>
#include <string_view>

namespace bench {

class ScratchFile {
 public:
  // Writes `text` to a new file whose name starts with `stem`. Aborts when that cannot be done.
  ScratchFile(std::string_view stem, std::string_view text);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace bench
