// The record layer as the operations use it: key values, OEM images and memos come from
// the storage's own modules (key_value.h, record_image.h, memo_store.h); the table's
// stored definition is written and compared here.
#include <algorithm>
#include <cstring>

#include "values/messages.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/key_value.h"
#include "vdb/records/memo_store.h"
#include "vdb/records/record_image.h"
#include "vdb/records/table_definition.h"
#include "vdb/records/table_headers.h"
#include "vdb/storage/format.h"

namespace cantaro::vdb {

// Besides forwarding key, image and memo work, the code here keeps a table's structure in its
// file's tree. A new table gets an id, then a name record that maps its name to that id, then its
// encoded definition cut into numbered blocks, then fresh counters. On a later open the blocks are
// joined again and compared with the table as declared. Writing and reading must agree on the
// block header and block size.
std::string KeyValueOfImage(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  return BuildKeyValue(table, key, image);
}

bool KeyBlankInImage(const VdbTable& table, const VdbKey& key, const uint8_t* image) {
  return KeyIsBlank(table, key, image);
}

void ImageTextsToOem(const VdbTable& table, uint8_t* image) { ImageToOem(table, image); }
void ImageTextsFromOem(const VdbTable& table, uint8_t* image) { ImageFromOem(table, image); }

Status StoreRecordMemos(VdbTable& table, uint32_t record_number) {
  return WriteMemos(TreeOf(table), table, record_number);
}

// `first_segment` is the memo segment the fetch may already have found in the tree; null means it
// has to be looked up.
Status LoadRecordMemos(VdbTable& table, uint32_t record_number, const Record* first_segment) {
  return ReadMemos(TreeOf(table), table, record_number, first_segment);
}

Status EraseRecordMemos(VdbTable& table, uint32_t record_number) {
  return DeleteMemos(TreeOf(table), table, record_number);
}

// OpenTable enters write mode before calling this. The new id is put in the table early because
// the definition headers are built from `table_id`.
Status WriteNewTableStructure(VdbTable& table) {
  Result<uint32_t> id = NextId(table);
  if (!id.ok()) return id.status();
  table.table_id = *id;
  BTree& tree = TreeOf(table);
  std::string name_header(1, static_cast<char>(kKindTableName));
  name_header.append(table.table_name);
  std::string id_bytes;
  AppendId(id_bytes, *id);
  if (Status s = tree.Insert(Record(name_header, id_bytes)); !s.ok()) return s;
  return WriteDefinitionAndCounters(table);
}

Status WriteDefinitionAndCounters(VdbTable& table) {
  BTree& tree = TreeOf(table);
  const uint32_t id = table.table_id;
  std::string stream = EncodeStoredDefinition(StoredDefinitionOf(table));
  // `block == 0` makes even an empty stream store one block. A stream of exactly two block sizes
  // stores blocks 0 and 1, both full, with no short block after them.
  for (size_t block = 0, at = 0; at < stream.size() || block == 0;
       ++block, at += kDefinitionBlockSize) {
    std::string header = KindPrefix(id, kKindDefinition);
    // Low byte first: block 258 (0x0102) is stored as 02 01, and LoadDefinitionStream must build
    // the same bytes.
    header.push_back(static_cast<char>(block & 0xFF));
    header.push_back(static_cast<char>(block >> 8));
    if (Status s = tree.Insert(Record(header, stream.substr(at, kDefinitionBlockSize))); !s.ok())
      return s;
  }
  return WriteFreshCounters(table);
}

Result<std::string> LoadDefinitionStream(VdbTable& table, uint32_t table_id) {
  std::string stream;
  // The bound is the number of values the two-byte block number can hold.
  for (uint32_t block = 0; block < 0x10000; ++block) {
    std::string header = KindPrefix(table_id, kKindDefinition);
    header.push_back(static_cast<char>(block & 0xFF));
    header.push_back(static_cast<char>(block >> 8));
    Record r;
    Result<bool> found = TreeOf(table).Find(header, &r);
    if (!found.ok()) return found.status();
    if (!*found) {
      // A missing block reads as zeros; the stream ends at the first missing block after
      // which no block follows.
      Record next;
      Result<bool> more = TreeOf(table).NextAfter(header, &next);
      if (!more.ok()) return more.status();
      // With block 0 full, block 1 missing and block 2 present, zeros stand in for block 1 so that
      // block 2 keeps its offset.
      if (!*more || !HasPrefix(next.Header(), table_id, kKindDefinition)) break;
      stream.append(kDefinitionBlockSize, '\0');
      continue;
    }
    stream.append(r.Data());
    // Only a full block can have a successor, so a short one ends the stream without another
    // search.
    if (r.Data().size() < kDefinitionBlockSize) break;
  }
  return stream;
}

// Needs `table_id` set. An undecodable definition and a differing structure give the same error.
Status CompareStoredDefinition(VdbTable& table) {
  Result<std::string> stream = LoadDefinitionStream(table, table.table_id);
  if (!stream.ok()) return stream.status();
  StoredDefinition stored;
  if (!DecodeStoredDefinition(*stream, &stored))
    return Status::Error(values::kMsgInvalidRecordDeclaration);
  return DiffersInStructure(stored, table) ? Status::Error(values::kMsgInvalidRecordDeclaration)
                                           : Status::Ok();
}

}  // namespace cantaro::vdb
