// The song file open routine on prepared files: missing, already open, locked once, locked
// by another process, a declaration that does not match, keys to rebuild (Yes and No), a
// file that cannot be created.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/ensure_file_open.h"
#include "tests/app/open_fixture.h"

namespace cantaro::app {
namespace {

using ::testing::ExitedWithCode;

bool Contains(const std::vector<int>& ops, int op) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

TEST_F(SongFolderTest, MissingFileIsCreatedEmptyAndOpenedWithoutAMessage) {
  EnsureFileOpen(file_);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/krd.VDB"));
  EXPECT_EQ(access::CallFile(vdb::kOpCountRecords, file_), 0);
  EXPECT_EQ(values::GetErrorCode(), 0);
  // Opening again finds it open (52): still no message, no error left.
  EnsureFileOpen(file_);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

TEST_F(SongFolderTest, LockedFileIsOpenedOnceMoreAfterTheRecoverOption) {
  CreateClosed();
  Script();
  script.open_errors = {32};
  EnsureFileOpen(file_);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(script.options, std::vector<std::string>{"Recover=10"});
  EXPECT_EQ(std::count(script.operations.begin(), script.operations.end(), vdb::kOpOpenFile), 2);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

// The open reports damaged keys (46); the rebuild is the VDB driver's own.
TEST_F(SongFolderTest, DamagedKeysAnsweredYesAreRebuiltAndTheFileReopened) {
  CreateClosed();
  access::CallFile(vdb::kOpOpenFile, file_, {0x42});
  for (const char* artist : {"Blur", "Abba"}) {
    std::memset(&Song(), ' ', sizeof(SongRecord));
    Song().release_date = 0;
    std::memcpy(Song().artist, artist, 4);
    access::CallFile(vdb::kOpAddRecord, file_);
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  access::CallFile(vdb::kOpCloseFile, file_);
  Script();
  script.open_errors = {46};
  answers_ = {kButtonYes};
  EnsureFileOpen(file_);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Invalid Key"});
  EXPECT_EQ(shown_[0].text, dir_ + "/krd key file is invalid.  Do you want to rebuild the key?");
  auto build = std::find(script.operations.begin(), script.operations.end(), vdb::kOpBuildKeys);
  ASSERT_NE(build, script.operations.end());
  EXPECT_TRUE(Contains({build, script.operations.end()}, vdb::kOpOpenFile));
  // Both songs are there, in key order.
  access::CallKey(vdb::kOpSetKeyStart, decl_->Key(0));
  access::CallFile(vdb::kOpReadNext, file_);
  EXPECT_EQ(std::string(Song().artist, 4), "Abba");
  access::CallFile(vdb::kOpReadNext, file_);
  EXPECT_EQ(std::string(Song().artist, 4), "Blur");
  EXPECT_EQ(values::GetErrorCode(), 0);
}

using OpenRoutineDeathTest = SongFolderTest;

TEST_F(OpenRoutineDeathTest, DamagedKeysAnsweredNoEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CreateClosed();
  Script();
  script.open_errors = {46};
  answers_ = {kButtonNo};
  EXPECT_EXIT(EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
              "\\[Invalid Key\\] .*/krd key file is invalid.*\nHalt: Invalid Key!");
}

TEST_F(OpenRoutineDeathTest, RebuildThatFailsEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CreateClosed();
  Script();
  answers_ = {kButtonYes, kButtonOk};
  // A driver that cannot rebuild keys (80) is told apart from one that tried and failed.
  script.open_errors = {46};
  script.build_error = 80;
  EXPECT_EXIT(EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
              "\\[Key Rebuild Error\\] Error: \\(Rebuilding keys is not available yet \\(80\\)\\) "
              "repairing key for .*/krd\\.  Press OK to end this application\\.\nHalt: Error "
              "Rebuilding Key!");
  script.open_errors = {46};
  script.build_error = 5;
  EXPECT_EXIT(
      EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
      "Error: \\(Access Denied \\(5\\)\\) repairing key for .*/krd.*\nHalt: Error Rebuilding");
}

TEST_F(OpenRoutineDeathTest, DeclarationThatDoesNotMatchTheFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto other = access::CopyDeclaration(*SongFile(), dir_ + "/krd", 0x10);
  other->keys[0].attributes = 1;  // the file was made with a different key
  access::CallFile(vdb::kOpCreateTable, &other->file);
  ASSERT_EQ(values::GetErrorCode(), 0);
  EXPECT_EXIT(
      EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
      "\\[Invalid File\\] Error: \\(.* \\(47\\)\\) accessing .*/krd\\.  Press OK to end this "
      "application\\.\nHalt: Invalid File!");
}

TEST_F(OpenRoutineDeathTest, FileThatCannotBeCreatedEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Script();
  script.create_error = 5;
  EXPECT_EXIT(EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
              "\\[File Creation Error\\] Error: \\(Access Denied \\(5\\)\\) creating .*/krd\\.  "
              "Press OK to end this application\\.\nHalt: File Creation Error!");
}

// A folder that does not exist is not a missing file (3, not 2): nothing is created.
TEST_F(OpenRoutineDeathTest, FileInAMissingFolderIsADiskError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto nowhere = access::CopyDeclaration(*SongFile(), dir_ + "/no/such/folder/krd", 0x10);
  EXPECT_EXIT(EnsureFileOpen(&nowhere->file), ExitedWithCode(kFileErrorExitCode),
              "\\[File Access Error\\] File \\(.*/no/such/folder/krd\\) could not be opened\\.  "
              "Error: Path Not Found \\(3\\)\\.\nHalt: Disk Error");
}

TEST_F(OpenRoutineDeathTest, CreatedFileThatWillNotOpenEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Script();
  script.open_errors = {2, 5};
  EXPECT_EXIT(EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
              "\\[File Creation Error\\] Error: \\(Access Denied \\(5\\)\\) opening created "
              "file:.*/krd\\..*\nHalt: File Creation Error!");
}

TEST_F(OpenRoutineDeathTest, MissingFileWithoutCreateIsADiskError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EnsureFileOpen(file_, /*create_allowed=*/false), ExitedWithCode(kFileErrorExitCode),
              "\\[File Access Error\\] File \\(.*/krd\\) could not be opened\\.  Error: .* "
              "\\(2\\)\\.\nHalt: Disk Error");
}

// A song file that is not a VDB file at all (here: text) is refused with a message and
// the program ends; nothing is created over it.
TEST_F(OpenRoutineDeathTest, FileThatIsNotASongFileEndsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    std::FILE* f = std::fopen((dir_ + "/krd.VDB").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 300; ++i) std::fputs("not a song file\n", f);
    std::fclose(f);
  }
  EXPECT_EXIT(
      EnsureFileOpen(file_), ExitedWithCode(kFileErrorExitCode),
      "\\[File Access Error\\] File \\(.*/krd\\) could not be opened\\.  Error: Invalid Data "
      "File \\(36\\)\\.\nHalt: Disk Error");
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/krd.VDB"), 300u * 16u);
}

// Another process holds the file open for itself alone (read and write, deny all): our
// open is refused, and after the message the program ends with "Disk Error".
TEST_F(OpenRoutineDeathTest, FileLockedByAnotherProcessIsADiskError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CreateClosed();
  auto locker = [this] {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(release[1]);
      access::CallFile(vdb::kOpOpenFile, file_, {0x12});
      char status = values::GetErrorCode() == 0 ? 'y' : 'n';
      if (write(ready[1], &status, 1) != 1) _exit(3);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char status = 0;
    if (read(ready[0], &status, 1) != 1 || status != 'y') std::abort();
    return release[1];  // closed when this process ends: the locker then ends too
  };
  EXPECT_EXIT(
      {
        locker();
        EnsureFileOpen(file_);
      },
      ExitedWithCode(kFileErrorExitCode),
      "\\[File Access Error\\] File \\(.*/krd\\) could not be opened\\.  Error: Access Denied "
      "\\(5\\)\\.\nHalt: Disk "
      "Error");
}

}  // namespace
}  // namespace cantaro::app
