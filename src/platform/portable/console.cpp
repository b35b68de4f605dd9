// Console handles over file descriptors: GetStdHandle, GetFileType, ReadFile, WriteFile.
// A handle is the descriptor's number plus one (PortableHandleOf).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

#include "platform/portable/ole.h"

namespace {

// The descriptor of a handle: below 0 for the null handle and INVALID_HANDLE_VALUE, which name
// none. The program's handles come from PortableHandleOf, so their descriptors fit an int.
int Descriptor(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

DWORD ErrorOf(int error) {
  switch (error) {
    case EBADF: return ERROR_INVALID_HANDLE;
    case EPIPE: case ECONNRESET: return ERROR_BROKEN_PIPE;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EINVAL: case EFAULT: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

// Terminals whose last read ended between the CR and the LF of a line end: the LF is the
// first byte of their next read.
std::mutex pendingMutex;
std::unordered_set<int>& PendingLineFeeds() {
  static std::unordered_set<int> descriptors;
  return descriptors;
}

bool TakePendingLineFeed(int fd) {
  std::lock_guard lock(pendingMutex);
  return PendingLineFeeds().erase(fd) != 0;
}

void KeepPendingLineFeed(int fd) {
  std::lock_guard lock(pendingMutex);
  PendingLineFeeds().insert(fd);
}

ssize_t ReadRetrying(int fd, void* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Reads from a terminal, each LF delivered as CR LF, never more than `size` bytes. Half of
// `size` is read at most, so that the output can overrun by one byte only, and that byte is
// always the LF of a CR LF: it is kept for the next read.
ssize_t ReadTerminal(int fd, char* out, std::size_t size) {
  if (TakePendingLineFeed(fd)) {
    out[0] = '\n';
    return 1;
  }
  const std::size_t wanted = (size + 1) / 2;
  const ssize_t got = ReadRetrying(fd, out, wanted);
  if (got <= 0) return got;
  std::size_t lineFeeds = 0;
  for (ssize_t i = 0; i < got; ++i) lineFeeds += out[i] == '\n';
  std::size_t length = static_cast<std::size_t>(got) + lineFeeds;
  if (length > size) {  // only when every byte read was an LF
    KeepPendingLineFeed(fd);
    length = size;
  }
  // Expands from the back, in place.
  std::size_t to = static_cast<std::size_t>(got) + lineFeeds;
  for (ssize_t from = got - 1; from >= 0; --from) {
    const char c = out[from];
    if (c == '\n') {
      if (--to < size) out[to] = '\n';
      out[--to] = '\r';
    } else {
      out[--to] = c;
    }
  }
  return static_cast<ssize_t>(length);
}

// write(2) with SIGPIPE held back: a pipe whose reader has gone gives EPIPE, and the signal it
// raised, if it was not already waiting, is taken away again.
ssize_t WriteWithoutSignal(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal, previous, waiting;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigpending(&waiting);
  const bool wasWaiting = sigismember(&waiting, SIGPIPE) == 1;
  ssize_t written;
  do {
    written = write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !wasWaiting) {
    const timespec now = {0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

// Whether standard error was open when the process started. A descriptor 2 opened later is
// some file of the program's own, which the debugger's channel must not write into.
const bool kStandardErrorAtStart = IsOpen(STDERR_FILENO);

// What ReadFile and WriteFile check first: the count of bytes done is 0 until some are, the
// handle must be a descriptor, and a buffer must be given for any bytes (else `noBuffer`, the
// error that Windows gives). Gives the descriptor, or -1 with the last error set.
int TransferDescriptor(HANDLE handle, const void* buffer, DWORD size, DWORD* done,
                       DWORD noBuffer) {
  if (done != nullptr) *done = 0;
  const int fd = Descriptor(handle);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (buffer == nullptr && size != 0) {
    SetLastError(noBuffer);
    return -1;
  }
  return fd;
}

}  // namespace

HANDLE PortableHandleOf(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

HANDLE GetStdHandle(DWORD nStdHandle) {
  int fd;
  switch (nStdHandle) {
    case STD_INPUT_HANDLE: fd = STDIN_FILENO; break;
    case STD_OUTPUT_HANDLE: fd = STDOUT_FILENO; break;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return INVALID_HANDLE_VALUE;
  }
  if (!IsOpen(fd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  return PortableHandleOf(fd);
}

DWORD GetFileType(HANDLE hFile) {
  struct stat info;
  const int fd = Descriptor(hFile);
  if (fd < 0 || fstat(fd, &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  if (S_ISCHR(info.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return FILE_TYPE_DISK;
  SetLastError(ERROR_SUCCESS);
  return FILE_TYPE_UNKNOWN;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead,
              DWORD* lpNumberOfBytesRead, void* /*lpOverlapped*/) {
  const int fd = TransferDescriptor(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                                    ERROR_NOACCESS);
  if (fd < 0) return FALSE;
  if (nNumberOfBytesToRead == 0) return TRUE;
  const std::size_t size = nNumberOfBytesToRead;
  const ssize_t got = isatty(fd) ? ReadTerminal(fd, static_cast<char*>(lpBuffer), size)
                                 : ReadRetrying(fd, lpBuffer, size);
  if (got < 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = static_cast<DWORD>(got);
  return TRUE;  // 0 bytes: the end of the input
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* /*lpOverlapped*/) {
  const int fd = TransferDescriptor(hFile, lpBuffer, nNumberOfBytesToWrite,
                                    lpNumberOfBytesWritten, ERROR_INVALID_USER_BUFFER);
  if (fd < 0) return FALSE;
  const char* data = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const ssize_t written = WriteWithoutSignal(fd, data + done, nNumberOfBytesToWrite - done);
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;  // nothing taken: no room left
      if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
      // A pipe that does not wait takes what fits, perhaps nothing, and the write succeeds.
      if (error == EAGAIN) return TRUE;
      SetLastError(error == EPIPE ? ERROR_NO_DATA : ErrorOf(error));
      return FALSE;
    }
    done += static_cast<DWORD>(written);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  return TRUE;
}

void OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr || !kStandardErrorAtStart) return;
  const char* rest = lpOutputString;
  std::size_t size = std::strlen(rest);
  while (size > 0) {
    const ssize_t written = WriteWithoutSignal(STDERR_FILENO, rest, size);
    if (written <= 0) return;  // dropped: the channel has no reader, or no room
    rest += written;
    size -= static_cast<std::size_t>(written);
  }
}
