// The table definition stored for the song table, byte for byte, and its comparison with
// declarations.
#include <gtest/gtest.h>

#include <memory>

#include "access/owned_declaration.h"
#include "app/song_file.h"
#include "vdb/records/table.h"
#include "vdb/records/table_definition.h"

namespace cantaro::vdb {
namespace {

// Checks how a table's structure is turned into stored bytes, read back, compared and made into a
// declaration again. Each test starts from a table that Build makes out of a declaration; Build
// detaches it before returning, so the declaration no longer points into the table, while its
// fields, keys and memos stay readable. StoredDefinitionOf then gives the form that is encoded,
// altered or rebuilt, and DiffersInStructure judges the result against a built table.
std::unique_ptr<VdbTable> Build(FileDecl* decl) {
  std::unique_ptr<VdbTable> table;
  EXPECT_EQ(BuildTable(decl, &table), 0);
  if (table) DetachTable(*table);
  return table;
}

TEST(TableDefinition, SongTableStreamIsTheDocumentedLayout) {
  auto decl = access::CopyDeclaration(*app::SongFile(), "songs", 0);
  auto table = Build(&decl->file);
  std::string stream = EncodeStoredDefinition(StoredDefinitionOf(*table));
  ASSERT_EQ(stream.size(), 313u);
  // The explicit lengths here and below are needed because the bytes contain zeros, at which a
  // plain C string would end. Numbers are stored low byte first: 7C 00 is a record length of 124,
  // followed by 6 fields, 1 memo and 4 keys.
  const std::string head(
      "\x01\x00"
      "\x7C\x00"
      "\x06\x00"
      "\x01\x00"
      "\x04\x00"  // version, length, counts
      "\x12"
      "\x00\x00"
      "SNG:ARTIST\0"  // type, offset, name
      "\x01\x00"
      "\x1E\x00"
      "\x00\x00"
      "\x00\x00"  // count, size, group, position
      "\x1E\x00"
      "\x00\x01",  // string size, absent picture
      36);
  EXPECT_EQ(stream.substr(0, 36), head);
  // Only string fields carry the string size and picture at the end; this one stops after its
  // position, 5. Its offset 78 00 is 120.
  const std::string last_field(
      "\x06"
      "\x78\x00"
      "SNG:RELEASEDATE\0"
      "\x01\x00\x04\x00\x00\x00\x05\x00",
      27);
  const std::string memo(
      "\x00\x01"
      "SNG:NOTES\0"
      "\xD0\x07"
      "\x01\x00",
      16);
  // Attributes 5, then two components of four bytes each: a field number and a direction, here
  // fields 0 and 1, both ascending.
  const std::string first_key(
      "\x00\x01"
      "SNG:SONGSBYARTIST\0"
      "\x05"
      "\x02\x00"
      "\x00\x00\x00\x00"
      "\x01\x00\x00\x00",
      31);
  // The header takes 10 bytes, the first field 26 and the next four 105, so the last field starts
  // at 141. Its 27 bytes lead to the memo at 168, whose 16 lead to the first key at 184.
  EXPECT_EQ(stream.substr(10 + 26 + 25 * 3 + 30, 27), last_field);
  EXPECT_EQ(stream.substr(168, 16), memo);
  EXPECT_EQ(stream.substr(184, 31), first_key);

  StoredDefinition decoded;
  ASSERT_TRUE(DecodeStoredDefinition(stream, &decoded));
  EXPECT_FALSE(DiffersInStructure(decoded, *table));
  // Encoding again also covers the names and labels, which the structure comparison passes over.
  EXPECT_EQ(EncodeStoredDefinition(decoded), stream);
  for (size_t n = 0; n < stream.size(); n += 37) {
    StoredDefinition partial;
    (void)DecodeStoredDefinition(stream.substr(0, n), &partial);  // never reads past the end
  }
}

TEST(TableDefinition, NamesAndPicturesMayDifferStructureMayNot) {
  auto decl = access::CopyDeclaration(*app::SongFile(), "songs", 0);
  auto table = Build(&decl->file);
  StoredDefinition stored = StoredDefinitionOf(*table);
  struct Case {
    const char* what;
    void (*change)(StoredDefinition&);
    bool differs;
  };
  const Case cases[] = {
      {"field name in other case", [](StoredDefinition& d) { d.fields[0].name = "sng:artist"; },
       false},
      {"picture", [](StoredDefinition& d) { d.fields[1].picture = "@s30"; }, false},
      {"key label", [](StoredDefinition& d) { d.keys[2].label = "X"; }, false},
      {"memo flags", [](StoredDefinition& d) { d.memos[0].flags = 0x02; }, false},
      {"field offset", [](StoredDefinition& d) { d.fields[2].offset = 61; }, true},
      {"record length", [](StoredDefinition& d) { d.record_length = 125; }, true},
      {"memo size", [](StoredDefinition& d) { d.memos[0].size = 1000; }, true},
      {"key attributes", [](StoredDefinition& d) { d.keys[0].attributes = 1; }, true},
      {"descending component", [](StoredDefinition& d) { d.keys[0].components[0].second = 1; },
       true},
      {"a field fewer", [](StoredDefinition& d) { d.fields.pop_back(); }, true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one change cannot hide or cause the result of the next.
    StoredDefinition d = stored;
    c.change(d);
    EXPECT_EQ(DiffersInStructure(d, *table), c.differs) << c.what;
  }
}

TEST(TableDefinition, DeclarationRebuiltFromADefinitionWithGroupsAndArrays) {
  namespace ft = field_type;
  // A fills bytes 0 to 3, G covers 4 to 9 with X at 4 and Y at 8, the three Z bytes start at 10,
  // and D takes the last 3 of the 16.
  std::vector<uint8_t> list = FieldListBuilder()
                                  .Add(ft::kString, "A", 4)
                                  .BeginGroup("G", 6)
                                  .Add(ft::kLong, "X")
                                  .Add(ft::kShort, "Y")
                                  .EndGroup()
                                  .Add(ft::kByte, "Z", 0, std::nullopt, 3)
                                  .AddDecimal(ft::kDecimal, "D", 5, 2)
                                  .Finish(16);
  std::vector<uint8_t> record(16);
  FileDecl file;
  file.record_length = 16;
  file.field_list = list.data();
  file.record = record.data();
  auto table = Build(&file);
  ASSERT_TRUE(table);
  // The group counts as a field of its own: A, G, X, Y, Z, D.
  ASSERT_EQ(table->fields.size(), 6u);
  EXPECT_EQ(table->fields[2].offset, 4u);  // X inside G
  // Group numbers count fields from 1, so G is 2 and 0 means outside any group.
  EXPECT_EQ(table->fields[2].group, 2);
  EXPECT_EQ(table->fields[4].offset, 10u);  // Z after the group
  EXPECT_EQ(table->fields[4].group, 0);
  EXPECT_EQ(table->fields[5].offset, 13u);

  StoredDefinition stored = StoredDefinitionOf(*table);
  std::string error;
  // The new declaration is made from the definition alone, so a group, array or decimal size lost
  // on the way would show up in the comparison below.
  auto rebuilt = access::DeclarationFromDefinition(stored, "t", 0, &error);
  ASSERT_TRUE(rebuilt) << error;
  auto again = Build(&rebuilt->file);
  ASSERT_TRUE(again);
  EXPECT_FALSE(DiffersInStructure(stored, *again));
}

}  // namespace
}  // namespace cantaro::vdb
