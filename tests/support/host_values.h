// host::Variant values for the tests: an ASCII text, and a reference on a FakeDispatch.
#pragma once

#include <cstring>

#include "host/variant.h"
#include "support/fake_dispatch.h"

namespace test_support {

inline host::Variant Text(const char* ascii) {
  VARIANT raw;
  std::memset(&raw, 0, sizeof raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = NewText(ascii);
  return host::Variant::Adopt(raw);
}

// A Variant that holds a new reference on `object`.
inline host::Variant Hold(FakeDispatch& object) {
  VARIANT raw;
  std::memset(&raw, 0, sizeof raw);
  raw.vt = VT_DISPATCH;
  raw.pdispVal = &object;
  object.AddRef();
  return host::Variant::Adopt(raw);
}

}  // namespace test_support
