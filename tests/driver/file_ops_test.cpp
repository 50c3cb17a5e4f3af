// Open, create, add, change, delete and the direct reads of the driver on a song file.
#include <filesystem>

#include "tests/driver/song_fixture.h"
#include "vdb/driver/driver_preconditions.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

TEST_F(SongFileTest, OpenMissingFilePosts2AndCreateMakesAnEmptyTable) {
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Error(), 2);
  CreateAndOpen();
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/songs.VDB"));
  EXPECT_EQ(Call(kOpCountRecords), 0);
  Call(kOpGetFileName);
  EXPECT_EQ(PopText(), dir_ + "/songs.VDB");
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Error(), 52);
}

TEST_F(SongFileTest, CreateNeedsTheCreateAttribute) {
  file_->attributes &= static_cast<uint8_t>(~kFileCreate);
  Call(kOpCreateTable);
  EXPECT_EQ(Error(), 54);
}

TEST_F(SongFileTest, AddReadChangeDeleteKeepKeysAndCounts) {
  CreateAndOpen();
  Add("Zappa", "Peaches", "Hot Rats");
  ASSERT_EQ(Error(), 0);
  Add("abba", "Waterloo", "Waterloo");
  Add("Abba", "Mamma Mia", "Abba");
  EXPECT_EQ(Call(kOpCountRecords), 3);
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 3);

  // Case-insensitive duplicates sort in the order added.
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Walk(kOpReadNext), "Mamma Mia,Waterloo,Peaches");
  CallKey(kOpSetKeyStart, 1);
  EXPECT_EQ(Walk(kOpReadPrevious), "Waterloo,Peaches,Mamma Mia");

  // Change the title of Peaches: the title key follows.
  Fill("Zappa", "Peaches");
  CallKey(kOpGetByKey, 0);
  ASSERT_EQ(Error(), 0);
  Put(Song().title, 30, "Apostrophe");
  Call(kOpPutRecord);
  ASSERT_EQ(Error(), 0);
  CallKey(kOpSetKeyStart, 1);
  EXPECT_EQ(Walk(kOpReadNext), "Apostrophe,Mamma Mia,Waterloo");
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 1), 3);

  // Delete Waterloo.
  Fill("ABBA", "waterloo");
  CallKey(kOpGetByKey, 1);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "Waterloo");
  Call(kOpDeleteRecord);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(CallKey(kOpCountKeyEntries, k), 2) << k;
  Call(kOpDeleteRecord);
  EXPECT_EQ(Error(), 33);  // no current record any more
}

TEST_F(SongFileTest, RecordsAndNotesSurviveCloseAndReopen) {
  CreateAndOpen();
  Fill("Artist", "Title");
  std::memset(Notes(), ' ', app::kSongNotesSize);
  std::string notes(300, 'n');
  std::memcpy(Notes(), notes.data(), notes.size());
  Call(kOpAddRecord);
  ASSERT_EQ(Error(), 0);
  int32_t number = Call(kOpGetPointer);
  Call(kOpCloseFile);
  ASSERT_EQ(Error(), 0);
  Call(kOpOpenFile, {0x42});
  ASSERT_EQ(Error(), 0);
  Fill("", "");
  Call(kOpGetByPointer, {number});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "Title");
  EXPECT_EQ(std::string(Notes(), 300), notes);
  EXPECT_EQ(Notes()[300], ' ');
  Call(kOpGetByPointer, {0});
  EXPECT_EQ(Error(), 35);
  EXPECT_EQ(Call(kOpGetPointer), 0);
  EXPECT_EQ(Error(), 33);  // no current record after a failed read
}

TEST_F(SongFileTest, DuplicateInUniqueKeyLeavesNoTrace) {
  decl_->keys[1].attributes = 4;  // by title: unique, case-insensitive
  CreateAndOpen();
  Add("A", "Same");
  ASSERT_EQ(Error(), 0);
  Call(kOpGetByPointer, {0});  // forgets the current record, as before an add
  Fill("a", "SAME");           // the same title key value: by title is TITLE, ARTIST
  EXPECT_EQ(Call(kOpTestDuplicate), 1);
  EXPECT_EQ(CallKey(kOpTestKeyDuplicate, 1), 1);
  EXPECT_EQ(CallKey(kOpTestKeyDuplicate, 0), 0);  // a key with duplicates never is
  Call(kOpAddRecord);
  EXPECT_EQ(Error(), 40);
  EXPECT_EQ(Call(kOpCountRecords), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(CallKey(kOpCountKeyEntries, k), 1) << k;
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Walk(kOpReadNext), "Same");  // the new by-artist entry was undone
}

TEST_F(SongFileTest, TableNamesShareOnePhysicalFile) {
  CreateAndOpen();
  Add("x", "in unnamed");
  auto other = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs\\!second", 0x10);
  access::CallFile(kOpCreateTable, &other->file);
  ASSERT_EQ(Error(), 0);
  access::CallFile(kOpOpenFile, &other->file, {0x42});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(access::CallFile(kOpCountRecords, &other->file), 0);
  access::CallFile(kOpGetFileName, &other->file);
  EXPECT_EQ(PopText(), dir_ + "/songs.VDB\\!SECOND");
  // Listing the tables through "PNM=".
  values::PushCopy("PNM=");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "SECOND");
  values::PushCopy("PNM=SECOND");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "UNNAMED");
  values::PushCopy("PNM=UNNAMED");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "");
  access::CallFile(kOpCloseFile, &other->file);
  auto missing = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs\\!third", 0x10);
  access::CallFile(kOpOpenFile, &missing->file, {0x42});
  EXPECT_EQ(Error(), 2);
}

TEST_F(SongFileTest, StoredDefinitionMustMatchTheDeclaration) {
  CreateAndOpen();
  Call(kOpCloseFile);
  auto changed = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
  changed->keys[0].attributes = 1;  // no longer case-insensitive: a structural change
  access::CallFile(kOpOpenFile, &changed->file, {0x42});
  EXPECT_EQ(Error(), 47);
  auto renamed = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
  renamed->texts[0] = "SNG:BYARTIST";  // key names may differ
  renamed->keys[0].name = {renamed->texts[0].data(),
                           static_cast<uint32_t>(renamed->texts[0].size())};
  access::CallFile(kOpOpenFile, &renamed->file, {0x42});
  EXPECT_EQ(Error(), 0);
  access::CallFile(kOpCloseFile, &renamed->file);
}

TEST_F(SongFileTest, OptionsAndOperationsWithoutAFile) {
  // 74 answers 0 and creates no driver state.
  EXPECT_EQ(Call(kOpGetViewEngine), 0);
  void* object = file_->driver_object;
  EXPECT_EQ(object, nullptr);
  values::PushCopy("QUICKSCAN=on");
  Call(kOpSendOption);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(PopText(), "");
  values::PushCopy("fullbuild");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "OFF");
  values::PushCopy("fullbuild=on");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "OFF");
  values::PushCopy("FULLBUILD");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), "ON");
  values::PushCopy("register");
  Call(kOpSendOption);
  EXPECT_EQ(PopText(), std::to_string(reinterpret_cast<uintptr_t>(&Registration())));
  object = file_->driver_object;
  EXPECT_EQ(object, nullptr);  // discarded: the table is not open
  EXPECT_EQ(Registration().supported[0], 66);
  EXPECT_EQ(Registration().supported[67], 15);
  Call(kOpReadNext);
  EXPECT_EQ(Error(), 37);
  Call(35);
  EXPECT_EQ(Error(), 80);  // unsupported: its row requires nothing
  CreateAndOpen();
  Call(kOpReadNext);
  EXPECT_EQ(Error(), 33);
  Call(kOpCloseFile);
}

TEST_F(SongFileTest, TextsOfTheOemFileAreStoredInTheOemSet) {
  CreateAndOpen();
  Fill("Bj\xF6rk", "Army");  // ANSI o with diaeresis
  std::memset(Notes(), ' ', app::kSongNotesSize);
  Notes()[0] = '\xE9';  // ANSI e with acute
  Call(kOpAddRecord);
  ASSERT_EQ(Error(), 0);
  uint32_t number = static_cast<uint32_t>(Call(kOpGetPointer));
  auto* table = static_cast<VdbTable*>(file_->driver_object);
  Record data;
  ASSERT_TRUE(*TreeOf(*table).Find(DataHeader(table->table_id, number), &data));
  EXPECT_EQ(static_cast<uint8_t>(data.Data()[2]), 0x94);  // the same letter in CP437
  Record memo;
  std::string memo_header = KindPrefix(table->table_id, 0xFC);
  AppendId(memo_header, number);
  memo_header += std::string("\0\0\0", 3);
  ASSERT_TRUE(*TreeOf(*table).Find(memo_header, &memo));
  EXPECT_EQ(memo.Data(), "\x82");  // CP437, trailing blanks not stored
  // Read back in ANSI.
  Fill("", "");
  Call(kOpGetByPointer, {static_cast<int32_t>(number)});
  EXPECT_EQ(Song().artist[2], '\xF6');
  EXPECT_EQ(Notes()[0], '\xE9');
}

TEST_F(SongFileTest, AppendWritesNoKeyEntries) {
  CreateAndOpen();
  Fill("a", "one");
  Call(kOpAppendRecord);
  Fill("b", "two");
  Call(kOpAppendRecord);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 2);
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 0);
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Walk(kOpReadNext), "");
  Call(kOpSetFileStart);
  EXPECT_EQ(Walk(kOpReadNext), "one,two");
}

TEST_F(SongFileTest, BuildKeyIndexesAppendedRecordsOnce) {
  decl_->keys[1].attributes = 4;  // by title: unique
  CreateAndOpen();
  Fill("a", "one");
  Call(kOpAppendRecord);
  Fill("b", "two");
  Call(kOpAppendRecord);
  CallKey(kOpBuildKey, 0);
  EXPECT_EQ(Error(), 63);  // opened sharing: no exclusive access
  Call(kOpCloseFile);
  Call(kOpOpenFile, {0x22});
  ASSERT_EQ(Error(), 0);
  CallKey(kOpBuildKey, 0);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 2);
  CallKey(kOpBuildKey, 0);  // complete: nothing to do
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 2);
  CallKey(kOpSetKeyStart, 0);
  EXPECT_EQ(Walk(kOpReadNext), "one,two");
  // A duplicate in the unique key: 40, the entries before it stay, a rebuild resumes there.
  Fill("A", "ONE");  // by title is TITLE, ARTIST: the same value as a/one
  Call(kOpAppendRecord);
  Fill("d", "three");
  Call(kOpAppendRecord);
  Call(kOpBuildKeys);
  EXPECT_EQ(Error(), 40);
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 1), 3);  // one, two, three
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 4);
  Call(kOpCloseFile);
  // PackFile on a table that is not open opens it for the build and closes it again.
  Call(kOpPackFile);
  EXPECT_EQ(Error(), 40);  // the duplicate is still there
  // The key's build stays unfinished at the duplicate: an open that shares the file is
  // refused with 46 (the keys must be rebuilt), an exclusive one is let through to mend it.
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Error(), 46);
  Call(kOpOpenFile, {0x22});
  EXPECT_EQ(Error(), 0);
}

TEST_F(SongFileTest, EmptyAndRemoveTables) {
  CreateAndOpen();
  Add("a", "one");
  Call(kOpEmptyTable);
  EXPECT_EQ(Error(), 63);  // needs exclusive access
  Call(kOpCloseFile);
  Call(kOpOpenFile, {0x22});
  Call(kOpEmptyTable);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 0);
  EXPECT_EQ(CallKey(kOpCountKeyEntries, 0), 0);
  Add("b", "two");
  EXPECT_EQ(Call(kOpCountRecords), 1);
  Call(kOpCloseFile);
  Call(kOpOpenFile, {0x42});  // still opens with its declaration
  ASSERT_EQ(Error(), 0);
  Call(kOpRemoveTable);
  EXPECT_EQ(Error(), 52);  // open
  Call(kOpCloseFile);

  auto second = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs\\!second", 0x10);
  access::CallFile(kOpCreateTable, &second->file);
  Call(kOpRemoveTable);
  ASSERT_EQ(Error(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/songs.VDB"));  // "SECOND" is still in it
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Error(), 2);
  access::CallFile(kOpRemoveTable, &second->file);
  ASSERT_EQ(Error(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/songs.VDB"));  // the only table went
  Call(kOpRemoveTable);
  EXPECT_EQ(Error(), 2);
}

TEST_F(SongFileTest, CopyAndRenameFilesAndTables) {
  CreateAndOpen();
  Add("a", "one");
  Call(kOpCloseFile);
  values::PushCopy(dir_ + "/copy");
  Call(kOpCopyFile);
  ASSERT_EQ(Error(), 0);
  auto copy = access::CopyDeclaration(*app::SongFile(), dir_ + "/copy", 0x10);
  access::CallFile(kOpOpenFile, &copy->file, {0x42});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(access::CallFile(kOpCountRecords, &copy->file), 1);
  access::CallFile(kOpCloseFile, &copy->file);
  // Renaming a table inside its file keeps its records.
  auto renamed = access::CopyDeclaration(*app::SongFile(), dir_ + "/copy\\!other", 0x10);
  values::PushCopy(dir_ + "/copy\\!other");
  access::CallFile(kOpRenameFile, &copy->file);
  ASSERT_EQ(Error(), 0);
  access::CallFile(kOpOpenFile, &copy->file, {0x42});
  EXPECT_EQ(Error(), 2);  // no UNNAMED table any more
  access::CallFile(kOpOpenFile, &renamed->file, {0x42});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(access::CallFile(kOpCountRecords, &renamed->file), 1);
  access::CallFile(kOpCloseFile, &renamed->file);
  // A whole-file rename onto an existing file is refused.
  values::PushCopy(dir_ + "/songs");
  access::CallFile(kOpRenameFile, &copy->file);
  EXPECT_EQ(Error(), 5);  // a rename never replaces a file
  EXPECT_EQ(values::StringStackDepth(), 0u);
}

TEST_F(SongFileTest, WatchedRecordChangedByAnotherDeclarationPosts89) {
  CreateAndOpen();
  Add("a", "one");
  int32_t number = Call(kOpGetPointer);
  // A second declaration of the same table shares the physical file.
  auto other = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs", 0x10);
  access::CallFile(kOpOpenFile, &other->file, {0x42});
  ASSERT_EQ(Error(), 0);
  Call(kOpWatchNext);
  Call(kOpGetByPointer, {number});
  access::CallFile(kOpGetByPointer, &other->file, {number});
  Put(reinterpret_cast<app::SongRecord*>(other->file.record)->title, 30, "changed");
  access::CallFile(kOpPutRecord, &other->file);
  ASSERT_EQ(Error(), 0);
  Put(Song().title, 30, "mine");
  Call(kOpPutRecord);
  EXPECT_EQ(Error(), 89);
  // Read again under watch: a change that restores the same bytes is not a change.
  Call(kOpWatchNext);
  Call(kOpGetByPointer, {number});
  access::CallFile(kOpPutRecord, &other->file);  // writes "changed" again: same bytes
  Put(Song().title, 30, "mine");
  Call(kOpPutRecord);
  EXPECT_EQ(Error(), 0);
  access::CallFile(kOpCloseFile, &other->file);
}

TEST_F(SongFileTest, CloseInsideLogoutPosts56AndStaysOpen) {
  CreateAndOpen();
  access::Logout(1, {file_});
  ASSERT_EQ(Error(), 0);
  Call(kOpCloseFile);
  EXPECT_EQ(Error(), 56);
  EXPECT_EQ(Call(kOpCountRecords), 0);
  EXPECT_EQ(Error(), 56);  // counting leaves an earlier error in place
  Call(kOpGetRecordBytes);
  EXPECT_EQ(Error(), 0);  // still open
}

}  // namespace
}  // namespace cantaro::testing
