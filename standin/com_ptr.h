// The owner of a COM interface reference inside jedsim: it releases what it holds when it is
// destroyed or reset, so that no path, an early return or an exception included, forgets a
// reference. Nothing else in jedsim calls Release on a reference it holds. (jedsim has this of
// its own rather than the program's, see README.md.)
#pragma once

#include <utility>

namespace jedsim {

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

  // Hands the reference over to the caller, who owes its Release.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(ptr_, nullptr); }

  void Reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace jedsim
