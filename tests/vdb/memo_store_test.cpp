// Memo segments: trailing spaces, segment layout, rewriting only what changed, blobs,
// OEM content, and reading back.
#include "vdb/records/memo_store.h"
#include "vdb/records/record_image.h"

#include <gtest/gtest.h>

#include "vdb/storage/memory_page_store.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {
namespace {

// Counts the changes made to the tree.
class CountingStore : public MemoryPageStore {
 public:
  void MarkChanged() override { ++changes; }
  int changes = 0;
};

class MemoTest : public ::testing::Test {
 protected:
  MemoTest() {
    table_.table_id = 1;
    VdbMemo notes;
    notes.size = 2000;
    notes.buffer.assign(2000, ' ');
    table_.memos.push_back(notes);
    VdbMemo blob;
    blob.flags = kMemoBlob;
    blob.size = 1000;
    blob.buffer.assign(1000, '\0');
    table_.memos.push_back(blob);
  }
  void SetNotes(const std::string& text) {
    auto& b = table_.memos[0].buffer;
    std::fill(b.begin(), b.end(), ' ');
    std::copy(text.begin(), text.end(), b.begin());
  }
  // The stored segments of memo `m` of record 5: their sizes.
  std::vector<size_t> SegmentSizes(uint8_t m) {
    std::vector<size_t> sizes;
    for (uint16_t s = 0; s < 300; ++s) {
      Record r;
      if (*tree_.Find(MemoSegmentHeader(1, 5, m, s), &r)) sizes.push_back(r.Data().size());
    }
    return sizes;
  }

  VdbTable table_;
  CountingStore store_;
  BTree tree_{&store_};
};

TEST_F(MemoTest, HeaderLayout) {
  EXPECT_EQ(MemoSegmentHeader(1, 0x0203, 4, 0x0105),
            std::string("\0\0\0\1\xFC\0\0\x02\x03\x04\x01\x05", 12));
}

TEST_F(MemoTest, NotesOfSpacesStoreNothingAndReadBackAsSpaces) {
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_TRUE(SegmentSizes(0).empty());
  EXPECT_TRUE(SegmentSizes(1).empty());  // an empty blob stores no segment either
  table_.memos[0].buffer.assign(2000, 'x');
  ASSERT_TRUE(ReadMemos(tree_, table_, 5).ok());
  EXPECT_EQ(std::string(table_.memos[0].buffer.begin(), table_.memos[0].buffer.end()),
            std::string(2000, ' '));
}

TEST_F(MemoTest, SegmentsAreRewrittenOnlyWhenTheyChange) {
  std::string text(300, 'a');
  SetNotes(text);
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_EQ(SegmentSizes(0), (std::vector<size_t>{256, 44}));
  store_.changes = 0;
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_EQ(store_.changes, 0);  // nothing changed, nothing written
  text[280] = 'b';
  SetNotes(text);
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_EQ(store_.changes, 2);  // segment 1 replaced (delete and insert), segment 0 kept
  SetNotes("short text");
  store_.changes = 0;
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_EQ(SegmentSizes(0), (std::vector<size_t>{10}));
  EXPECT_EQ(store_.changes, 3);  // segment 0 replaced, segment 1 deleted
  table_.memos[0].buffer.assign(2000, '?');
  ASSERT_TRUE(ReadMemos(tree_, table_, 5).ok());
  EXPECT_EQ(std::string(table_.memos[0].buffer.begin(), table_.memos[0].buffer.begin() + 12),
            "short text  ");
  // Deleting removes every segment; other records' memos stay.
  ASSERT_TRUE(WriteMemos(tree_, table_, 6).ok());
  ASSERT_TRUE(DeleteMemos(tree_, table_, 5).ok());
  EXPECT_TRUE(SegmentSizes(0).empty());
  Record r;
  EXPECT_TRUE(*tree_.Find(MemoSegmentHeader(1, 6, 0, 0), &r));
}

TEST_F(MemoTest, BlobsStoreTheirLengthInTheFirstSegment) {
  VdbMemo& blob = table_.memos[1];
  for (size_t i = 0; i < 600; ++i) blob.buffer[i] = static_cast<char>(i % 251);
  blob.length = 600;
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  EXPECT_EQ(SegmentSizes(1), (std::vector<size_t>{260, 256, 88}));
  Record first;
  ASSERT_TRUE(*tree_.Find(MemoSegmentHeader(1, 5, 1, 0), &first));
  EXPECT_EQ(Get32(first.Data().data()), 600u);
  std::vector<char> expected(blob.buffer.begin(), blob.buffer.end());
  std::fill(blob.buffer.begin(), blob.buffer.end(), 'z');
  blob.length = 0;
  ASSERT_TRUE(ReadMemos(tree_, table_, 5).ok());
  EXPECT_EQ(blob.length, 600u);
  EXPECT_EQ(blob.buffer, expected);
}

TEST_F(MemoTest, OemFilesStoreOemTextUnlessTheMemoIsRaw) {
  table_.attributes = kFileOem;
  SetNotes("caf\xE9");  // e acute: 0xE9 ANSI, 0x82 OEM
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  Record r;
  ASSERT_TRUE(*tree_.Find(MemoSegmentHeader(1, 5, 0, 0), &r));
  EXPECT_EQ(r.Data(), "caf\x82");
  SetNotes("");
  ASSERT_TRUE(ReadMemos(tree_, table_, 5).ok());
  EXPECT_EQ(std::string(table_.memos[0].buffer.begin(), table_.memos[0].buffer.begin() + 4),
            "caf\xE9");
  table_.memos[0].flags = kMemoRaw;
  SetNotes("caf\xE9");
  ASSERT_TRUE(WriteMemos(tree_, table_, 5).ok());
  ASSERT_TRUE(*tree_.Find(MemoSegmentHeader(1, 5, 0, 0), &r));
  EXPECT_EQ(r.Data(), "caf\xE9");
}

}  // namespace
// The word-at-a-time trim agrees with a byte-at-a-time one for every length and every
// place of the last non-blank byte, including none.
TEST(TrailingSpaces, AgreeWithAByteByByteTrim) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t last = 0; last <= size; ++last) {  // `last` bytes kept, the rest blank
      std::string text(size, ' ');
      for (size_t i = 0; i < last; ++i) text[i] = i % 3 == 0 ? ' ' : 'x';
      if (last > 0) text[last - 1] = 'y';
      size_t naive = text.size();
      while (naive > 0 && text[naive - 1] == ' ') --naive;
      ASSERT_EQ(LengthWithoutTrailingSpaces(text.data(), text.size()), naive)
          << size << " " << last;
    }
  }
}

}  // namespace cantaro::vdb
