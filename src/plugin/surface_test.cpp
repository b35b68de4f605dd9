#include "plugin/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <quadmath.h>
}

#include "host/failure.h"

namespace gradix {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// cos(angle degrees), exact where it is rational, otherwise in quadruple precision.
__float128 ReferenceCosine(int angle) {
  switch (((angle % 360) + 360) % 360) {
    case 0: return 1;
    case 60: case 300: return 0.5Q;
    case 90: case 270: return 0;
    case 120: case 240: return -0.5Q;
    case 180: return -1;
    default: return cosq(static_cast<__float128>(angle) * M_PIq / 180);
  }
}

TEST(FloorThreshold, ClassifiesTheFloatsAroundEveryWholeAngle) {
  for (int angle = 0; angle < 360; ++angle) {
    const __float128 exact = ReferenceCosine(angle);
    const float nearest = static_cast<float>(exact);
    const float candidates[] = {std::nextafter(std::nextafter(nearest, -kInf), -kInf),
                                std::nextafter(nearest, -kInf), nearest,
                                std::nextafter(nearest, kInf),
                                std::nextafter(std::nextafter(nearest, kInf), kInf)};
    for (float up : candidates) {
      const bool below = static_cast<__float128>(up) > exact;
      EXPECT_EQ(IsBelowThreshold(up, FloorThreshold(angle)), below)
          << "angle " << angle << ", up component " << static_cast<double>(up);
    }
  }
}

TEST(FloorThreshold, SettledCasesInDegrees) {
  struct Case {
    std::int32_t angle;
    float up;
    bool below;
  };
  const Case cases[] = {
      {45, 0.70710676908493042f, false},  // the float just under cos 45 degrees
      {45, 0.7071068286895752f, true},
      {50, 0.6427876353263855f, true},    // above the exact 0.64278760968653933
      {0, 1.0f, false},                   // the threshold at 0 is exactly 1
      {0, std::nextafter(1.0f, 2.0f), true},
      {90, 0.0f, false},                  // walls are never floors at 90
      {90, -0.0f, false},
      {90, std::numeric_limits<float>::denorm_min(), true},
      {60, 0.5f, false},
      {60, std::nextafter(0.5f, 1.0f), true},
      {180, -1.0f, false},
      {45, kInf, true},
      {45, -kInf, false},
      {-45, 0.7071068286895752f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBelowThreshold(c.up, FloorThreshold(c.angle)), c.below)
        << "angle " << c.angle << ", up component " << c.up;
  }
}

TEST(FloorThreshold, ReducesWholeDegreesExactly) {
  EXPECT_EQ(FloorThreshold(90), 0.0L);
  EXPECT_EQ(FloorThreshold(270), 0.0L);
  EXPECT_EQ(FloorThreshold(60), 0.5L);
  EXPECT_EQ(FloorThreshold(-300), 0.5L);
  EXPECT_EQ(FloorThreshold(720), 1.0L);
  // A negative angle, or one past a full turn, gives exactly the value of its counterpart.
  const std::int32_t pairs[][2] = {{-45, 45},         {315, 45},         {405, 45},
                                   {-2147483647 - 1, 128}, {2147483647, 127}, {-1, 359}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(FloorThreshold(pair[0]), FloorThreshold(pair[1])) << pair[0];
  }
  // Kept in extended precision: not the float or double nearest to it.
  const long double t = FloorThreshold(50);
  EXPECT_NE(t, static_cast<long double>(static_cast<double>(t)));
}

TEST(FloorThreshold, ANaNUpComponentIsAFault) {
  EXPECT_THROW(IsBelowThreshold(std::numeric_limits<float>::quiet_NaN(), FloorThreshold(45)),
               host::FloatingPointFailure);
}

TEST(DotProduct, WithTheUpVectorGivesTheUpComponentExactly) {
  const float big = std::numeric_limits<float>::max();
  const Vec3 normals[] = {{0, 0, 1}, {big, -big, 0.4f}, {1, 1, -kInf},
                          {3, 4, std::numeric_limits<float>::denorm_min()}};
  for (const Vec3& n : normals) {
    EXPECT_EQ(DotProduct(n, UpVector), n.z);
  }
}

TEST(DotProduct, OfAnyTwoVectors) {
  EXPECT_EQ(DotProduct({1, 2, 3}, {4, 5, 6}), 32.0f);
  EXPECT_EQ(DotProduct({0.5f, -2, 3}, {4, 0.25f, -2}), -4.5f);
}

TEST(DotProduct, RoundsOnceFromExtendedPrecision) {
  // Summed in floats, 1 + 2^-24 is a tie that rounds down to 1 and 2^-48 is then lost; summed
  // in extended precision, the sum lies just above the tie and rounds up.
  EXPECT_EQ(DotProduct({1, 0x1p-24f, 0x1p-48f}, {1, 1, 1}), 1 + 0x1p-23f);
}

TEST(DotProduct, FaultsAreRaised) {
  const float big = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 faults[][2] = {
      {{kInf, 0, 1}, UpVector},          // infinity times zero
      {{0, -kInf, 1}, UpVector},
      {{kInf, nan, 1}, UpVector},        // a NaN elsewhere does not hide it
      {{nan, -kInf, 1}, UpVector},       // in any component
      {{0, nan, 1}, {kInf, 1, 1}},       // nor with the infinity in the second vector
      {{kInf, -kInf, 0}, {1, 1, 0}},     // opposite infinities summed
      {{big, 0, big}, {1, 0, 1}},        // the sum is too large for a float
      {{big, 0x1p103f, 0}, {1, 1, 0}},   // exactly halfway past the largest: rounds to infinity
  };
  for (const auto& f : faults) {
    EXPECT_THROW(DotProduct(f[0], f[1]), host::FloatingPointFailure);
  }
  // A NaN that came in, from either vector, goes on: it is refused when compared.
  for (int at = 0; at < 6; ++at) {
    Vec3 vectors[2] = {{1, 2, 3}, {4, 5, 6}};
    float* components[] = {&vectors[0].x, &vectors[0].y, &vectors[0].z,
                           &vectors[1].x, &vectors[1].y, &vectors[1].z};
    *components[at] = nan;
    EXPECT_TRUE(std::isnan(DotProduct(vectors[0], vectors[1]))) << "a NaN at " << at;
  }
  // Zeros beside it, with no infinity to meet them, change nothing.
  EXPECT_TRUE(std::isnan(DotProduct({nan, 0, 1}, {1, 0, 0})));
}

TEST(ToFloat, OverflowIsAFaultButInfinityIsNot) {
  const double top = static_cast<double>(std::numeric_limits<float>::max());
  const double firstOverflow = 0x1.ffffffp127;  // halfway to 2^128: rounds to infinity
  EXPECT_EQ(ToFloat(top), std::numeric_limits<float>::max());
  EXPECT_EQ(ToFloat(std::nextafter(firstOverflow, 0.0)), std::numeric_limits<float>::max());
  EXPECT_EQ(ToFloat(-std::numeric_limits<double>::infinity()), -kInf);
  EXPECT_EQ(ToFloat(1e-50), 0.0f);
  for (double value : {firstOverflow, -firstOverflow, 1e39, -1e300}) {
    EXPECT_THROW(ToFloat(value), host::FloatingPointFailure) << value;
  }
}

}  // namespace
}  // namespace gradix
