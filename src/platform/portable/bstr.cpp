// BSTR: a 32-bit byte count, the UTF-16 characters, a NUL character. The BSTR points at the
// characters.
#include <cstdlib>
#include <cstring>

#include "platform/portable/ole.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The byte count must fit in 32 bits, with the prefix and the NUL beside it.
constexpr UINT kMaxLength = (0xFFFFFFFFu - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR);

std::uint32_t* Header(BSTR s) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(s) - kPrefix);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > kMaxLength) return nullptr;
  const std::size_t bytes = std::size_t{ui} * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (strIn != nullptr) {
    std::memcpy(chars, strIn, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[ui] = u'\0';
  return chars;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString == nullptr) return;
  std::free(Header(bstrString));
}

UINT SysStringLen(BSTR pbstr) {
  if (pbstr == nullptr) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, Header(pbstr), kPrefix);
  return bytes / sizeof(OLECHAR);
}
