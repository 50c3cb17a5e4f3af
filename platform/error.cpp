/*
 * Keeps one error number per thread and turns errno values into it through a single switch. A
 * failing caller either stores a number directly or has the current errno translated and stored in
 * one step; the number then stays until the same thread stores another.
 */
#include "platform/error.h"

#include <cerrno>

namespace cantaro::platform {
namespace {
thread_local int last_error = kErrNone;
}  // namespace

int LastError() { return last_error; }

void SetLastError(int error) { last_error = error; }

int ErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return kErrNone;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EROFS: return kErrWriteProtect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kErrNotReady;
    case EIO: return kErrGeneralFailure;
    case EXDEV: return kErrNotSameDevice;
    case EBUSY:
    case ETXTBSY: return kErrSharingViolation;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too; adding its own case
    // would not compile.
    case EAGAIN:
    case EDEADLK: return kErrLockViolation;
    case ENOLCK: return kErrSharingBufferExceeded;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EOPNOTSUPP: return kErrNotSupported;
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ESTALE: return kErrUnexpectedNetworkError;
    case EEXIST: return kErrFileExists;
    case EMLINK: return kErrCannotMake;
    default: return kErrInvalidParameter;
  }
}

int SetLastErrorFromErrno() {
  // Call this straight after the failing call, since a library call in between may overwrite
  // errno; ENOSPC, for example, stores and returns 39.
  int error = ErrorFromErrno(errno);
  SetLastError(error);
  return error;
}

}  // namespace cantaro::platform
