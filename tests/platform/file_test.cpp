// Opening, positioned I/O, the write-limit hook, file operations and temporary files.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"
#include "tests/platform/temp_dir.h"

namespace cantaro::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// Read-write access that denies nothing to other openers; tests add kOpenCreate where the file may
// not exist yet.
constexpr unsigned kShared = kAccessReadWrite | kShareDenyNone;

TEST(FileOpen, ReportsWhyItFailed) {
  TempDir dir;
  mkdir(dir.File("sub").c_str(), 0777);
  struct Case {
    const char* name;
    std::string path;
    unsigned mode;
    int error;
  };
  // The three mode rows name the directory that the access-denied row uses, so their different
  // codes show that bad mode bits are reported ahead of anything the path would cause. The NUL row
  // needs its explicit length 3, because a plain literal would end at its first character; cut at
  // the NUL, the path would name the existing folder.
  const Case cases[] = {
      {"missing file", dir.File("none.vdb"), kShared, kErrFileNotFound},
      {"missing directory", dir.File("nodir/none.vdb"), kShared, kErrPathNotFound},
      {"missing directory with create", dir.File("nodir/x.vdb"), kShared | kOpenCreate,
       kErrPathNotFound},
      {"a directory", dir.File("sub"), kAccessRead, kErrAccessDenied},
      {"empty path", "", kAccessRead, kErrInvalidParameter},
      {"NUL in the path", dir.File("sub") + std::string("\0/x", 3), kShared | kOpenCreate,
       kErrInvalidParameter},
      {"access bits 3", dir.File("sub"), 0x03, kErrInvalidAccess},
      {"unknown sharing", dir.File("sub"), 0x50, kErrInvalidAccess},
      {"unknown flag", dir.File("sub"), 0x200, kErrInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, so the IsOpen check speaks of this failed Open alone.
    File file;
    EXPECT_FALSE(file.Open(c.path, c.mode));
    EXPECT_EQ(LastError(), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(FileOpen, CreateFlagCreatesAndKeepsExistingContent) {
  TempDir dir;
  std::string path = dir.File("new.vdb");
  File file;
  ASSERT_TRUE(file.Open(path, kAccessReadWrite | kShareDenyAll | kOpenCreate));
  EXPECT_EQ(file.Length(), 0);
  ASSERT_TRUE(file.WriteAt(0, "abc", 3));
  // The first opening denied all sharing, and the same object is opened again below, so it has to
  // let go of the file first.
  file.Close();
  ASSERT_TRUE(file.Open(path, kShared | kOpenCreate));
  // Still three bytes: kOpenCreate makes a file that is absent but does not truncate one that is
  // there.
  EXPECT_EQ(file.Length(), 3);
  EXPECT_EQ(file.Mode(), kShared | kOpenCreate);
  EXPECT_EQ(file.Path(), path);
}

TEST(FileOpen, ReadOnlyFileRefusesWriteAccessUnlessRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TempDir dir;
  std::string path = dir.File("ro.vdb");
  WriteWholeFile(path, "x");
  // The content has to be written before the permission goes, since the helper could not open the
  // file for writing afterwards.
  chmod(path.c_str(), 0444);
  File file;
  EXPECT_FALSE(file.Open(path, kShared));
  EXPECT_EQ(LastError(), kErrAccessDenied);
  // The same object opens the same path after the refusal, so a failed Open leaves it usable and
  // the permission blocks only the write access.
  EXPECT_TRUE(file.Open(path, kAccessRead | kShareDenyNone));
}

TEST(FileIo, ReadsAndWritesAt64BitOffsets) {
  TempDir dir;
  File file;
  ASSERT_TRUE(file.Open(dir.File("big.vdb"), kShared | kOpenCreate));
  // The value is 5368709123; cut to 32 bits it would be 1073741827, so an offset that lost its
  // high half would show as a wrong Length below.
  const uint64_t far = (uint64_t{5} << 30) + 3;  // a sparse file beyond 4 GiB
  ASSERT_TRUE(file.WriteAt(far, "tail", 4)) << LastError();
  EXPECT_EQ(file.Length(), static_cast<int64_t>(far + 4));
  char buffer[8] = {};
  EXPECT_EQ(file.ReadAt(far, buffer, sizeof buffer), 4);  // short at the end of file
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // Reading exactly at the end gives 0, which callers must tell apart from the -1 of a failure.
  EXPECT_EQ(file.ReadAt(far + 4, buffer, sizeof buffer), 0);
  EXPECT_EQ(file.ReadAt(100, buffer, 2), 2);  // the hole reads as zeros
  // The first read left 't' in this byte, so a zero here shows that the hole was really read.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(file.Flush());
  ASSERT_TRUE(file.SetLength(10));
  EXPECT_EQ(file.Length(), 10);
  EXPECT_EQ(file.ReadAt(far, buffer, 4), 0);
  // An offset of 2^63 does not fit a signed 64-bit file position, so it is refused as a bad
  // parameter and not treated as a read past the end.
  EXPECT_EQ(file.ReadAt(uint64_t{1} << 63, buffer, 4), -1);
  EXPECT_EQ(LastError(), kErrInvalidParameter);
}

TEST(FileIo, AccessModeLimitsReadAndWrite) {
  TempDir dir;
  std::string path = dir.File("modes.vdb");
  WriteWholeFile(path, "0123456789");
  char buffer[4];
  File reader, writer, closed;
  ASSERT_TRUE(reader.Open(path, kAccessRead | kShareDenyNone));
  EXPECT_FALSE(reader.WriteAt(0, "x", 1));
  EXPECT_EQ(LastError(), kErrAccessDenied);
  EXPECT_FALSE(reader.SetLength(0));
  // The reader stays open here: both sides deny nothing, so two objects can hold the same path
  // with different access.
  ASSERT_TRUE(writer.Open(path, kAccessWrite | kShareDenyNone));
  EXPECT_EQ(writer.ReadAt(0, buffer, 4), -1);
  EXPECT_EQ(LastError(), kErrAccessDenied);
  EXPECT_TRUE(writer.WriteAt(0, "AB", 2));
  // The writer's two bytes are visible through the other object without a Close or Flush in
  // between, turning "0123" into "AB23".
  EXPECT_EQ(reader.ReadAt(0, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "AB23");
  // An object that was never opened reports an invalid handle, while one opened with the wrong
  // access reports access denied.
  EXPECT_EQ(closed.ReadAt(0, buffer, 4), -1);
  EXPECT_EQ(LastError(), kErrInvalidHandle);
  EXPECT_FALSE(closed.WriteAt(0, buffer, 4));
  EXPECT_FALSE(closed.Flush());
  EXPECT_EQ(closed.Length(), -1);
}

TEST(FileIo, WriteLimitStopsWritesAfterTheGivenBytes) {
  TempDir dir;
  std::string path = dir.File("limit.vdb");
  File file;
  ASSERT_TRUE(file.Open(path, kShared | kOpenCreate));
  // The limit is a budget shared by successive writes: "abcd" uses 4 of the 6 bytes, the next call
  // gets 2 out and fails, and the third finds nothing left. The checks up to the reset are EXPECTs
  // because an ASSERT would return early and leave the static limit on for later tests.
  File::SetWriteLimitForTesting(6);
  EXPECT_TRUE(file.WriteAt(0, "abcd", 4));
  EXPECT_FALSE(file.WriteAt(4, "efgh", 4));  // only "ef" reaches the file
  EXPECT_EQ(LastError(), kErrWriteFault);
  EXPECT_FALSE(file.WriteAt(8, "i", 1));
  // A limit of -1 lifts the restriction, so the write after the check below succeeds again.
  File::SetWriteLimitForTesting(-1);
  EXPECT_EQ(ReadWholeFile(path), "abcdef");
  EXPECT_TRUE(file.WriteAt(6, "gh", 2));
  EXPECT_EQ(ReadWholeFile(path), "abcdefgh");
}

// A gathered write lands as the concatenation of its pieces, also with more pieces than
// one system call takes and with empty ones among them; the write limit cuts it exactly
// where it cuts a single write.
TEST(FileIo, GatheredWriteIsTheConcatenationOfItsPieces) {
  TempDir dir;
  std::string path = dir.File("gather.vdb");
  File file;
  ASSERT_TRUE(file.Open(path, kShared | kOpenCreate));
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // Piece i holds i % 5 copies of a letter, so piece 7 is "hh" and each fifth piece, from the
    // first on, is empty. All 3000 together come to 6000 bytes.
    texts.push_back(std::string(static_cast<size_t>(i % 5), static_cast<char>('a' + i % 26)));
    expected += texts.back();
  }
  // The views point into the strings of texts, which must not change or move while pieces is in
  // use.
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  // Starting at offset 10 of an empty file leaves a gap that reads back as ten NUL bytes.
  ASSERT_TRUE(file.WriteGatherAt(10, pieces)) << LastError();
  EXPECT_EQ(ReadWholeFile(path), std::string(10, '\0') + expected);

  File::SetWriteLimitForTesting(7);
  // With 7 bytes allowed, "0123" goes out whole, the empty piece costs nothing and "4567" is cut
  // after "456". Bytes 7 to 9 keep the zeros of the gap left by the first write.
  const std::string_view cut[] = {"0123", "", "4567", "89"};
  EXPECT_FALSE(file.WriteGatherAt(0, cut));
  EXPECT_EQ(LastError(), kErrWriteFault);
  File::SetWriteLimitForTesting(-1);
  EXPECT_EQ(ReadWholeFile(path).substr(0, 10), std::string("0123456") + std::string(3, '\0'));
}

TEST(FileOps, DeleteRenameCopy) {
  TempDir dir;
  std::string a = dir.File("a.vdb"), b = dir.File("b.vdb"), c = dir.File("c.vdb");
  WriteWholeFile(a, "alpha");
  WriteWholeFile(b, "beta");
  EXPECT_FALSE(RenameFile(a, b));  // never replaces
  EXPECT_EQ(LastError(), kErrFileExists);
  EXPECT_EQ(ReadWholeFile(b), "beta");
  EXPECT_TRUE(RenameFile(a, c));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(ReadWholeFile(c), "alpha");
  // The rename above moved a away, so this one fails on its source and not on its target.
  EXPECT_FALSE(RenameFile(a, dir.File("d.vdb")));
  EXPECT_EQ(LastError(), kErrFileNotFound);

  EXPECT_FALSE(CopyFile(c, b, /*fail_if_exists=*/true));
  EXPECT_EQ(LastError(), kErrFileExists);
  EXPECT_EQ(ReadWholeFile(b), "beta");
  EXPECT_TRUE(CopyFile(c, b, /*fail_if_exists=*/false));
  EXPECT_EQ(ReadWholeFile(b), "alpha");
  // The name a is free again since the rename, so the copy succeeds even when it must not replace
  // anything.
  EXPECT_TRUE(CopyFile(c, a, /*fail_if_exists=*/true));
  EXPECT_EQ(ReadWholeFile(a), "alpha");
  EXPECT_FALSE(CopyFile(dir.File("none"), a, false));
  EXPECT_EQ(LastError(), kErrFileNotFound);
  // A missing target folder gives a different code from the missing source file just above.
  EXPECT_FALSE(CopyFile(c, dir.File("nodir/x"), false));
  EXPECT_EQ(LastError(), kErrPathNotFound);

  const std::string with_nul = c + std::string("\0x", 2);
  EXPECT_FALSE(DeleteFile(with_nul));  // would otherwise delete c
  EXPECT_EQ(LastError(), kErrInvalidParameter);
  EXPECT_FALSE(RenameFile(with_nul, dir.File("e")));
  EXPECT_FALSE(CopyFile(c, with_nul, false));
  // Had one of the calls cut the name at the NUL, c would have been deleted or renamed.
  EXPECT_TRUE(FileExists(c));
  EXPECT_TRUE(DeleteFile(a));
  EXPECT_FALSE(DeleteFile(a));
  EXPECT_EQ(LastError(), kErrFileNotFound);
  EXPECT_FALSE(DeleteFile(dir.File("nodir/a")));
  EXPECT_EQ(LastError(), kErrPathNotFound);
  // Nothing but the expected files is left (no half-made copies).
  std::set<std::string> left;
  for (const char* name : {"a.vdb", "b.vdb", "c.vdb"}) {
    if (FileExists(dir.File(name))) left.insert(name);
  }
  EXPECT_EQ(left, (std::set<std::string>{"b.vdb", "c.vdb"}));
}

TEST(FileOps, FileIdFollowsTheFileNotTheName) {
  TempDir dir;
  std::string a = dir.File("a"), b = dir.File("b"), link_path = dir.File("link");
  WriteWholeFile(a, "1");
  WriteWholeFile(b, "2");
  // A hard link is a second name for the same file, so an id built from the path text would
  // wrongly differ.
  ASSERT_EQ(link(a.c_str(), link_path.c_str()), 0);
  FileId id_a, id_b, id_link, id_dotted;
  ASSERT_TRUE(GetFileId(a, &id_a));
  ASSERT_TRUE(GetFileId(b, &id_b));
  ASSERT_TRUE(GetFileId(link_path, &id_link));
  ASSERT_TRUE(GetFileId(dir.path() + "/./a", &id_dotted));
  EXPECT_EQ(id_a, id_link);
  EXPECT_EQ(id_a, id_dotted);
  EXPECT_FALSE(id_a == id_b);
  // This passes id_a as the output again, so it has to come after the comparisons that need its
  // value.
  EXPECT_FALSE(GetFileId(dir.File("none"), &id_a));
  EXPECT_EQ(LastError(), kErrFileNotFound);
}

TEST(FileOps, CreateExclusiveRefusesAnExistingFile) {
  TempDir dir;
  std::string path = dir.File("x.tmp");
  File first, second;
  // The first object keeps the file open, yet the second fails because the name exists, not
  // because of sharing.
  ASSERT_TRUE(first.CreateExclusive(path));
  EXPECT_FALSE(second.CreateExclusive(path));
  EXPECT_EQ(LastError(), kErrFileExists);
}

// Points TMPDIR at a private folder for each test and puts the old value back. TearDown runs
// before dir_ is destroyed, so the variable is restored while the folder still exists.
class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    // The value is copied because the setenv below may invalidate the pointer from getenv. The
    // flag beside it tells an unset variable from an empty one.
    if (old != nullptr) old_tmpdir_ = old;
    had_tmpdir_ = old != nullptr;
    setenv("TMPDIR", (dir_.path() + "/").c_str(), 1);  // a trailing slash is dropped
  }
  void TearDown() override {
    if (had_tmpdir_) setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  TempDir dir_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(TempFileTest, NamesAreUniqueAndFilesCreatedEmpty) {
  EXPECT_EQ(TempDirectory(), dir_.path());
  constexpr int kThreads = 4, kEach = 100;
  // Each thread appends only to its own inner list, and the outer vector has its full size
  // beforehand, so no lock is needed.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(CreateTempFile("PG"));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& list : made) {
    for (const std::string& path : list) {
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(DirectoryPart(path), dir_.path());
      std::string name = FileNamePart(path);  // "PG", eight hex digits, ".TMP"
      ASSERT_EQ(name.size(), 14u) << path;
      EXPECT_EQ(name.substr(0, 2), "PG");
      EXPECT_EQ(name.substr(2, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos);
      EXPECT_EQ(name.substr(10), ".TMP");
      EXPECT_TRUE(FileExists(path));
      EXPECT_EQ(ReadWholeFile(path), "");
      names.insert(path);
    }
  }
  // The set merges equal paths, so a count of 400 means that no name was handed out twice, within
  // a thread or across threads.
  EXPECT_EQ(names.size(), size_t{kThreads * kEach});
  std::string page = CreateTempFile("RPT", ".WMF");
  EXPECT_EQ(page.substr(page.size() - 4), ".WMF");
}

TEST_F(TempFileTest, FailuresAreReported) {
  // The prefix becomes part of a file name, so a slash or a NUL in it is refused. The second
  // string needs its length, or it would end after "a".
  for (const std::string& bad : {std::string("a/b"), std::string("a\0b", 3)}) {
    EXPECT_EQ(CreateTempFile(bad), "");
    EXPECT_EQ(LastError(), kErrInvalidParameter);
  }
  // TearDown replaces this value, so the test need not restore it.
  setenv("TMPDIR", dir_.File("missing").c_str(), 1);
  EXPECT_EQ(CreateTempFile("PG"), "");
  EXPECT_EQ(LastError(), kErrPathNotFound);
}

}  // namespace
}  // namespace cantaro::platform
