// jedsim-members: the editor's members as jedsim serves them, one a line, for the tools that
// check what a test names (the transcript and hardening runners):
//
//     OBJECT NAME ID USE
//
// OBJECT is app, level, sector or surface; NAME the member's spelling in the log; ID its
// dispatch id; USE get (read), method (called), property (read and written) or release.
#include <cstdio>
#include <iterator>

#include "members.h"

namespace {

// By the enumerators' values, in their order (a dummy object has no members).
constexpr const char* kObjects[] = {"app", "level", "sector", "surface"};
constexpr const char* kUses[] = {"get", "method", "property", "release"};
static_assert(std::size(kObjects) == static_cast<std::size_t>(jedsim::Object::Kind::Dummy));
static_assert(std::size(kUses) == static_cast<std::size_t>(jedsim::Member::Use::Release) + 1);

}  // namespace

int main() {
  for (const jedsim::Member& m : jedsim::Members()) {
    std::printf("%s %s %ld %s\n", kObjects[static_cast<int>(m.object)], m.name,
                static_cast<long>(jedsim::DispatchIdOf(m)), kUses[static_cast<int>(m.use)]);
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
