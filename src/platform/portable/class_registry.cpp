// OleInitialize and the class registry behind CLSIDFromProgID and CoCreateInstance. Where
// Windows reads the registry, the portable layer keeps a table in the process: ProgID, class
// id and a class factory on which the table holds one reference.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/portable/ole.h"

namespace {

struct Entry {
  std::u16string progId;
  CLSID clsid;
  IClassFactory* factory;
};

std::mutex registryMutex;
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

std::atomic<int> initialisations{0};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// ProgIDs are registry keys: their case does not matter.
bool SameProgId(const std::u16string& a, LPCOLESTR b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == u'\0' || Lower(a[i]) != Lower(b[i])) return false;
  }
  return b[i] == u'\0';
}

// Takes the entry for `clsid` out of the table; returns its factory, or null.
IClassFactory* Remove(REFCLSID clsid) {
  auto& entries = Registry();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->clsid == clsid) {
      IClassFactory* factory = it->factory;
      entries.erase(it);
      return factory;
    }
  }
  return nullptr;
}

}  // namespace

HRESULT OleInitialize(void* /*pvReserved*/) {
  return initialisations.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  int count = initialisations.load();
  while (count > 0 && !initialisations.compare_exchange_weak(count, count - 1)) {
  }
}

HRESULT PortableRegisterClass(LPCOLESTR progId, REFCLSID clsid, IClassFactory* factory) {
  if (progId == nullptr || progId[0] == u'\0' || factory == nullptr) return E_INVALIDARG;
  factory->AddRef();
  IClassFactory* replaced = nullptr;
  IClassFactory* renamed = nullptr;
  {
    std::lock_guard lock(registryMutex);
    // A class registered again replaces its entry; so does another class under the same name.
    replaced = Remove(clsid);
    auto& entries = Registry();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (SameProgId(it->progId, progId)) {
        renamed = it->factory;
        entries.erase(it);
        break;
      }
    }
    entries.push_back({std::u16string(progId), clsid, factory});
  }
  // Released outside the lock: a factory may unregister itself when it goes.
  if (replaced != nullptr) replaced->Release();
  if (renamed != nullptr) renamed->Release();
  return S_OK;
}

HRESULT PortableUnregisterClass(REFCLSID clsid) {
  IClassFactory* factory;
  {
    std::lock_guard lock(registryMutex);
    factory = Remove(clsid);
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  factory->Release();
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (lpclsid == nullptr) return E_INVALIDARG;
  if (lpszProgID == nullptr || lpszProgID[0] == u'\0') return CO_E_CLASSSTRING;
  std::lock_guard lock(registryMutex);
  for (const Entry& entry : Registry()) {
    if (SameProgId(entry.progId, lpszProgID)) {
      *lpclsid = entry.clsid;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD /*dwClsContext*/,
                         REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (initialisations.load() == 0) return CO_E_NOTINITIALIZED;
  IClassFactory* factory = nullptr;
  {
    std::lock_guard lock(registryMutex);
    for (const Entry& entry : Registry()) {
      if (entry.clsid == rclsid) {
        factory = entry.factory;
        factory->AddRef();  // kept alive for the call, even if the class is removed meanwhile
        break;
      }
    }
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  HRESULT hr = CLASS_E_NOAGGREGATION;
  if (pUnkOuter == nullptr) hr = factory->CreateInstance(nullptr, riid, ppv);
  factory->Release();
  return hr;
}
