/*
 * Checks the texts that FormatMessageA gives for status codes, the last error it sets when it
 * refuses, and how it uses the caller's buffer. Most checks go through one helper that turns a
 * call into a string, empty on failure; those that need other flags, no buffer or a view of the
 * bytes behind the text call the function directly. The last error is state shared by all calls,
 * so each check of it has to follow the failing call before another one can replace it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Gives just the characters that the returned length covers: the line end is in, the NUL and the
// unused rest of the buffer are not. A failed call returns 0 and so gives an empty string, and the
// last error stays there for the test to read. A size below 256 tries a short buffer.
std::string Message(HRESULT status, DWORD size = 256, DWORD language = 0) {
  std::string buffer(size, '\0');
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(status), language, buffer.data(), size, nullptr);
  return buffer.substr(0, length);
}

// Looks at the form of the texts and not at their wording. ERROR_MR_MID_NOT_FOUND cannot join this
// list: its text holds %1 and %2, which come out unexpanded and would fail the check for a percent
// sign.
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
    // More than two characters means that there is a text before the line end. It has to be an
    // ASSERT: with an empty string, size() - 2 below would wrap around and substr would throw.
    ASSERT_GT(text.size(), 2u) << std::hex << status;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find('%'), std::string::npos);
  }
}

// Windows' own wording, letter for letter, for every status the layer has a text for: the
// statuses an editor gives that has gone away, fails or refuses, and those of the console.
TEST(FormatMessageA, TheTextsOfWindows) {
  // The expected text includes the line end that the function adds, so a row compares the whole
  // result.
  struct Case {
    HRESULT status;
    const char* text;
  };
  // The two RPC statuses are written as numbers, which also pins what HRESULT_FROM_WIN32 makes of
  // them in the table: 1722 is 0x6BA, and with 0x80070000 it becomes 0x800706BA.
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
      {S_OK, "The operation completed successfully.\r\n"},
      {S_FALSE, "Incorrect function.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
      {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
      {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
      {ERROR_NO_DATA, "The pipe is being closed.\r\n"},
      {ERROR_MR_MID_NOT_FOUND, "The system cannot find message text for message number 0x%1 in "
                               "the message file for %2.\r\n"},
      {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
      {E_NOTIMPL, "Not implemented\r\n"},
      {E_NOINTERFACE, "No such interface supported\r\n"},
      {E_POINTER, "Invalid pointer\r\n"},
      {E_UNEXPECTED, "Catastrophic failure\r\n"},
      {E_ACCESSDENIED, "Access is denied.\r\n"},
      {E_INVALIDARG, "The parameter is incorrect.\r\n"},
      {DISP_E_UNKNOWNINTERFACE, "Unknown interface.\r\n"},
      {DISP_E_MEMBERNOTFOUND, "Member not found.\r\n"},
      {DISP_E_PARAMNOTFOUND, "Parameter not found.\r\n"},
      {DISP_E_NONAMEDARGS, "No named arguments.\r\n"},
      {DISP_E_BADVARTYPE, "Bad variable type.\r\n"},
      {DISP_E_OVERFLOW, "Out of present range.\r\n"},
      {DISP_E_BADINDEX, "Invalid index.\r\n"},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters.\r\n"},
      {DISP_E_DIVBYZERO, "Division by zero.\r\n"},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)\r\n"},
      {REGDB_E_CLASSNOTREG, "Class not registered\r\n"},
      {CO_E_CLASSSTRING, "Invalid class string\r\n"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called.\r\n"},
      {RPC_E_CALL_REJECTED, "Call was rejected by callee.\r\n"},
      {RPC_E_SERVERFAULT, "The server threw an exception.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.status), c.text) << std::hex << c.status;
}

// Goes through the refusals one at a time, each with the last error that belongs to it, and then
// the exact limit of the buffer size.
TEST(FormatMessageA, NoTextOrNoRoomGivesZero) {
  // An id that has no row in the table.
  EXPECT_EQ(Message(static_cast<HRESULT>(0x80041234u)), "");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Eight bytes are too few for the 20 that this text takes, and the result is empty, not the
  // first part of the text.
  EXPECT_EQ(Message(E_FAIL, 8), "");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // An English (United States) system: its own language, its defaults and the order of lookup
  // find the text; a language it has no texts in (1 is Arabic, 0x0407 German) does not.
  for (const DWORD language : {0x0000u, 0x0400u, 0x0800u, 0x0409u}) {
    EXPECT_EQ(Message(E_FAIL, 256, language), "Unspecified error\r\n") << std::hex << language;
  }
  for (const DWORD language : {0x0001u, 0x0407u}) {
    EXPECT_EQ(Message(E_FAIL, 256, language), "") << std::hex << language;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  }
  // Only the system's texts are given.
  char other[64] = "";
  // The id is known and the buffer is large enough, so the missing FORMAT_MESSAGE_FROM_SYSTEM is
  // the only ground for refusal.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(E_FAIL), 0,
                           other, sizeof other, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // No buffer, and no FORMAT_MESSAGE_ALLOCATE_BUFFER to make one: refused, nothing written.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(E_FAIL), 0, nullptr, 256, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Room for the text, its line end and the NUL, exactly; one unit less is refused, and
  // nothing is written past the buffer given.
  const std::string text = "Unspecified error\r\n";
  // 17 characters, CR and LF make 19, and the NUL makes 20: the loop tries sizes 19 and 20.
  const auto fits = static_cast<DWORD>(text.size() + 1);
  for (const DWORD size : {fits - 1, fits}) {
    // Four bytes more than the larger size, filled with a mark, so that a write past the size
    // shows up as a changed mark.
    std::string buffer(fits + 4, '#');
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(E_FAIL), 0, buffer.data(),
                                        size, nullptr);
    // Checked for both outcomes: the marks from size on, five for 19 and four for 20, must still
    // be there.
    EXPECT_EQ(buffer.substr(size), std::string(buffer.size() - size, '#')) << size;
    if (size < fits) {
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    } else {
      EXPECT_EQ(length, text.size());
      // Adding '\0' as a character makes the expected string 20 long, so the comparison covers the
      // NUL, which the returned length leaves out.
      EXPECT_EQ(buffer.substr(0, fits), text + '\0');
    }
  }
}

}  // namespace
