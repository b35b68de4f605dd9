// Off Windows the portable platform layer keeps the class registry: linking this object file in
// makes "JED.App" creatable through CLSIDFromProgID and CoCreateInstance.
#include "com_ptr.h"
#include "jedsim.h"
#include "text.h"

namespace {

// Registers the class when the program starts and removes it when the program ends, so that the
// registry gives its reference on the factory back. The registry's table is made during the
// registration, so it is destroyed after this object.
struct Registration {
  Registration() {
    // The registry takes a reference of its own.
    const jedsim::ComPtr<IClassFactory> factory(jedsim::NewAppFactory());
    const jedsim::OleString progId = jedsim::Ole(jedsim::kProgId);
    registered =
        SUCCEEDED(PortableRegisterClass(progId.c_str(), jedsim::kAppClsid, factory.Get()));
  }
  ~Registration() {
    if (registered) PortableUnregisterClass(jedsim::kAppClsid);
  }
  bool registered = false;
};

const Registration kRegistration;

}  // namespace
