// Off Windows the portable platform layer keeps the class registry: linking this object file in
// makes "JED.App" creatable through CLSIDFromProgID and CoCreateInstance.
#include "jedsim.h"
#include "text.h"

namespace {

const bool gRegistered = [] {
  IClassFactory* factory = jedsim::NewAppFactory();
  const jedsim::OleString progId = jedsim::Ole(jedsim::kProgId);
  const HRESULT hr = PortableRegisterClass(progId.c_str(), jedsim::kAppClsid, factory);
  factory->Release();  // the registry holds its own reference
  return SUCCEEDED(hr);
}();

}  // namespace
