#include "vdb/records/memo_store.h"

#include <algorithm>
#include <cstring>

#include "vdb/records/record_image.h"
#include "vdb/storage/format.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {
namespace {

// The bytes a memo's segment headers begin with: table id, kind, record number, memo.
constexpr size_t kSegmentPrefixSize = 10;
void PutSegmentPrefix(char* h, uint32_t table_id, uint32_t record_number, uint8_t memo) {
  Put32Be(h, table_id);
  h[4] = static_cast<char>(kKindMemo);
  Put32Be(h + 5, record_number);
  h[9] = static_cast<char>(memo);
}

std::string SegmentPrefix(uint32_t table_id, uint32_t record_number, uint8_t memo) {
  char h[kSegmentPrefixSize];
  PutSegmentPrefix(h, table_id, record_number, memo);
  return std::string(h, sizeof h);
}

// The stored segments of one memo of a record, in order.
Result<std::vector<Record>> StoredSegments(BTree& tree, uint32_t table_id, uint32_t record_number,
                                           uint8_t memo) {
  std::vector<Record> out;
  const std::string prefix = SegmentPrefix(table_id, record_number, memo);
  std::string at = prefix;
  while (true) {
    Record r;
    auto found = tree.NextAfter(at, &r);
    if (!found.ok()) return found.status();
    if (!*found || r.Header().substr(0, prefix.size()) != prefix) break;
    at.assign(r.Header());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string MemoSegmentHeader(uint32_t table_id, uint32_t record_number, uint8_t memo,
                              uint16_t segment) {
  // Made in place and copied once: every read of a record with memos makes one.
  char h[kSegmentPrefixSize + 2];
  PutSegmentPrefix(h, table_id, record_number, memo);
  h[kSegmentPrefixSize] = static_cast<char>(segment >> 8);
  h[kSegmentPrefixSize + 1] = static_cast<char>(segment & 0xFF);
  return std::string(h, sizeof h);
}

std::vector<std::string> MemoSegmentsOf(const VdbTable& table, const VdbMemo& memo) {
  std::string content;
  if (memo.Blob()) {
    content.assign(memo.buffer.data(), std::min<size_t>(memo.length, memo.buffer.size()));
  } else {
    content.assign(memo.buffer.data(),
                   LengthWithoutTrailingSpaces(memo.buffer.data(), memo.buffer.size()));
  }
  if (table.Oem() && !memo.Raw()) TextToOem(content.data(), content.size());
  std::vector<std::string> segments;
  if (content.empty()) return segments;
  for (size_t at = 0; at < content.size(); at += kMemoSegmentSize)
    segments.push_back(content.substr(at, kMemoSegmentSize));
  if (memo.Blob()) {
    std::string length;
    Append32(&length, static_cast<uint32_t>(content.size()));
    segments[0].insert(0, length);
  }
  return segments;
}

Status WriteMemos(BTree& tree, const VdbTable& table, uint32_t record_number) {
  for (size_t m = 0; m < table.memos.size(); ++m) {
    auto number = static_cast<uint8_t>(m);
    std::vector<std::string> segments = MemoSegmentsOf(table, table.memos[m]);
    auto stored = StoredSegments(tree, table.table_id, record_number, number);
    if (!stored.ok()) return stored.status();
    for (size_t s = 0; s < segments.size(); ++s) {
      std::string header =
          MemoSegmentHeader(table.table_id, record_number, number, static_cast<uint16_t>(s));
      auto old = std::find_if(stored->begin(), stored->end(),
                              [&](const Record& r) { return r.Header() == header; });
      if (old != stored->end()) {
        if (old->Data() == segments[s]) continue;
        auto gone = tree.Delete(header);
        if (!gone.ok()) return gone.status();
      }
      VDB_RETURN_IF_ERROR(tree.Insert(Record(header, segments[s])));
    }
    for (const Record& r : *stored) {
      std::string_view h = r.Header();
      size_t segment = static_cast<uint8_t>(h[h.size() - 2]) << 8 | static_cast<uint8_t>(h.back());
      if (h.size() == kSegmentPrefixSize + 2 && segment < segments.size()) continue;
      auto gone = tree.Delete(h);
      if (!gone.ok()) return gone.status();
    }
  }
  return Status::Ok();
}

// Segments go straight from the tree into the memo's buffer, so that a read costs no
// allocation per segment; reading stops once the buffer is full (what lies beyond it
// would be dropped anyway).
Status ReadMemos(BTree& tree, VdbTable& table, uint32_t record_number,
                 const Record* first_segment) {
  for (size_t m = 0; m < table.memos.size(); ++m) {
    VdbMemo& memo = table.memos[m];
    const size_t capacity = memo.buffer.size();
    size_t filled = 0;
    uint32_t blob_length = 0;
    // Segments are numbered from 0 without gaps, so each is found by its exact header
    // (a search that stops in its leaf, cheaper than asking for the record after a
    // header); a memo without segment 0 is blank.
    for (size_t s = 0; filled < capacity && s <= 0xFFFF; ++s) {
      // Read where the tree holds it: nothing below searches the tree until the next
      // segment's search. (A segment header is short enough to need no allocation.)
      const Record* segment = first_segment;
      first_segment = nullptr;
      if (segment == nullptr) {
        auto found = tree.FindInPlace(MemoSegmentHeader(
            table.table_id, record_number, static_cast<uint8_t>(m), static_cast<uint16_t>(s)));
        if (!found.ok()) return found.status();
        segment = *found;
      }
      if (segment == nullptr) break;
      std::string_view data = segment->Data();
      if (memo.Blob() && s == 0) {
        if (data.size() >= kBlobLengthSize) blob_length = Get32(data.data());
        data.remove_prefix(std::min(data.size(), kBlobLengthSize));
      }
      size_t n = std::min(data.size(), capacity - filled);
      if (n > 0) std::memcpy(memo.buffer.data() + filled, data.data(), n);
      filled += n;
      // Only the last segment is shorter than a full one: nothing follows it, so the
      // search for a next segment (a second one per memo for almost every record) is
      // spared.
      if (data.size() < kMemoSegmentSize) break;
    }
    if (table.Oem() && !memo.Raw()) TextFromOem(memo.buffer.data(), filled);
    if (memo.Blob()) {
      memo.length = std::min<uint32_t>(blob_length, static_cast<uint32_t>(filled));
      std::fill(memo.buffer.begin() + static_cast<long>(filled), memo.buffer.end(), '\0');
    } else {
      std::fill(memo.buffer.begin() + static_cast<long>(filled), memo.buffer.end(), ' ');
    }
  }
  return Status::Ok();
}

Status DeleteMemos(BTree& tree, const VdbTable& table, uint32_t record_number) {
  for (size_t m = 0; m < table.memos.size(); ++m) {
    auto stored = StoredSegments(tree, table.table_id, record_number, static_cast<uint8_t>(m));
    if (!stored.ok()) return stored.status();
    for (const Record& r : *stored) {
      auto gone = tree.Delete(r.Header());
      if (!gone.ok()) return gone.status();
    }
  }
  return Status::Ok();
}

}  // namespace cantaro::vdb
