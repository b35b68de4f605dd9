// host::Variant values for the tests: the VARIANTs of variants.h, each taken over by the
// Variant that a builder here gives (which owns its text or its reference on an object).
#pragma once

#include <cstdint>

#include "host/variant.h"
#include "support/fake_dispatch.h"
#include "support/variants.h"

namespace test_support {

// A Variant that takes over `raw`.
inline host::Variant Own(VARIANT raw) { return host::Variant::Adopt(raw); }

inline host::Variant Null() { return Own(raw::Make(VT_NULL)); }
inline host::Variant I2(SHORT x) { return Own(raw::I2(x)); }
inline host::Variant I4(std::int32_t x) { return Own(raw::I4(x)); }
inline host::Variant Ui1(BYTE x) { return Own(raw::Ui1(x)); }
inline host::Variant R4(float x) { return Own(raw::R4(x)); }
inline host::Variant R8(double x) { return Own(raw::R8(x)); }
inline host::Variant Date(double x) { return Own(raw::Date(x)); }
inline host::Variant Cy(LONGLONG tenThousandths) { return Own(raw::Cy(tenThousandths)); }
inline host::Variant Bool(bool x) { return Own(raw::Bool(x)); }
inline host::Variant Error(SCODE code) { return Own(raw::Error(code)); }
inline host::Variant Text(const char* ascii) { return Own(raw::Text(ascii)); }
// A value of type `vt` held by reference: `target` is where it stands.
inline host::Variant ByReference(VARTYPE vt, void* target) {
  return Own(raw::ByReference(vt, target));
}
// A Variant that holds a new reference on `object`.
inline host::Variant Hold(FakeDispatch& object) { return Own(raw::Object(object)); }

}  // namespace test_support
