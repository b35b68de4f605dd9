// The one owner of a COM interface reference in the server wrappers: it releases what it holds
// when it is destroyed or reset, and nothing else in these wrappers calls Release.
#pragma once

#include <utility>

namespace jedsim::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Takes over a reference that the caller already holds.
  explicit ComPtr(T* adopted) noexcept : ptr_(adopted) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  void Reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace jedsim::win32
