// Variant operations on values of every kind the editor can hand over: held directly or by
// reference (a VT_VARIANT reference too), texts of any characters, object references on a
// counted fake object. A program of operations (copy, move, clear, the conversions, the
// arithmetic and Compare) runs on a small pool of Variants. Nothing may crash; the only failures
// are VariantFailure with one of the texts below; at the end every text has been freed (the leak
// checker) and the fake objects hold only their own reference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "host/variant.h"
#include "support/fake_dispatch.h"
#include "support/variants.h"

namespace {

using host::Variant;

// What the variant operations may raise. Division by zero (Remainder by a right operand that
// rounds to 0) and an overflow of finite reals are the floating-point faults of the arithmetic.
bool IsListedFailure(const host::VariantFailure& failure) {
  const std::string_view text = failure.what();
  return text == host::kInvalidConversion || text == host::kInvalidOperation ||
         text == host::kInvalidFloatingPoint || text == "Division by zero" ||
         text == "Floating point overflow";
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ == size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof(T), size_ - at_);
    std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The kinds a value is made of, with a few integer kinds the program never asks for.
constexpr VARTYPE kKinds[] = {VT_EMPTY, VT_NULL,  VT_I2,   VT_I4,    VT_R4,  VT_R8,
                              VT_CY,    VT_DATE,  VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL,
                              VT_UNKNOWN, VT_UI1, VT_I1,   VT_UI2,   VT_UI4, VT_I8,
                              VT_UI8,   VT_INT,   VT_UINT, VT_DECIMAL};

struct World {
  test_support::FakeDispatch object;   // handed out as VT_DISPATCH
  test_support::FakeDispatch unknown;  // handed out as VT_UNKNOWN
  // Values that by-reference Variants point at; they own their texts and references.
  std::deque<VARIANT> referenced;

  ~World() {
    for (VARIANT& v : referenced) VariantClear(&v);
  }
};

BSTR MakeText(Bytes& in) {
  const std::size_t length = in.Byte() % 24;
  std::vector<OLECHAR> chars;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = in.Byte();
    // Mostly the characters of numbers, so that conversions of texts get somewhere.
    static constexpr char kNumberish[] = "0123456789+-.,eE $&xXHhOo()\t\r\n";
    if (b < 0xC0) {
      chars.push_back(static_cast<OLECHAR>(kNumberish[b % (sizeof kNumberish - 1)]));
    } else if (b < 0xF0) {
      chars.push_back(static_cast<OLECHAR>(b - 0x80));
    } else {
      chars.push_back(static_cast<OLECHAR>(in.Take<std::uint16_t>()));
    }
  }
  return SysAllocStringLen(chars.data(), static_cast<UINT>(chars.size()));
}

// A value held directly, owning what it holds.
VARIANT MakeDirect(Bytes& in, World& world) {
  VARIANT raw = test_support::raw::Make(kKinds[in.Byte() % (sizeof kKinds / sizeof kKinds[0])]);
  switch (raw.vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_BSTR: raw.bstrVal = MakeText(in); break;
    case VT_DISPATCH: raw = test_support::raw::Object(world.object); break;
    case VT_UNKNOWN:
      raw.punkVal = &world.unknown;
      world.unknown.AddRef();
      break;
    case VT_DECIMAL:  // every bit pattern, scales and signs that are no DECIMAL's included
      raw.decVal.signscale = in.Take<std::uint16_t>();
      raw.decVal.Hi32 = in.Take<std::uint32_t>();
      raw.decVal.Lo64 = in.Take<std::uint64_t>();
      raw.vt = VT_DECIMAL;
      break;
    default: raw.llVal = in.Take<std::int64_t>(); break;  // every bit pattern, NaNs included
  }
  return raw;
}

// A value that owns nothing but points at one of the world's values.
VARIANT MakeReference(Bytes& in, World& world) {
  using test_support::raw::ByReference;
  const std::uint8_t how = in.Byte();
  if (how % 8 == 0 && !world.referenced.empty()) {
    // A VT_VARIANT reference to a Variant kept earlier, which may itself be a reference.
    return ByReference(VT_VARIANT, &world.referenced[in.Byte() % world.referenced.size()]);
  }
  VARIANT& target = world.referenced.emplace_back(MakeDirect(in, world));
  if (target.vt == VT_EMPTY || target.vt == VT_NULL) {
    return ByReference(VT_VARIANT, &target);  // a plain reference to these kinds means nothing
  }
  // A DECIMAL fills the whole VARIANT; every other value stands at its value.
  void* value = target.vt == VT_DECIMAL ? static_cast<void*>(&target.decVal) : &target.llVal;
  return ByReference(target.vt, how % 31 == 1 ? nullptr : value);  // now and then a null one
}

Variant MakeValue(Bytes& in, World& world) {
  VARIANT raw = in.Byte() % 4 == 0 ? MakeReference(in, world) : MakeDirect(in, world);
  return Variant::Adopt(raw);
}

// Runs `op`, letting through only the listed failures.
template <class Op>
void Guarded(Op&& op) {
  try {
    op();
  } catch (const host::VariantFailure& failure) {
    if (!IsListedFailure(failure)) {
      std::fprintf(stderr, "unlisted variant failure: %s\n", failure.what());
      std::abort();
    }
  }
}

void Run(Bytes& in, World& world) {
  Variant pool[4];
  for (int steps = 0; steps < 64 && !in.Empty(); ++steps) {
    const std::uint8_t op = in.Byte();
    const std::uint8_t operands = in.Byte();
    Variant& a = pool[operands & 3];
    Variant& b = pool[(operands >> 2) & 3];
    switch (op % 14) {
      case 0: case 1: a = MakeValue(in, world); break;
      case 2: Guarded([&] { a = b; }); break;
      case 3: Guarded([&] { Variant copy(b); a = std::move(copy); }); break;
      case 4: a = std::move(b); break;
      case 5: Guarded([&] { a = pool[operands & 3]; }); break;  // onto itself
      case 6: a.Clear(); break;
      case 7: Guarded([&] { a.SetInteger(host::ToInteger(b)); }); break;
      case 8: Guarded([&] { a.SetReal(host::ToReal(b)); }); break;
      case 9: Guarded([&] { a = host::Add(a, b); }); break;
      case 10: Guarded([&] { a = host::Subtract(a, b); }); break;
      case 11: Guarded([&] { a = host::Remainder(a, b); }); break;
      case 12: Guarded([&] { (void)host::Compare(a, b); }); break;
      case 13:
        if (operands & 0x10) {
          a.SetInteger(in.Take<std::int32_t>());
        } else {
          a.SetReal(in.Take<double>());
        }
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  World world;
  Run(in, world);
  // Every Variant is gone; by-reference ones never held anything of their own.
  for (VARIANT& v : world.referenced) VariantClear(&v);
  world.referenced.clear();
  if (world.object.refs != 1 || world.unknown.refs != 1) {
    std::fprintf(stderr, "object references left: %lu and %lu beside the fakes' own\n",
                 static_cast<unsigned long>(world.object.refs - 1),
                 static_cast<unsigned long>(world.unknown.refs - 1));
    std::abort();
  }
  return 0;
}
