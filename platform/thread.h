// Threads, the process-wide run lock, the tick count and the local date and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace cantaro::platform {

// Stacks smaller than this are raised to it: the sizes a procedure asks for were chosen
// for 32-bit code, and 64-bit C++ (and the sanitizers) need much more.
inline constexpr size_t kMinimumStackSize = 1024 * 1024;

// A joinable thread with a chosen stack size. Destroying a Thread that was started and
// not joined detaches it.
class Thread {
 public:
  Thread() = default;
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Starts `body` on a new thread with at least `stack_size` bytes of stack. False with
  // LastError set when the system refuses.
  bool Start(std::function<void()> body, size_t stack_size);
  bool Joinable() const { return started_; }
  // Waits for the thread to end. Does nothing for a thread not started; a thread joining
  // itself gets LastError 87 and stays joinable.
  void Join();

 private:
  unsigned long handle_ = 0;  // pthread_t
  bool started_ = false;
};

// The process-wide run lock: only the thread holding it runs application code. It is a
// plain mutex; a thread gives it up while it waits for input.
std::mutex& RunLock();

// Milliseconds since an arbitrary fixed point (monotonic; wraps like a 32-bit count).
uint32_t TickCount();

// Sleeps the calling thread for `ms` milliseconds.
void SleepMs(unsigned ms);

struct LocalDateTime {
  int year = 0, month = 0, day = 0;      // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;  // 0-23, 0-59, 0-59
  int millisecond = 0;                   // 0-999
  int weekday = 0;                       // 0 Sunday .. 6 Saturday
};

// The local date and time now.
LocalDateTime Now();

// Seconds since 1970-01-01 00:00 UTC (calendar time).
int64_t CalendarSeconds();

}  // namespace cantaro::platform
