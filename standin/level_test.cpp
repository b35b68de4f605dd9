#include "level.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>

// Every allocation of this test program is counted, so that a test can tell how much memory the
// level takes for itself as it grows.
namespace {
std::atomic<std::size_t> gAllocated{0};

void* Allocate(std::size_t size) {
  gAllocated += size;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace jedsim {
namespace {

// The bytes allocated while `grow` runs; what it frees again is not taken off.
template <typename Grow>
std::size_t AllocatedBy(Grow grow) {
  const std::size_t before = gAllocated.load();
  grow();
  return gAllocated.load() - before;
}

TEST(LevelTest, GeneratedSurfacesAreFixedByIndexAndSeed) {
  const GeneratedSurface a = GenerateSurface(1, 12345);
  const GeneratedSurface b = GenerateSurface(1, 12345);
  EXPECT_EQ(a.flags, b.flags);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(a.normal[axis], b.normal[axis]);
  int differing = 0;
  for (std::uint64_t i = 0; i < 64; ++i) {
    differing += GenerateSurface(1, i).flags != GenerateSurface(2, i).flags;
  }
  EXPECT_GT(differing, 32);
}

TEST(LevelTest, GeneratedMixHasEveryKindOfSurface) {
  std::set<std::string> seen;
  for (std::uint64_t i = 0; i < 10000; ++i) {
    const GeneratedSurface s = GenerateSurface(1, i);
    const double z = s.normal[2];
    if (z == 1) seen.insert(s.flags % 2 ? "floor with flag" : "floor without flag");
    if (z == 0) seen.insert("wall");
    if (z > 0.75 && z < 1) seen.insert("gentle");
    if (z > 0 && z < 0.7) seen.insert("steep");
    if (z < 0) seen.insert("ceiling");
    if (s.flags < 0) seen.insert(s.flags % 2 ? "negative odd" : "negative even");
  }
  EXPECT_EQ(seen, (std::set<std::string>{"floor with flag", "floor without flag", "wall",
                                         "gentle", "steep", "ceiling", "negative odd",
                                         "negative even"}));
}

TEST(LevelTest, MillionsOfGeneratedSurfacesTakeLittleMemory) {
  Level level;
  const SurfaceData plain{{Value::I4(0), Value::I4(0), Value::I4(1)}, Value::I4(4)};
  EXPECT_LT(AllocatedBy([&] {
              level.AddSector();
              level.AddSurface(plain);
              ASSERT_TRUE(level.Generate(100000, 100, 9));  // 10^7 surfaces
              level.AddSector();
            }),
            4096u);
  EXPECT_EQ(level.SectorCount(), 100002);
  EXPECT_EQ(level.SurfaceCount(0), 1);
  EXPECT_EQ(level.SurfaceCount(100000), 100);
  EXPECT_EQ(level.SurfaceCount(100001), 0);

  // Sector S, surface I of the block is surface S * 100 + I of its sequence.
  const GeneratedSurface g = GenerateSurface(9, 4321 * 100 + 17);
  EXPECT_EQ(FormatValue(level.Normal(4322, 17, 2)), FormatValue(Value::R8(g.normal[2])));
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(Value::I4(g.flags)));

  // Changed flags cost at most a few bytes a surface, and only where they are written.
  std::size_t allocated = AllocatedBy([&] { level.SetFlags(4322, 17, Value::I4(g.flags ^ 1)); });
  EXPECT_LT(allocated, 100000u);
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(Value::I4(g.flags ^ 1)));
  EXPECT_EQ(FormatValue(level.Flags(4322, 18)),
            FormatValue(Value::I4(GenerateSurface(9, 4321 * 100 + 18).flags)));
  allocated += AllocatedBy([&] {
    for (std::int64_t s = 1; s <= 100000; ++s) {
      for (std::int64_t i = 0; i < 100; ++i) level.SetFlags(s, i, Value::I4(7));
    }
  });
  EXPECT_LE(allocated, 10000000u * 4 + 65536 * 4 + 100000);
  EXPECT_EQ(FormatValue(level.Flags(100000, 99)), "I4:7");

  // Flags of another kind are kept as written.
  level.SetFlags(50, 3, Value::R8(2.5));
  EXPECT_EQ(FormatValue(level.Flags(50, 3)), "R8:2.5");
  level.SetFlags(50, 3, Value::I4(6));
  EXPECT_EQ(FormatValue(level.Flags(50, 3)), "I4:6");
}

}  // namespace
}  // namespace jedsim
