// The procedure frame: request and response handed between procedures, the song file
// opened by the thread's first user and closed by its last, one instance per thread, and
// the record's names bound for expressions while a procedure runs.
#include "app/procedure.h"

#include <thread>

#include "app/thread_data.h"
#include "tests/app/open_fixture.h"
#include "values/bind.h"

namespace cantaro::app {
namespace {

class ProcedureTest : public SongFolderTest {
 protected:
  void SetUp() override {
    SongFolderTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    access::CallFile(vdb::kOpCloseFile, SongFile());
    std::filesystem::current_path(old_cwd_);
    SongFolderTest::TearDown();
  }
  // True when the calling thread's instance of the song file is open. (Counting does not
  // clear an earlier error by itself.)
  static bool SongFileOpen() {
    values::ClearError();
    access::CallFile(vdb::kOpCountRecords, SongFile());
    return values::GetErrorCode() == 0;
  }
  std::filesystem::path old_cwd_;
};

TEST_F(ProcedureTest, NestedUsersShareTheOpenFileAndHandBackTheirResponse) {
  ThreadRequest() = kRequestDelete;
  ThreadResponse() = 7;
  {
    Procedure browse(Procedure::SongFileUse::kUses);
    EXPECT_EQ(browse.request(), kRequestDelete);
    EXPECT_EQ(browse.response(), kResponseCancelled);
    EXPECT_EQ(ThreadRequest(), 0);
    EXPECT_EQ(ThreadResponse(), 0);
    EXPECT_EQ(SongFileUsers(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/krd.VDB"));  // created on first use
    EXPECT_TRUE(SongFileOpen());
    EXPECT_NE(values::LookupName("SNG:ARTIST"), nullptr);
    EXPECT_NE(values::LookupName("sng:releasedate"), nullptr);
    EXPECT_NE(values::LookupName("SNG:Notes"), nullptr);
    {
      ThreadRequest() = kRequestInsert;
      Procedure form(Procedure::SongFileUse::kUses);
      EXPECT_EQ(form.request(), kRequestInsert);
      EXPECT_EQ(SongFileUsers(), 2);
      form.set_response(kResponseCompleted);
    }
    EXPECT_EQ(ThreadResponse(), kResponseCompleted);
    EXPECT_EQ(SongFileUsers(), 1);
    EXPECT_TRUE(SongFileOpen());  // the form's return leaves it open for the browse
    EXPECT_NE(values::LookupName("SNG:ARTIST"), nullptr);
    browse.set_response(0);
  }
  EXPECT_EQ(ThreadResponse(), kResponseCancelled);  // a response of 0 counts as cancelled
  EXPECT_EQ(SongFileUsers(), 0);
  EXPECT_FALSE(SongFileOpen());
  EXPECT_EQ(values::LookupName("SNG:ARTIST"), nullptr);
  EXPECT_EQ(values::SavedScopeCount(), 0u);
}

TEST_F(ProcedureTest, ProcedureWithoutTheSongFileOpensNothingAndClosesItsWindow) {
  bool closed = false;
  {
    Procedure about(Procedure::SongFileUse::kNone);
    about.WindowOpened([&closed] { closed = true; });
    EXPECT_EQ(SongFileUsers(), 0);
    EXPECT_FALSE(closed);
  }
  EXPECT_TRUE(closed);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/krd.VDB"));
}

TEST_F(ProcedureTest, EveryThreadHasItsOwnInstanceAndCount) {
  Procedure browse(Procedure::SongFileUse::kUses);
  ASSERT_EQ(SongFileUsers(), 1);
  int other_users = -1;
  bool other_open = false;
  bool still_open_after = false;
  std::thread other([&] {
    EXPECT_EQ(SongFileUsers(), 0);
    EXPECT_EQ(ThreadRequest(), 0);
    {
      Procedure report(Procedure::SongFileUse::kUses);
      other_users = SongFileUsers();
      other_open = SongFileOpen();
    }
    still_open_after = SongFileOpen();
  });
  other.join();
  EXPECT_EQ(other_users, 1);
  EXPECT_TRUE(other_open);
  EXPECT_FALSE(still_open_after);  // that thread's instance closed with its procedure
  EXPECT_EQ(SongFileUsers(), 1);
  EXPECT_TRUE(SongFileOpen());  // ours is untouched
}

}  // namespace
}  // namespace cantaro::app
