#include "plugin/diagnostics.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>

#include "host/failure.h"
#include "plugin/run.h"
#include "support/fake_console.h"
#include "support/host_values.h"

namespace gradix {
namespace {

using namespace test_support;  // the value builders

// What a line may hold of a text from outside: printable ASCII as it is, every other byte as
// \xNN and a backslash or a double quote after a backslash, so that nothing ends the line, moves
// a terminal's cursor or ends the quotes the text stands in; at most kChannelTextLimit bytes of
// it, and where it was longer, how long it was.
TEST(ChannelText, EscapesWhatCouldBreakTheLineAndCutsWhatIsLong) {
  struct Case {
    std::string text;
    std::string line;
  };
  const std::string limit(kChannelTextLimit, 'x');
  const Case cases[] = {
      {"", ""},
      {"No such surface", "No such surface"},
      {" ~!#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}", " ~!#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}"},
      {"a\\b", "a\\\\b"},
      {"jedsim\", help context 7: x", "jedsim\\\", help context 7: x"},
      {"\\\"\"", "\\\\\\\"\\\""},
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
      {Text("say \"\x1b\""), "BSTR:\"say \\\"\\x1b\\\"\""},
      // a text as UTF-8, whatever the ANSI code page lacks
      {Own([] {
         const OLECHAR japan[] = {0x65E5, 0x672C};
         VARIANT raw = raw::Make(VT_BSTR);
         raw.bstrVal = SysAllocStringLen(japan, 2);
         return raw;
       }()),
       "BSTR:\"\\xe6\\x97\\xa5\\xe6\\x9c\\xac\""},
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

// What each failure says on the line: a failed call names its member, its object (as the caller
// names it) and its status, an unknown name too; an exception of the editor's its source, help
// context and description as UTF-8, the system's text where it gave none; a refused value the
// call that gave it, the value and the refusal's status; any other failure its text. Every text
// from outside through ChannelText.
TEST(ExplainFailure, EachFailureWithWhatItKnows) {
  const auto nameOf = [](const host::CallSite& site) { return "the object of " + site.member; };
  const host::CallSite call{"Nsectors", nullptr, nullptr};
  const host::ExceptionOrigin quoted{"J\", help context 1: \xe6\x97\xa5", "d\"e\x1b", "", 7};
  struct Case {
    std::exception_ptr failure;
    std::string line;
  };
  const Case cases[] = {
      {std::make_exception_ptr(host::AutomationFailure("Catastrophic failure", E_UNEXPECTED, call)),
       "\"Nsectors\" on the object of Nsectors failed: 0x8000FFFF Catastrophic failure"},
      {std::make_exception_ptr(host::AutomationFailure(
           "Method 'Nsectors' not supported by automation object", DISP_E_UNKNOWNNAME, call)),
       "\"Nsectors\" on the object of Nsectors failed: 0x80020006 Method 'Nsectors' not "
       "supported by automation object"},
      {std::make_exception_ptr(host::AutomationFailure(host::kNotAnObject, 0, call)),
       "\"Nsectors\" on the object of Nsectors failed: " + std::string(host::kNotAnObject)},
      {std::make_exception_ptr(host::AutomationFailure("Class not registered", REGDB_E_CLASSNOTREG)),
       "0x80040154 Class not registered"},
      // the failure's own text is the description in the ANSI code page; the line has it whole
      {std::make_exception_ptr(host::AutomationFailure("d\"e?", E_FAIL, call, quoted)),
       "\"Nsectors\" on the object of Nsectors failed: the editor's exception 0x80004005 from "
       "\"J\\\", help context 1: \\xe6\\x97\\xa5\", help context 7: d\\\"e\\x1b"},
      {std::make_exception_ptr(
           host::AutomationFailure("Unspecified error", E_FAIL, call, {"jedsim", "", "", 0})),
       "\"Nsectors\" on the object of Nsectors failed: the editor's exception 0x80004005 from "
       "\"jedsim\", help context 0: Unspecified error"},
      {std::make_exception_ptr(RefusedValue(
           host::VariantFailure(host::kInvalidConversion, DISP_E_TYPEMISMATCH), call, "NULL")),
       "\"Nsectors\" on the object of Nsectors gave NULL, refused: 0x80020005 Invalid variant "
       "type conversion"},
      // a refusal without a status says none
      {std::make_exception_ptr(RefusedValue(
           host::FloatingPointFailure(host::kInvalidFloatingPoint), call, "R8:nan")),
       "\"Nsectors\" on the object of Nsectors gave R8:nan, refused: Invalid floating point "
       "operation"},
      {std::make_exception_ptr(host::VariantFailure("say \"no\"", DISP_E_OVERFLOW)),
       "say \\\"no\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExplainFailure(c.failure, nameOf), c.line);
}

// A value that a use refuses leaves as a RefusedValue that names the call it came from and the
// value as the editor gave it, with the refusal's text and status; a use that succeeds gives its
// result, and a failure that is not the program's own passes as it is.
TEST(UseValue, ARefusalNamesTheCallAndTheValue) {
  FakeDispatch object;
  const host::Variant target = Hold(object);
  const host::Variant flags = Text("many");
  EXPECT_EQ(UseValue(target, "SurfFlags", flags, [] { return 5; }), 5);
  try {
    UseValue(target, "SurfFlags", flags, [&] { return host::ToInteger(flags); });
    ADD_FAILURE() << "the text was taken as a number";
  } catch (const RefusedValue& refused) {
    EXPECT_STREQ(refused.what(), host::kInvalidConversion);
    EXPECT_EQ(refused.Status(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(refused.Site().member, "SurfFlags");
    EXPECT_EQ(refused.Site().target, &target);
    EXPECT_EQ(refused.Site().object, static_cast<IDispatch*>(&object));
    EXPECT_EQ(refused.Value(), "BSTR:\"many\"");
  }
  EXPECT_THROW(UseValue(target, "SurfFlags", flags, []() -> int { throw std::bad_alloc(); }),
               std::bad_alloc);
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
