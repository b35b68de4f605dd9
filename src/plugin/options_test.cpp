/*
 * Checks ParseInteger against two tables, one of texts with the value each must give and one of
 * texts that must raise ConversionFailure. The checks don't stop at a mismatch, so one run reports
 * every wrong entry.
 */
#include "plugin/options.h"

#include <gtest/gtest.h>

#include <string>

namespace gradix {
namespace {

TEST(ParseInteger, AcceptsDecimalAndHexadecimalForms) {
  struct Case {
    // A std::string, so that an entry can be built from a long run of blanks or zeros.
    std::string text;
    std::int32_t value;
  };
  // Hexadecimal wraps at 2^32: FFFFFFD3 is 4294967251, less 4294967296 gives -45. The long runs of
  // zeros show that the limit is on the value, not the digit count.
  const Case cases[] = {
      {"30", 30},
      {"   30", 30},
      {std::string(300, ' ') + "30", 30},
      {"+30", 30},
      {"-30", -30},
      {"0030", 30},
      {"0", 0},
      {"-0", 0},
      {"$1E", 30},
      {"x1e", 30},
      {"X1E", 30},
      {"0x1e", 30},
      {"0X1E", 30},
      {" $1e", 30},
      {"$0000000001e", 30},
      {"$aA", 170},  // the first letter of each case
      {"0x" + std::string(40, '0') + "7fffffff", 2147483647},
      {std::string(40, '0') + "45", 45},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"$FFFFFFD3", -45},
      {"$80000000", -2147483647 - 1},
      {"x0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseInteger, RefusesEverythingElse) {
  // Both sides of each limit are covered: 2147483648 is refused here, 2147483647 accepted above.
  const std::string refused[] = {
      "",           "   ",          "30 ",          "\t30",        "- 30",
      "+$1E",       "-0x1E",        "$",            "0x",          "x",
      "+",          "-",            "30.0",         "1E3",         "2147483648",
      "-2147483649", "$100000000",  "forty-five",   "30\n",        "3\n0",
      "$-1",        "0x+1",         "$ 1E",         "00x1E",       "$1G",
      "99999999999999999999999999",  "$" + std::string(30, 'F'),  "30\x1a",
      // the characters just outside each range of digits
      "3/",         "3:",           "$1@",          "$1`",         "$1g",
  };
  for (const std::string& text : refused) {
    // An exception of another type fails the check too.
    EXPECT_THROW(ParseInteger(text), ConversionFailure) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace gradix
