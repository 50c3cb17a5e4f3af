// A song file whose keys are known to be incomplete is refused at a shared open with 46,
// so that the program asks to rebuild them; damage met by a read is the file's error 36.
#include <fstream>
#include <string>

#include "tests/driver/song_fixture.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/repair.h"
#include "vdb/storage/format.h"

namespace cantaro::testing {
namespace {

using KeyRepairTest = SongFileTest;

TEST_F(KeyRepairTest, AnUnfinishedBuildIsRefusedUntilTheKeysAreRebuilt) {
  CreateAndOpen();
  Add("\xC4rzte", "M\xE4nner");  // Ärzte, Männer (ANSI in the record buffer)
  Fill("Bj\xF6rk", "J\xF3ga");   // Björk, Jóga: appended, its keys left to a build
  Call(vdb::kOpAppendRecord);
  ASSERT_EQ(Error(), 0);
  Call(vdb::kOpCloseFile);

  Call(vdb::kOpOpenFile, {0x42});
  EXPECT_EQ(Error(), 46);
  Call(vdb::kOpCountRecords);
  EXPECT_EQ(Error(), 37) << "a refused open leaves the table closed";
  Call(vdb::kOpOpenFile, {0x40});
  EXPECT_EQ(Error(), 46) << "a read-only shared open reads through the keys too";

  // The program's Yes: every key built on the closed table, then the open once more.
  Call(vdb::kOpBuildKeys);
  ASSERT_EQ(Error(), 0);
  Call(vdb::kOpOpenFile, {0x42});
  ASSERT_EQ(Error(), 0);
  CallKey(vdb::kOpSetKeyStart, 0);
  // In OEM order: "bj" before the OEM code of "Ä" (0x8E), which sorts after every letter.
  EXPECT_EQ(Walk(vdb::kOpReadNext), "J\xF3ga,M\xE4nner");
  EXPECT_EQ(CallKey(vdb::kOpCountKeyEntries, 0), 2);
}

TEST_F(KeyRepairTest, DamageMetByAReadIsPostedAsAnInvalidDataFile) {
  CreateAndOpen();
  for (int i = 0; i < 400; ++i) Add("Artist " + std::to_string(i), "Title " + std::to_string(i));
  Call(vdb::kOpCloseFile);
  {
    // Garbage over a stretch of pages behind the header.
    std::fstream f(dir_ + "/songs.VDB", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(512 + 256 * 8);
    const std::string garbage(2048, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  Call(vdb::kOpOpenFile, {0x40});
  int error = Error();
  if (error == 0) {
    Call(vdb::kOpSetFileStart);
    for (int i = 0; i < 1000 && Error() == 0; ++i) Call(vdb::kOpReadNext);
    error = Error();
  }
  EXPECT_EQ(error, 36);
  EXPECT_NE(vdb::ErrorFileName().find("songs"), std::string::npos) << vdb::ErrorFileName();
}

TEST_F(KeyRepairTest, RecountRecordsMendsAWrongDataCounter) {
  CreateAndOpen();
  for (const char* title : {"one", "two", "three"}) Add("a", title);
  // A counter gone wrong, as a damaged file can hold it.
  vdb::VdbTable& table = *vdb::ServedTable(file_);
  ASSERT_TRUE(vdb::BeginAccess(table).ok());
  ASSERT_TRUE(vdb::EnterWriteMode(table).ok());
  ASSERT_TRUE(vdb::AdjustCounter(table, vdb::kKindData, 5).ok());
  ASSERT_TRUE(vdb::EndAccess(table).ok());
  EXPECT_EQ(Call(vdb::kOpCountRecords), 8);
  Call(vdb::kOpCloseFile);
  Call(vdb::kOpOpenFile, {0x22});
  ASSERT_EQ(Error(), 0);
  uint32_t before = 0, after = 0;
  ASSERT_TRUE(vdb::RecountRecords(*vdb::ServedTable(file_), &before, &after).ok());
  EXPECT_EQ(before, 8u);
  EXPECT_EQ(after, 3u);
  Call(vdb::kOpCloseFile);
  Call(vdb::kOpOpenFile, {0x42});
  EXPECT_EQ(Call(vdb::kOpCountRecords), 3) << "the count is written back to the file";
}

}  // namespace
}  // namespace cantaro::testing
