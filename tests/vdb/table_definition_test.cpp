// The stored table definition of the song table, byte for byte, and which differences
// from a declaration count as structural (error 47 at open).
#include "vdb/records/table_definition.h"

#include <gtest/gtest.h>

namespace cantaro::vdb {
namespace {

// Takes ints so that values above 0x7F, such as 0xD0, and zero bytes can be listed without a cast
// at each one.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// The song table as the driver builds it from its declaration: five strings without
// pictures and a LONG, one memo, four keys with duplicates ignoring case.
VdbTable SongTable() {
  VdbTable t;
  t.record_length = 124;
  const char* names[] = {"SNG:ARTIST", "SNG:TITLE", "SNG:ALBUM", "SNG:MEDIA", "SNG:FILENUMBER"};
  uint32_t sizes[] = {30, 30, 30, 20, 10};
  // Running sum of the string sizes: the offsets come out as 0, 30, 60, 90 and 110. The sum ends
  // at 120, where the LONG starts, and its 4 bytes fill the record length of 124.
  uint32_t offset = 0;
  for (uint16_t i = 0; i < 5; ++i) {
    VdbField f;
    f.type = 0x12;
    f.offset = offset;
    f.name = names[i];
    f.total_size = f.string_size = sizes[i];
    f.position = i;
    offset += sizes[i];
    t.fields.push_back(f);
  }
  VdbField date;
  date.type = 0x06;
  date.offset = 120;
  date.name = "SNG:RELEASEDATE";
  date.total_size = 4;
  date.position = 5;
  t.fields.push_back(date);
  VdbMemo notes;
  notes.label = "SNG:NOTES";
  notes.flags = 0x01;
  notes.size = 2000;
  t.memos.push_back(notes);
  const char* keys[] = {"SNG:SONGSBYARTIST", "SNG:SONGSBYTITLE", "SNG:SONGSBYALBUM",
                        "SNG:SONGSBYMEDIA"};
  // Each number is an index into t.fields, so the order above matters: {3, 4, 1} is media, file
  // number, title.
  std::vector<std::vector<uint16_t>> components = {{0, 1}, {1, 0}, {2, 0, 1}, {3, 4, 1}};
  for (size_t k = 0; k < 4; ++k) {
    VdbKey key;
    key.label = keys[k];
    key.attributes = kKeyDuplicates | kKeyNoCase;
    for (uint16_t c : components[k]) key.components.push_back({c, false});
    t.keys.push_back(key);
  }
  return t;
}

TEST(TableDefinition, SongTableStreamBytes) {
  std::string stream = EncodeStoredDefinition(StoredDefinitionOf(SongTable()));
  // Numbers of two bytes are stored low byte first. Names end in a zero byte, which the explicit
  // lengths count: 10 characters and the zero make 11.
  std::string head = Bytes({1, 0, 124, 0, 6, 0, 1, 0, 4, 0,  // version, length, counts
                            0x12, 0, 0}) +                   // type, offset 0
                     std::string("SNG:ARTIST\0", 11) +
                     Bytes({1, 0, 30, 0, 0, 0, 0, 0,  // count, size, group 0, position 0
                            30, 0, 0, 1});            // string size, absent picture
  EXPECT_EQ(stream.substr(0, head.size()), head);
  // The LONG's entry stops after its position, 5; the string size and picture that close a string
  // field's entry are absent.
  std::string date = Bytes({0x06, 120, 0}) + std::string("SNG:RELEASEDATE\0", 16) +
                     Bytes({1, 0, 4, 0, 0, 0, 5, 0});
  // 0xD0, 0x07 is 0x07D0, the memo size 2000, followed by the flags.
  std::string memo = Bytes({0, 1}) + std::string("SNG:NOTES\0", 10) + Bytes({0xD0, 0x07, 1, 0});
  // After 0x05 come the component count, 2, and four bytes for each component, the field index in
  // the first two: 0, then 1.
  std::string first_key = Bytes({0, 1}) + std::string("SNG:SONGSBYARTIST\0", 18) +
                          Bytes({0x05, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  // The date is the last field, so the memo and the first key must follow it directly. Comparing
  // both as one string also shows that nothing lies between them.
  size_t at = stream.find(date);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(stream.substr(at + date.size(), memo.size() + first_key.size()), memo + first_key);
  StoredDefinition back;
  ASSERT_TRUE(DecodeStoredDefinition(stream, &back));
  EXPECT_FALSE(DiffersInStructure(back, SongTable()));
}

TEST(TableDefinition, StructureDiffersOnlyInStructuralItems) {
  StoredDefinition stored = StoredDefinitionOf(SongTable());
  // The apply member is a plain function pointer, which only lambdas without captures convert to.
  struct Change {
    const char* what;
    void (*apply)(VdbTable&);
    bool structural;
  };
  // Each row changes one item of the declaration. Names, pictures and memo flags may differ, even
  // a key label replaced outright; offsets, lengths, sizes, types, the case bit and the sort
  // direction may not, even by one, as with offset 119 for 120.
  const Change changes[] = {
      {"field name case", [](VdbTable& t) { t.fields[0].name = "sng:artist"; }, false},
      {"picture", [](VdbTable& t) { t.fields[1].picture = "@s30"; }, false},
      {"key name", [](VdbTable& t) { t.keys[0].label = "SNG:OTHER"; }, false},
      {"memo flags", [](VdbTable& t) { t.memos[0].flags = 0x02; }, false},
      {"field offset", [](VdbTable& t) { t.fields[5].offset = 119; }, true},
      {"record length", [](VdbTable& t) { t.record_length = 125; }, true},
      {"memo size", [](VdbTable& t) { t.memos[0].size = 1000; }, true},
      {"key case bit", [](VdbTable& t) { t.keys[1].attributes &= ~kKeyNoCase; }, true},
      {"descending", [](VdbTable& t) { t.keys[2].components[0].descending = true; }, true},
      {"field type", [](VdbTable& t) { t.fields[5].type = 0x07; }, true},
  };
  for (const Change& c : changes) {
    // A fresh table for each row keeps an earlier structural change from hiding the result of a
    // later one.
    VdbTable t = SongTable();
    c.apply(t);
    EXPECT_EQ(DiffersInStructure(stored, t), c.structural) << c.what;
  }
}

}  // namespace
}  // namespace cantaro::vdb
