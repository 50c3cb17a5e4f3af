// Emptying and removing tables.
#include "vdb/driver/maintain.h"

#include "platform/error.h"
#include "platform/file.h"
#include "values/messages.h"
#include "vdb/driver/file_ops.h"
#include "vdb/driver/maintain_records.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"
#include "vdb/records/table_definition.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"

namespace cantaro::vdb {

// Works backwards from the lowest header of the next table id: for table 7 the first bound is id
// 8, and each deleted header becomes the next bound. It ends at a record of another table, at a
// header too short for an id, or when nothing is left before the bound.
Status DeleteTableRecords(VdbTable& table, uint32_t table_id) {
  BTree& tree = TreeOf(table);
  std::string bound;
  AppendId(bound, table_id + 1);
  for (;;) {
    Record record;
    Result<bool> found = tree.PreviousBefore(bound, &record);
    if (!found.ok()) return found.status();
    if (!*found || record.Header().size() < kIdSize || ReadId(record.Header()) != table_id)
      return Status::Ok();
    bound = std::string(record.Header());
    Result<bool> gone = tree.Delete(bound);
    if (!gone.ok()) return gone.status();
  }
}

Status WriteDefinitionBlocks(VdbTable& table) {
  BTree& tree = TreeOf(table);
  std::string stream = EncodeStoredDefinition(StoredDefinitionOf(table));
  // The test for block 0 writes one block even when the stream is empty.
  for (size_t block = 0, at = 0; at < stream.size() || block == 0;
       ++block, at += kDefinitionBlockSize) {
    std::string header = KindPrefix(table.table_id, kKindDefinition);
    // The block number is stored low byte first: block 258 ends the header with 02 01.
    header.push_back(static_cast<char>(block & 0xFF));
    header.push_back(static_cast<char>(block >> 8));
    if (Status s = tree.Insert(Record(header, stream.substr(at, kDefinitionBlockSize))); !s.ok())
      return s;
  }
  return Status::Ok();
}

Status EmptyTable(VdbTable& table) {
  if (Status s = EnterWriteMode(table); !s.ok()) return s;
  ClearCurrent(table);
  table.counter_hints.clear();
  if (Status s = DeleteTableRecords(table, table.table_id); !s.ok()) return s;
  DropRuntimeIndexes(table);
  table.state &= ~kStateIndexBuilt;
  // This has to follow the deletion, which takes every record under the table id and would take
  // these blocks and the new counters as well.
  if (Status s = WriteDefinitionBlocks(table); !s.ok()) return s;
  return WriteFreshCounters(table);
}

Status RemoveTable(VdbTable& table) {
  SplitName split;
  if (!table.name_text || !SplitFileName(*table.name_text, &split))
    return Status::Error(values::kMsgInvalidFilename);
  if (Status s = AttachFile(table, split.path, 0x42); !s.ok()) return s;
  // From here on the file is attached, so a failure must drop the changes and detach it before the
  // error is returned.
  auto fail = [&](Status s) {
    DiscardChanges(table);
    (void)DetachFile(table, false);
    return s;
  };
  if (Status s = BeginAccess(table); !s.ok()) return fail(s);
  Result<uint32_t> id = LookUpTableId(table, split.table);
  if (!id.ok()) return fail(id.status());
  if (*id == 0) return fail(Status::Error(values::kMsgFileNotFound));
  if (Status s = EnterWriteMode(table); !s.ok()) return fail(s);
  // Is any other table left in the file?
  bool others = false;
  std::string name;
  // Walks the names until one differs from this table or an empty name ends the list. With this
  // table alone in the file, the first step gives its own name and the second gives the empty one,
  // so `others` stays false.
  for (;;) {
    Result<std::string> next = TableNameAfter(table, name);
    if (!next.ok()) return fail(next.status());
    if (next->empty()) break;
    if (*next != split.table) {
      others = true;
      break;
    }
    name = *next;
  }
  if (!others) {
    (void)DetachFile(table, false);
    // The records are not erased first, since they go with the file. It was detached just before,
    // so this table no longer has it in use.
    if (!platform::DeleteFile(split.path)) return Status::System(platform::LastError());
    return Status::Ok();
  }
  if (Status s = EraseTableRecords(table, *id, split.table); !s.ok()) return fail(s);
  return DetachFile(table, true);
}

}  // namespace cantaro::vdb
