// What jedsim answers at the COM boundary: a C++ failure as a status, and the class factory's
// interfaces.
#include "boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "com_ptr.h"
#include "jedsim.h"

namespace jedsim {
namespace {

TEST(BoundaryTest, AFailureBecomesItsStatus) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    HRESULT status;
  };
  const Case cases[] = {
      {"exhausted memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"an array too long", [] { throw std::bad_array_new_length(); }, E_OUTOFMEMORY},
      {"a standard exception", [] { throw std::logic_error("bug"); }, E_UNEXPECTED},
      {"something of no known kind", [] { throw 42; }, E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    HRESULT status = S_OK;
    try {
      c.fail();
    } catch (...) {
      status = FailureStatus();
    }
    EXPECT_EQ(status, c.status) << c.what;
  }
}

// The class factory is its own IUnknown and IClassFactory, with a reference for each answer,
// and nothing else.
TEST(BoundaryTest, TheClassFactoryAnswersItsTwoInterfaces) {
  const ComPtr<IClassFactory> factory(NewAppFactory());
  for (const IID* iid : {&IID_IUnknown, &IID_IClassFactory}) {
    void* answer = nullptr;
    ASSERT_EQ(factory->QueryInterface(*iid, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(factory.Get()));
    // The answer's reference and the one held here: two, until the answer is let go.
    EXPECT_EQ(factory->AddRef(), 3u);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(answer)->Release(), 1u);
  }
  void* answer = &answer;
  EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(factory->AddRef(), 2u) << "a refusal adds no reference";
  factory->Release();
}

}  // namespace
}  // namespace jedsim
