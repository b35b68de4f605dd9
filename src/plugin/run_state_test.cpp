#include "plugin/run_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/fake_dispatch.h"

namespace gradix {
namespace {

// The editor may hand an object back held by reference; at shut-down the sector fetched last is
// released only when it holds an object, in either form.
TEST(HoldsObject, AnObjectDirectlyOrByReference) {
  host::testing::FakeDispatch object;
  IDispatch* pointer = &object;
  LONG integer = 7;
  const auto byReference = [](VARTYPE vt, void* target) {
    VARIANT raw;
    std::memset(&raw, 0, sizeof raw);
    raw.vt = static_cast<VARTYPE>(vt | VT_BYREF);
    raw.byref = target;
    return host::Variant::Adopt(raw);
  };
  struct Case {
    const char* what;
    host::Variant value;
    bool holds;
  };
  // An array, not a vector: a vector would copy each Variant, and a copy of a value held by
  // reference is the value itself.
  const Case cases[] = {
      {"empty", host::Variant(), false},
      {"integer", host::Variant::FromInteger(9), false},
      {"text", host::testing::Text("sector0"), false},
      {"object", object.Hold(), true},
      {"object by reference", byReference(VT_DISPATCH, &pointer), true},
      {"integer by reference", byReference(VT_I4, &integer), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsObject(c.value), c.holds) << c.what;
}

}  // namespace
}  // namespace gradix
