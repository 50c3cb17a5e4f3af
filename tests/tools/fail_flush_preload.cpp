// Loaded before the C library into a program under test (LD_PRELOAD): the Nth flush of a
// file (fdatasync or fsync, counted from 1, N from CANTARO_FAIL_FLUSH_AT) fails with EIO,
// or with ENOSPC when CANTARO_FAIL_FLUSH_ENOSPC is set. For tests only.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

long flushes = 0;

int Fails() {
  const char* at = std::getenv("CANTARO_FAIL_FLUSH_AT");
  if (at == nullptr || ++flushes != std::atol(at)) return 0;
  errno = std::getenv("CANTARO_FAIL_FLUSH_ENOSPC") ? ENOSPC : EIO;
  return 1;
}

using FlushCall = int (*)(int);

int Call(const char* name, int fd) {
  auto real = reinterpret_cast<FlushCall>(dlsym(RTLD_NEXT, name));
  return real ? real(fd) : 0;
}

}  // namespace

extern "C" int fdatasync(int fd) {
  if (Fails()) return -1;
  return Call("fdatasync", fd);
}

extern "C" int fsync(int fd) {
  if (Fails()) return -1;
  return Call("fsync", fd);
}
