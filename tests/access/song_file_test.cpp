// The application's song file through the access layer: one instance per thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "access/call.h"
#include "access/open_files.h"
#include "access/thread_instance.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

class SongFileThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_access_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);  // the song file "krd" lives in the current folder
  }
  void TearDown() override {
    CloseAllFiles();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Opens the song file on the calling thread (creating it when missing) and adds a song.
  static int OpenAndAdd(const char* title) {
    FileDecl* song = app::SongFile();
    CallFile(vdb::kOpOpenFile, song, {0x42});
    if (values::GetErrorCode() == 2) {
      CallFile(vdb::kOpCreateTable, song);
      CallFile(vdb::kOpOpenFile, song, {0x42});
    }
    if (values::GetErrorCode() != 0) return values::GetErrorCode();
    app::SongRecord* r = app::SongRecordOf(song);
    std::memset(r, ' ', sizeof *r);
    std::memcpy(r->title, title, std::strlen(title));
    CallFile(vdb::kOpAddRecord, song);
    return values::GetErrorCode();
  }
  std::filesystem::path dir_, old_;
};

TEST_F(SongFileThreads, EachThreadOpensItsOwnInstanceAndRegistersIt) {
  ASSERT_EQ(OpenAndAdd("main"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "krd.VDB"));
  int other_error = -1;
  int other_thread = 0;
  FileDecl* other_instance = nullptr;
  std::thread other([&] {
    other_error = OpenAndAdd("other");
    other_thread = CurrentThreadNumber();
    other_instance = ThreadInstance(app::SongFile());
    // This thread's record buffer holds its own song.
    EXPECT_EQ(std::string(app::SongRecordOf(app::SongFile())->title, 5), "other");
  });
  other.join();
  EXPECT_EQ(other_error, 0);
  EXPECT_EQ(std::string(app::SongRecordOf(app::SongFile())->title, 4), "main");
  ASSERT_EQ(OpenFiles().size(), 2u);
  EXPECT_EQ(OpenFiles()[0].thread, CurrentThreadNumber());
  EXPECT_EQ(OpenFiles()[1].thread, other_thread);
  EXPECT_EQ(OpenFiles()[1].file, other_instance);
  EXPECT_TRUE(OpenFiles()[1].capabilities.commit);
  // Both instances see both songs: they share the one physical file.
  EXPECT_EQ(CallFile(vdb::kOpCountRecords, app::SongFile()), 2);
  // The template reaching the driver's entry directly is switched to this thread's
  // instance too, for key operations as well.
  DriverArg key = KeyArg(app::SongsByTitle());
  EXPECT_EQ(vdb::VantorEntry(vdb::kOpCountKeyEntries, app::SongFile(), &key, 1), 2);
  EXPECT_EQ(values::GetErrorCode(), 0);
  void* template_object = app::SongFile()->driver_object;
  EXPECT_EQ(template_object, nullptr);
  // Closing at program end closes both (the other thread's too).
  CloseAllFiles();
  EXPECT_TRUE(OpenFiles().empty());
  CallFile(vdb::kOpCountRecords, app::SongFile());
  EXPECT_EQ(values::GetErrorCode(), 37);
}

TEST_F(SongFileThreads, EmptyNameIsRefusedWith45) {
  FileDecl unnamed = *app::SongFile();
  unnamed.attributes = 0;
  unnamed.name = DeclText{"", 0};
  CallFile(vdb::kOpOpenFile, &unnamed, {0x42});
  EXPECT_EQ(values::GetErrorCode(), 45);
  CallFile(vdb::kOpCloseFile, &unnamed);  // discards the driver state built for it
}

}  // namespace
}  // namespace cantaro::access
