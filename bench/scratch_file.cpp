/*
 * Creates a uniquely named file, fills it at construction and unlinks it on destruction; a failure
 * to create, write or close it aborts.
 */
#include "scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace bench {

ScratchFile::ScratchFile(std::string_view stem, std::string_view text) {
  const char* dir = std::getenv("TMPDIR");
  path_ = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/" + std::string(stem) +
          "-XXXXXX";
  // mkstemp fills in the Xs in place, so path_ then holds the real name.
  const int fd = mkstemp(path_.data());
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    // A write may take fewer bytes than asked, so the loop goes on from done.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) {
    std::perror(("gradix-bench: cannot write " + path_).c_str());
    std::abort();
  }
}

ScratchFile::~ScratchFile() { unlink(path_.c_str()); }

}  // namespace bench
