// Building keys: build points, full builds that repair damaged keys, duplicates, an
// interrupted build that resumes, and run-time indexes.
#include <algorithm>
#include <map>

#include "platform/file.h"
#include "tests/build/build_fixture.h"
#include "values/bind.h"
#include "values/varref.h"
#include "vdb/records/build.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

TEST(BuildBatch, HoldsAMillionBytesOfEntriesAndHeaders) {
  EXPECT_EQ(build::BuildBatchSize(30), 14705u);
  EXPECT_EQ(build::BuildBatchSize(4), 23809u);
  EXPECT_EQ(build::BuildBatchSize(2000000), 1u);
}

TEST_F(BuildTest, AppendedRecordsAreIndexedFromTheBuildPoint) {
  CreateAndOpen(t_);
  Add(t_, "carol", 3);
  uint32_t first = Add(t_, "alice", 1, /*append=*/true);
  Add(t_, "bob", 2, true);
  EXPECT_EQ(Walk(t_, 0), "carol");
  EXPECT_EQ(*BuildPointOf(*Table(t_), 0), first);

  EXPECT_EQ(Maintain(t_, kOpBuildKey, 0), 0);
  EXPECT_EQ(Walk(t_, 0), "alice,bob,carol");
  EXPECT_EQ(*BuildPointOf(*Table(t_), 0), 0u);
  EXPECT_EQ(CallKey(t_, 0, kOpCountKeyEntries), 3);
  EXPECT_EQ(Walk(t_, 1), "carol");  // BuildKey builds only its key

  EXPECT_EQ(Maintain(t_, kOpBuildKey, 0), 0);  // complete: nothing more is done
  EXPECT_EQ(CallKey(t_, 0, kOpCountKeyEntries), 3);

  // A build on a table that is not open opens it for its duration.
  Call(t_, kOpCloseFile);
  EXPECT_EQ(Maintain(t_, kOpBuildKeys), 0);
  Call(t_, kOpCountRecords);
  EXPECT_EQ(Error(), 37);
  Call(t_, kOpOpenFile, {0x42});
  EXPECT_EQ(Walk(t_, 1), "alice,bob,carol");
  EXPECT_EQ(Maintain(t_, kOpBuildKeys), 63);  // open, but not exclusively
}

TEST_F(BuildTest, FullBuildRepairsMissingAndStaleEntries) {
  CreateAndOpen(t_);
  std::vector<uint32_t> numbers;
  for (const char* name : {"f", "c", "a", "e", "b", "d"})
    numbers.push_back(Add(t_, name, static_cast<int32_t>(name[0])));
  // Damage the unique key: two entries lost, one stale entry naming a record by a value it
  // no longer has (which a plain build would take for a duplicate), and a wrong count.
  VdbTable& table = *Table(t_);
  BTree& tree = TreeOf(table);
  const VdbKey& key = table.keys[0];
  for (const char* lost : {"a", "e"}) {
    Fill(t_, lost, 0);
    ASSERT_TRUE(*tree.Delete(
        KeyEntryHeader(table, key, KeyValueOfImage(table, key, t_->record.data()), 0)));
  }
  Fill(t_, "zz", 0);
  std::string stale_data;
  AppendId(stale_data, numbers[0]);
  ASSERT_TRUE(tree.Insert(Record(KeyEntryHeader(table, key,
                                                KeyValueOfImage(table, key, t_->record.data()), 0),
                                 stale_data))
                  .ok());
  ASSERT_TRUE(table.file->WriteBack().ok());
  EXPECT_EQ(Walk(t_, 0), "b,c,d,f,f");

  EXPECT_EQ(Option(t_, "FULLBUILD=on"), "OFF");
  EXPECT_EQ(Maintain(t_, kOpBuildKeys), 0);
  EXPECT_EQ(Walk(t_, 0), "a,b,c,d,e,f");
  EXPECT_EQ(Walk(t_, 1), "a,b,c,d,e,f");
  EXPECT_EQ(CallKey(t_, 0, kOpCountKeyEntries), 6);
  EXPECT_EQ(Option(t_, "FULLBUILD"), "OFF");
  EXPECT_TRUE(Table(t_)->file->CheckAll().ok());
}

TEST_F(BuildTest, DuplicateInAUniqueKeyStopsAtTheLaterRecordAndResumesThere) {
  CreateAndOpen(t_);
  // A new file: table id 1, records numbered from 2, so "same" goes to records 3 and 7.
  const char* names[] = {"p", "same", "q", "r", "s", "same", "t"};
  for (int i = 0; i < 7; ++i) Add(t_, names[i], i, true);
  Call(t_, kOpGetByPointer, {7});
  ASSERT_EQ(Name(t_), "same");
  EXPECT_EQ(Maintain(t_, kOpBuildKey, 0), 40);
  EXPECT_EQ(*BuildPointOf(*Table(t_), 0), 7u);
  Fill(t_, "same", 0);
  CallKey(t_, 0, kOpGetByKey);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Call(t_, kOpGetPointer), 3);
  EXPECT_EQ(Walk(t_, 0), "p,q,r,s,same,t");

  // Record 7 gets a name of its own; the next build resumes at it and completes the key.
  Call(t_, kOpGetByPointer, {7});
  ASSERT_EQ(Error(), 0);
  Fill(t_, "u", 5);
  Call(t_, kOpPutRecord);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Maintain(t_, kOpBuildKey, 0), 0);
  EXPECT_EQ(*BuildPointOf(*Table(t_), 0), 0u);
  EXPECT_EQ(Walk(t_, 0), "p,q,r,s,same,t,u");
  EXPECT_EQ(CallKey(t_, 0, kOpCountKeyEntries), 7);
}

// A key declared as index keeps its entries below the build point (they are counted) and
// loses those from it on, which the build makes again: a stale entry among them goes.
TEST_F(BuildTest, KeyDeclaredAsIndexIsRebuiltFromItsBuildPointOnly) {
  TableDecl* x = Declare("x");
  x->keys[1].attributes |= kKeyIndex;
  CreateAndOpen(x);
  for (int i = 0; i < 30; ++i) Add(x, "a" + std::to_string(i), 100 - 3 * i);
  ASSERT_EQ(Maintain(x, kOpBuildKey, 1), 0);
  ASSERT_EQ(CallKey(x, 1, kOpCountKeyEntries), 30);
  uint32_t first = Add(x, "late", 5, /*append=*/true);
  Add(x, "later", 200, true);
  ASSERT_EQ(*BuildPointOf(*Table(x), 1), first);
  VdbTable& table = *Table(x);
  const VdbKey& key = table.keys[1];
  Fill(x, "stale", 50);
  ASSERT_TRUE(
      TreeOf(table)
          .Insert(Record(
              KeyEntryHeader(table, key, KeyValueOfImage(table, key, x->record.data()), first + 7),
              ""))
          .ok());

  EXPECT_EQ(Maintain(x, kOpBuildKey, 1), 0);
  EXPECT_EQ(*BuildPointOf(*Table(x), 1), 0u);
  EXPECT_EQ(CallKey(x, 1, kOpCountKeyEntries), 32);
  std::string walk = Walk(x, 1);
  EXPECT_EQ(walk.substr(0, 8), "late,a29");
  EXPECT_EQ(walk.substr(walk.size() - 8), "a0,later");
  EXPECT_EQ(walk.find("stale"), std::string::npos);
  EXPECT_TRUE(Table(x)->file->CheckAll().ok());
}

TEST_F(BuildTest, InterruptedBuildResumesFromItsBuildPoint) {
  // 4000-byte names: 247 records a batch, and a write-back every 40 dirty pages, several
  // within a batch.
  build::SetWriteBackBudgetForTesting(40 * kMaxPageSize);
  struct Restore {
    ~Restore() { build::SetWriteBackBudgetForTesting(0); }
  } restore;
  TableDecl* big = Declare("big", 4000);
  CreateAndOpen(big);
  Call(big, kOpBeginStream);
  std::map<std::string, bool> names;
  for (int i = 0; i < 600; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", (i * 263) % 600);
    Fill(big, name, i);
    // The rest of the name does not compress, so that the entries fill many pages.
    for (size_t at = 5; at < 4000; ++at)
      big->record[at] = static_cast<uint8_t>('a' + (at * 31 + i * 17) % 26);
    Call(big, kOpAppendRecord);
    ASSERT_EQ(Error(), 0);
  }
  Call(big, kOpFlushFile);
  ASSERT_EQ(Error(), 0);
  const uint32_t first = 2;
  ASSERT_EQ(*BuildPointOf(*Table(big), 0), first);

  // Let each attempt write only about 2 MB: the disk "goes away" in the middle.
  int attempts = 0;
  uint32_t furthest = first;
  for (; attempts < 20; ++attempts) {
    platform::File::SetWriteLimitForTesting(2 << 20);
    int error = Maintain(big, kOpBuildKey, 0);
    platform::File::SetWriteLimitForTesting(-1);
    if (error == 0) break;
    EXPECT_NE(error, 40);
    Call(big, kOpGetFileName);  // the next access reads the file as the last write-back left it
    values::Drop();
    Result<uint32_t> point = BuildPointOf(*Table(big), 0);
    ASSERT_TRUE(point.ok());
    EXPECT_GE(*point, furthest);  // never goes back
    furthest = std::max(furthest, *point);
  }
  EXPECT_GT(attempts, 1);
  EXPECT_GT(furthest, first);  // a later attempt resumed past the first batch
  EXPECT_EQ(*BuildPointOf(*Table(big), 0), 0u);
  EXPECT_EQ(CallKey(big, 0, kOpCountKeyEntries), 600);
  CallKey(big, 0, kOpSetKeyStart);
  for (int i = 0; i < 600; ++i) {
    Call(big, kOpReadNext);
    ASSERT_EQ(Error(), 0);
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", i);
    ASSERT_EQ(Name(big).substr(0, 5), name);
  }
  Call(big, kOpReadNext);
  EXPECT_EQ(Error(), 33);
  EXPECT_TRUE(Table(big)->file->CheckAll().ok());
}

// A full build whose entries all fit in memory makes the key equal to them in one pass:
// entries already right stay, a stale one goes, the missing ones (here most of them, the
// records having been appended) go in, with write-backs on the budget among them. Cut off
// by a disk that goes away, the build leaves a key that the next (plain) builds complete.
// Then every entry is made stale, and a full build makes each anew.
TEST_F(BuildTest, FullBuildInOnePassRemovesStaleEntriesAndResumesAfterAnInterruption) {
  build::SetWriteBackBudgetForTesting(40 * kMaxPageSize);
  struct Restore {
    ~Restore() { build::SetWriteBackBudgetForTesting(0); }
  } restore;
  TableDecl* big = Declare("big", 100);
  CreateAndOpen(big);
  auto fill = [&](int i) {
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", (i * 263) % 3000);
    Fill(big, name, i);
    for (size_t at = 5; at < 100; ++at)
      big->record[at] = static_cast<uint8_t>('a' + (at * 31 + i * 17) % 26);
  };
  for (int i = 0; i < 100; ++i) {
    fill(i);
    Call(big, kOpAddRecord);
    ASSERT_EQ(Error(), 0);
  }
  Call(big, kOpBeginStream);
  for (int i = 100; i < 3000; ++i) {
    fill(i);
    Call(big, kOpAppendRecord);
    ASSERT_EQ(Error(), 0);
  }
  Call(big, kOpFlushFile);
  ASSERT_EQ(Error(), 0);
  // A stale entry: a name no record has, naming the first record.
  VdbTable& table = *Table(big);
  const VdbKey& key = table.keys[0];
  Fill(big, "stale", 0);
  std::string named;
  AppendId(named, 2);
  ASSERT_TRUE(TreeOf(table)
                  .Insert(Record(KeyEntryHeader(table, key,
                                                KeyValueOfImage(table, key, big->record.data()), 0),
                                 named))
                  .ok());
  ASSERT_TRUE(table.file->WriteBack().ok());

  EXPECT_EQ(Option(big, "FULLBUILD=on"), "OFF");
  int attempts = 0;
  for (; attempts < 40; ++attempts) {
    platform::File::SetWriteLimitForTesting(attempts == 0 ? 400 << 10 : 1 << 20);
    int error = Maintain(big, kOpBuildKey, 0);
    platform::File::SetWriteLimitForTesting(-1);
    if (error == 0) break;
    EXPECT_NE(error, 40);
    Call(big, kOpGetFileName);  // the next access reads the file as the last write-back left it
    values::Drop();
  }
  EXPECT_GT(attempts, 0);
  EXPECT_EQ(*BuildPointOf(*Table(big), 0), 0u);
  EXPECT_EQ(CallKey(big, 0, kOpCountKeyEntries), 3000);
  CallKey(big, 0, kOpSetKeyStart);
  for (int i = 0; i < 3000; ++i) {
    Call(big, kOpReadNext);
    ASSERT_EQ(Error(), 0);
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", i);
    ASSERT_EQ(Name(big).substr(0, 5), name);
  }
  Call(big, kOpReadNext);
  EXPECT_EQ(Error(), 33);
  EXPECT_TRUE(Table(big)->file->CheckAll().ok());

  // Every entry stale (its key value's bytes inverted): a full build makes them all anew.
  {
    VdbTable& t = *Table(big);
    BTree& tree = TreeOf(t);
    std::vector<Record> entries;
    std::string at = KindPrefix(t.table_id, 0);
    Record entry;
    while (*tree.NextAfter(at, &entry) && HasPrefix(entry.Header(), t.table_id, 0)) {
      at = std::string(entry.Header());
      entries.push_back(entry);
    }
    ASSERT_EQ(entries.size(), 3000u);
    for (Record& e : entries) {
      ASSERT_TRUE(*tree.Delete(e.Header()));
      for (size_t i = 5; i < e.header_length; ++i) e.bytes[i] = static_cast<char>(~e.bytes[i]);
      ASSERT_TRUE(tree.Insert(e).ok());
    }
    ASSERT_TRUE(t.file->WriteBack().ok());
  }
  EXPECT_EQ(Option(big, "FULLBUILD=on"), "OFF");
  EXPECT_EQ(Maintain(big, kOpBuildKey, 0), 0);
  EXPECT_EQ(CallKey(big, 0, kOpCountKeyEntries), 3000);
  CallKey(big, 0, kOpSetKeyStart);
  for (int i = 0; i < 3000; ++i) {
    Call(big, kOpReadNext);
    ASSERT_EQ(Error(), 0);
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", i);
    ASSERT_EQ(Name(big).substr(0, 5), name);
  }
  Call(big, kOpReadNext);
  EXPECT_EQ(Error(), 33);
  EXPECT_TRUE(Table(big)->file->CheckAll().ok());
}

TEST_F(BuildTest, RuntimeIndexFromTextAndFiltered) {
  CreateAndOpen(t_);
  std::map<uint32_t, std::pair<std::string, int32_t>> records;
  for (auto [name, n] : {std::pair{"x", 1}, {"y", 1}, {"z", 3}, {"w", 2}, {"v", 9}})
    records[Add(t_, name, n)] = {name, n};
  VdbTable& table = *Table(t_);
  VdbKey& index = *table.FindKey(&t_->keys[2]);
  auto walk = [&] {
    std::string out;
    RuntimeIndex* tree = FindRuntimeIndex(table, index);
    if (tree == nullptr) return std::string("none");
    std::string at;
    Record entry;
    while (*tree->tree.NextAfter(at, &entry)) {
      at = std::string(entry.Header());
      auto& [name, n] = records[EntryRecordNumber(index, entry)];
      out += (out.empty() ? "" : ",") + name + std::to_string(n);
    }
    return out;
  };
  EXPECT_EQ(Maintain(t_, kOpBuildIndexFromText, 2, "T:N, -t:name"), 0);
  EXPECT_EQ(walk(), "y1,x1,w2,z3,v9");
  EXPECT_EQ(FindRuntimeIndex(table, index)->count, 5u);

  for (const char* bad : {"T:NAME ,T:N", "T:NOPE", "", "T:NAME,", "T:NAME,-"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Maintain(t_, kOpBuildIndexFromText, 2, bad), 76);
  }

  values::PushScope();
  auto n_ref = values::MakeReference(t_->record.data() + 10, 0x06, 4);
  values::Bind("T:N", *n_ref);
  EXPECT_EQ(Maintain(t_, kOpBuildIndexFiltered, 2, "-T:N", "T:N > 1"), 0);
  EXPECT_EQ(walk(), "v9,z3,w2");
  EXPECT_EQ(Maintain(t_, kOpBuildIndexFiltered, 2, "T:N", "T:NOBODY > 1"), 801);
  values::PopScope();
  // The file itself holds no entry of the index.
  Record entry;
  EXPECT_FALSE(HasPrefix(*TreeOf(table).NextAfter(KindPrefix(table.table_id, 2), &entry)
                             ? entry.Header()
                             : std::string_view(),
                         table.table_id, 2));
}

}  // namespace
}  // namespace cantaro::testing
