#include "host/com_ref.h"

#include <gtest/gtest.h>

#include "support/fake_dispatch.h"

namespace host {
namespace {

using test_support::FakeDispatch;

// Hands `object` to `ref` as a call that gives out a reference does: a new reference, stored
// where Put says.
void Give(ComRef<IDispatch>& ref, FakeDispatch& object) {
  object.AddRef();
  *ref.Put() = &object;
}

// A ComRef owns one reference: it lets go of it when it is given another, reset or destroyed,
// once, and not at all once the reference is detached.
TEST(ComRef, OwnsOneReferenceAndLetsGoOfItOnce) {
  FakeDispatch first;
  FakeDispatch second;
  {
    ComRef<IDispatch> ref;
    EXPECT_EQ(ref.Get(), nullptr);
    Give(ref, first);
    EXPECT_EQ(ref.Get(), static_cast<IDispatch*>(&first));
    EXPECT_EQ(first.refs, 2u);

    Give(ref, second);  // what was held is let go first
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);

    ref.Reset();
    ref.Reset();  // nothing held: nothing to let go
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(second.refs, 1u);

    Give(ref, first);
    IDispatch* given = ref.Detach();  // the new owner's now
    EXPECT_EQ(given, static_cast<IDispatch*>(&first));
    EXPECT_EQ(ref.Get(), nullptr);
    given->Release();

    Give(ref, second);
  }
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 1u);  // let go of as the ComRef went
}

}  // namespace
}  // namespace host
