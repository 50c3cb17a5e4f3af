/*
 * Walks a table's data records in the tree, counts them and replaces the stored counter when it is
 * missing or disagrees. RecountRecords holds one access around the work and drops the changes if
 * Recount fails.
 */
#include "vdb/records/repair.h"

#include <string>

#include "vdb/records/file_ops_storage.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

Status Recount(VdbTable& table, uint32_t* before, uint32_t* after) {
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  BTree& tree = TreeOf(table);
  uint32_t count = 0;
  std::string at = DataHeader(table.table_id, 0);
  for (;;) {
    Record data;
    Result<bool> found = tree.NextAfter(at, &data);
    if (!found.ok()) return found.status();
    if (!*found || !HasPrefix(data.Header(), table.table_id, kKindData)) break;
    at = std::string(data.Header());
    ++count;
  }
  // A missing counter reads as eight zero bytes. The count takes the first four, low byte first
  // (300 is stored as 2C 01 00 00); a longer counter's bytes 4 to 7 are kept.
  std::string header = KindPrefix(table.table_id, kKindCounter);
  header.push_back(static_cast<char>(kKindData));
  Record counter;
  Result<bool> present = tree.Find(header, &counter);
  if (!present.ok()) return present.status();
  std::string bytes = *present ? std::string(counter.Data()) : std::string();
  bytes.resize(8, '\0');
  *before = 0;
  for (int i = 3; i >= 0; --i) *before = *before << 8 | static_cast<uint8_t>(bytes[i]);
  *after = count;
  // A missing counter is written even for an empty table, where both numbers are 0.
  if (*present && *before == count) return Status::Ok();
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(count >> (8 * i));
  if (*present) {
    Result<bool> gone = tree.Delete(header);
    if (!gone.ok()) return gone.status();
  }
  if (Status s = tree.Insert(Record(header, bytes)); !s.ok()) return s;
  return table.file->WriteBack();
}

}  // namespace

Status RecountRecords(VdbTable& table, uint32_t* before, uint32_t* after) {
  if (Status s = BeginAccess(table); !s.ok()) return s;
  Status status = Recount(table, before, after);
  // Discarding comes before the access ends, which happens on failure too; the first error is the
  // one returned.
  if (!status.ok()) DiscardChanges(table);
  Status ended = EndAccess(table);
  return status.ok() ? ended : status;
}

}  // namespace cantaro::vdb
