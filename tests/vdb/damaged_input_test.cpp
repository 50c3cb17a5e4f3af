// Damage that must be recognised as such: a stale header image in an announced shadow
// area, a file cut short behind its header, page streams that contradict themselves; and
// counted texts (PSTRING), whose length byte is no character and may claim too much.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/charset.h"
#include "vdb/records/key_value.h"
#include "vdb/records/record_image.h"
#include "vdb/records/table.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::Key;
using testing::kReadWrite;
using testing::Model;
using testing::OpenOrDie;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// A file of 300 records, and the same file announced (phase 1 done) with every third
// record deleted.
struct Announced {
  TempDir dir;
  std::string path = dir.File("a.VDB");
  Model before, after;
  std::string bytes;
  Announced() {
    {
      auto f = OpenOrDie(path, kCreate);
      for (uint32_t i = 0; i < 300; ++i) {
        EXPECT_TRUE(f->tree().Insert(Record(Key(i), std::string(50, 'o'))).ok());
        before[Key(i)] = std::string(50, 'o');
      }
      EXPECT_TRUE(f->WriteBack().ok());
    }
    after = before;
    auto f = OpenOrDie(path, kReadWrite);
    for (uint32_t i = 0; i < 300; i += 3) {
      EXPECT_TRUE(*f->tree().Delete(Key(i)));
      after.erase(Key(i));
    }
    EXPECT_TRUE(f->WriteBackPhase1().ok());  // and the process stops here
    f.reset();
    bytes = ReadBytes(path);
  }
};

// The header image closing a shadow area must announce the same area as the header at 0:
// one that does not is left over from another write-back, and its pages are not copied
// over good data. The announced write-back is then abandoned.
TEST(DamagedInput, AShadowHeaderImageOfAnotherAreaIsNotTrusted) {
  Announced a;
  const uint32_t shadow_end = Get32(a.bytes.data() + 10);
  ASSERT_NE(Get32(a.bytes.data() + 6), shadow_end);
  {
    auto f = OpenOrDie(a.path, kReadWrite);  // as announced: completed
    EXPECT_EQ(Contents(*f), a.after);
  }
  std::string stale = a.bytes;
  char* image = stale.data() + shadow_end - 512;
  ASSERT_EQ(Get32(image), 0u);  // the header image ends the area
  Put32(image + 10, shadow_end + 256);
  WriteBytes(a.path, stale);
  auto f = OpenOrDie(a.path, kReadWrite);
  EXPECT_EQ(Contents(*f), a.before);
  EXPECT_EQ(f->header().file_length, f->header().shadow_end);
  EXPECT_TRUE(f->CheckAll().ok());
}

// A file shorter than its header says is a damaged file (36), not an internal error.
TEST(DamagedInput, AFileCutShortBehindItsHeaderIsRefusedWith36) {
  Announced a;
  {
    auto f = OpenOrDie(a.path, kReadWrite);
    ASSERT_TRUE(f->Truncate().ok());
  }
  const std::string whole = ReadBytes(a.path);
  for (size_t cut : {whole.size() - 1, whole.size() - 256, size_t{513}}) {
    WriteBytes(a.path, whole.substr(0, cut));
    EXPECT_EQ(VdbFile::Open(a.path, kReadWrite).status(), Status::Error(36)) << cut;
  }
}

TEST(DamagedInput, RecordStreamsThatContradictThemselvesAreRefused) {
  std::vector<Record> back;
  // Two records with the same header.
  Record a("k", "1"), b("k", "2");
  std::string stream;
  EncodeRecordStream({&a, &b}, &stream);
  EXPECT_EQ(DecodeRecordStream(stream, 2, &back), Status::Internal(kCheckRecordOrder));
  // A record sharing more bytes than the previous record has, though not more than its
  // own length: "a", then a record of 3 bytes, header 2, sharing 2.
  EXPECT_EQ(DecodeRecordStream(Bytes({0xC0, 1, 0, 1, 0, 'a', 0xC2, 3, 0, 2, 0, 'b'}), 2, &back),
            Status::Internal(kCheckPageFill));
}

// A table of one counted text field of `size` bytes at offset 0 (and `extra` bytes after).
struct CountedText {
  VdbTable table;
  VdbKey key;
  explicit CountedText(uint32_t size, uint32_t extra = 0) {
    VdbField f;
    f.type = 20;
    f.offset = 0;
    f.total_size = size;
    f.string_size = size;
    table.fields.push_back(f);
    table.record_length = size + extra;
    table.attributes = kFileOem;
    key.components.push_back({0, false});
    key.key_length = size;
  }
};

// Only the characters convert to the file's character set; the length byte stays.
TEST(DamagedInput, CountedTextsConvertTheirCharactersNotTheirLength) {
  CountedText t(8);
  std::string image = Bytes({2, 0xC4, 0xD6, 0, 0, 0, 0, 0});
  ImageToOem(t.table, reinterpret_cast<uint8_t*>(image.data()));
  EXPECT_EQ(image.substr(0, 3), "\x02" + platform::AnsiToOem("\xC4\xD6"));
  ImageFromOem(t.table, reinterpret_cast<uint8_t*>(image.data()));
  EXPECT_EQ(image, Bytes({2, 0xC4, 0xD6, 0, 0, 0, 0, 0}));
}

// A length byte that claims more than the field holds keys the field's characters only,
// never the byte after it.
TEST(DamagedInput, ACountedTextClaimingTooMuchKeysOnlyItsField) {
  CountedText t(5, 1);
  auto value = [&](const std::string& image) {
    return BuildKeyValue(t.table, t.key, reinterpret_cast<const uint8_t*>(image.data()));
  };
  EXPECT_EQ(value("\xFF"
                  "abcdZ"),
            value("\x04"
                  "abcdY"));
  EXPECT_EQ(value("\x05"
                  "abcdZ"),
            value("\x04"
                  "abcdY"));
}

}  // namespace
}  // namespace cantaro::vdb
