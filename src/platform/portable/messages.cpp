// FormatMessageA with FORMAT_MESSAGE_FROM_SYSTEM: the system texts of the status codes that
// the portable layer knows. Inserts (%1) are never expanded, as with
// FORMAT_MESSAGE_IGNORE_INSERTS. The texts are those of an English (United States) Windows:
// language 0 (the system's order of lookup), the user's or the system's default, or en-US
// itself finds them; any other language is one whose texts that system does not have.
#include <cstring>

#include "platform/portable/ole.h"

namespace {

// The id is the whole 32-bit status and is compared as it stands, so a plain Win32 code and the
// HRESULT that wraps it are two ids, each needing its own row: ERROR_INVALID_PARAMETER (87) and
// E_INVALIDARG (0x80070057) share a wording but not a row.
struct Message {
  DWORD id;
  // Without the line end, which FormatMessageA adds; a row that carried its own would come out
  // with two.
  const char* text;
};

// Windows' English texts.
constexpr Message kMessages[] = {
    {static_cast<DWORD>(S_OK), "The operation completed successfully."},
    {static_cast<DWORD>(S_FALSE), "Incorrect function."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {static_cast<DWORD>(E_NOTIMPL), "Not implemented"},
    {static_cast<DWORD>(E_NOINTERFACE), "No such interface supported"},
    {static_cast<DWORD>(E_POINTER), "Invalid pointer"},
    {static_cast<DWORD>(E_FAIL), "Unspecified error"},
    {static_cast<DWORD>(E_UNEXPECTED), "Catastrophic failure"},
    {static_cast<DWORD>(E_ACCESSDENIED), "Access is denied."},
    {static_cast<DWORD>(E_OUTOFMEMORY),
     "Not enough memory resources are available to complete this operation."},
    {static_cast<DWORD>(E_INVALIDARG), "The parameter is incorrect."},
    {static_cast<DWORD>(DISP_E_UNKNOWNINTERFACE), "Unknown interface."},
    {static_cast<DWORD>(DISP_E_MEMBERNOTFOUND), "Member not found."},
    {static_cast<DWORD>(DISP_E_PARAMNOTFOUND), "Parameter not found."},
    {static_cast<DWORD>(DISP_E_TYPEMISMATCH), "Type mismatch."},
    {static_cast<DWORD>(DISP_E_UNKNOWNNAME), "Unknown name."},
    {static_cast<DWORD>(DISP_E_NONAMEDARGS), "No named arguments."},
    {static_cast<DWORD>(DISP_E_BADVARTYPE), "Bad variable type."},
    {static_cast<DWORD>(DISP_E_EXCEPTION), "Exception occurred."},
    {static_cast<DWORD>(DISP_E_OVERFLOW), "Out of present range."},
    {static_cast<DWORD>(DISP_E_BADINDEX), "Invalid index."},
    {static_cast<DWORD>(DISP_E_BADPARAMCOUNT), "Invalid number of parameters."},
    {static_cast<DWORD>(DISP_E_DIVBYZERO), "Division by zero."},
    {static_cast<DWORD>(CLASS_E_NOAGGREGATION),
     "Class does not support aggregation (or class object is remote)"},
    {static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE), "ClassFactory cannot supply requested class"},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), "Class not registered"},
    {static_cast<DWORD>(CO_E_CLASSSTRING), "Invalid class string"},
    {static_cast<DWORD>(CO_E_NOTINITIALIZED), "CoInitialize has not been called."},
    {static_cast<DWORD>(RPC_E_CALL_REJECTED), "Call was rejected by callee."},
    {static_cast<DWORD>(RPC_E_SERVERFAULT), "The server threw an exception."},
    {static_cast<DWORD>(RPC_E_DISCONNECTED),
     "The object invoked has disconnected from its clients."},
    {static_cast<DWORD>(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)),
     "The RPC server is unavailable."},
    {static_cast<DWORD>(HRESULT_FROM_WIN32(RPC_S_CALL_FAILED)),
     "The remote procedure call failed."},
};

// The whole id must match: another English, such as the neutral 0x0009 or the British 0x0809, is
// refused like any foreign language.
bool HasLanguage(DWORD language) {
  return language == 0 || language == 0x0400 || language == 0x0800 || language == 0x0409;
}

// Walks the table from the top and gives the first row's text for this id, so a second row with
// the same id would never be reached. nullptr stands for an unknown id; 0 is a known one, that of
// S_OK.
const char* Find(DWORD id) {
  for (const Message& m : kMessages) {
    if (m.id == id) return m.text;
  }
  return nullptr;
}

}  // namespace

// Writes the text, its line end and a NUL, and returns the length without the NUL. 0 means
// failure: the last error says why and the buffer is untouched. Success leaves the last error as
// it was, so a caller must go by the return value.
DWORD FormatMessageA(DWORD dwFlags, const void* /*lpSource*/, DWORD dwMessageId,
                     DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize,
                     va_list* /*Arguments*/) {
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = Find(dwMessageId);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Tested after the lookup, so an unknown id in a foreign language reports ERROR_MR_MID_NOT_FOUND
  // and not the language.
  if (!HasLanguage(dwLanguageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(text);
  const std::size_t total = length + 2;  // the line end of a system message
  // nSize counts the NUL and total does not. The text of E_FAIL has 17 characters, so total is 19
  // and nSize must be at least 20. A text that does not fit is refused whole, never cut short.
  if (total + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, text, length);
  // Three bytes: CR, LF and the literal's own NUL, which is the only terminator, since the copy
  // above leaves out the one of the text. They end at total + 1, the size checked above.
  std::memcpy(lpBuffer + length, "\r\n", 3);
  return static_cast<DWORD>(total);
}
