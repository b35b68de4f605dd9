/*
 * Checks FormatGeneral against exact strings: one table covers rounding, the switch between fixed
 * and scientific notation, signs and special values, and a second test swaps the decimal symbol.
 * The table rows all use "." so that a failure there concerns digits or layout, not the symbol.
 */
#include "plugin/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace gradix {
namespace {

TEST(FormatGeneral, FixedAndScientificAsTheExponentCalls) {
  struct Case {
    double value;
    int digits;
    const char* expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding happens before the notation is chosen: 99.96 at 3 digits becomes 100 with exponent 3
  // and stays fixed, while 999.6 becomes 1000 with exponent 4 and turns into 1E3.
  const Case cases[] = {
      {0.8, 2, "0.8"},
      {0.75, 15, "0.75"},
      {static_cast<double>(0.7f), 15, "0.699999988079071"},
      {1, 15, "1"},
      {0, 15, "0"},
      {-0.0, 2, "0"},
      {-0.75, 15, "-0.75"},
      {0.0005, 15, "0.0005"},      // exponent -3: still fixed
      {0.00005, 15, "5E-5"},       // exponent -4: scientific
      {-0.000012345, 15, "-1.2345E-5"},
      {1.5e20, 15, "1.5E20"},
      {100, 15, "100"},
      {12.25, 15, "12.25"},
      {12, 2, "12"},               // exponent equal to the digits: fixed
      {123, 2, "1.2E2"},           // rounded to 120, exponent 3 > 2
      {0.96, 1, "1"},              // rounding carries into a new digit
      {99.96, 3, "100"},
      {999.6, 3, "1E3"},
      {123456789012345, 15, "123456789012345"},
      {1e15, 15, "1E15"},
      {0.1 + 0.2, 15, "0.3"},
      {inf, 15, "INF"},
      {-inf, 15, "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), 15, "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, c.digits, "."), c.expected)
        << c.value << " with " << c.digits << " digits";
  }
}

TEST(FormatGeneral, UsesTheLocaleDecimalSymbol) {
  EXPECT_EQ(FormatGeneral(0.8, 2, ","), "0,8");
  EXPECT_EQ(FormatGeneral(static_cast<double>(0.7f), 15, ","), "0,699999988079071");
  EXPECT_EQ(FormatGeneral(1.5e20, 15, ","), "1,5E20");
  // The symbol is inserted as a whole string, so it may be longer than one character.
  EXPECT_EQ(FormatGeneral(12.5, 15, "<>"), "12<>5");
  EXPECT_EQ(FormatGeneral(12, 15, ","), "12");
}

}  // namespace
}  // namespace gradix
