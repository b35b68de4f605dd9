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

// A surface of a level as its client reads it.
struct Read {
  double normal[3];
  std::int64_t flags;
};
Read SurfaceOf(const Level& level, std::int64_t sector, std::int64_t surface) {
  return {{level.Normal(sector, surface, 0).real, level.Normal(sector, surface, 1).real,
           level.Normal(sector, surface, 2).real},
          level.Flags(sector, surface).integer};
}

TEST(LevelTest, GeneratedSurfacesAreFixedByIndexAndSeed) {
  Level a, b, other;
  ASSERT_TRUE(a.Generate(1, 20000, 1));
  ASSERT_TRUE(b.Generate(1, 20000, 1));
  ASSERT_TRUE(other.Generate(1, 20000, 2));
  const Read first = SurfaceOf(a, 0, 12345);
  const Read again = SurfaceOf(b, 0, 12345);
  EXPECT_EQ(first.flags, again.flags);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(first.normal[axis], again.normal[axis]);
  int differing = 0;
  for (std::int64_t i = 0; i < 64; ++i) {
    differing += SurfaceOf(a, 0, i).flags != SurfaceOf(other, 0, i).flags;
  }
  EXPECT_GT(differing, 32);
}

// Generated levels are the same bits in every build and every version, the Windows servers'
// included: a digest of what the first surfaces of two seeds read, normals and flags.
TEST(LevelTest, GeneratedSurfacesAreTheSameBitsEverywhere) {
  const struct {
    std::uint64_t seed;
    std::uint64_t digest;
  } cases[] = {{1, 0x6E0874E8767DB023ull}, {7, 0x83E08B3857AF38B7ull}};
  for (const auto& c : cases) {
    Level level;
    ASSERT_TRUE(level.Generate(2, 2048, c.seed));
    std::uint64_t digest = 0xCBF29CE484222325ull;  // FNV-1a over the bytes read
    const auto add = [&digest](const void* data, std::size_t size) {
      for (std::size_t i = 0; i < size; ++i) {
        digest = (digest ^ static_cast<const unsigned char*>(data)[i]) * 0x100000001B3ull;
      }
    };
    for (std::int64_t sector = 0; sector < 2; ++sector) {
      for (std::int64_t i = 0; i < 2048; ++i) {
        const Read s = SurfaceOf(level, sector, i);
        add(s.normal, sizeof s.normal);
        add(&s.flags, sizeof s.flags);
      }
    }
    EXPECT_EQ(digest, c.digest) << "seed " << c.seed << std::hex << ": 0x" << digest;
  }
}

TEST(LevelTest, GeneratedMixHasEveryKindOfSurface) {
  Level level;
  ASSERT_TRUE(level.Generate(1, 10000, 1));
  std::set<std::string> seen;
  for (std::int64_t i = 0; i < 10000; ++i) {
    const Read s = SurfaceOf(level, 0, i);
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

// A level has at most 2147483647 sectors, counted over the whole level, and a sector at most
// 2147483647 surfaces: the largest counts are taken, one more is refused.
TEST(LevelTest, GeneratesUpToTheLargestCounts) {
  const struct {
    bool sectorBefore;  // a sector written out stands before the block
    std::uint64_t sectors;
    std::uint64_t surfaces;
    bool taken;
  } cases[] = {
      {false, 1, 2147483647, true},
      {false, 1, 2147483648, false},
      {false, 2147483647, 1, true},
      {true, 2147483646, 1, true},
      {true, 2147483647, 1, false},
  };
  for (const auto& c : cases) {
    Level level;
    if (c.sectorBefore) level.AddSector();
    const std::int64_t before = level.SectorCount();
    const bool taken = level.Generate(c.sectors, c.surfaces, 1);
    EXPECT_EQ(taken, c.taken) << c.sectors << " sectors of " << c.surfaces;
    if (!taken) continue;
    EXPECT_EQ(level.SectorCount(), before + static_cast<std::int64_t>(c.sectors));
    EXPECT_EQ(level.SurfaceCount(level.SectorCount() - 1), static_cast<std::int64_t>(c.surfaces));
  }
}

// Flags written into a generated block change that surface alone: the surfaces before it keep
// theirs, also when a later surface is written first.
TEST(LevelTest, WrittenFlagsChangeTheirSurfaceAlone) {
  Level level, fresh;
  ASSERT_TRUE(level.Generate(2, 3, 5));
  ASSERT_TRUE(fresh.Generate(2, 3, 5));
  ASSERT_NE(fresh.Flags(0, 0).integer, 0);  // a first surface whose flags show when they are lost
  level.SetFlags(1, 2, Value::I4(64));
  for (std::int64_t sector = 0; sector < 2; ++sector) {
    for (std::int64_t i = 0; i < 3; ++i) {
      EXPECT_EQ(FormatValue(level.Flags(sector, i)),
                sector == 1 && i == 2 ? "I4:64" : FormatValue(fresh.Flags(sector, i)))
          << "surface " << i << " of sector " << sector;
    }
  }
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

  // Sector S, surface I of the block is surface S * 100 + I of its sequence: the same as in one
  // sector of all the block's surfaces.
  Level flat;
  ASSERT_TRUE(flat.Generate(1, 10000000, 9));
  const Value flags = flat.Flags(0, 4321 * 100 + 17);
  EXPECT_EQ(FormatValue(level.Normal(4322, 17, 2)),
            FormatValue(flat.Normal(0, 4321 * 100 + 17, 2)));
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(flags));

  // Changed flags cost at most a few bytes a surface, and only where they are written.
  const Value changed = Value::I4(static_cast<std::int32_t>(flags.integer ^ 1));
  std::size_t allocated = AllocatedBy([&] { level.SetFlags(4322, 17, changed); });
  EXPECT_LT(allocated, 100000u);
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(changed));
  EXPECT_EQ(FormatValue(level.Flags(4322, 18)), FormatValue(flat.Flags(0, 4321 * 100 + 18)));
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
