// What the record operations need from the storage under them: the tree of the table's
// file, ids, counters, key values, memos, the table definition and the access brackets.
// A thin adapter over VdbFile and the record layer, so that the operations read as the
// rules they implement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vdb/records/table.h"
#include "vdb/storage/btree.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// --- Files ------------------------------------------------------------------------------

// Opens (or shares) the VdbFile for the completed `path` with `mode` and `owner`; sets
// table.file. 36 for a file that is not a VDB file, system errors as the platform gives.
Status AttachFile(VdbTable& table, const std::string& path, unsigned mode);
// Releases the table's use of its VdbFile (the last user closes it). Writes back first
// when `write_back`; the write-back error is the result.
Status DetachFile(VdbTable& table, bool write_back);

BTree& TreeOf(VdbTable& table);

// --- Access brackets (sharing between stations) -----------------------------------------

// Before the first page of an operation is read.
Status BeginAccess(VdbTable& table);
// Before the first change of an operation.
Status EnterWriteMode(VdbTable& table);
// After an operation: write back the changes and release the access lock.
Status EndAccess(VdbTable& table);
// Drops the file's unwritten changes.
void DiscardChanges(VdbTable& table);
size_t DirtyPageCount(VdbTable& table);

// Record locks (a held record, a write's record lock, the table lock). Taken without
// waiting; false when another station holds it.
bool LockId(VdbTable& table, uint32_t id);
void UnlockId(VdbTable& table, uint32_t id);

// --- Records -----------------------------------------------------------------------------

Result<uint32_t> NextId(VdbTable& table);

// Table name records.
Result<uint32_t> LookUpTableId(VdbTable& table, std::string_view name);  // 0 when absent
Result<std::string> TableNameAfter(VdbTable& table, std::string_view after);
// Creates the table's structure (name record, definition, counters) under a new id.
Status WriteNewTableStructure(VdbTable& table);
// Deletes every record of the table `table_id`, and its name record unless `name` is empty.
Status EraseTableRecords(VdbTable& table, uint32_t table_id, std::string_view name);
// Writes the table's definition blocks and fresh counter records under its table id.
Status WriteDefinitionAndCounters(VdbTable& table);
// Compares the stored definition with the declaration: 0 same, 47 structural difference.
Status CompareStoredDefinition(VdbTable& table);
// The stored definition stream of table `table_id` of the table's file.
Result<std::string> LoadDefinitionStream(VdbTable& table, uint32_t table_id);

// Counter records: index byte 0xF3 for data, the key number for a key.
Result<bool> AdjustCounter(VdbTable& table, uint8_t index_byte, int32_t delta);  // false: missing
// Writes the data counter and one counter per key, count and build point 0.
Status WriteFreshCounters(VdbTable& table);
Result<uint32_t> CounterValueOf(VdbTable& table, uint8_t index_byte);  // 0 when missing
Result<bool> HasCounterRecord(VdbTable& table, uint8_t index_byte);
Result<uint32_t> BuildPointOf(VdbTable& table, uint8_t key_number);
Status StoreBuildPoint(VdbTable& table, uint8_t key_number, uint32_t build_point);

// The key value of `key` for the record image `image` (ANSI, as in the record buffer).
std::string KeyValueOfImage(const VdbTable& table, const VdbKey& key, const uint8_t* image);
// True when the key is optional and all its components are blank in `image`.
bool KeyBlankInImage(const VdbTable& table, const VdbKey& key, const uint8_t* image);

// Record image conversion for OEM files (in place, walking the fields).
void ImageTextsToOem(const VdbTable& table, uint8_t* image);
void ImageTextsFromOem(const VdbTable& table, uint8_t* image);

// Memos of a record: read into, and written from, the memo buffers.
Status LoadRecordMemos(VdbTable& table, uint32_t record_number,
                       const Record* first_segment = nullptr);
Status StoreRecordMemos(VdbTable& table, uint32_t record_number);
Status EraseRecordMemos(VdbTable& table, uint32_t record_number);

}  // namespace cantaro::vdb
