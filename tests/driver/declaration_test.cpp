// Building the driver's table object from declarations, and the precondition check.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/song_file.h"
#include "vdb/driver/driver_preconditions.h"
#include "vdb/records/driver_field_list.h"
#include "vdb/records/table.h"

namespace cantaro::vdb {
namespace {

namespace ft = field_type;

// A small declaration whose parts a test changes before building.
struct Decl {
  std::vector<uint8_t> list =
      FieldListBuilder().Add(ft::kString, "NAME", 10).Add(ft::kLong, "N").Finish(14);
  int32_t components[1] = {1};
  std::vector<KeyDecl> keys;
  std::vector<KeyDecl*> key_list;
  MemoDecl memo{{}, {"MEMO", 4}, nullptr, nullptr, 0, 0, 100};
  MemoDecl* memo_list[1] = {&memo};
  std::vector<uint8_t> record = std::vector<uint8_t>(16000);
  FileDecl file;

  Decl(int key_count = 1) {
    keys.resize(key_count);
    for (KeyDecl& k : keys) {
      k.attributes = 1;
      k.component_count = 1;
      k.components = components;
      k.file = &file;
    }
    for (KeyDecl& k : keys) key_list.push_back(&k);
    file.key_count = static_cast<uint8_t>(key_count);
    file.keys = key_list.data();
    file.memo_count = 1;
    file.memos = memo_list;
    file.record_length = 14;
    file.field_list = list.data();
    file.record = record.data();
  }
  int Build() {
    file.field_list = list.data();  // a case may have replaced the list
    std::unique_ptr<VdbTable> table;
    int error = BuildTable(&file, &table);
    if (table) DetachTable(*table);
    return error;
  }
};

TEST(BuildTable, SongDeclarationGivesItsFieldsKeysAndMemo) {
  FileDecl song = *app::SongFile();
  std::unique_ptr<VdbTable> table;
  ASSERT_EQ(BuildTable(&song, &table), 0);
  ASSERT_EQ(table->fields.size(), 6u);
  EXPECT_EQ(table->fields[5].offset, 120u);
  EXPECT_EQ(table->fields[3].string_size, 20u);
  ASSERT_EQ(table->keys.size(), 4u);
  EXPECT_EQ(table->keys[3].key_length, 20u + 10u + 30u);
  EXPECT_EQ(table->keys[2].components[1].field, 0);  // ALBUM, ARTIST, TITLE
  ASSERT_EQ(table->memos.size(), 1u);
  EXPECT_EQ(*table->memos[0].label, "SNG:NOTES");
  // The memo buffer is the driver's and its address is stored back.
  char* buffer = song.memos[0]->buffer;
  EXPECT_EQ(buffer, table->memos[0].buffer.data());
  DetachTable(*table);
  buffer = song.memos[0]->buffer;
  EXPECT_EQ(buffer, nullptr);
}

TEST(BuildTable, RefusesDeclarationsBeyondTheLimits) {
  struct Case {
    const char* what;
    void (*change)(Decl&);
    int error;
  };
  const Case cases[] = {
      {"record of 15105 bytes", [](Decl& d) { d.file.record_length = 15105; }, 47},
      // 9 header bytes + 15068 exceed the largest record a page can hold (15076).
      {"record of 15068 bytes, never storable", [](Decl& d) { d.file.record_length = 15068; }, 47},
      {"memo of 64001 bytes", [](Decl& d) { d.memo.size = 64001; }, 47},
      {"field list without group", [](Decl& d) { d.list[0] = ft::kString; }, 75},
      {"component on an array",
       [](Decl& d) {
         d.list = FieldListBuilder().Add(ft::kString, "A", 5, std::nullopt, 2).Finish(14);
       },
       75},
      {"component beyond the fields", [](Decl& d) { d.components[0] = 3; }, 75},
      {"a date field (not stored)",
       [](Decl& d) { d.list = FieldListBuilder().Add(ft::kDate, "D").Finish(14); }, 79},
  };
  for (const Case& c : cases) {
    Decl d;
    c.change(d);
    EXPECT_EQ(d.Build(), c.error) << c.what;
    void* object = d.file.driver_object;
    char* buffer = d.memo.buffer;
    EXPECT_EQ(object, nullptr) << c.what;
    EXPECT_EQ(buffer, nullptr) << c.what;
  }
  Decl ok;
  ok.file.record_length = 15067;
  EXPECT_EQ(ok.Build(), 0);
  Decl keys240(240);
  EXPECT_EQ(keys240.Build(), 0);
  Decl keys241(241);
  EXPECT_EQ(keys241.Build(), 47);
}

TEST(Preconditions, ErrorsComeInTheirOrder) {
  struct Case {
    int op;
    uint32_t state;
    bool unbuilt;
    const char* text;
    int kind;
    int error;
  };
  using R = PreconditionResult;
  const Case cases[] = {
      {24, 0x000, false, "", R::kError, 37},      // ReadNext, not open
      {24, 0x001, false, "", R::kError, 33},      // open, no sequence
      {11, 0x041, false, "", R::kError, 33},      // delete without current record
      {11, 0x003, false, "", R::kError, 5},       // delete without write access
      {13, 0x041, false, "", R::kError, 63},      // empty without exclusive access
      {13, 0x001, false, "", R::kError, 63},      // 63 comes before 5
      {15, 0x001, true, "", R::kError, 46},       // unbuilt run-time index
      {15, 0x000, true, "", R::kError, 37},       // 37 before 46
      {25, 0x001, false, "", R::kError, 52},      // open when open
      {7, 0x005, false, "", R::kError, 56},       // close inside LOGOUT
      {22, 0x005, false, "", R::kError, 56},      // join twice
      {66, 0x001, false, "    ", R::kError, 35},  // blank position text
      {67, 0x001, false, "", R::kError, 35},     {66, 0x001, false, " x", R::kRun, 0},
      {20, 0x011, false, "", R::kSkip, 0},  // lock when locked: skipped
      {29, 0x001, false, "", R::kSkip, 0},  // flush outside stream: skipped
      {9, 0x000, false, "", R::kRun, 0},    // copy needs nothing
      {35, 0x001, false, "", R::kRun, 0},   // in range but unsupported: dispatch says 80
      {0, 0x001, false, "", R::kError, 80},      {324, 0x001, false, "", R::kError, 80},
      {-1, 0x001, false, "", R::kError, 80},
  };
  for (const Case& c : cases) {
    PreconditionResult r = CheckPreconditions(c.op, c.state, c.unbuilt, c.text);
    EXPECT_EQ(r.kind, c.kind) << "op " << c.op << " state " << c.state;
    EXPECT_EQ(r.error, c.error) << "op " << c.op << " state " << c.state;
  }
  EXPECT_FALSE(PreconditionFor(35).flags & kAfterSupported);
  EXPECT_TRUE(PreconditionFor(79).flags & kAfterSupported);
}

}  // namespace
}  // namespace cantaro::vdb
