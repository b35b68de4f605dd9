// A scenario: the level the editor serves and how it behaves, read from the text of a scenario
// file (one directive a line; see standin/README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level.h"
#include "value.h"

namespace jedsim {

// How a call that a `fail` or `failat` line names fails: the failure the scenario scripts, as
// opposed to one the editor answers on its own ("No such sector"). Quit: the editor quits at
// that call and answers nothing more.
struct ScriptedFailure {
  enum class Kind { UnknownName, Exception, Status, Quit };
  Kind kind = Kind::Status;
  OleString text;        // Exception: the description
  HRESULT status = 0;    // Status: what Invoke answers
};

// The object a `fail` line names.
struct ObjectPattern {
  enum class Kind { Any, App, Level, Sector, Surface };
  Kind kind = Kind::Any;
  std::int64_t sector = 0;
  std::int64_t surface = 0;
};

// Which calls of its member a `fail` line reaches: every one, or only the N-th (from 1) of one
// kind, counted over the Invokes of that member on the objects the line names.
struct CallPattern {
  enum class Kind {
    Every,  // every call
    Call,   // the N-th call of any kind
    Read,   // the N-th call that is no property write
    Write,  // the N-th property write
  };
  Kind kind = Kind::Every;
  std::uint64_t nth = 0;  // counting from 1; 0 with Kind::Every
};

struct FailRule {
  ObjectPattern object;
  std::string member;  // matched without regard to letter case
  CallPattern which;
  ScriptedFailure how;
};

struct FailAtRule {
  std::uint64_t invoke;  // counting from 1
  ScriptedFailure how;
};

struct Selection {
  bool none = false;  // "GetSelectedSF" writes nothing
  std::int32_t sector = 0;
  std::int32_t surface = 0;
};

struct Scenario {
  Value version = Value::R8(1);
  Value mapMode = Value::I4(0);
  std::optional<Value> nsectors;
  std::optional<Value> selected;
  std::shared_ptr<Level> level = std::make_shared<Level>();
  std::vector<Selection> selections;
  bool scribble = false;
  bool absent = false;
  OleString source = Ole("jedsim");  // the source that every exception of the editor names
  bool logRefs = false;  // the log gives each Invoke the reference count of the object called
  std::vector<FailRule> fails;
  std::vector<FailAtRule> failAts;
};

// Reads a scenario from its text. On failure, `error` is "NAME:LINE: REASON".
bool ReadScenario(std::string_view text, std::string_view name, Scenario& out, std::string& error);

// The built-in demo level, served when no scenario file is named.
extern const char kDemoScenario[];

}  // namespace jedsim
