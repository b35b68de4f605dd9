/*
 * Checks ReadScenario from both sides: what a good text leaves in the Scenario, and the exact
 * message a bad one gives. Good texts go through Read, which reports a failure with its reason;
 * bad ones call ReadScenario directly and look at `error`. Values are compared in the form that
 * FormatValue writes, which shows type and content at once, so that I4:1 and R8:1 differ. The last
 * tests feed in raw bytes and check that the built-in demo level is consistent in itself.
 */
#include "scenario.h"

#include <gtest/gtest.h>

namespace jedsim {
namespace {

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. After
// a failure the test therefore goes on with a partly filled Scenario.
Scenario Read(const std::string& text) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(ReadScenario(text, "test.level", s, error)) << error;
  return s;
}

// A comment, an empty line and a line of blanks yield no words, so what is checked here are the
// initial values of Scenario.
TEST(ScenarioTest, DefaultsOfAnEmptyFile) {
  const Scenario s = Read("# nothing but a comment\n\n   \n");
  EXPECT_EQ(FormatValue(s.version), "R8:1");
  EXPECT_EQ(FormatValue(s.mapMode), "I4:0");
  EXPECT_FALSE(s.nsectors);
  EXPECT_FALSE(s.selected);
  EXPECT_EQ(s.level->SectorCount(), 0);
  EXPECT_FALSE(s.scribble);
  EXPECT_FALSE(s.absent);
  EXPECT_EQ(s.source, Ole("jedsim"));
  EXPECT_FALSE(s.logRefs);
}

TEST(ScenarioTest, ReadsEveryDirective) {
  // Besides the directives, the text mixes in the ways to separate and end words: tab, vertical
  // tab, form feed, "\r\n", leading blanks, and `#` both inside and outside quotes. The indices in
  // the checks below follow the order of these lines, so a `fail`, `failat`, `select` or `sector`
  // line put in between shifts them.
  const Scenario s = Read(
      "version R4:0.7          # an old editor\n"
      "mapmode I4:3   # set by \"hand\" # twice\r\n"
      "nsectors\vR8:2.5\f\n"
      "selected 5\n"
      "sector\n"
      "  nsurfaces I2:-1\n"
      "  surface 0 0 1 4\n"
      "  surface R4:0.5\tBSTR:\"a # b\" NULL I4:-3\n"
      "sector\n"
      "generate 2 3 7\n"
      "select 0 1\n"
      "select none\n"
      "select -1 2147483647\n"
      "scribble\n"
      "absent\n"
      "logrefs\n"
      "fail surface0.1 SurfFlags exception Out of \"cheese\"   # trailing comment\n"
      "fail * normalx status 0x00000001\n"
      "fail sector12 nsurfaces unknown\n"
      "fail app Version exception \"# not a comment, \\\"#1\\\"\"\n"
      "fail level GetSurface quit\n"
      "failat 3 status 80004005\n"
      "failat 4 exception\tNo way\n"
      "failat 5 quit\n"
      "fail app MapMode write 2 status 0x80004005\n"
      "fail * SurfFlags read 1 exception call 2\n"
      "fail level getsector call 18446744073709551615 status 1\n"
      "source \"J\\\", help\"   # a source of its own\n");
  EXPECT_EQ(FormatValue(s.version), "R4:0.7");
  EXPECT_EQ(FormatValue(s.mapMode), "I4:3");
  EXPECT_EQ(FormatValue(*s.nsectors), "R8:2.5");
  // A bare `5` without a type is read as I4.
  EXPECT_EQ(FormatValue(*s.selected), "I4:5");

  const Level& level = *s.level;
  // Two `sector` lines and two sectors from `generate 2 3 7` make four, which also shows that
  // `generate` adds to the level instead of replacing it. ASSERT stops here, since the checks
  // below index these sectors.
  ASSERT_EQ(level.SectorCount(), 4);
  EXPECT_EQ(level.SurfaceCount(0), 2);
  // The `nsurfaces` line changes only the answer: sector 0 still holds two surfaces while it
  // answers -1 as an I2.
  EXPECT_EQ(FormatValue(level.NsurfacesAnswer(0)), "I2:-1");
  // Without an `nsurfaces` line the answer is the real count as I4: 0 for the bare sector, 3 for
  // the generated one.
  EXPECT_EQ(FormatValue(level.NsurfacesAnswer(1)), "I4:0");
  EXPECT_EQ(FormatValue(level.NsurfacesAnswer(3)), "I4:3");
  // The arguments are sector, surface and axis. Surface 1 is the second `surface` line, whose
  // three components differ in type and must each keep their own.
  EXPECT_EQ(FormatValue(level.Normal(0, 1, 0)), "R4:0.5");
  EXPECT_EQ(FormatValue(level.Normal(0, 1, 1)), "BSTR:\"a # b\"");
  EXPECT_EQ(FormatValue(level.Normal(0, 1, 2)), "NULL");
  EXPECT_EQ(FormatValue(level.Flags(0, 1)), "I4:-3");
  EXPECT_EQ(FormatValue(level.Normal(0, 0, 2)), "I4:1");

  ASSERT_EQ(s.selections.size(), 3u);
  EXPECT_EQ(s.selections[0].sector, 0);
  EXPECT_EQ(s.selections[0].surface, 1);
  EXPECT_TRUE(s.selections[1].none);
  // Indices that no surface of this level has are kept as written; 2147483647 is the largest the
  // line takes.
  EXPECT_EQ(s.selections[2].sector, -1);
  EXPECT_EQ(s.selections[2].surface, 2147483647);
  EXPECT_TRUE(s.scribble);
  EXPECT_TRUE(s.absent);
  EXPECT_TRUE(s.logRefs);

  // The indices 0 to 7 below follow the order of the `fail` lines.
  ASSERT_EQ(s.fails.size(), 8u);
  EXPECT_EQ(s.fails[0].object.kind, ObjectPattern::Kind::Surface);
  EXPECT_EQ(s.fails[0].object.sector, 0);
  EXPECT_EQ(s.fails[0].object.surface, 1);
  EXPECT_EQ(s.fails[0].member, "SurfFlags");
  EXPECT_EQ(s.fails[0].how.kind, ScriptedFailure::Kind::Exception);
  // The text has several words, so its inner quotes stay, while the comment and the blanks before
  // it are gone.
  EXPECT_EQ(s.fails[0].how.text, Ole("Out of \"cheese\""));
  EXPECT_EQ(s.fails[1].object.kind, ObjectPattern::Kind::Any);
  EXPECT_EQ(s.fails[1].how.status, 1);
  EXPECT_EQ(s.fails[2].object.sector, 12);
  EXPECT_EQ(s.fails[2].how.kind, ScriptedFailure::Kind::UnknownName);
  // Here the text is one quoted word: the outer quotes go, `\"` becomes a quote, and the `#`
  // inside starts no comment.
  EXPECT_EQ(s.fails[3].how.text, Ole("# not a comment, \"#1\""));
  EXPECT_EQ(s.fails[4].object.kind, ObjectPattern::Kind::Level);
  EXPECT_EQ(s.fails[4].how.kind, ScriptedFailure::Kind::Quit);
  // The first five rules give no count and so reach every call.
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(s.fails[k].which.kind, CallPattern::Kind::Every) << k;
  }
  EXPECT_EQ(s.fails[5].which.kind, CallPattern::Kind::Write);
  EXPECT_EQ(s.fails[5].which.nth, 2u);
  EXPECT_EQ(s.fails[5].member, "MapMode");
  EXPECT_EQ(s.fails[5].how.status, E_FAIL);
  EXPECT_EQ(s.fails[6].which.kind, CallPattern::Kind::Read);
  EXPECT_EQ(s.fails[6].which.nth, 1u);
  // What follows `exception` is text to the end of the line, so `call 2` is not taken as a second
  // count.
  EXPECT_EQ(s.fails[6].how.text, Ole("call 2"));
  EXPECT_EQ(s.fails[7].which.kind, CallPattern::Kind::Call);
  // The largest 64-bit count, 2^64 - 1, must pass without overflow.
  EXPECT_EQ(s.fails[7].which.nth, 18446744073709551615u);
  EXPECT_EQ(s.fails[7].how.kind, ScriptedFailure::Kind::Status);
  ASSERT_EQ(s.failAts.size(), 3u);
  EXPECT_EQ(s.failAts[0].invoke, 3u);
  // The status was written as 80004005, so this covers the form without the 0x prefix.
  EXPECT_EQ(s.failAts[0].how.status, E_FAIL);
  EXPECT_EQ(s.failAts[1].how.text, Ole("No way"));
  EXPECT_EQ(s.failAts[2].invoke, 5u);
  EXPECT_EQ(s.failAts[2].how.kind, ScriptedFailure::Kind::Quit);
  EXPECT_EQ(s.source, Ole("J\", help"));
  // The three escaped bytes are one UTF-8 character. The quotes around x stay because the text has
  // more than one word.
  EXPECT_EQ(Read("source Jed \xE6\x97\xA5 \"x\"\n").source, Ole("Jed \xE6\x97\xA5 \"x\""));
  EXPECT_EQ(Read("source \"\"\n").source, OleString());
}

// The whole message is compared, so a change to the wording, the line number or the order of the
// checks in the parser shows up here.
TEST(ScenarioTest, NamesTheFileTheLineAndTheReason) {
  // Several cases sit right at a limit: 2147483648 is one above the 32-bit range, 0x123456789 has
  // nine digits where eight fit, and `call 0` is one below the first count. Others fix which check
  // answers first: `select none 0` has three words and so fails as a number, not by its form.
  const struct {
    const char* text;
    // The line number counts from 1 and includes empty lines: two newlines before a bad line give
    // `test.level:3`.
    const char* error;
  } cases[] = {
      {"sector\nbogus 1\n", "test.level:2: unknown directive: bogus"},
      {"\n\nsurface 0 0 1 4\n", "test.level:3: surface belongs after a sector line"},
      {"nsurfaces 3\n", "test.level:1: nsurfaces belongs after a sector line"},
      {"generate 1 1\nsurface 0 0 1 4\n", "test.level:2: surface belongs after a sector line"},
      {"sector\nsurface 0 0 1\n", "test.level:2: expected: surface NX NY NZ FLAGS"},
      {"sector\nsurface 0 0 x 4\n", "test.level:2: not a value: x"},
      {"version\n", "test.level:1: expected: version VALUE"},
      {"version I4:x\n", "test.level:1: not a whole number in the range of I4: x"},
      {"version BSTR:\"open # \n", "test.level:1: a quoted text is not closed"},
      {"version BSTR:\"open\\\"\n", "test.level:1: a quoted text is not closed"},
      {"version BSTR:open\n", "test.level:1: a text is written in double quotes"},
      {"version BSTR:\"a\\n\"\n",
       "test.level:1: only \\\" and \\\\ may follow a backslash"},
      {"version BSTR:\"\xFF\"\n", "test.level:1: text that is not UTF-8"},
      {"select 1\n", "test.level:1: expected: select S I, or select none"},
      {"select 1 2147483648\n", "test.level:1: select takes two 32-bit whole numbers"},
      {"select +-1 0\n", "test.level:1: select takes two 32-bit whole numbers"},
      {"generate -1 3\n", "test.level:1: generate takes whole numbers that are not negative"},
      {"generate 2147483648 1\n",
       "test.level:1: a level has at most 2147483647 sectors, a sector at most 2147483647 surfaces"},
      {"scribble now\n", "test.level:1: expected: scribble"},
      {"logrefs 1\n", "test.level:1: expected: logrefs"},
      // A word after what a line takes is refused, whatever the directive.
      {"version R8:1 R8:2\n", "test.level:1: expected: version VALUE"},
      {"mapmode 1 2\n", "test.level:1: expected: mapmode VALUE"},
      {"nsectors 1 2\n", "test.level:1: expected: nsectors VALUE"},
      {"selected 1 2\n", "test.level:1: expected: selected VALUE"},
      {"sector 1\n", "test.level:1: expected: sector"},
      {"sector\nnsurfaces 1 2\n", "test.level:2: expected: nsurfaces VALUE"},
      {"sector\nsurface 0 0 1 4 5\n", "test.level:2: expected: surface NX NY NZ FLAGS"},
      {"select 0 0 0\n", "test.level:1: expected: select S I, or select none"},
      {"select none 0\n", "test.level:1: select takes two 32-bit whole numbers"},
      {"generate 1 1 1 1\n", "test.level:1: expected: generate SECTORS SURFACES [SEED]"},
      {"absent now\n", "test.level:1: expected: absent"},
      {"fail app Version unknown now\n", "test.level:1: unexpected words after unknown"},
      {"fail app release quit now\n", "test.level:1: unexpected words after quit"},
      {"fail app Version status 1 2\n",
       "test.level:1: status needs one hexadecimal status, such as 0x80004005"},
      {"failat 1 status 1 2\n",
       "test.level:1: status needs one hexadecimal status, such as 0x80004005"},
      {"fail app\n", "test.level:1: expected: fail OBJECT MEMBER HOW"},
      {"fail surface1 NormalX unknown\n",
       "test.level:1: not an object: surface1 (app, level, sectorS, surfaceS.I or *)"},
      {"fail sectorx nsurfaces unknown\n",
       "test.level:1: not an object: sectorx (app, level, sectorS, surfaceS.I or *)"},
      {"fail lamp Version unknown\n",
       "test.level:1: not an object: lamp (app, level, sectorS, surfaceS.I or *)"},
      {"generate 2147483647 1\nsector\n", "test.level:2: too many sectors"},
      {"fail app Version\n",
       "test.level:1: missing how the call fails (unknown, exception TEXT, status HEX or quit)"},
      {"fail app Version explode\n",
       "test.level:1: unknown way to fail: explode (unknown, exception, status or quit)"},
      {"source  # only a comment\n", "test.level:1: source needs a text (\"\" for an empty one)"},
      {"source \xFF\n", "test.level:1: text that is not UTF-8"},
      {"source \"a\\q\"\n", "test.level:1: only \\\" and \\\\ may follow a backslash"},
      {"fail app Version exception \"a\\q\"\n",
       "test.level:1: only \\\" and \\\\ may follow a backslash"},
      {"fail app Version exception   # only a comment\n",
       "test.level:1: exception needs a text (\"\" for an empty one)"},
      {"fail app Version status 0x123456789\n",
       "test.level:1: status needs one hexadecimal status, such as 0x80004005"},
      {"failat 0 status 1\n", "test.level:1: expected: failat N HOW, with N counting from 1"},
      {"fail app Version call 0 status 1\n",
       "test.level:1: expected: call N, with N counting from 1"},
      {"fail app MapMode read status 1\n",
       "test.level:1: expected: read N, with N counting from 1"},
      {"fail app MapMode write -1 status 1\n",
       "test.level:1: expected: write N, with N counting from 1"},
      {"fail app MapMode write\n", "test.level:1: expected: write N, with N counting from 1"},
      {"fail app MapMode write 1\n",
       "test.level:1: missing how the call fails (unknown, exception TEXT, status HEX or quit)"},
      {"fail app Version call 2 unknown\n",
       "test.level:1: unknown is a failure of the name lookup, which call N does not count"},
      {"fail app MapMode read 1 write 1 status 1\n",
       "test.level:1: unknown way to fail: write (unknown, exception, status or quit)"},
      {"failat 2 unknown\n",
       "test.level:1: unknown is a failure of the name lookup, which failat does not count"},
  };
  for (const auto& c : cases) {
    // A new Scenario and error for each case keep a message from passing for that of the next one.
    Scenario s;
    std::string error;
    EXPECT_FALSE(ReadScenario(c.text, "test.level", s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ScenarioTest, SurvivesBinaryInput) {
  std::string junk;
  // As 131 is odd, 256 steps in a row yield each byte value once, so the 4096 bytes hold every
  // value 16 times, newlines, quotes and NUL among them. The text starts with bytes 7 and 138,
  // followed by 13, a blank, so its first word is no directive and the reading must fail.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
  Scenario s;
  std::string error;
  EXPECT_FALSE(ReadScenario(junk, "junk", s, error));
  // rfind with position 0 tests for a prefix. The reason after it is left open, as it depends on
  // where the quotes fall in the junk.
  EXPECT_EQ(error.rfind("junk:", 0), 0u) << error;
  // The length is given because the string would otherwise end at the NUL and leave `sector`,
  // which is a valid line. 6 + 1 + 7 bytes make 14, and since NUL is no blank, they form one
  // unknown word.
  EXPECT_FALSE(ReadScenario(std::string("sector\0surface", 14), "nul", s, error));
}

TEST(ScenarioTest, DemoLevelReads) {
  const Scenario s = Read(kDemoScenario);
  EXPECT_EQ(s.level->SectorCount(), 5);
  EXPECT_EQ(s.level->SurfaceCount(3), 0);
  // With no selections the loop below would check nothing and still pass.
  EXPECT_FALSE(s.selections.empty());
  for (const Selection& sel : s.selections) {
    // ASSERT, because the next line uses this index to ask for a surface count.
    ASSERT_LT(sel.sector, s.level->SectorCount());
    EXPECT_LT(sel.surface, s.level->SurfaceCount(sel.sector));
  }
  // Its normals are of unit length, as an editor's are.
  for (std::int64_t sector = 0; sector < s.level->SectorCount(); ++sector) {
    for (std::int64_t i = 0; i < s.level->SurfaceCount(sector); ++i) {
      double length = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const Value c = s.level->Normal(sector, i, axis);
        // A component written as a whole number, such as 0 or 1, is read as I4 and held in
        // `integer`; only an R8 has its number in `real`.
        const double component = c.vt == VT_R8 ? c.real : static_cast<double>(c.integer);
        length += component * component;
      }
      // `length` is the sum of the squares, without a root, which is 1 exactly when the length is.
      // The tolerance asks for components in nearly full double precision: three times 0.577 gives
      // 0.998787 and would fail.
      EXPECT_NEAR(length, 1.0, 1e-12) << "sector " << sector << ", surface " << i;
    }
  }
}

}  // namespace
}  // namespace jedsim
