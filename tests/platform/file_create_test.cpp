// New files: created exclusively, never through a dangling link, and temporary files that
// leave nothing behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/platform/temp_dir.h"

namespace cantaro::platform {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

TEST(FileCreate, ADanglingLinkIsRefusedNotFollowedAndALinkToAFileOpens) {
  TempDir dir;
  const std::string target = dir.File("elsewhere");
  const std::string link = dir.File("songs.VDB");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  File f;
  EXPECT_FALSE(f.Open(link, kAccessReadWrite | kShareDenyNone | kOpenCreate));
  EXPECT_EQ(LastError(), kErrAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Once the link points at a file, it is opened as that file.
  WriteWholeFile(target, "abc");
  ASSERT_TRUE(f.Open(link, kAccessReadWrite | kShareDenyNone | kOpenCreate));
  char back[3];
  EXPECT_EQ(f.ReadAt(0, back, 3), 3);
  // A missing file is created.
  File made;
  EXPECT_TRUE(made.Open(dir.File("new.VDB"), kAccessReadWrite | kShareDenyNone | kOpenCreate));
  EXPECT_TRUE(FileExists(dir.File("new.VDB")));
}

// A temporary file has no name from the start, so nothing is left in the temporary
// directory while it is open, after it is closed, or when its process is killed.
TEST(FileCreate, TemporaryFilesLeaveNothingBehindEvenWhenKilled) {
  TempDir dir;
  const char* old_tmp = getenv("TMPDIR");
  std::string saved = old_tmp ? old_tmp : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  File f;
  ASSERT_TRUE(f.OpenTemporary());
  ASSERT_TRUE(f.WriteAt(1000, "run", 3));
  char back[3];
  EXPECT_EQ(f.ReadAt(1000, back, 3), 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  pid_t child = fork();
  if (child == 0) {
    File g;
    if (!g.OpenTemporary() || !g.WriteAt(0, "spill", 5)) _exit(1);
    ::kill(::getpid(), SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  f.Close();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  setenv("TMPDIR", (dir.path() + "/missing").c_str(), 1);
  EXPECT_FALSE(f.OpenTemporary());
  EXPECT_EQ(LastError(), kErrPathNotFound);
  if (old_tmp) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace cantaro::platform
