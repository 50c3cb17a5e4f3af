/*
 * Walks a table's data records by number with its own cursor and buffers, so the table's sequence
 * and record buffers stay as they are. ScanRecords hands one reused Scanned to the visitor for
 * each record; the visitor may ask it for memos, and a failed memo lookup is kept there until the
 * visit returns. ScanRecords and FileStamp do their file access between BeginAccess and
 * FinishOperation. SetFetchOnly gives the table the record set its sequential reads consult.
 */
#include "vdb/driver/record_scan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "values/messages.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/memo_store.h"
#include "vdb/records/record_image.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

VdbTable* OpenTable(FileDecl* file) {
  VdbTable* table = ServedTable(file);
  return table != nullptr && table->IsOpen() && table->file != nullptr ? table : nullptr;
}

class Scanned final : public ScannedRecord {
 public:
  explicit Scanned(VdbTable& table) : table_(table) {}
  uint32_t number() const override { return number_; }
  std::string_view image() const override { return image_; }
  // The view points into memo_ and holds until the next call. An index past the last memo gives an
  // empty view; a failed lookup gives what was gathered so far and sets status_.
  std::string_view Memo(size_t m) override {
    memo_.clear();
    if (m >= table_.memos.size()) return memo_;
    const VdbMemo& memo = table_.memos[m];
    // Segments are numbered from 0 without gaps; only the last is shorter than a full one.
    for (size_t s = 0; memo_.size() < memo.buffer.size() && s <= 0xFFFF; ++s) {
      auto found = TreeOf(table_).FindInPlace(
          MemoSegmentHeader(table_.table_id, number_, static_cast<uint8_t>(m),
                            static_cast<uint16_t>(s)),
          &memo_cursor_);
      if (!found.ok()) {
        status_ = found.status();
        break;
      }
      if (*found == nullptr) break;
      std::string_view data = (*found)->Data();
      if (memo.Blob() && s == 0) data.remove_prefix(std::min(data.size(), kBlobLengthSize));
      memo_.append(data.substr(0, memo.buffer.size() - memo_.size()));
      // Tests the stored size, not that of data, which may have lost its blob length: a full first
      // segment would then look like the last.
      if ((*found)->Data().size() < kMemoSegmentSize) break;
    }
    if (table_.Oem() && !memo.Raw()) TextFromOem(memo_.data(), memo_.size());
    return memo_;
  }

  void Set(uint32_t number, std::string_view data) {
    number_ = number;
    image_.assign(data.substr(0, table_.record_length));
    // Shorter stored data is filled up with zero bytes: 80 bytes in a 100-byte record get 20.
    image_.resize(table_.record_length, '\0');
    if (table_.Oem()) ImageTextsFromOem(table_, reinterpret_cast<uint8_t*>(image_.data()));
  }
  const Status& status() const { return status_; }

 private:
  VdbTable& table_;
  uint32_t number_ = 0;
  std::string image_;
  std::string memo_;
  // Where the lookups of memo segments stand: the scan meets them in their order.
  TreeCursor memo_cursor_;
  Status status_ = Status::Ok();
};

}  // namespace

bool FileStamp(FileDecl* file, uint32_t* stamp, int* error) {
  *error = 0;
  VdbTable* table = OpenTable(file);
  if (table == nullptr) return false;
  Status s = BeginAccess(*table);
  // Taken before FinishOperation, so that it describes the same state as the stamp.
  const bool clean = s.ok() && !table->file->HasChanges();
  *stamp = table->file->header().change_counter;
  Status finished = FinishOperation(*table);
  if (!s.ok()) *error = DriverErrorOf(s);
  else if (!finished.ok()) *error = DriverErrorOf(finished);
  return clean && *error == 0;
}

int ScanRecords(FileDecl* file, uint32_t* next, size_t limit, uint32_t* stamp,
                const std::function<void(ScannedRecord&)>& visit) {
  VdbTable* table = OpenTable(file);
  if (table == nullptr) return values::kMsgFileNotOpen;
  Status s = BeginAccess(*table);
  if (s.ok()) {
    *stamp = table->file->header().change_counter;
    BTree& tree = TreeOf(*table);
    // The search takes the first header after this one: *next = 5 starts behind record 4, while 0
    // and 1 start before the first record. A caller that goes on after the closing 0 therefore
    // begins again.
    std::string after =
        *next > 1 ? DataHeader(table->table_id, *next - 1) : KindPrefix(table->table_id, kKindData);
    Scanned record(*table);
    TreeCursor cursor;
    for (size_t i = 0; i < limit; ++i) {
      Result<const Record*> found = tree.NextAfterInPlace(after, &cursor);
      if (!found.ok()) {
        s = found.status();
        break;
      }
      const Record* data = *found;
      if (data == nullptr || !HasPrefix(data->Header(), table->table_id, kKindData)) {
        *next = 0;
        break;
      }
      after.assign(data->Header());
      const uint32_t number = DataRecordNumber(after);
      record.Set(number, data->Data());
      visit(record);
      // *next has not moved yet, so a repeated call visits this record again.
      if (!record.status().ok()) {
        s = record.status();
        break;
      }
      *next = number + 1;
    }
  }
  Status finished = FinishOperation(*table);
  if (!s.ok()) return DriverErrorOf(s);
  return finished.ok() ? 0 : DriverErrorOf(finished);
}

void SetFetchOnly(FileDecl* file, std::shared_ptr<const RecordSet> set) {
  // A file without a served table is ignored.
  if (VdbTable* table = ServedTable(file)) table->fetch_only = std::move(set);
}

}  // namespace cantaro::vdb
