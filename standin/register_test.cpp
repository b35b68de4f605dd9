// Linked with the registration: "JED.App" is creatable through the portable class registry.
#include <gtest/gtest.h>

#include "jedsim.h"
#include "text.h"

namespace jedsim {
namespace {

TEST(RegisterTest, JedAppIsCreatableByItsProgId) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(Ole("jed.app").c_str(), &clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, kAppClsid));
  IDispatch* app = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                             IID_IDispatch, reinterpret_cast<void**>(&app)),
            S_OK);
  EXPECT_EQ(LiveObjects(), 1);
  app->Release();
  EXPECT_EQ(LiveObjects(), 0);
  OleUninitialize();
}

}  // namespace
}  // namespace jedsim
