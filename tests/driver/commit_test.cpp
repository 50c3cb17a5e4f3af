// Commits over two changed files through the transaction control file.
#include <filesystem>

#include "platform/file.h"
#include "tests/driver/song_fixture.h"
#include "vdb/records/file_ops_storage.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

// Commits one song to each of two table files in a single transaction and checks that both end up
// alike, even when writes are cut off partway. The second file is a renamed copy of the song
// declaration, and the control file lies beside both. Each test creates the pair, adds to both,
// then closes and reopens them, so the counts show what a later open finds.
class TwoFileCommit : public SongFileTest {
 protected:
  void SetUp() override {
    SongFileTest::SetUp();
    values::PushCopy("TCF=" + dir_ + "/control.tcf");
    Call(kOpSendOption);
    // The option call takes its text off the string stack and leaves an answer there, which must
    // go too.
    values::Drop();
    second_ = access::CopyDeclaration(*app::SongFile(), dir_ + "/second", 0x10);
  }
  void TearDown() override {
    // Lifted first, so the closes below can still write if a test stopped early.
    platform::File::SetWriteLimitForTesting(-1);
    access::CallFile(kOpCloseFile, &second_->file);
    SongFileTest::TearDown();
    values::PushCopy("TCF=c:\\vantor.tcf");
    Call(kOpSendOption);
    values::Drop();
  }
  void CreateBoth() {
    CreateAndOpen();
    access::CallFile(kOpCreateTable, &second_->file);
    access::CallFile(kOpOpenFile, &second_->file, {0x42});
    ASSERT_EQ(Error(), 0);
  }
  // Adds one song to each file in one LOGOUT transaction and commits.
  void AddToBoth() {
    access::Logout(1, {file_, &second_->file});
    ASSERT_EQ(Error(), 0);
    Add("a", "first file");
    // The song is still in the first record buffer after the add, and both declarations have the
    // same layout.
    std::memcpy(second_->file.record, file_->record, file_->record_length);
    access::CallFile(kOpAddRecord, &second_->file);
    access::Commit();
  }
  int32_t Count(access::FileDecl* file) { return access::CallFile(kOpCountRecords, file); }
  std::unique_ptr<access::OwnedDeclaration> second_;
};

TEST_F(TwoFileCommit, BothFilesCarryTheChangesAndAMarker) {
  CreateBoth();
  AddToBoth();
  ASSERT_EQ(Error(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/control.tcf"));
  Call(kOpCloseFile);
  access::CallFile(kOpCloseFile, &second_->file);
  Call(kOpOpenFile, {0x42});
  access::CallFile(kOpOpenFile, &second_->file, {0x42});
  EXPECT_EQ(Count(file_), 1);
  EXPECT_EQ(Count(&second_->file), 1);
  auto* table = static_cast<VdbTable*>(second_->file.driver_object);
  Record marker;
  ASSERT_TRUE(*TreeOf(*table).Find(std::string(1, '\xFF'), &marker));
  EXPECT_NE(marker.Data().find("control.tcf"), std::string::npos);
}

// A write that fails anywhere in the commit leaves both files old or both new, never one
// of each, once they are opened again.
TEST_F(TwoFileCommit, FailedWritesNeverSplitTheCommit) {
  int old_seen = 0, new_seen = 0;
  // Forty rounds, with limits 0, 1024 and so on up to 39936, move the point of failure along.
  for (int64_t limit = 0; limit < 40000; limit += 1024) {
    std::filesystem::remove(dir_ + "/songs.VDB");
    std::filesystem::remove(dir_ + "/second.VDB");
    std::filesystem::remove(dir_ + "/control.tcf");
    CreateBoth();
    // Set only once both empty tables exist, so creation cannot fail.
    platform::File::SetWriteLimitForTesting(limit);
    AddToBoth();
    Call(kOpCloseFile);
    access::CallFile(kOpCloseFile, &second_->file);
    platform::File::SetWriteLimitForTesting(-1);
    Call(kOpOpenFile, {0x42});
    access::CallFile(kOpOpenFile, &second_->file, {0x42});
    ASSERT_EQ(Error(), 0) << limit;
    int32_t first = Count(file_), second = Count(&second_->file);
    EXPECT_EQ(first, second) << "write limit " << limit;
    (first ? new_seen : old_seen)++;
    Call(kOpCloseFile);
    access::CallFile(kOpCloseFile, &second_->file);
  }
  // Both outcomes must occur, or the limits never reached across the commit and equal counts would
  // prove little.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace cantaro::testing
