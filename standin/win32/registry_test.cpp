#include "registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jedsim.h"

namespace jedsim::win32 {
namespace {

// Points HKEY_CLASSES_ROOT of this process at a scratch key of its own, so that the tests never
// touch the registration that other tests rely on, nor each other's when they run in parallel.
class ScratchClassesRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    scratchPath = L"Software\\Gradix tests\\Classes " + std::to_wstring(GetCurrentProcessId());
    // Clears what a run that ended before TearDown may have left under the same process id; the
    // status is ignored because the key is normally absent.
    RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath.c_str());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratchPath.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &scratch, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, scratch), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The redirection ends before the key behind it is closed and deleted. GoogleTest also calls
    // TearDown after a failed assertion in SetUp, hence the check for a null handle.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    if (scratch) RegCloseKey(scratch);
    RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath.c_str());
  }

  static std::wstring ClassKey(const wchar_t* below = nullptr) {
    wchar_t id[40] = {};
    StringFromGUID2(kAppClsid, id, 40);
    // Built here from the class id, not with the registration code's own path helper, so a wrong
    // path there shows up as a missing value.
    std::wstring key = std::wstring(L"CLSID\\") + id;
    if (below) key += std::wstring(L"\\") + below;
    return key;
  }

  // A text value under HKEY_CLASSES_ROOT; nothing when the key or the value is missing.
  static std::optional<std::wstring> Text(const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t data[512];
    // In bytes: 512 units of two bytes make 1024. A longer value fails the read and so comes back
    // as nullopt.
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::wstring(data);
  }

  std::wstring scratchPath;
  HKEY scratch = nullptr;
};

TEST_F(ScratchClassesRoot, BothServersShareTheClassAndTheLastOneTakesTheProgIdAlong) {
  ASSERT_EQ(RegisterServer(Server::InProcess, L"C:\\jed\\jedsim.dll"), S_OK);
  ASSERT_EQ(RegisterServer(Server::Local, L"C:\\jed\\jedsim.exe"), S_OK);

  wchar_t id[40] = {};
  StringFromGUID2(kAppClsid, id, 40);
  EXPECT_EQ(Text(L"JED.App"), L"JED.App");  // the name a registry viewer shows
  EXPECT_EQ(Text(L"JED.App\\CLSID"), std::wstring(id));
  EXPECT_EQ(Text(ClassKey(L"ProgID")), L"JED.App");
  EXPECT_EQ(Text(ClassKey(L"InprocServer32")), L"C:\\jed\\jedsim.dll");
  EXPECT_EQ(Text(ClassKey(L"InprocServer32"), L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(Text(ClassKey(L"LocalServer32")), L"\"C:\\jed\\jedsim.exe\"");

  ASSERT_EQ(UnregisterServer(Server::InProcess), S_OK);
  EXPECT_EQ(Text(ClassKey(L"InprocServer32")), std::nullopt);
  EXPECT_EQ(Text(ClassKey(L"LocalServer32")), L"\"C:\\jed\\jedsim.exe\"");
  EXPECT_EQ(Text(L"JED.App\\CLSID"), std::wstring(id));

  ASSERT_EQ(UnregisterServer(Server::Local), S_OK);
  EXPECT_EQ(Text(ClassKey()), std::nullopt);
  EXPECT_EQ(Text(L"JED.App\\CLSID"), std::nullopt);

  // Removing what is not there succeeds.
  EXPECT_EQ(UnregisterServer(Server::Local), S_OK);
  EXPECT_EQ(UnregisterServer(Server::InProcess), S_OK);
}

// A registry that refuses the keys fails both with its own status, and neither reports
// success: here the key that stands for HKEY_CLASSES_ROOT is deleted while it is open.
TEST_F(ScratchClassesRoot, ARefusedRegistrationFailsWithTheRegistrysStatus) {
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(RegisterServer(Server::Local, L"C:\\jed\\jedsim.exe"),
            HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  EXPECT_EQ(UnregisterServer(Server::Local), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
}

TEST_F(ScratchClassesRoot, RegisteringAgainReplacesThePath) {
  ASSERT_EQ(RegisterServer(Server::InProcess, L"C:\\old\\jedsim.dll"), S_OK);
  // The space needs no quotes here: InprocServer32 holds a plain path, not a command line.
  ASSERT_EQ(RegisterServer(Server::InProcess, L"D:\\new place\\jedsim.dll"), S_OK);
  EXPECT_EQ(Text(ClassKey(L"InprocServer32")), L"D:\\new place\\jedsim.dll");
}

// jedsim.dll, beside this program: its class object for "JED.App" alone, whether it may be
// unloaded (not while an object of it lives or a lock is held), and the registration that
// regsvr32 asks of it, under its own path, and its removal.
TEST_F(ScratchClassesRoot, TheDllServesItsClassAndRegistersItself) {
  const std::wstring self = ModulePath(nullptr);
  const std::wstring path = self.substr(0, self.find_last_of(L"\\/") + 1) + L"jedsim.dll";
  HMODULE dll = LoadLibraryW(path.c_str());
  ASSERT_NE(dll, nullptr) << "jedsim.dll is built beside this test";
  // An exported function as its own type (through the type that stands for any function).
  const auto exported = [dll](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(dll, name));
  };
  using Entry = HRESULT(STDAPICALLTYPE*)();
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto classObject = reinterpret_cast<GetClassObject>(exported("DllGetClassObject"));
  const auto registerServer = reinterpret_cast<Entry>(exported("DllRegisterServer"));
  const auto unregisterServer = reinterpret_cast<Entry>(exported("DllUnregisterServer"));
  const auto canUnloadNow = reinterpret_cast<Entry>(exported("DllCanUnloadNow"));
  ASSERT_NE(classObject, nullptr);
  ASSERT_NE(registerServer, nullptr);
  ASSERT_NE(unregisterServer, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);

  void* factory = &factory;
  EXPECT_EQ(classObject(IID_IUnknown, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(classObject(kAppClsid, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(canUnloadNow(), S_OK);
  ASSERT_EQ(classObject(kAppClsid, IID_IClassFactory, &factory), S_OK);
  auto* const classFactory = static_cast<IClassFactory*>(factory);
  ASSERT_EQ(classFactory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "locked";
  ASSERT_EQ(classFactory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow(), S_OK);
  IUnknown* app = nullptr;
  ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&app)),
            S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "an application object lives";
  app->Release();
  EXPECT_EQ(canUnloadNow(), S_OK);
  classFactory->Release();

  EXPECT_EQ(registerServer(), S_OK);
  EXPECT_EQ(Text(L"JED.App\\CLSID"), ClassKey().substr(6));
  EXPECT_EQ(Text(ClassKey(L"InprocServer32")), ModulePath(dll));
  EXPECT_EQ(unregisterServer(), S_OK);
  EXPECT_EQ(Text(ClassKey()), std::nullopt);
  EXPECT_EQ(Text(L"JED.App\\CLSID"), std::nullopt);
  FreeLibrary(dll);
}

TEST(ModulePath, NamesTheRunningProgram) {
  const std::wstring path = ModulePath(nullptr);
  // Guards the step back by four characters below.
  ASSERT_GT(path.size(), 4u);
  EXPECT_EQ(_wcsicmp(path.c_str() + path.size() - 4, L".exe"), 0);
}

}  // namespace
}  // namespace jedsim::win32
