// jedsim's scenario reader on any text: no crash, and every refusal names a line: the message is
// "fuzz:N: REASON" with N one of the text's lines and a reason, and the lines before line N read
// without a refusal. A scenario that reads can be served: the application object is created and
// released, and no object of the stand-in is left alive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jedsim.h"
#include "scenario.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& error) {
  std::fprintf(stderr, "scenario reader: %s: %s\n", what, error.c_str());
  std::abort();
}

// Where line `number` (counting from 1) starts; lines end at LF, as the reader splits them.
std::size_t LineStart(std::string_view text, std::size_t number) {
  std::size_t at = 0;
  for (std::size_t line = 1; line < number; ++line) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return std::string_view::npos;
    ++at;
  }
  return at < text.size() ? at : std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  jedsim::Scenario scenario;
  std::string error;
  if (jedsim::ReadScenario(text, "fuzz", scenario, error)) {
    IDispatch* app = nullptr;
    const HRESULT hr = jedsim::CreateApplicationFromText(text, "fuzz", nullptr, IID_IDispatch,
                                                         reinterpret_cast<void**>(&app));
    if (scenario.absent ? hr != REGDB_E_CLASSNOTREG : hr != S_OK) {
      Fault("a scenario that reads is not served as it says", std::to_string(hr));
    }
    if (app != nullptr) app->Release();
    if (jedsim::LiveObjects() != 0) Fault("objects left alive", std::to_string(jedsim::LiveObjects()));
    return 0;
  }

  constexpr std::string_view kName = "fuzz:";
  if (error.substr(0, kName.size()) != kName) Fault("the refusal does not name the file", error);
  std::size_t number = 0;
  std::size_t at = kName.size();
  while (at < error.size() && error[at] >= '0' && error[at] <= '9' && number < 100000000) {
    number = number * 10 + static_cast<std::size_t>(error[at++] - '0');
  }
  if (at == kName.size() || error.substr(at, 2) != ": " || at + 2 == error.size()) {
    Fault("the refusal has no line number and reason", error);
  }
  const std::size_t start = LineStart(text, number);
  if (number == 0 || start == std::string_view::npos) Fault("the line does not exist", error);
  jedsim::Scenario before;
  std::string beforeError;
  if (!jedsim::ReadScenario(text.substr(0, start), "fuzz", before, beforeError)) {
    Fault("an earlier line is refused as well", error + " / " + beforeError);
  }
  return 0;
}
