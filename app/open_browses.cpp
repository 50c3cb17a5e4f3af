/*
 * Keeps a mutex-guarded multiset with one thread number per live OpenBrowse object, and posts a
 * gain-focus event to the threads found in it.
 */
#include "app/open_browses.h"

#include <mutex>
#include <set>

#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"

namespace cantaro::app {
namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}
std::multiset<int>& Threads() {
  static std::multiset<int> threads;
  return threads;
}

}  // namespace

OpenBrowse::OpenBrowse() : thread_(window::ThreadNumber()) {
  std::lock_guard lock(Mutex());
  Threads().insert(thread_);
}

OpenBrowse::~OpenBrowse() {
  std::lock_guard lock(Mutex());
  // Erases by iterator so that one entry goes; erasing by value would also drop other browses on
  // the same thread.
  if (auto it = Threads().find(thread_); it != Threads().end()) Threads().erase(it);
}

void RefreshOpenBrowses() {
  // Copied under the lock and used after its release, so the mutex is not held while posting. The
  // set also reduces two browses on one thread to a single event.
  std::set<int> threads;
  {
    std::lock_guard lock(Mutex());
    threads.insert(Threads().begin(), Threads().end());
  }
  const int self = window::ThreadNumber();
  for (int thread : threads)
    if (thread != self && thread > 0) window::Post(window::kEventGainFocus, 0, thread);
}

}  // namespace cantaro::app
