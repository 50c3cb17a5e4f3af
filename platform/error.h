// The calling thread's last platform error number.
//
// Every platform call that fails sets this number and reports failure through its
// return value; nothing in platform/ aborts the process, save a failed
// CANTARO_ASSERT of a debug build (a broken programming contract, never a failed call). The numbers
// are the Windows-style system error numbers the rest of the program posts (as 300 + n):
//
//   2 file not found          3 path not found        4 too many open files
//   5 access denied           6 invalid handle        8 not enough memory
//  12 invalid access         19 write protected      21 not ready
//  29 write fault            30 read fault           32 sharing violation
//  33 lock violation         39 disk full            80 file exists
//  82 cannot make            87 invalid parameter   112 disk full (same as 39 for callers)
//
// and, for failures no file operation above describes: 17 not same device (a rename
// across file systems), 31 general failure (an I/O error; reads and writes report it as
// 30 and 29), 36 sharing buffer exceeded (the system ran out of locks), 50 not supported,
// 59 unexpected network error (a network file system went away). The system only ever
// reports 39 for a full disk, never 112: 39 is the number the message table knows.
//
// errno is translated to these numbers in exactly one function, ErrorFromErrno.
#pragma once

namespace cantaro::platform {

enum SystemError : int {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrNotEnoughMemory = 8,
  kErrInvalidAccess = 12,
  kErrNotSameDevice = 17,
  kErrWriteProtect = 19,
  kErrNotReady = 21,
  kErrWriteFault = 29,
  kErrReadFault = 30,
  kErrGeneralFailure = 31,
  kErrSharingViolation = 32,
  kErrLockViolation = 33,
  kErrSharingBufferExceeded = 36,
  kErrDiskFull = 39,
  kErrNotSupported = 50,
  kErrUnexpectedNetworkError = 59,
  kErrFileExists = 80,
  kErrCannotMake = 82,
  kErrInvalidParameter = 87,
};

// The last error number set on this thread (0 when none has been set).
int LastError();

// Sets this thread's last error number.
void SetLastError(int error);

// Maps an errno value to the numbers above (unknown values map to kErrInvalidParameter).
int ErrorFromErrno(int errno_value);

// Sets this thread's last error from errno and returns it.
int SetLastErrorFromErrno();

}  // namespace cantaro::platform
