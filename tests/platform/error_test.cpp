// errno translation and the per-thread last error.
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace cantaro::platform {
namespace {

TEST(PlatformError, ErrnoMapsToSystemNumbers) {
  struct Case {
    int errno_value;
    int error;
  };
  // Several errno values share one number, as EACCES, EPERM and EISDIR share 5. The made-up 123456
  // shows that an unknown value falls back to 87, the same as EINVAL.
  const Case cases[] = {
      {0, kErrNone}, {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},       {EBADF, 6},
      {ENOMEM, 8},   {EROFS, 19},  {EXDEV, 17},  {EIO, 31},         {ETXTBSY, 32},
      {EAGAIN, 33},  {ENOLCK, 36}, {ENOSPC, 39}, {EDQUOT, 39},      {EOPNOTSUPP, 50},
      {ESTALE, 59},  {EEXIST, 80}, {EMLINK, 82}, {EINVAL, 87},      {123456, 87},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorFromErrno(c.errno_value), c.error) << "errno " << c.errno_value;
  }
  errno = ENOSPC;
  EXPECT_EQ(SetLastErrorFromErrno(), kErrDiskFull);
  EXPECT_EQ(LastError(), kErrDiskFull);
}

TEST(PlatformError, LastErrorBelongsToTheThread) {
  SetLastError(kErrSharingViolation);
  int seen = -1;
  std::thread other([&seen] {
    seen = LastError();
    SetLastError(kErrAccessDenied);
  });
  // Joining first ensures that `seen` is written and the other thread has set its own error before
  // either is checked; kErrSharingViolation must survive that here.
  other.join();
  EXPECT_EQ(seen, kErrNone);
  EXPECT_EQ(LastError(), kErrSharingViolation);
}

}  // namespace
}  // namespace cantaro::platform
