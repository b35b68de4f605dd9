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
      E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY, E_INVALIDARG,
      DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND, DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH,
      DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS, DISP_E_BADVARTYPE, DISP_E_EXCEPTION,
      DISP_E_OVERFLOW, DISP_E_BADINDEX, DISP_E_BADPARAMCOUNT, DISP_E_DIVBYZERO,
      CLASS_E_NOAGGREGATION, CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG, CO_E_CLASSSTRING,
      CO_E_NOTINITIALIZED};
  for (const HRESULT status : statuses) {
    const std::string text = Message(status);
    ASSERT_GT(text.size(), 2u) << std::hex << status;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find('%'), std::string::npos);
  }
  EXPECT_EQ(Message(E_FAIL), "Unspecified error\r\n");
  EXPECT_EQ(Message(DISP_E_UNKNOWNNAME), "Unknown name.\r\n");
  EXPECT_EQ(Message(DISP_E_EXCEPTION), "Exception occurred.\r\n");
  EXPECT_EQ(Message(DISP_E_TYPEMISMATCH), "Type mismatch.\r\n");
}

TEST(FormatMessageA, NoTextOrNoRoomGivesZero) {
  EXPECT_EQ(Message(static_cast<HRESULT>(0x80041234u)), "");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  EXPECT_EQ(Message(E_FAIL, 8), "");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
