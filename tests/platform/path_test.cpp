// DOS path mapping, full-path completion and the parts of a path.
#include "platform/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/platform/temp_dir.h"

namespace cantaro::platform {
namespace {

// Sets an environment variable for the test's duration.
class ScopedEnv {
 public:
  // A null value unsets the variable. The name is kept as a pointer and must outlive the object,
  // as the literals used here do; the old value is copied because setenv may invalidate it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Restores the earlier state, with unset kept apart from empty. Several objects may cover one
  // variable, since they are destroyed in reverse order and each puts back what it found.
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(DosPath, MapsDrivesIntoTheDataFolder) {
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
  struct Case {
    const char* in;
    const char* out;
  };
  // The drive letter is lowered for the folder name while the rest keeps its case. "C:ICON.ICO"
  // counts from the drive's root, and runs of either slash become one. Strings without a letter
  // and colon in front, such as "1:\x", come back unchanged.
  const Case cases[] = {
      {"c:\\vantor.tcf", "/data/cantaro/drive_c/vantor.tcf"},
      {"C:ICON.ICO", "/data/cantaro/drive_c/ICON.ICO"},
      {"D:\\Music\\Old\\krd.VDB", "/data/cantaro/drive_d/Music/Old/krd.VDB"},
      {"c:/mixed\\slashes//x", "/data/cantaro/drive_c/mixed/slashes/x"},
      {"c:\\a\\.\\b\\..\\c", "/data/cantaro/drive_c/a/c"},
      {"c:\\..\\..\\etc\\passwd", "/data/cantaro/drive_c/etc/passwd"},  // stays on the drive
      {"c:", "/data/cantaro/drive_c"},
      {"/home/u/krd.VDB", "/home/u/krd.VDB"},
      {"krd.VDB", "krd.VDB"},
      {"1:\\x", "1:\\x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapDosPath(c.in), c.out) << c.in;
  }
  EXPECT_TRUE(IsDosPath("z:"));
  EXPECT_FALSE(IsDosPath("c"));
  // The byte 0xE9 is a letter in ANSI code pages but not a drive letter.
  EXPECT_FALSE(IsDosPath("\xE9:x"));
}

TEST(DosPath, DefaultsToLocalShareUnderHome) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(MapDosPath("c:\\vantor.tcf"), "/home/someone/.local/share/cantaro/drive_c/vantor.tcf");
  // Covers the unset state made above; on leaving, this object goes first and unsets the variable,
  // then xdg restores the original.
  ScopedEnv relative("XDG_DATA_HOME", "relative/dir");  // ignored: not absolute
  EXPECT_EQ(MapDosPath("e:x"), "/home/someone/.local/share/cantaro/drive_e/x");
}

TEST(PathCompletion, FullPath) {
  testing::TempDir dir;
  // With a null buffer getcwd allocates the result, so the caller frees it.
  char* cwd = getcwd(nullptr, 0);
  std::string old_cwd = cwd;
  free(cwd);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Read after the chdir because the scratch path may lead through a symbolic link, and the
  // completed paths start with the resolved form.
  char* now = getcwd(nullptr, 0);  // the resolved form of the directory
  std::string here = now;
  free(now);
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
  struct Case {
    std::string in, out;
  };
  // Going above the root stays at "/", a trailing slash is dropped, and an empty path means the
  // current directory.
  const Case cases[] = {
      {"krd.VDB", here + "/krd.VDB"},
      {"./sub/../krd.VDB", here + "/krd.VDB"},
      {"/a/b/../../..", "/"},
      {"/a//b/./c/", "/a/b/c"},
      {"c:\\x\\y.tcf", "/data/cantaro/drive_c/x/y.tcf"},
      {"", here},
  };
  for (const Case& c : cases) EXPECT_EQ(FullPath(c.in), c.out) << c.in;
  // The working directory belongs to the process, so it is put back before the scratch folder is
  // removed. The loop above uses EXPECT so that this line is reached.
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
}

TEST(PathCompletion, ExtensionsConcernTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* with_default;
    const char* replaced;
  };
  // Only the last dot of the file name counts, and a leading dot as in ".profile" starts no
  // extension. "krd." already has an empty one, so the default adds nothing but a replacement
  // gives "krd.BAK". A path ending in a slash has no file name and stays as it is.
  const Case cases[] = {
      {"krd", "krd.VDB", "krd.BAK"},
      {"krd.vdb", "krd.vdb", "krd.BAK"},
      {"/data.dir/krd", "/data.dir/krd.VDB", "/data.dir/krd.BAK"},
      {"/data.dir/krd.old.vdb", "/data.dir/krd.old.vdb", "/data.dir/krd.old.BAK"},
      {"c:\\dir.x\\krd", "c:\\dir.x\\krd.VDB", "c:\\dir.x\\krd.BAK"},
      {"/home/u/.profile", "/home/u/.profile.VDB", "/home/u/.profile.BAK"},
      {"krd.", "krd.", "krd.BAK"},
      {"/dir/", "/dir/", "/dir/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultExtension(c.path, ".VDB"), c.with_default) << c.path;
    EXPECT_EQ(ReplaceExtension(c.path, ".BAK"), c.replaced) << c.path;
  }
  // An empty replacement removes the dot as well.
  EXPECT_EQ(ReplaceExtension("a.b/c.d", ""), "a.b/c");
}

TEST(PathParts, DirectoryAndFileName) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  };
  // The separator is dropped from the directory except at a root, so "/krd" gives "/" and "c:\krd"
  // gives "c:\". A backslash separates only in a path with a drive; otherwise it is an ordinary
  // character of the name.
  const Case cases[] = {
      {"/a/b/krd.VDB", "/a/b", "krd.VDB"},
      {"/krd", "/", "krd"},
      {"krd", "", "krd"},
      {"a/", "a", ""},
      {"c:\\x\\krd", "c:\\x", "krd"},
      {"c:\\krd", "c:\\", "krd"},
      {"c:krd", "c:", "krd"},
      {"back\\slash", "", "back\\slash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
  }
}

TEST(PathSupport, EnsureParentDirectoryCreatesTheDriveFolders) {
  testing::TempDir dir;
  // Sends the mapped drive into the scratch folder, so the test creates nothing in the user's data
  // folder.
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  std::string mapped = MapDosPath("c:\\sub\\deeper\\vantor.tcf");
  ASSERT_TRUE(EnsureParentDirectory("c:\\sub\\deeper\\vantor.tcf")) << LastError();
  File file;
  // kOpenCreate makes the file but no folders, so success shows that the DOS form and its mapped
  // form led to the same place.
  EXPECT_TRUE(file.Open(mapped, kAccessReadWrite | kShareDenyNone | kOpenCreate));
  EXPECT_TRUE(EnsureParentDirectory(mapped));  // already there
  // A regular file stands where a folder is needed, so the parent cannot be created.
  testing::WriteWholeFile(dir.File("plain"), "x");
  EXPECT_FALSE(EnsureParentDirectory(dir.File("plain/child/x")));
  EXPECT_NE(LastError(), kErrNone);
}

TEST(PathSupport, ExecutableAndTempDirectory) {
  std::string exe = ExecutablePath();
  // Ties the test to the name of its binary; renaming the build target breaks it.
  EXPECT_EQ(FileNamePart(exe), "test_platform");
  EXPECT_TRUE(FileExists(exe));
  ScopedEnv tmp("TMPDIR", nullptr);
  EXPECT_EQ(TempDirectory(), "/tmp");
  // An empty variable counts the same as an unset one.
  ScopedEnv empty("TMPDIR", "");
  EXPECT_EQ(TempDirectory(), "/tmp");
}

}  // namespace
}  // namespace cantaro::platform
