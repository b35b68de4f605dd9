#include "host/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "host/failure.h"
#include "support/fake_dispatch.h"
#include "support/host_values.h"
#ifndef _WIN32
#include "support/scoped_locale.h"
#endif

namespace host {
namespace {

using test_support::Bool;
using test_support::ByReference;
using test_support::Cy;
using test_support::Date;
using test_support::FakeDispatch;
using test_support::Hold;
using test_support::I2;
using test_support::I4;
using test_support::Null;
using test_support::R4;
using test_support::R8;
using test_support::Text;
using test_support::Ui1;

Variant Empty() { return Variant(); }
Variant Error() { return test_support::Error(DISP_E_PARAMNOTFOUND); }

// Values that by-reference Variants point at; they outlive every table. The tables are arrays,
// whose rows are built in place: a vector would copy them, and a copy of a value held by
// reference is the value itself, which would leave the reference untested.
LONG refInt = 41;
double refReal = 3.5;
VARIANT refVariant = test_support::raw::R8(2.5);
VARIANT refVariantByRef = test_support::raw::ByReference(VT_VARIANT, &refVariant);
Variant IntByRef() { return ByReference(VT_I4, &refInt); }
Variant RealByRef() { return ByReference(VT_R8, &refReal); }
Variant VariantByRef() { return ByReference(VT_VARIANT, &refVariant); }
Variant VariantByRefByRef() { return ByReference(VT_VARIANT, &refVariantByRef); }

// An object of the editor where a number is expected converts as its value, the property get of
// DISPID_VALUE: here 6.25.
Variant ObjectWithValue() {
  static FakeDispatch object;
  object.value = test_support::raw::R8(6.25);
  return Hold(object);
}

// A NaN is unequal even to itself, so results that should be NaN are checked with std::isnan, not
// with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Text and numbers convert by the conventions of the user's locale; a test that holds numbers
// as text writes them as the C locale does, which stands for en-US. The portable layer reads the
// user's locale from the environment at every conversion, so such a test sets it for itself. A
// Windows program cannot: it has the user locale that Wine took from the environment it started
// in, which the tests' registration sets; the test then checks that it got the decimal point.
class CLocale {
 public:
  // Members are initialised before the constructor body runs, so off Windows locale_ has already
  // switched the locale when the decimal symbol is read. The zeroed buffer stays an empty string
  // if the call writes nothing, and the comparison then fails.
  CLocale() {
    char symbol[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol);
    EXPECT_STREQ(symbol, ".") << "the test needs the C locale's decimal point";
  }

 private:
#ifndef _WIN32
  test_support::ScopedLocale locale_{"C"};
#endif
};

// Returns the message as a std::string because the exception ends with the handler, and so that
// EXPECT_EQ compares characters and not pointers. An `f` that returns normally yields a text that
// matches no expected message. Exceptions of other types are not caught here and reach the test
// framework.
template <class F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const VariantFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// The status that a failure carries: the platform's where it refused, DISP_E_TYPEMISMATCH for
// kinds that do not go together, DISP_E_OVERFLOW for a value out of range, 0 for a NaN compared.
template <class F>
HRESULT StatusOf(F&& f) {
  try {
    f();
  } catch (const VariantFailure& failure) {
    return failure.Status();
  }
  return S_OK;
}

TEST(VariantConversion, ToInteger) {
  struct Case {
    const char* what;
    Variant value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"I4", I4(-5), -5},
      {"I2 sign-extended", I2(-7), -7},
      {"byte zero-extended", Ui1(200), 200},
      {"2.5 to even", R8(2.5), 2},
      {"3.5 to even", R8(3.5), 4},
      {"-2.5 to even", R8(-2.5), -2},
      {"2.4999 down", R8(2.4999), 2},
      {"R4 1.5", R4(1.5f), 2},
      {"largest", R8(2147483647.4), 2147483647},
      {"-2147483648.5 to even is in range", R8(-2147483648.5), -2147483647 - 1},
      {"currency 2.5", Cy(25000), 2},
      {"currency 3.5", Cy(35000), 4},
      {"currency -1.5", Cy(-15000), -2},
      {"currency 1.2345", Cy(12345), 1},
      {"currency at the top", Cy(2147483647LL * 10000), 2147483647},
      {"currency at the bottom", Cy(-2147483648LL * 10000), -2147483647 - 1},
      {"empty", Empty(), 0},
      {"true", Bool(true), -1},
      {"false", Bool(false), 0},
      {"text", Text("42"), 42},
      {"I4 by reference", IntByRef(), 41},
      {"R8 by reference", RealByRef(), 4},
      {"Variant by reference", VariantByRef(), 2},
      {"object, as its value", ObjectWithValue(), 6},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInteger(c.value), c.expected) << c.what;
}

TEST(VariantConversion, ToIntegerFailures) {
  struct Case {
    const char* what;
    Variant value;
    const char* text;
    HRESULT status;
  };
  const Case cases[] = {
      {"2147483647.5 rounds out of range", R8(2147483647.5), kInvalidFloatingPoint,
       DISP_E_OVERFLOW},
      {"below range", R8(-2147483649.0), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"R4 far out", R4(1e10f), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"NaN", R8(kNaN), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"infinity", R8(-kInf), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"currency out of range", Cy(2147483648LL * 10000), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"currency below range", Cy(-2147483649LL * 10000), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"just below the lowest half", R8(-2147483648.5 - 0x1p-10), kInvalidFloatingPoint,
       DISP_E_OVERFLOW},
      {"null", Null(), kInvalidConversion, DISP_E_TYPEMISMATCH},
      {"text without a number", Text("seven"), kInvalidConversion, DISP_E_TYPEMISMATCH},
      // the platform's own status, whatever it is
      {"text out of range", Text("3e9"), kInvalidConversion, DISP_E_OVERFLOW},
      {"Variant by reference to another", VariantByRefByRef(), kInvalidConversion, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { ToInteger(c.value); }), c.text) << c.what;
    EXPECT_EQ(StatusOf([&] { ToInteger(c.value); }), c.status) << c.what;
  }
}

TEST(VariantConversion, ToReal) {
  const CLocale locale;
  struct Case {
    const char* what;
    Variant value;
    double expected;
  };
  const Case cases[] = {
      {"R8", R8(-0.125), -0.125},
      {"date", Date(2.75), 2.75},
      {"R4 widened exactly", R4(0.1f), static_cast<double>(0.1f)},
      {"I4", I4(-2147483647 - 1), -2147483648.0},
      {"I2", I2(-3), -3.0},
      {"currency", Cy(12345), 1.2345},
      {"empty", Empty(), 0.0},
      {"true", Bool(true), -1.0},
      {"byte", Ui1(255), 255.0},
      {"text", Text("0.5"), 0.5},
      {"by reference", RealByRef(), 3.5},
      {"object, as its value", ObjectWithValue(), 6.25},
  };
  for (const Case& c : cases) EXPECT_EQ(ToReal(c.value), c.expected) << c.what;
  EXPECT_EQ(FailureOf([] { ToReal(Null()); }), kInvalidConversion);
  EXPECT_EQ(FailureOf([] { ToReal(Text("x")); }), kInvalidConversion);
  EXPECT_EQ(StatusOf([] { ToReal(Text("x")); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(StatusOf([] { ToReal(VariantByRefByRef()); }), E_INVALIDARG);
}

using Operation = Variant (*)(const Variant&, const Variant&);

// The type is checked apart from the value, since the same number may come back as VT_I4, VT_R8,
// VT_CY or VT_DATE and ToReal hides which. A double holds 32-bit integers exactly, so the values
// can be compared for equality.
struct ArithmeticCase {
  const char* what;
  Operation op;
  Variant left;
  Variant right;
  VARTYPE type;
  double value;  // as ToReal gives it
};

// A result is handed to the editor as it is (a flag written back): its reserved words hold
// nothing, whatever the stack held where it was made, and a null nothing at all.
bool NothingBesideTheValue(const Variant& result) {
  const VARIANT& raw = result.Raw();
  if (raw.wReserved1 != 0 || raw.wReserved2 != 0 || raw.wReserved3 != 0) return false;
  return raw.vt != VT_NULL || raw.llVal == 0;
}

TEST(VariantArithmetic, Results) {
  const ArithmeticCase cases[] = {
      {"int + int", Add, I4(5), I4(1), VT_I4, 6},
      {"int reaches the top", Add, I4(2147483646), I4(1), VT_I4, 2147483647},
      {"int leaves 32 bits", Add, I4(2147483647), I4(1), VT_R8, 2147483648.0},
      {"int reaches the bottom", Subtract, I4(-2147483647), I4(1), VT_I4, -2147483648.0},
      {"int leaves 32 bits below", Subtract, I4(-2147483647 - 1), I4(1), VT_R8, -2147483649.0},
      {"I2 + int", Add, I2(-3), I4(1), VT_I4, -2},
      {"byte + int", Add, Ui1(255), I4(1), VT_I4, 256},
      {"real + int", Add, R8(0.5), I4(1), VT_R8, 1.5},
      {"R4 - int", Subtract, R4(0.25f), I4(1), VT_R8, -0.75},
      {"text + int", Add, Text("7"), I4(1), VT_R8, 8},
      {"true + int", Add, Bool(true), I4(1), VT_I4, 0},
      {"currency + int", Add, Cy(15000), I4(1), VT_CY, 2.5},
      {"currency - int", Subtract, Cy(5000), I4(1), VT_CY, -0.5},
      {"date + int", Add, Date(2.5), I4(1), VT_DATE, 3.5},
      {"date + currency", Add, Date(2.5), Cy(10000), VT_DATE, 3.5},
      {"by reference + int", Add, IntByRef(), I4(1), VT_I4, 42},
      {"int + real", Add, I4(1), R8(0.5), VT_R8, 1.5},
      {"int + text", Subtract, I4(1), Text("2"), VT_R8, -1},
      {"currency + real", Add, Cy(10000), R8(0.25), VT_CY, 1.25},
      {"int + date", Add, I4(1), Date(1.5), VT_DATE, 2.5},
      {"-3 rem 2", Remainder, I4(-3), I4(2), VT_I4, -1},
      {"3 rem -2", Remainder, I4(3), I4(-2), VT_I4, 1},
      {"2.5 rem 2", Remainder, R8(2.5), I4(2), VT_I4, 0},
      {"3.5 rem 2", Remainder, R8(3.5), I4(2), VT_I4, 0},
      {"true rem 2", Remainder, Bool(true), I4(2), VT_I4, -1},
      {"text rem 2", Remainder, Text("7"), I4(2), VT_I4, 1},
      {"currency 7.5 rem 2", Remainder, Cy(75000), I4(2), VT_I4, 0},
      {"date rem 2", Remainder, Date(5.0), I4(2), VT_I4, 1},
      {"rem -1", Remainder, I4(-2147483647 - 1), I4(-1), VT_I4, 0},
  };
  for (const ArithmeticCase& c : cases) {
    const Variant result = c.op(c.left, c.right);
    EXPECT_EQ(result.Type(), c.type) << c.what;
    EXPECT_EQ(ToReal(result), c.value) << c.what;
    EXPECT_TRUE(NothingBesideTheValue(result)) << c.what;
  }
}

// Currency is summed in ten-thousandths, exactly, also where a double would round them.
TEST(VariantArithmetic, CurrencyKeepsEveryTenThousandth) {
  const LONGLONG beyondDoubles = (1LL << 53) + 1;
  const Variant sum = Add(Cy(beyondDoubles), I4(1));
  EXPECT_EQ(sum.Type(), VT_CY);
  EXPECT_EQ(sum.Raw().cyVal.int64, beyondDoubles + 10000);
}

TEST(VariantArithmetic, NullPropagates) {
  for (Operation op : {Add, Subtract, Remainder}) {
    for (const Variant& result : {op(Null(), I4(1)), op(R8(1), Null()), op(Null(), Null())}) {
      EXPECT_EQ(result.Type(), VT_NULL);
      EXPECT_TRUE(NothingBesideTheValue(result));
    }
  }
}

TEST(VariantArithmetic, Failures) {
  struct Case {
    const char* what;
    Operation op;
    Variant left;
    Variant right;
    const char* text;
    HRESULT status;
  };
  const Case cases[] = {
      {"empty + 1", Add, Empty(), I4(1), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"1 - empty", Subtract, I4(1), Empty(), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"null + empty", Add, Null(), Empty(), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"error rem 2", Remainder, Error(), I4(2), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"text without a number", Add, Text("x"), I4(1), kInvalidConversion, DISP_E_TYPEMISMATCH},
      {"by reference to another", Add, VariantByRefByRef(), I4(1), kInvalidOperation,
       E_INVALIDARG},
      {"rem 0", Remainder, I4(7), I4(0), "Division by zero", DISP_E_DIVBYZERO},
      {"real rem out of range", Remainder, R8(3e9), I4(2), kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"currency overflow", Add, Cy(std::numeric_limits<LONGLONG>::max()), I4(1),
       kInvalidFloatingPoint, DISP_E_OVERFLOW},
      {"currency of a real out of range", Add, Cy(0), R8(1e300), kInvalidFloatingPoint,
       DISP_E_OVERFLOW},
      {"real overflow", Add, R8(1.7e308), R8(1.7e308), "Floating point overflow", DISP_E_OVERFLOW},
      {"infinity - infinity", Subtract, R8(kInf), R8(kInf), kInvalidFloatingPoint, S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { c.op(c.left, c.right); }), c.text) << c.what;
    EXPECT_EQ(StatusOf([&] { c.op(c.left, c.right); }), c.status) << c.what;
  }
  // Infinities and NaNs that come in go through unharmed.
  EXPECT_EQ(ToReal(Add(R8(kInf), I4(1))), kInf);
  EXPECT_EQ(ToReal(Subtract(I4(1), R8(kInf))), -kInf);
  EXPECT_TRUE(std::isnan(ToReal(Add(R8(kNaN), I4(1)))));
  EXPECT_TRUE(std::isnan(ToReal(Add(I4(1), R8(kNaN)))));
}

TEST(VariantCompare, Orderings) {
  const CLocale locale;
  struct Case {
    const char* what;
    Variant left;
    Variant right;
    Ordering expected;
  };
  const Case cases[] = {
      {"int > int", I4(1), I4(0), Ordering::Greater},
      {"int = int", I4(0), I4(0), Ordering::Equal},
      {"byte and negative int", Ui1(200), I4(-1), Ordering::Greater},
      {"null < int", Null(), I4(0), Ordering::Less},
      {"null < real", Null(), R8(-1e300), Ordering::Less},
      {"int > null", I4(0), Null(), Ordering::Greater},
      {"null = null", Null(), Null(), Ordering::Equal},
      {"real = real exactly", R8(0.8), R8(0.8), Ordering::Equal},
      {"real < real", R8(0.7999999999999999), R8(0.8), Ordering::Less},
      {"R4 0.8 is not the real 0.8", R4(0.8f), R8(0.8), Ordering::Greater},
      {"real vs int", R8(0.5), I4(1), Ordering::Less},
      {"real above int", R8(0.5), I4(0), Ordering::Greater},
      {"text vs real", Text("0.9"), R8(0.8), Ordering::Greater},
      {"text vs int", Text("3"), I4(3), Ordering::Equal},
      {"true < 0", Bool(true), I4(0), Ordering::Less},
      {"true = -1.0", Bool(true), R8(-1), Ordering::Equal},
      {"currency vs real in ten-thousandths", Cy(8000), R8(0.80001), Ordering::Equal},
      {"currency < real", Cy(7000), R8(0.8), Ordering::Less},
      {"currency vs int", Cy(10000), I4(1), Ordering::Equal},
      {"the largest currency, which no real holds", Cy(std::numeric_limits<LONGLONG>::max()),
       R8(0.8), Ordering::Greater},
      {"date vs int", Date(1.5), I4(1), Ordering::Greater},
      {"by reference", IntByRef(), I4(41), Ordering::Equal},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c.left, c.right), c.expected) << c.what;
}

TEST(VariantCompare, Failures) {
  struct Case {
    const char* what;
    Variant left;
    Variant right;
    const char* text;
    HRESULT status;
  };
  const Case cases[] = {
      {"empty", Empty(), I4(0), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"right empty", I4(0), Empty(), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"null vs empty", Null(), Empty(), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"error", Error(), R8(0.8), kInvalidOperation, DISP_E_TYPEMISMATCH},
      {"NaN left", R8(kNaN), R8(1), kInvalidFloatingPoint, S_OK},
      {"NaN right", I4(1), R8(kNaN), kInvalidFloatingPoint, S_OK},
      {"text without a number", Text("x"), I4(0), kInvalidConversion, DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { Compare(c.left, c.right); }), c.text) << c.what;
    EXPECT_EQ(StatusOf([&] { Compare(c.left, c.right); }), c.status) << c.what;
  }
}

TEST(VariantOwnership, ObjectReferencesAreCounted) {
  FakeDispatch object;
  {
    Variant held = Hold(object);
    ASSERT_EQ(object.refs, 2u);

    Variant copy = held;  // copy adds one
    EXPECT_EQ(object.refs, 3u);
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wself-assign-overloaded"  // the self-assignment is the test
#endif
    copy = copy;  // onto itself: nothing
#ifdef __clang__
#pragma clang diagnostic pop
#endif
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(copy.Type(), VT_DISPATCH);

    copy.SetInteger(1);  // overwrite drops one
    EXPECT_EQ(object.refs, 2u);
    copy = held;
    copy.SetReal(0.5);  // so does an overwrite with a real
    EXPECT_EQ(object.refs, 2u);
    copy = held;
    const Variant two = Variant::FromInteger(2);
    copy = two;  // and a copy of an integer over it
    EXPECT_EQ(object.refs, 2u);
    copy = held;
    EXPECT_EQ(object.refs, 3u);
    copy.Clear();  // clear drops one
    EXPECT_EQ(object.refs, 2u);
    EXPECT_TRUE(copy.Type() == VT_EMPTY);

    Variant moved = std::move(held);  // a move hands the reference over
    EXPECT_EQ(object.refs, 2u);
    EXPECT_TRUE(held.Type() == VT_EMPTY);

    copy = moved;
    copy = Variant::FromReal(1.0);  // overwrite by move drops one too
    EXPECT_EQ(object.refs, 2u);

    // A by-reference object is copied as the object it points at, with a reference of its own.
    IDispatch* pointer = &object;
    const Variant byRef = ByReference(VT_DISPATCH, &pointer);
    Variant value = byRef;
    EXPECT_EQ(value.Type(), VT_DISPATCH);
    EXPECT_EQ(object.refs, 3u);

    // Adopting takes the reference over: the VARIANT it came in is left empty.
    VARIANT raw = test_support::raw::Object(object);
    const Variant adopted = Variant::Adopt(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    VariantClear(&raw);
    EXPECT_EQ(object.refs, 4u);
    EXPECT_EQ(adopted.Raw().pdispVal, static_cast<IDispatch*>(&object));
  }
  EXPECT_EQ(object.refs, 1u);  // every Variant let go; the by-reference one owned nothing
}

TEST(VariantOwnership, FailedOperationsLeakNothing) {
  FakeDispatch object;
  object.invokeStatus = E_NOTIMPL;  // the object has no value of its own to convert
  {
    const Variant held = Hold(object);
    EXPECT_EQ(FailureOf([&] { Add(held, I4(1)); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([&] { Subtract(I4(1), held); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([&] { Remainder(held, I4(2)); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([&] { Compare(held, R8(0.8)); }), kInvalidOperation);
    EXPECT_EQ(FailureOf([&] { ToInteger(held); }), kInvalidConversion);
    EXPECT_EQ(object.refs, 2u);

    // A copy that the platform refuses (a type code it does not know) over a Variant that holds
    // the object: the target has let go of the object and is left empty.
    VARIANT unknown = test_support::raw::Make(0x7F);
    const Variant strange = Variant::Adopt(unknown);
    Variant target = held;
    EXPECT_EQ(FailureOf([&] { target = strange; }), kInvalidOperation);
    EXPECT_EQ(StatusOf([&] { target = strange; }), DISP_E_BADVARTYPE);
    EXPECT_TRUE(target.Type() == VT_EMPTY);
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);
}

// A copy is made into storage that may hold anything, here an old reference to an object: it
// lets go of nothing there.
TEST(VariantOwnership, ACopyLooksAtNothingItsStorageHeld) {
  FakeDispatch stale;
  const VARIANT old = test_support::raw::Object(stale);
  alignas(Variant) unsigned char storage[sizeof(Variant)];
  std::memcpy(storage, &old, sizeof old);
  const Variant original = I4(7);
  const Variant* copy = new (storage) Variant(original);
  EXPECT_EQ(copy->Type(), VT_I4);
  copy->~Variant();
  EXPECT_EQ(stale.refs, 2u);  // the test's own and the old VARIANT's
  stale.Release();
}

// A copy, made or assigned, holds what the original holds; a copy of a value held by reference
// is the value itself.
TEST(VariantOwnership, ACopyHoldsTheSameValue) {
  const CLocale locale;
  struct Case {
    const char* what;
    Variant value;
    VARTYPE type;
    double real;
  };
  const Case cases[] = {
      {"empty", Empty(), VT_EMPTY, 0},
      {"I2", I2(-7), VT_I2, -7},
      {"I4", I4(-5), VT_I4, -5},
      {"UI1", Ui1(200), VT_UI1, 200},
      {"R4", R4(0.5f), VT_R4, 0.5},
      {"R8", R8(0.75), VT_R8, 0.75},
      {"currency", Cy(15000), VT_CY, 1.5},
      {"date", Date(2.5), VT_DATE, 2.5},
      {"boolean", Bool(true), VT_BOOL, -1},
      {"text", Text("0.8"), VT_BSTR, 0.8},
      {"I4 by reference", IntByRef(), VT_I4, 41},
      {"Variant by reference", VariantByRef(), VT_R8, 2.5},
  };
  for (const Case& c : cases) {
    const Variant made = c.value;
    Variant assigned = Variant::FromInteger(9);
    assigned = c.value;
    EXPECT_EQ(made.Type(), c.type) << c.what;
    EXPECT_EQ(ToReal(made), c.real) << c.what;
    EXPECT_EQ(assigned.Type(), c.type) << c.what;
    EXPECT_EQ(ToReal(assigned), c.real) << c.what;
  }
  const Variant null = Null();
  const Variant copy = null;
  EXPECT_EQ(copy.Type(), VT_NULL);
}

TEST(VariantOwnership, TextIsDuplicated) {
  const CLocale locale;
  Variant original = Text("0.8");
  Variant copy = original;
  // Each Variant frees its own BSTR, so a shared pointer would be freed twice. Clearing the
  // original and then converting the copy shows that the copy's characters do not depend on it.
  EXPECT_NE(copy.Raw().bstrVal, original.Raw().bstrVal);
  original.Clear();
  EXPECT_EQ(ToReal(copy), 0.8);
}

}  // namespace
}  // namespace host
