// GoogleTest's Notification (a thread waits until another lets it start) for the Windows cross
// build. The cross compiler's win32 thread model has no std::mutex or std::condition_variable,
// which GoogleTest's own Notification is made of, so GoogleTest is given this one
// (GTEST_HAS_NOTIFICATION_). cmake/GradixTesting.cmake has it read before any other header:
// GoogleTest's own sources (GRADIX_GTEST_NOTIFICATION_BODY) see the whole class, a manual-reset
// event; the tests, which only pass pointers to it around, see its name alone and no windows.h.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

#ifdef GRADIX_GTEST_NOTIFICATION_BODY
#include <windows.h>
#endif

namespace testing::internal {

#ifdef GRADIX_GTEST_NOTIFICATION_BODY
class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};
#else
class Notification;
#endif

}  // namespace testing::internal
