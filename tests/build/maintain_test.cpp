// Emptying, removing, copying, renaming and packing tables and files.
#include "tests/build/build_fixture.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

class MaintainTest : public BuildTest {
 protected:
  // The records go in as b, c, a, so a walk answering "a,b,c" shows the order of a key and not
  // that of the file.
  void Fill3(TableDecl* t) {
    for (auto [name, n] : {std::pair{"b", 2}, {"c", 3}, {"a", 1}}) Add(t, name, n);
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
};

TEST_F(MaintainTest, EmptyLeavesATableAsCreated) {
  CreateAndOpen(t_);
  Fill3(t_);
  EXPECT_EQ(Maintain(t_, kOpEmptyTable), 0);
  EXPECT_EQ(Call(t_, kOpCountRecords), 0);
  EXPECT_EQ(Walk(t_, 0), "");
  Call(t_, kOpCloseFile);
  // Reopening shows that the emptied table is still a valid one on disk; the record added next
  // must then turn up in both keys.
  Call(t_, kOpOpenFile, {0x22});
  ASSERT_EQ(Error(), 0);
  Add(t_, "d", 4);
  EXPECT_EQ(Walk(t_, 1), "d");
  EXPECT_EQ(CallKey(t_, 0, kOpCountKeyEntries), 1);
}

TEST_F(MaintainTest, RemoveDeletesTheFileWithItsLastTable) {
  // The part before the \! names the file and the part after it the table, so both declarations
  // share m.VDB.
  TableDecl* a = Declare("m\\!a");
  TableDecl* b = Declare("m\\!b");
  CreateAndOpen(a);
  CreateAndOpen(b);
  Fill3(a);
  Fill3(b);
  Call(a, kOpCloseFile);
  Call(b, kOpCloseFile);
  EXPECT_EQ(Maintain(a, kOpRemoveTable), 0);
  EXPECT_TRUE(Exists("m.VDB"));
  // Error 2 here means that the table is missing, although its file still exists for the sake of
  // b.
  Call(a, kOpOpenFile, {0x22});
  EXPECT_EQ(Error(), 2);
  EXPECT_EQ(Maintain(a, kOpRemoveTable), 2);
  Call(b, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(b, 0), "a,b,c");
  Call(b, kOpCloseFile);
  EXPECT_EQ(Maintain(b, kOpRemoveTable), 0);
  EXPECT_FALSE(Exists("m.VDB"));
}

TEST_F(MaintainTest, TableCopiesAreRenumberedAndIndependent) {
  TableDecl* src = Declare("s\\!src");
  CreateAndOpen(src);
  Fill3(src);
  // 280 + 13 = 293 characters, within the 300 of the memo; the size check further down relies on
  // this number.
  SetNote(src, std::string(280, 'n') + " two segments");
  Add(src, "e", 5);
  // Fill does not touch the memo, so without this blanking "f" would be stored with the note of
  // "e".
  SetNote(src, "");
  Add(src, "f", 6);
  Call(src, kOpCloseFile);
  for (const char* target : {"other\\!dst", "s\\!dst"}) {  // into another file, into the same
    SCOPED_TRACE(target);
    EXPECT_EQ(Maintain(src, kOpCopyFile, -1, dir_ + "/" + target), 0);
    TableDecl* dst = Declare(target);
    Call(dst, kOpOpenFile, {0x22});
    ASSERT_EQ(Error(), 0);
    EXPECT_EQ(Walk(dst, 0), "a,b,c,e,f");
    EXPECT_EQ(Walk(dst, 1), "a,b,c,e,f");
    EXPECT_EQ(CallKey(dst, 0, kOpCountKeyEntries), 5);
    Fill(dst, "e", 0);
    CallKey(dst, 0, kOpGetByKey);
    EXPECT_EQ(Note(dst), std::string(280, 'n') + " two segments");  // the memo came along
    // New records in the copy take numbers no copied record has.
    SetNote(dst, "");
    Add(dst, "d", 4);
    EXPECT_EQ(Walk(dst, 0), "a,b,c,d,e,f");
    // Reads "e" again after the add: had "d" taken a number already in use, the record or its memo
    // could have been damaged.
    Fill(dst, "e", 0);
    CallKey(dst, 0, kOpGetByKey);
    EXPECT_EQ(Note(dst).size(), 293u);
    EXPECT_TRUE(Table(dst)->file->CheckAll().ok());
    Call(dst, kOpCloseFile);
  }
  // Copying a second time replaces the target; a table cannot be copied onto itself.
  EXPECT_EQ(Maintain(src, kOpCopyFile, -1, dir_ + "/other\\!dst"), 0);
  // The first copy had gained a "d" in the loop, so a walk without it proves that the old table
  // was replaced and not added to.
  TableDecl* again = Declare("other\\!dst");
  Call(again, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(again, 0), "a,b,c,e,f");
  Call(again, kOpCloseFile);
  // SRC differs from src only in case and is refused with error 5, so the two count as the same
  // table.
  EXPECT_EQ(Maintain(src, kOpCopyFile, -1, dir_ + "/s\\!SRC"), 5);
  Call(src, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(src, 0), "a,b,c,e,f");
}

TEST_F(MaintainTest, TableRenamesWithinAndBetweenFiles) {
  TableDecl* src = Declare("r\\!one");
  CreateAndOpen(src);
  Fill3(src);
  Call(src, kOpCloseFile);
  TableDecl* taken = Declare("r\\!taken");
  CreateAndOpen(taken);
  Call(taken, kOpCloseFile);
  // The target is refused because the name exists, even though that table holds no records.
  EXPECT_EQ(Maintain(src, kOpRenameFile, -1, dir_ + "/r\\!taken"), 5);
  EXPECT_EQ(Maintain(src, kOpRenameFile, -1, dir_ + "/r\\!two"), 0);
  // A rename does not change the declaration: src still says r\!one, which is gone, so opening it
  // gives error 2 and the table needs a new declaration.
  Call(src, kOpOpenFile, {0x22});
  EXPECT_EQ(Error(), 2);
  TableDecl* two = Declare("r\\!two");
  Call(two, kOpOpenFile, {0x22});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Walk(two, 0), "a,b,c");
  Call(two, kOpCloseFile);
  // The target names another file, which does not exist yet, so this rename has to move the
  // records and keys there. The walk below uses the second key to show that it came along.
  EXPECT_EQ(Maintain(two, kOpRenameFile, -1, dir_ + "/elsewhere\\!three"), 0);
  Call(two, kOpOpenFile, {0x22});
  EXPECT_EQ(Error(), 2);
  TableDecl* three = Declare("elsewhere\\!three");
  Call(three, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(three, 1), "a,b,c");
}

TEST_F(MaintainTest, WholeFileCopyAndRename) {
  CreateAndOpen(t_);
  Fill3(t_);
  Call(t_, kOpCloseFile);
  // Names without a \! stand for the whole file. The extension is added when it is left out, as
  // here, and not doubled when it is given, as in d.VDB below.
  EXPECT_EQ(Maintain(t_, kOpCopyFile, -1, dir_ + "/c"), 0);
  EXPECT_TRUE(Exists("c.VDB"));
  TableDecl* c = Declare("c");
  EXPECT_EQ(Maintain(c, kOpRenameFile, -1, dir_ + "/t"), 5);  // never over an existing file
  EXPECT_EQ(Maintain(c, kOpRenameFile, -1, dir_ + "/d.VDB"), 0);
  EXPECT_FALSE(Exists("c.VDB"));
  TableDecl* d = Declare("d");
  Call(d, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(d, 0), "a,b,c");
  Call(t_, kOpOpenFile, {0x22});
  EXPECT_EQ(Walk(t_, 0), "a,b,c");
}

TEST_F(MaintainTest, PackRebuildsAndCutsTheFile) {
  CreateAndOpen(t_);
  Call(t_, kOpBeginStream);  // written back every 40 pages, not every record
  // Numbering from 1000 keeps every name at four digits. The loop below deletes n1000 to n1249,
  // which leaves the 50 records n1250 to n1299.
  for (int i = 0; i < 300; ++i) Add(t_, "n" + std::to_string(1000 + i), i);
  for (int i = 0; i < 250; ++i) {
    Fill(t_, "n" + std::to_string(1000 + i), 0);
    // The read by key makes the record the current one, which is what the delete acts on. Only the
    // name matters for this key, so Fill may pass 0.
    CallKey(t_, 0, kOpGetByKey);
    Call(t_, kOpDeleteRecord);
  }
  Call(t_, kOpFlushFile);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Maintain(t_, kOpPackFile), 0);
  EXPECT_EQ(Call(t_, kOpCountRecords), 50);
  EXPECT_EQ(CallKey(t_, 1, kOpCountKeyEntries), 50);
  VdbFile& file = *Table(t_)->file;
  // Equal sizes mean that the pack cut the file on disk down to the length its header records,
  // with no tail left from the deleted records.
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/t.VDB"), file.header().classes.LogicalLength());
  EXPECT_TRUE(file.CheckAll().ok());
}

}  // namespace
}  // namespace cantaro::testing
