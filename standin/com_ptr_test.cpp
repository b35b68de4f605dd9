// jedsim's owner of COM references: exactly one Release for each reference it was given,
// whichever way the reference leaves it.
#include "com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/platform.h"

namespace jedsim {
namespace {

struct Counted final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;  // the one the ComPtr is given
};

TEST(ComPtrTest, ReleasesEachReferenceOnce) {
  Counted a, b, c;
  {
    ComPtr<IUnknown> first(&a);
    ComPtr<IUnknown> second(&b);
    first = std::move(second);  // a is let go; b's reference moves over
    EXPECT_EQ(a.refs, 0u);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(first.Get(), &b);
    EXPECT_FALSE(second);
    ComPtr<IUnknown> third(std::move(first));
    EXPECT_EQ(third.Get(), &b);
    EXPECT_FALSE(first);
    third.Reset();
    EXPECT_EQ(b.refs, 0u);
    EXPECT_FALSE(third);
    ComPtr<IUnknown> handed(&c);
    IUnknown* raw = handed.Detach();  // the caller owes its Release now
    EXPECT_EQ(raw, &c);
    EXPECT_FALSE(handed);
  }
  EXPECT_EQ(a.refs, 0u);
  EXPECT_EQ(b.refs, 0u);
  EXPECT_EQ(c.refs, 1u);
  {
    ComPtr<IUnknown> last(&c);
  }
  EXPECT_EQ(c.refs, 0u);
}

}  // namespace
}  // namespace jedsim
