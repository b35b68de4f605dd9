/*
 * Turns the text of a scenario into a Scenario, line by line, stopping at the first line that does
 * not read. ReadScenario cuts out a line, SplitWords divides it into words, and ReadLine picks the
 * directive by the first word and writes the outcome into the Scenario, with the smaller parsers
 * taking objects, counts, texts and ways to fail from the same words. Reasons travel up through
 * `error` without a position; ReadScenario puts the name and line number in front. The order of
 * lines matters: surfaces go to the sector that the level holds open, and selections and fail
 * rules keep the order of the text.
 */
#include "scenario.h"

#include <charconv>
#include <limits>

namespace jedsim {

namespace {

// '\r' counts as blank, so that lines ending in "\r\n" read like those ending in "\n". A NUL byte
// is not blank and stays part of its word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line into words: blanks separate them, a quoted text (with \" and \\ inside) belongs
// to the word it stands in, and `#` outside a quoted text ends the line. `rest` receives, for
// each word, the line from that word on (comment removed, trailing blanks trimmed).
struct Words {
  // Both vectors have the same length and hold views into the scenario's text, not copies, so what
  // outlives the reading must be copied out.
  std::vector<std::string_view> words;
  // For `fail app Version exception No  way # x`, rest[4] is `No  way`, with its inner blanks as
  // written.
  std::vector<std::string_view> rest;
};

// Works in two passes that follow the same quoting rules: the first finds the comment and checks
// that quotes are closed, the second cuts the words. On failure nothing has been added to `out`.
bool SplitWords(std::string_view line, Words& out, std::string& error) {
  std::size_t end = line.size();
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The character after a backslash is skipped, so `\"` does not close the text. A backslash
      // that ends the line has nothing to skip; the text then counts as not closed.
      if (c == '\\' && i + 1 < line.size()) {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '#') {
      // Stopping here keeps quotes inside a comment from counting as open texts.
      end = i;
      break;
    }
  }
  // The second pass relies on this check: with the quotes closed, a backslash inside a text has a
  // character after it, so its double step stays within the line.
  if (quoted) {
    error = "a quoted text is not closed";
    return false;
  }
  // The comment goes before the trimming, so that the blanks in front of `#` go as well.
  line = line.substr(0, end);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool inText = false;
    // A blank ends a word only outside quotes, which makes `BSTR:"a # b"` one word.
    while (i < line.size() && (inText || !IsBlank(line[i]))) {
      if (inText && line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        inText = !inText;
      }
      ++i;
    }
    // Quotes and escapes stay in the word for ParseValue to resolve. That is also how `source ""`,
    // of two words, differs from a bare `source`.
    out.words.push_back(line.substr(start, i - start));
    out.rest.push_back(line.substr(start));
  }
  return true;
}

// Takes digits only, up to 18446744073709551615; an empty text, a sign, an overflow or a leftover
// as in `12x` is refused. Zero passes, so callers that count from 1 check for it themselves.
bool ParseCount(std::string_view s, std::uint64_t& out) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// `sector12` gives sector 12, and `surface0.1` gives sector 0, surface 1. `out` may be partly
// written when this returns false, so the caller has to drop it.
bool ParseObject(std::string_view s, ObjectPattern& out) {
  using Kind = ObjectPattern::Kind;
  auto number = [](std::string_view digits, std::int64_t& v) {
    std::uint64_t count;
    // The range is checked while the number is unsigned, so that the cast below cannot turn a huge
    // index negative.
    if (!ParseCount(digits, count) || count > std::numeric_limits<std::int64_t>::max()) {
      return false;
    }
    v = static_cast<std::int64_t>(count);
    return true;
  };
  if (s == "*") {
    out.kind = Kind::Any;
    return true;
  }
  if (s == "app") {
    out.kind = Kind::App;
    return true;
  }
  if (s == "level") {
    out.kind = Kind::Level;
    return true;
  }
  if (s.substr(0, 6) == "sector") {
    out.kind = Kind::Sector;
    return number(s.substr(6), out.sector);
  }
  if (s.substr(0, 7) == "surface") {
    out.kind = Kind::Surface;
    const std::string_view indices = s.substr(7);
    // The first dot separates the indices. `surface1` has none and is refused, as is
    // `surface1.2.3`, whose second part `2.3` is no count.
    const std::size_t dot = indices.find('.');
    return dot != std::string_view::npos && number(indices.substr(0, dot), out.sector) &&
           number(indices.substr(dot + 1), out.surface);
  }
  return false;
}

// An optional `call N`, `read N` or `write N` at `words[at]`; advances `at` past it.
bool ParseWhich(const Words& line, std::size_t& at, CallPattern& out, std::string& error) {
  using Kind = CallPattern::Kind;
  // The end of the line is no error here: `at` stays put and ParseHow reports what is missing.
  if (at >= line.words.size()) return true;
  const std::string_view word = line.words[at];
  if (word == "call") {
    out.kind = Kind::Call;
  } else if (word == "read") {
    out.kind = Kind::Read;
  } else if (word == "write") {
    out.kind = Kind::Write;
  } else {
    return true;  // no count: every call
  }
  // In `read status 1` the word `status` stands where N belongs, so the line is refused here
  // instead of being read as a rule without a count.
  if (at + 1 >= line.words.size() || !ParseCount(line.words[at + 1], out.nth) || out.nth == 0) {
    error = "expected: " + std::string(word) + " N, with N counting from 1";
    return false;
  }
  // For `fail app MapMode write 2 status 1`, `at` goes from 3 to 5, the index of `status`. A
  // second count is not looked for; ParseHow refuses it as an unknown way to fail.
  at += 2;
  return true;
}

// A text: the rest of the line from `words[at]` on; a text alone in quotes is taken without
// them, with its escapes.
bool ParseText(const Words& line, std::size_t at, OleString& out, std::string& error) {
  // `at` must be the index of an existing word; both callers check the word count first.
  const std::string_view text = line.rest[at];
  const std::string raw(text);
  // Only a text that is a single quoted word loses its quotes. In `Out of "cheese"` they are part
  // of the text and stay.
  if (line.words.size() == at + 1 && text.size() >= 2 && text.front() == '"' &&
      text.back() == '"') {
    // The prefix makes ParseValue read the word as a text, so escapes follow the same rules as in
    // values.
    Value v;
    if (!ParseValue(std::string("BSTR:") + raw, v, error)) return false;
    out = v.text;
  } else if (!Utf8ToOle(raw, out)) {
    error = "text that is not UTF-8";
    return false;
  }
  return true;
}

// HOW, from `words[at]` on. `counted` names the count of calls that the line fails by, which
// a name lookup is not (empty: the lookup may fail too).
bool ParseHow(const Words& line, std::size_t at, std::string_view counted, ScriptedFailure& out,
              std::string& error) {
  if (at >= line.words.size()) {
    error = "missing how the call fails (unknown, exception TEXT, status HEX or quit)";
    return false;
  }
  const std::string_view how = line.words[at];
  if (how == "unknown") {
    if (!counted.empty()) {
      error = "unknown is a failure of the name lookup, which " + std::string(counted) +
              " does not count";
      return false;
    }
    if (line.words.size() != at + 1) {
      error = "unexpected words after unknown";
      return false;
    }
    out.kind = ScriptedFailure::Kind::UnknownName;
    return true;
  }
  if (how == "exception") {
    if (line.words.size() == at + 1) {
      error = "exception needs a text (\"\" for an empty one)";
      return false;
    }
    // The text takes the whole rest of the line, so there are no surplus words to refuse, and
    // `exception call 2` has the text `call 2`.
    if (!ParseText(line, at + 1, out.text, error)) return false;
    out.kind = ScriptedFailure::Kind::Exception;
    return true;
  }
  if (how == "status") {
    std::uint32_t code;
    if (line.words.size() != at + 2 || !ParseHex32(line.words[at + 1], code)) {
      error = "status needs one hexadecimal status, such as 0x80004005";
      return false;
    }
    out.kind = ScriptedFailure::Kind::Status;
    // The cast keeps the bits: 0x80004005 becomes the negative HRESULT E_FAIL.
    out.status = static_cast<HRESULT>(code);
    return true;
  }
  if (how == "quit") {
    if (line.words.size() != at + 1) {
      error = "unexpected words after quit";
      return false;
    }
    out.kind = ScriptedFailure::Kind::Quit;
    return true;
  }
  error = "unknown way to fail: " + std::string(how) + " (unknown, exception, status or quit)";
  return false;
}

// The line must have at least one word, which ReadScenario sees to. Directives match in exact
// letter case.
bool ReadLine(const Words& line, Scenario& s, std::string& error) {
  const auto& w = line.words;
  const std::string_view directive = w[0];
  // `count` includes the directive itself, so `surface` with its four values asks for 5.
  auto expect = [&](std::size_t count, const char* form) {
    if (w.size() == count) return true;
    error = std::string("expected: ") + form;
    return false;
  };
  // Reads w[1] unchecked, so `expect` has to succeed first; the `&&` and `||` below keep that
  // order.
  auto value = [&](Value& out) { return ParseValue(w[1], out, error); };

  if (directive == "version") return expect(2, "version VALUE") && value(s.version);
  if (directive == "mapmode") return expect(2, "mapmode VALUE") && value(s.mapMode);
  if (directive == "nsectors") {
    Value v;
    if (!expect(2, "nsectors VALUE") || !value(v)) return false;
    s.nsectors = v;
    return true;
  }
  if (directive == "selected") {
    Value v;
    if (!expect(2, "selected VALUE") || !value(v)) return false;
    s.selected = v;
    return true;
  }
  if (directive == "sector") {
    if (!expect(1, "sector")) return false;
    if (s.level->SectorCount() >= std::numeric_limits<std::int32_t>::max()) {
      error = "too many sectors";
      return false;
    }
    s.level->AddSector();
    return true;
  }
  if (directive == "nsurfaces") {
    Value v;
    if (!expect(2, "nsurfaces VALUE") || !value(v)) return false;
    // `generate` leaves no sector open either, so this line is refused after it until the next
    // `sector`.
    if (!s.level->HasOpenSector()) {
      error = "nsurfaces belongs after a sector line";
      return false;
    }
    s.level->SetOpenSectorCount(v);
    return true;
  }
  if (directive == "surface") {
    if (!expect(5, "surface NX NY NZ FLAGS")) return false;
    if (!s.level->HasOpenSector()) {
      error = "surface belongs after a sector line";
      return false;
    }
    // All four values are parsed before the level is touched, so a bad line adds no surface.
    SurfaceData surface;
    for (int axis = 0; axis < 3; ++axis) {
      if (!ParseValue(w[1 + axis], surface.normal[axis], error)) return false;
    }
    if (!ParseValue(w[4], surface.flags, error)) return false;
    // The open sector is the last one, hence the count less one.
    const std::int64_t sector = s.level->SectorCount() - 1;
    if (s.level->SurfaceCount(sector) >= std::numeric_limits<std::int32_t>::max()) {
      error = "too many surfaces in one sector";
      return false;
    }
    s.level->AddSurface(surface);
    return true;
  }
  if (directive == "select") {
    // Comes before the check for three words, since `select none` has two. `select none 0` passes
    // by here and fails as a number.
    if (w.size() == 2 && w[1] == "none") {
      s.selections.push_back(Selection{true, 0, 0});
      return true;
    }
    Selection sel;
    if (!expect(3, "select S I, or select none")) return false;
    std::int64_t sector, surface;
    // Negative and too large indices are let through on purpose of the form: only the 32-bit range
    // is checked, not whether the level has such a surface.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (!ParseInteger(w[1], kMin, kMax, sector) || !ParseInteger(w[2], kMin, kMax, surface)) {
      error = "select takes two 32-bit whole numbers";
      return false;
    }
    sel.sector = static_cast<std::int32_t>(sector);
    sel.surface = static_cast<std::int32_t>(surface);
    s.selections.push_back(sel);
    return true;
  }
  if (directive == "generate") {
    // The seed is 1 unless a fourth word gives one.
    std::uint64_t sectors, surfaces, seed = 1;
    if (w.size() != 3 && w.size() != 4) {
      error = "expected: generate SECTORS SURFACES [SEED]";
      return false;
    }
    if (!ParseCount(w[1], sectors) || !ParseCount(w[2], surfaces) ||
        (w.size() == 4 && !ParseCount(w[3], seed))) {
      error = "generate takes whole numbers that are not negative";
      return false;
    }
    if (!s.level->Generate(sectors, surfaces, seed)) {
      error = "a level has at most 2147483647 sectors, a sector at most 2147483647 surfaces";
      return false;
    }
    return true;
  }
  if (directive == "scribble") {
    if (!expect(1, "scribble")) return false;
    s.scribble = true;
    return true;
  }
  if (directive == "absent") {
    if (!expect(1, "absent")) return false;
    s.absent = true;
    return true;
  }
  if (directive == "source") {
    if (w.size() == 1) {
      error = "source needs a text (\"\" for an empty one)";
      return false;
    }
    return ParseText(line, 1, s.source, error);
  }
  if (directive == "logrefs") {
    if (!expect(1, "logrefs")) return false;
    s.logRefs = true;
    return true;
  }
  if (directive == "fail") {
    FailRule rule;
    // `fail app Version` passes this check, so that ParseHow can answer with the more exact
    // reason.
    if (w.size() < 3) {
      error = "expected: fail OBJECT MEMBER HOW";
      return false;
    }
    if (!ParseObject(w[1], rule.object)) {
      error = "not an object: " + std::string(w[1]) + " (app, level, sectorS, surfaceS.I or *)";
      return false;
    }
    rule.member = std::string(w[2]);
    std::size_t at = 3;
    if (!ParseWhich(line, at, rule.which, error)) return false;
    // A count reaches Invokes only: the name lookup of a member fails for every call or none.
    const std::string counted = at == 3 ? std::string() : std::string(w[3]) + " N";
    // `at` is still 3 when no count was given; `counted` is then empty and `unknown` is allowed.
    if (!ParseHow(line, at, counted, rule.how, error)) return false;
    // The rule is added only once the whole line has been read.
    s.fails.push_back(std::move(rule));
    return true;
  }
  if (directive == "failat") {
    FailAtRule rule;
    if (w.size() < 2 || !ParseCount(w[1], rule.invoke) || rule.invoke == 0) {
      error = "expected: failat N HOW, with N counting from 1";
      return false;
    }
    if (!ParseHow(line, 2, "failat", rule.how, error)) return false;
    s.failAts.push_back(std::move(rule));
    return true;
  }
  error = "unknown directive: " + std::string(directive);
  return false;
}

}  // namespace

bool ReadScenario(std::string_view text, std::string_view name, Scenario& out,
                  std::string& error) {
  // The fresh Scenario brings a Level of its own, so another holder of the previous level sees no
  // change. After a failure, `out` keeps what the lines before the bad one set.
  out = Scenario{};
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // After a last line without a newline this passes the end of the text and stops the loop.
    start = end + 1;
    ++lineNumber;
    Words words;
    std::string reason;
    bool ok = SplitWords(line, words, reason);
    // Blank and comment lines have no words and are skipped, but they have already been counted.
    if (ok && !words.words.empty()) ok = ReadLine(words, out, reason);
    if (!ok) {
      error = std::string(name) + ":" + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace jedsim
