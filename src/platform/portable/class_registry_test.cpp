/*
 * Tests the portable class registry through its public calls: a program name and a class id are
 * registered with a factory, the name is looked up, and objects are created from the id. The fake
 * factory counts its references and creation calls, so the tests can tell what the registry holds
 * and whether a request reached the factory at all. Registrations outlast a single call, so each
 * fixture test starts with OLE initialised and ends by removing both class ids. The last test
 * stands apart and compares the interface id constants with their numeric values.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/fake_dispatch.h"

namespace {

using test_support::FakeDispatch;

const CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kOtherClass = {0x87654321, 0x4321, 0x8765, {8, 7, 6, 5, 4, 3, 2, 1}};

// The count starts at 1 for the owner, and reaching 0 deletes nothing, because the fixture or the
// test body owns the object. Any count above 1 is therefore a reference held by someone else.
class FakeFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  // The call is counted before `status` is looked at, so a creation that fails still shows in
  // `creations`.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    ++creations;
    lastOuter = outer;
    if (FAILED(status)) return status;
    return object.QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  ULONG references = 1;
  int creations = 0;
  IUnknown* lastOuter = nullptr;
  HRESULT status = S_OK;
  FakeDispatch object;
};

// OLE initialised for one test.
class ClassRegistry : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  // Runs before the fixture's `factory` member is destroyed, so the registry lets go of its
  // pointer while the object still exists. The results are ignored because a test may have removed
  // its classes already, or never registered them.
  void TearDown() override {
    PortableUnregisterClass(kClass);
    PortableUnregisterClass(kOtherClass);
    OleUninitialize();
  }
  FakeFactory factory;
};

TEST_F(ClassRegistry, ProgIdLeadsToTheClassAndTheFactoryCreatesIt) {
  ASSERT_EQ(PortableRegisterClass(u"JED.App", kClass, &factory), S_OK);
  EXPECT_EQ(factory.references, 2u);  // the registry's own
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"JED.App", &clsid), S_OK);
  EXPECT_TRUE(clsid == kClass);
  ASSERT_EQ(CLSIDFromProgID(u"jed.app", &clsid), S_OK);  // registry keys ignore case

  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                             IID_IUnknown, reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_EQ(object, static_cast<IUnknown*>(&factory.object));
  EXPECT_EQ(factory.object.refs, 2u);
  object->Release();
  EXPECT_EQ(factory.references, 2u);  // a creation keeps no reference of its own

  EXPECT_EQ(PortableUnregisterClass(kClass), S_OK);
  EXPECT_EQ(factory.references, 1u);
  EXPECT_EQ(CLSIDFromProgID(u"JED.App", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(PortableUnregisterClass(kClass), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassRegistry, Statuses) {
  ASSERT_EQ(PortableRegisterClass(u"JED.App", kClass, &factory), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"JED.Other", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"JED.Ap", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"JED.AppX", &clsid), CO_E_CLASSSTRING);  // whole names only
  EXPECT_EQ(CLSIDFromProgID(u"XED.App", &clsid), CO_E_CLASSSTRING);   // from the first letter
  EXPECT_EQ(CLSIDFromProgID(u"JED.App", nullptr), E_INVALIDARG);

  // Starts as a non-null value, so the null check below proves that the failed call cleared it.
  void* object = reinterpret_cast<void*>(1);
  // 5 is CLSCTX_INPROC_SERVER (1) combined with CLSCTX_LOCAL_SERVER (4).
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, 5, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  FakeDispatch outer;
  EXPECT_EQ(CoCreateInstance(kClass, &outer, 5, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  // Both the unknown class and the outer object were refused before the factory was called.
  EXPECT_EQ(factory.creations, 0);

  factory.status = E_OUTOFMEMORY;  // the factory's status comes back as it came
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, 5, IID_IUnknown, &object), E_OUTOFMEMORY);
  factory.status = S_OK;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, 5, IID_IClassFactory, &object), E_NOINTERFACE);
  // The E_OUTOFMEMORY call and the E_NOINTERFACE call each reached the factory: 0 + 2.
  EXPECT_EQ(factory.creations, 2);
}

TEST_F(ClassRegistry, CreationNeedsOleInitialised) {
  ASSERT_EQ(PortableRegisterClass(u"JED.App", kClass, &factory), S_OK);
  // SetUp made the first call, so the count is now 2 and it takes both calls below to bring it to
  // 0.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);  // counted: the second call
  OleUninitialize();
  OleUninitialize();
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, 5, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);  // for TearDown
}

TEST_F(ClassRegistry, RegisteringAgainReplacesTheEntry) {
  // Destroyed when the test body ends, which is before TearDown runs, so its registration has to
  // be removed inside the test.
  FakeFactory second;
  ASSERT_EQ(PortableRegisterClass(u"JED.App", kClass, &factory), S_OK);
  ASSERT_EQ(PortableRegisterClass(u"JED.App", kOtherClass, &second), S_OK);
  // The entry is replaced by name even though the class id differs, and the first factory's
  // reference is given back: 2 down to 1.
  EXPECT_EQ(factory.references, 1u);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"JED.App", &clsid), S_OK);
  EXPECT_TRUE(clsid == kOtherClass);
  EXPECT_EQ(PortableRegisterClass(nullptr, kClass, &factory), E_INVALIDARG);
  EXPECT_EQ(PortableRegisterClass(u"X", kClass, nullptr), E_INVALIDARG);
  EXPECT_EQ(PortableUnregisterClass(kOtherClass), S_OK);  // before `second` goes
  EXPECT_EQ(second.references, 1u);
}

TEST(Guids, KnownInterfaceIds) {
  const IID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  const IID dispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  const IID classFactory = {0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_TRUE(IID_IUnknown == unknown);
  EXPECT_TRUE(IID_IDispatch == dispatch);
  EXPECT_TRUE(IID_IClassFactory == classFactory);
  EXPECT_FALSE(IID_IDispatch == IID_IUnknown);
  EXPECT_FALSE(IID_NULL == IID_IUnknown);
  EXPECT_TRUE(IsEqualGUID(IID_NULL, IID{}));
}

}  // namespace
