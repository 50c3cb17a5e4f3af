#include "platform/thread.h"

#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/error.h"

namespace cantaro::platform {
namespace {

static_assert(sizeof(pthread_t) <= sizeof(unsigned long) && std::is_integral_v<pthread_t>,
              "Thread keeps its pthread_t in an unsigned long");

extern "C" void* ThreadEntry(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  try {
    (*body)();
  } catch (...) {
    // An exception may not cross the thread's C entry point; it is a fault in the body.
    std::terminate();
  }
  return nullptr;
}

// glibc places a thread's static thread-local storage at the top of its stack, inside the
// size asked for. Under the sanitizers that storage alone can take most of a megabyte, so
// the total of every loaded module's TLS segment is added to the size a caller asks for.
size_t StaticTlsSize() {
  static const size_t size = [] {
    size_t total = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const auto& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_TLS) {
              *static_cast<size_t*>(data) += ph.p_memsz + (ph.p_align > 0 ? ph.p_align : 0);
            }
          }
          return 0;
        },
        &total);
    return total;
  }();
  return size;
}

size_t RoundedStackSize(size_t requested) {
  size_t size = requested < kMinimumStackSize ? kMinimumStackSize : requested;
  if (size > std::numeric_limits<size_t>::max() / 2) return 0;
  size += StaticTlsSize();
  long page = sysconf(_SC_PAGESIZE);
  auto page_size = static_cast<size_t>(page > 0 ? page : 4096);
  if (size > std::numeric_limits<size_t>::max() - page_size) return 0;
  return (size + page_size - 1) / page_size * page_size;
}

}  // namespace

Thread::Thread(Thread&& other) noexcept : handle_(other.handle_), started_(other.started_) {
  other.started_ = false;
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (started_) pthread_detach(static_cast<pthread_t>(handle_));
    handle_ = other.handle_;
    started_ = other.started_;
    other.started_ = false;
  }
  return *this;
}

Thread::~Thread() {
  if (started_) pthread_detach(static_cast<pthread_t>(handle_));
}

bool Thread::Start(std::function<void()> body, size_t stack_size) {
  if (started_ || !body) {
    SetLastError(kErrInvalidParameter);
    return false;
  }
  size_t size = RoundedStackSize(stack_size);
  pthread_attr_t attr;
  if (size == 0 || pthread_attr_init(&attr) != 0) {
    SetLastError(kErrNotEnoughMemory);
    return false;
  }
  int err = pthread_attr_setstacksize(&attr, size);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle{};
  if (err == 0) err = pthread_create(&handle, &attr, ThreadEntry, owned.get());
  pthread_attr_destroy(&attr);
  if (err != 0) {
    SetLastError(err == EAGAIN ? kErrNotEnoughMemory : ErrorFromErrno(err));
    return false;
  }
  owned.release();  // the new thread owns the body now
  handle_ = static_cast<unsigned long>(handle);
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  // Joining itself (EDEADLK) would wait forever; the thread then stays joinable.
  int err = pthread_join(static_cast<pthread_t>(handle_), nullptr);
  if (err != 0) {
    SetLastError(kErrInvalidParameter);
    return;
  }
  started_ = false;
}

std::mutex& RunLock() {
  static std::mutex lock;
  return lock;
}

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  auto ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SleepMs(unsigned ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  LocalDateTime now;
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  now.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  now.millisecond = static_cast<int>(ts.tv_nsec / 1000000L);
  now.weekday = local.tm_wday;
  return now;
}

int64_t CalendarSeconds() { return static_cast<int64_t>(time(nullptr)); }

}  // namespace cantaro::platform
