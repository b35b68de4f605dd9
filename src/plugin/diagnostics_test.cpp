#include "plugin/diagnostics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "host/failure.h"
#include "plugin/run.h"
#include "support/fake_console.h"
#include "support/host_values.h"

namespace gradix {
namespace {

using namespace test_support;  // the value builders

// What a line may hold of a text from outside: printable ASCII as it is, every other byte as
// \xNN and a backslash doubled, so that nothing ends the line or moves a terminal's cursor; at
// most kChannelTextLimit bytes of it, and where it was longer, how long it was.
TEST(ChannelText, EscapesWhatCouldBreakTheLineAndCutsWhatIsLong) {
  struct Case {
    std::string text;
    std::string line;
  };
  const std::string limit(kChannelTextLimit, 'x');
  const Case cases[] = {
      {"", ""},
      {"No such surface", "No such surface"},
      {" ~!\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}", " ~!\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}"},
      {"a\\b", "a\\\\b"},
      {"one\r\ntwo\n", "one\\x0d\\x0atwo\\x0a"},
      {"\x1b[2J\x07\t\x7f", "\\x1b[2J\\x07\\x09\\x7f"},
      {"\x1f ", "\\x1f "},
      {std::string("nul\0inside", 10), "nul\\x00inside"},
      {"Fl\xc3\xa4" "che \x9b", "Fl\\xc3\\xa4che \\x9b"},
      {limit, limit},
      {limit + "y", limit + " [cut: 513 bytes in all]"},
      // the cut counts bytes of the text, before their escapes
      {std::string(kChannelTextLimit - 1, 'x') + "\n\n", std::string(kChannelTextLimit - 1, 'x') +
                                                             "\\x0a [cut: 513 bytes in all]"},
      {std::string(16 << 20, '\x1b'),
       [] {
         std::string escaped;
         for (std::size_t i = 0; i < kChannelTextLimit; ++i) escaped += "\\x1b";
         return escaped + " [cut: 16777216 bytes in all]";
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChannelText(c.text), c.line) << c.text.substr(0, 40);
  }
}

// The values that an editor answers a count or a version with, as the stand-in editor's
// scenarios write them.
TEST(DescribeValue, KindAndValueAsTheStandInWritesThem) {
  LONG four = 4;
  double half = 0.5;
  VARIANT inner = raw::I2(-7);
  FakeDispatch object;
  struct Case {
    host::Variant value;
    const char* description;
  };
  const Case cases[] = {
      {host::Variant(), "EMPTY"},
      {Null(), "NULL"},
      {I2(-32768), "I2:-32768"},
      {I4(0), "I4:0"},
      {I4(-2147483647 - 1), "I4:-2147483648"},
      {Ui1(255), "UI1:255"},
      {R4(0.7f), "R4:0.7"},
      {R8(0.75), "R8:0.75"},
      {R8(static_cast<double>(0.7f)), "R8:0.699999988079071"},
      {R8(1e300), "R8:1e+300"},
      {R8(-std::numeric_limits<double>::infinity()), "R8:-inf"},
      {Date(2.5), "DATE:2.5"},
      {Cy(0), "CY:0"},
      {Cy(15000), "CY:1.5"},
      {Cy(-1), "CY:-0.0001"},
      {Cy(80000), "CY:8"},
      {Cy(std::numeric_limits<LONGLONG>::min()), "CY:-922337203685477.5808"},
      {Bool(true), "BOOL:true"},
      {Bool(false), "BOOL:false"},
      {Own(raw::BoolBits(-2)), "BOOL:true"},  // true is any bits but 0
      {Own(raw::BoolBits(1)), "BOOL:true"},
      {Error(DISP_E_PARAMNOTFOUND), "ERROR:0x80020004"},
      {Text("0,75"), "BSTR:\"0,75\""},
      {Text("say \"\x1b\""), "BSTR:\"say \"\\x1b\"\""},
      {Hold(object), "DISPATCH"},
      {Own(raw::Make(VT_UNKNOWN)), "UNKNOWN"},
      {ByReference(VT_I4, &four), "&I4:4"},
      {ByReference(VT_R8, &half), "&R8:0.5"},
      {ByReference(VT_VARIANT, &inner), "&I2:-7"},
      {ByReference(VT_I4, nullptr), "&VT:0x00000003"},
      {Own(raw::Decimal(15, 1)), "VT:0x0000000E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeValue(c.value), c.description);
  }
}

// What a failure says of itself on the channel: its own text made fit for the line, or, for one
// of no known kind, that it is.
TEST(TextOf, AFailuresOwnTextOrThatItIsOfNoKnownKind) {
  EXPECT_EQ(TextOf(std::make_exception_ptr(host::Failure("bad\nline"))), "bad\\x0aline");
  EXPECT_EQ(TextOf(std::make_exception_ptr(42)), "a failure of no known kind");
}

// The object a failed call was made on, by the run's own references to it; any other is named
// as no one of them.
TEST(NameOf, TheRunsOwnObjectsAndAnyOther) {
  FakeConsole io;
  gradix::Run run(Outside{io.console, nullptr, ".", nullptr});
  run.sectorAt = 3;
  const host::Variant elsewhere;
  EXPECT_EQ(run.NameOf({"Nsurfaces", &run.Sector, nullptr}), "sector 3");
  EXPECT_EQ(run.NameOf({"Version", &run.App, nullptr}), "the application");
  EXPECT_EQ(run.NameOf({"Version", &elsewhere, nullptr}), "an object of the editor");
}

}  // namespace
}  // namespace gradix
