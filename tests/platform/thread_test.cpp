// Threads with a stack size, the run lock and the clock.
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <ctime>
#include <mutex>

#include "platform/error.h"

namespace cantaro::platform {
namespace {

// Asks the running thread for its real stack size; 0 means that it could not be read, which fails
// the caller's comparison.
size_t StackSizeOfThisThread() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(PlatformThread, StackSizeHasAFloorAndHonoursLargerRequests) {
  // One request is a single 4096-byte page and the other is 8 MiB; the check expects at least the
  // larger of the request and the floor.
  for (size_t requested : {size_t{4096}, size_t{8} << 20}) {
    SCOPED_TRACE(requested);
    std::atomic<size_t> seen{0};
    Thread thread;
    ASSERT_TRUE(thread.Start([&seen] { seen = StackSizeOfThisThread(); }, requested));
    EXPECT_TRUE(thread.Joinable());
    // The body writes to seen through a reference, so the thread must end before the value is read
    // or goes out of scope.
    thread.Join();
    EXPECT_FALSE(thread.Joinable());
    EXPECT_GE(seen.load(), requested > kMinimumStackSize ? requested : kMinimumStackSize);
  }
}

TEST(PlatformThread, DeepRecursionFitsTheMinimumStack) {
  // A 16 KiB request (what a 32-bit procedure might ask for) gets the floor, so a body
  // using a few hundred KiB of stack runs.
  std::atomic<int> result{0};
  Thread thread;
  ASSERT_TRUE(thread.Start(
      [&result] {
        // volatile keeps the writes at both ends of the 256 KiB block from being optimized away.
        volatile char block[256 * 1024];
        block[0] = 1;
        block[sizeof block - 1] = 2;
        result = block[0] + block[sizeof block - 1];
      },
      16 * 1024));
  thread.Join();
  EXPECT_EQ(result.load(), 3);
}

TEST(PlatformThread, MisuseIsReported) {
  Thread thread;
  EXPECT_FALSE(thread.Start(nullptr, 0));
  EXPECT_EQ(LastError(), kErrInvalidParameter);
  // Holds the body in its loop, so the second Start surely meets a running thread.
  std::atomic<bool> release{false};
  ASSERT_TRUE(thread.Start(
      [&release] {
        while (!release) SleepMs(1);
      },
      0));
  EXPECT_FALSE(thread.Start([] {}, 0));  // already running
  Thread moved = std::move(thread);
  EXPECT_FALSE(thread.Joinable());
  EXPECT_TRUE(moved.Joinable());
  // Must come before the Join, which would otherwise wait forever.
  release = true;
  moved.Join();
  thread.Join();  // joining a thread that is not running does nothing
}

TEST(PlatformThread, RunLockIsOneMutexForTheProcess) {
  EXPECT_EQ(&RunLock(), &RunLock());
  std::atomic<bool> got{true};
  {
    std::lock_guard hold(RunLock());
    Thread other;
    // Another thread has to try, because a thread that already holds a plain mutex must not try it
    // again. The flag starts as true, so false can come only from a refused try_lock.
    ASSERT_TRUE(other.Start([&got] { got = RunLock().try_lock(); }, 0));
    other.Join();
  }
  EXPECT_FALSE(got.load());
}

TEST(PlatformClock, TickCountAndLocalTime) {
  uint32_t before = TickCount();
  SleepMs(30);
  // For example, from 4294967290 to 24 the difference is 30.
  uint32_t elapsed = TickCount() - before;  // unsigned: correct across a wrap
  EXPECT_GE(elapsed, 30u);

  // The two readings bracket Now, so its year must lie between theirs. The finer fields are
  // compared only when both fall in the same second, since any of them may change between two
  // seconds.
  time_t t0 = time(nullptr);
  LocalDateTime now = Now();
  time_t t1 = time(nullptr);
  EXPECT_GE(CalendarSeconds(), static_cast<int64_t>(t1));
  tm lo{}, hi{};
  localtime_r(&t0, &lo);
  localtime_r(&t1, &hi);
  EXPECT_GE(now.year, lo.tm_year + 1900);
  EXPECT_LE(now.year, hi.tm_year + 1900);
  if (t0 == t1) {
    EXPECT_EQ(now.month, lo.tm_mon + 1);
    EXPECT_EQ(now.day, lo.tm_mday);
    EXPECT_EQ(now.hour, lo.tm_hour);
    EXPECT_EQ(now.minute, lo.tm_min);
    EXPECT_EQ(now.second, lo.tm_sec);
    EXPECT_EQ(now.weekday, lo.tm_wday);
  }
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

}  // namespace
}  // namespace cantaro::platform
