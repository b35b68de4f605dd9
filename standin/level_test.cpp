#include "level.h"

#include <gtest/gtest.h>

#include <set>

namespace jedsim {
namespace {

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
  level.AddSector();
  level.AddSurface(SurfaceData{{Value::I4(0), Value::I4(0), Value::I4(1)}, Value::I4(4)});
  ASSERT_TRUE(level.Generate(100000, 100, 9));  // 10^7 surfaces
  level.AddSector();
  EXPECT_EQ(level.SectorCount(), 100002);
  EXPECT_EQ(level.SurfaceCount(0), 1);
  EXPECT_EQ(level.SurfaceCount(100000), 100);
  EXPECT_EQ(level.SurfaceCount(100001), 0);
  EXPECT_LT(level.DataBytes(), 4096u);

  // Sector S, surface I of the block is surface S * 100 + I of its sequence.
  const GeneratedSurface g = GenerateSurface(9, 4321 * 100 + 17);
  EXPECT_EQ(FormatValue(level.Normal(4322, 17, 2)), FormatValue(Value::R8(g.normal[2])));
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(Value::I4(g.flags)));

  // Changed flags cost at most a few bytes a surface, and only where they are written.
  level.SetFlags(4322, 17, Value::I4(g.flags ^ 1));
  EXPECT_EQ(FormatValue(level.Flags(4322, 17)), FormatValue(Value::I4(g.flags ^ 1)));
  EXPECT_EQ(FormatValue(level.Flags(4322, 18)),
            FormatValue(Value::I4(GenerateSurface(9, 4321 * 100 + 18).flags)));
  EXPECT_LT(level.DataBytes(), 100000u);
  for (std::int64_t s = 1; s <= 100000; ++s) {
    for (std::int64_t i = 0; i < 100; ++i) level.SetFlags(s, i, Value::I4(7));
  }
  EXPECT_LE(level.DataBytes(), 10000000u * 4 + 65536 * 4 + 100000);
  EXPECT_EQ(FormatValue(level.Flags(100000, 99)), "I4:7");

  // Flags of another kind are kept as written.
  level.SetFlags(50, 3, Value::R8(2.5));
  EXPECT_EQ(FormatValue(level.Flags(50, 3)), "R8:2.5");
  level.SetFlags(50, 3, Value::I4(6));
  EXPECT_EQ(FormatValue(level.Flags(50, 3)), "I4:6");
}

}  // namespace
}  // namespace jedsim
