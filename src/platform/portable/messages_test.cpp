#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

std::string Message(HRESULT status, DWORD size = 256) {
  std::string buffer(size, '\0');
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(status), 0, buffer.data(), size, nullptr);
  return buffer.substr(0, length);
}

TEST(FormatMessageA, EveryStatusOfTheLayerHasALine) {
  const HRESULT statuses[] = {
      E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_ACCESSDENIED, E_OUTOFMEMORY,
      E_INVALIDARG, DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND, DISP_E_PARAMNOTFOUND,
      DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS, DISP_E_BADVARTYPE,
      DISP_E_EXCEPTION, DISP_E_OVERFLOW, DISP_E_BADINDEX, DISP_E_BADPARAMCOUNT,
      DISP_E_DIVBYZERO, CLASS_E_NOAGGREGATION, CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG,
      CO_E_CLASSSTRING, CO_E_NOTINITIALIZED, RPC_E_CALL_REJECTED, RPC_E_SERVERFAULT,
      RPC_E_DISCONNECTED, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
      HRESULT_FROM_WIN32(RPC_S_CALL_FAILED)};
  for (const HRESULT status : statuses) {
    const std::string text = Message(status);
    ASSERT_GT(text.size(), 2u) << std::hex << status;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find('%'), std::string::npos);
  }
}

// Windows' own wording, for the statuses an editor gives that has gone away, fails or refuses.
TEST(FormatMessageA, TheTextsOfWindows) {
  struct Case {
    HRESULT status;
    const char* text;
  };
  const Case cases[] = {
      {E_FAIL, "Unspecified error\r\n"},
      {DISP_E_UNKNOWNNAME, "Unknown name.\r\n"},
      {DISP_E_EXCEPTION, "Exception occurred.\r\n"},
      {DISP_E_TYPEMISMATCH, "Type mismatch.\r\n"},
      {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
      {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients.\r\n"},
      {static_cast<HRESULT>(0x800706BAu), "The RPC server is unavailable.\r\n"},
      {static_cast<HRESULT>(0x800706BEu), "The remote procedure call failed.\r\n"},
      {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.status), c.text) << std::hex << c.status;
}

TEST(FormatMessageA, NoTextOrNoRoomGivesZero) {
  EXPECT_EQ(Message(static_cast<HRESULT>(0x80041234u)), "");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(Message(E_FAIL, 8), "");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // Room for the text, its line end and the NUL, exactly; one unit less is refused, and
  // nothing is written past the buffer given.
  const std::string text = "Unspecified error\r\n";
  const auto fits = static_cast<DWORD>(text.size() + 1);
  for (const DWORD size : {fits - 1, fits}) {
    std::string buffer(fits + 4, '#');
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(E_FAIL), 0, buffer.data(),
                                        size, nullptr);
    EXPECT_EQ(buffer.substr(size), std::string(buffer.size() - size, '#')) << size;
    if (size < fits) {
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    } else {
      EXPECT_EQ(length, text.size());
      EXPECT_EQ(buffer.substr(0, fits), text + '\0');
    }
  }
}

}  // namespace
