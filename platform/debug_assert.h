// CANTARO_ASSERT(condition): a check of a programming contract (an index in range, an
// argument that must not be null), never of data read from a file or typed by a user,
// which are errors the caller reports. A debug build prints the condition, file and line
// to stderr and aborts when it fails; a release build (NDEBUG defined) compiles it out
// and does not evaluate the condition.
#pragma once

#ifdef NDEBUG

#define CANTARO_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))

#else

#include <cstdio>
#include <cstdlib>

namespace cantaro::platform {

[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace cantaro::platform

#define CANTARO_ASSERT(condition)     \
  ((condition) ? static_cast<void>(0) \
               : ::cantaro::platform::AssertionFailed(#condition, __FILE__, __LINE__))

#endif
