// Sequences, tests, skips, positions and LOGOUT transactions on a song file.
#include <cstdio>
#include <map>

#include "tests/driver/song_fixture.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

class SequenceTest : public SongFileTest {
 protected:
  void SetUp() override {
    SongFileTest::SetUp();
    CreateAndOpen();
    // Record numbers 2, 3, 4, 5 (the table took id 1).
    Add("B", "two");
    Add("A", "three");
    Add("A", "four");
    Add("C", "five");
    ASSERT_EQ(Error(), 0);
  }
};

TEST_F(SequenceTest, PhysicalOrderAndPointerStarts) {
  Call(kOpSetFileStart);
  EXPECT_EQ(Walk(kOpReadNext), "two,three,four,five");
  EXPECT_EQ(Call(kOpGetCurrentKeyNumber), 0);
  Call(kOpSetFileStart);
  EXPECT_EQ(Walk(kOpReadPrevious), "five,four,three,two");
  Call(kOpSetFileAtPointer, {4});
  EXPECT_EQ(Walk(kOpReadNext), "four,five");
  // Beyond the last record: forwards gives the last one, backwards the one before.
  Call(kOpSetFileAtPointer, {99});
  EXPECT_EQ(Walk(kOpReadNext), "five");
  Call(kOpSetFileAtPointer, {99});
  EXPECT_EQ(Walk(kOpReadPrevious), "five,four,three,two");
  Call(kOpSetFileAtPointer, {0});  // as SetFileStart
  EXPECT_EQ(Walk(kOpReadNext, 1), "two");
}

TEST_F(SequenceTest, KeyOrderValuesAndDuplicates) {
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Call(kOpGetCurrentKeyNumber), 1);
  EXPECT_EQ(Walk(kOpReadNext), "four,three,two,five");  // A/four, A/three, B, C
  Fill("a", "");
  CallKey(kOpSetKeyAtValue, 0, {access::KeyArg(decl_->Key(0))});
  EXPECT_EQ(Walk(kOpReadNext), "four,three,two,five");
  Fill("B", "");
  CallKey(kOpSetKeyAtValue, 0, {access::KeyArg(decl_->Key(0))});
  EXPECT_EQ(Walk(kOpReadPrevious), "three,four");
  // SetFileAtKey: the first record by key, then physical order.
  Fill("A", "three");
  CallKey(kOpSetFileAtKey, 0);
  EXPECT_EQ(Walk(kOpReadNext), "three,four,five");
  EXPECT_EQ(Call(kOpGetCurrentKeyNumber), 0);
  // SetKeyAtPointer: that record, then key order.
  CallKey(kOpSetKeyAtPointer, 1, {2});  // "two" by title: five four three two
  EXPECT_EQ(Walk(kOpReadPrevious), "two,three,four,five");
  CallKey(kOpSetKeyAtPointer, 1, {77});  // absent: the key's last entry
  EXPECT_EQ(Walk(kOpReadNext), "two");
}

TEST_F(SequenceTest, EqualValuesComeInTheOrderAddedEitherWay) {
  Add("D", "same", "first");
  Add("d", "SAME", "second");
  Add("D", "Same", "third");
  Fill("d", "same");
  CallKey(kOpSetKeyAtValue, 0, {access::KeyArg(decl_->Key(0))});
  std::string albums;
  for (int i = 0; i < 3; ++i) {
    Call(kOpReadNext);
    albums += std::string(Song().album, 6);
  }
  EXPECT_EQ(albums, "first secondthird ");
  Fill("D", "SAME");
  CallKey(kOpSetKeyAtValue, 0, {access::KeyArg(decl_->Key(0))});
  Call(kOpReadPrevious);
  EXPECT_EQ(std::string(Song().album, 5), "third");
  Fill("D", "same");
  CallKey(kOpGetByKey, 0);  // the lowest record number of the value
  EXPECT_EQ(std::string(Song().album, 5), "first");
}

TEST_F(SequenceTest, KeyEntryWithoutItsDataRecordIsPassedOver) {
  auto* table = static_cast<VdbTable*>(file_->driver_object);
  ASSERT_TRUE(EnterWriteMode(*table).ok());
  auto gone = TreeOf(*table).Delete(DataHeader(table->table_id, 3));  // "three"
  ASSERT_TRUE(gone.ok() && *gone);
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Walk(kOpReadNext), "four,two,five");
  EXPECT_EQ(Error(), 33);  // the end, not 35
  Fill("A", "three");
  CallKey(kOpGetByKey, 0);
  EXPECT_EQ(Error(), 35);  // a direct read reports it
}

TEST_F(SequenceTest, TestEndSkipAndTheEndOfASequence) {
  Call(kOpSetFileStart);
  EXPECT_EQ(Call(kOpTestEnd), 0);
  Call(kOpReadNext);
  EXPECT_EQ(Title(), "two");
  Call(kOpSkipRecords, {2});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpGetPointer), 0);
  EXPECT_EQ(Error(), 33);  // no current record after a skip
  EXPECT_EQ(Walk(kOpReadNext), "five");
  EXPECT_EQ(Call(kOpTestEnd), 1);
  Call(kOpSetFileStart);
  Call(kOpSkipRecords, {9});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpTestEnd), 1);  // the position is the last record
  Call(kOpSkipRecords, {-1});
  Call(kOpReadPrevious);
  EXPECT_EQ(Title(), "three");
  // Reading past the end ends the sequence: a new one must be set.
  Call(kOpSetFileAtPointer, {5});
  EXPECT_EQ(Walk(kOpReadNext), "five");
  Call(kOpReadPrevious);
  EXPECT_EQ(Error(), 33);
}

TEST_F(SequenceTest, EmptyTableSequences) {
  auto other = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs\\!empty", 0x10);
  access::CallFile(kOpCreateTable, &other->file);
  access::CallFile(kOpOpenFile, &other->file, {0x42});
  access::CallKey(kOpSetKeyStart, other->Key(2));
  EXPECT_EQ(access::CallFile(kOpTestEnd, &other->file), 1);
  access::CallFile(kOpReadNext, &other->file);
  EXPECT_EQ(Error(), 33);
  access::CallFile(kOpCloseFile, &other->file);
}

TEST_F(SequenceTest, PositionsRoundTrip) {
  CallKey(kOpSetKeyStart, 0);
  Call(kOpReadNext);
  Call(kOpReadNext);  // A/three, record 3
  ASSERT_EQ(Title(), "three");
  CallKey(kOpGetKeyPosition, 0);
  std::string key_position = PopText();
  ASSERT_EQ(key_position.size(), 4u + 60u);
  Call(kOpGetFilePosition);
  std::string file_position = PopText();
  EXPECT_EQ(file_position, std::string("\0\0\0\3", 4));

  Call(kOpSetFileStart);
  Call(kOpReadNext);
  values::PushCopy(key_position);
  CallKey(kOpResetKeyPosition, 0);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Walk(kOpReadNext), "three,two,five");
  values::PushCopy(key_position);
  CallKey(kOpGetAtKeyPosition, 0);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "three");
  values::PushCopy(file_position);
  Call(kOpResetFilePosition);
  EXPECT_EQ(Walk(kOpReadPrevious), "three,two");
  values::PushCopy(file_position);
  Call(kOpGetAtFilePosition);
  EXPECT_EQ(Title(), "three");

  values::PushCopy(std::string(64, ' '));
  CallKey(kOpGetAtKeyPosition, 0);
  EXPECT_EQ(Error(), 35);
  std::string stale = key_position;
  stale[3] = 9;  // a record that does not exist
  values::PushCopy(stale);
  CallKey(kOpGetAtKeyPosition, 0);
  EXPECT_EQ(Error(), 35);
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

TEST_F(SequenceTest, LogoutCommitKeepsAndRollbackDropsChanges) {
  access::Logout(1, {file_});
  ASSERT_EQ(Error(), 0);
  Add("D", "six");
  access::Commit();
  ASSERT_EQ(Error(), 0);
  access::Logout(1, {file_});
  Add("E", "seven");
  ASSERT_EQ(Error(), 0);
  Fill("B", "two");
  CallKey(kOpGetByKey, 0);
  ASSERT_EQ(Error(), 0);
  Call(kOpDeleteRecord);
  ASSERT_EQ(Error(), 0);
  Call(kOpSetFileStart);
  EXPECT_EQ(Walk(kOpReadNext), "three,four,five,six,seven");
  access::Rollback();
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 5);
  Call(kOpSetFileStart);
  EXPECT_EQ(Walk(kOpReadNext), "two,three,four,five,six");
  // The changes that were committed are on disk: a second opener sees them.
  Call(kOpCloseFile);
  Call(kOpOpenFile, {0x40});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 5);
  Add("F", "eight");
  EXPECT_EQ(Error(), 5);  // opened read-only
}

TEST_F(SequenceTest, ClosingAnotherTableOfTheFileDoesNotWriteTheTransaction) {
  auto other = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
  access::CallFile(kOpOpenFile, &other->file, {0x40});
  ASSERT_EQ(Error(), 0);
  access::Logout(1, {file_});
  Add("X", "uncommitted");
  access::CallFile(kOpCloseFile, &other->file);
  ASSERT_EQ(Error(), 0);
  access::Rollback();
  EXPECT_EQ(Call(kOpCountRecords), 4);
  Call(kOpCloseFile);
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Call(kOpCountRecords), 4);
}

// A scan in key order over a file large enough for it to look ahead at the records to
// come: records changed, deleted and added just ahead of the scan between its steps are
// read as they are then, memos included.
TEST_F(SongFileTest, KeyOrderScanReadsRecordsAsTheyAreWhileTheyChange) {
  CreateAndOpen();
  std::map<std::string, std::string> model;  // artist -> notes
  auto add = [&](const std::string& artist, const std::string& notes) {
    Fill(artist, "t");
    std::memset(Notes(), ' ', app::kSongNotesSize);
    std::memcpy(Notes(), notes.data(), notes.size());
    Call(kOpAddRecord);
    ASSERT_EQ(Error(), 0);
    model[artist] = notes;
  };
  access::Logout(1, {file_});
  for (int i = 0; i < 3000; ++i) {
    char artist[8];
    std::snprintf(artist, sizeof artist, "A%05d", i * 7919 % 30011);  // not in added order
    add(artist, "notes " + std::to_string(i) + std::string(100, '.'));
  }
  access::Commit();
  ASSERT_EQ(Error(), 0);
  // The changes below are one transaction too, written at its commit.
  access::Logout(1, {file_});
  CallKey(kOpSetKeyStart, 0);
  std::string last;
  int steps = 0, changes = 0;
  for (;; ++steps) {
    Call(kOpReadNext);
    if (Error()) break;
    auto expected = model.upper_bound(last);
    ASSERT_NE(expected, model.end()) << steps;
    std::string artist(Song().artist, 30);
    artist.erase(artist.find_last_not_of(' ') + 1);
    ASSERT_EQ(artist, expected->first) << steps;
    ASSERT_EQ(std::string(Notes(), expected->second.size()), expected->second) << steps;
    last = artist;
    if (steps % 7 == 3) {  // its notes changed
      std::memcpy(Notes(), "changed", 7);
      Call(kOpPutRecord);
      model[artist].replace(0, 7, "changed");
    } else if (steps % 7 == 5) {
      Call(kOpDeleteRecord);
      model.erase(artist);
    } else if (steps % 7 == 6) {
      add(artist + "X", "added ahead");  // sorts next
    } else {
      continue;
    }
    ASSERT_EQ(Error(), 0) << steps;
    ++changes;
  }
  EXPECT_EQ(Error(), 33);
  EXPECT_EQ(model.upper_bound(last), model.end());
  EXPECT_GT(changes, 1000);
  access::Commit();
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), static_cast<int32_t>(model.size()));
}

}  // namespace
}  // namespace cantaro::testing
