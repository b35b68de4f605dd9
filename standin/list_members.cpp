// jedsim-members: the editor's members as jedsim serves them, one a line, for the tools that
// check what a test names (the transcript and hardening runners):
//
//     OBJECT NAME
//
// OBJECT is app, level, sector or surface; NAME the member's spelling in the log. A list that
// cannot be written out whole ends with status 1, so that no part of it passes for the whole.
#include <cstdio>
#include <iterator>

#include "members.h"

namespace {

// By the enumerators' values, in their order (a dummy object has no members).
constexpr const char* kObjects[] = {"app", "level", "sector", "surface"};
static_assert(std::size(kObjects) == static_cast<std::size_t>(jedsim::ObjectKind::Dummy));

}  // namespace

int main() {
  for (const jedsim::Member& m : jedsim::Members()) {
    std::printf("%s %s\n", kObjects[static_cast<int>(m.object)], m.name);
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
