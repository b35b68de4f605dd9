// The one owner of a counted COM interface reference: released when the owner goes.
#pragma once

#include "platform/platform.h"

namespace host {

template <class T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  T* Get() const noexcept { return ptr_; }
  // Where a call that hands out a reference stores it. Whatever was held is let go first.
  T** Put() noexcept {
    Reset();
    return &ptr_;
  }
  // Gives the reference away to a new owner.
  T* Detach() noexcept {
    T* ptr = ptr_;
    ptr_ = nullptr;
    return ptr;
  }
  void Reset() noexcept {
    if (ptr_ != nullptr) {
      T* ptr = ptr_;
      ptr_ = nullptr;
      ptr->Release();
    }
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace host
