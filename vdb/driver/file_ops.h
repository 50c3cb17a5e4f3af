// The record operations of a table: open, create, close; add, append, change, delete
// with the maintenance of their key entries; direct reads and the fetch every read
// shares; counts and duplicate tests. Each runs inside the access brackets of
// file_ops_storage.h (begin access before the first page, enter write mode before the
// first change, end access after the operation, see FinishOperation).
//
// All functions require an open table unless they say otherwise (the driver's
// precondition check guarantees the state bits) and return the error to post.
#pragma once

#include <cstdint>
#include <string>

#include "vdb/driver/driver_call.h"
#include "vdb/records/table.h"
#include "vdb/storage/record.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// The file name split and completed: `path` with ".VDB" added when the name has none
// and made absolute (the case of the name is kept: files are told apart by device and
// inode, not by their upper-cased text); `table` upper-cased, "UNNAMED" without "\!".
struct SplitName {
  std::string path;
  std::string table;
};
[[nodiscard]] bool SplitFileName(const std::string& name, SplitName* out);  // false: empty

// OpenFile (25, 48) with access `mode`; `for_create` makes the table anew as it opens.
// With `refuse_unbuilt_keys` (the driver's own OpenFile), a key whose build is unfinished
// (its build point is not 0) fails an open that shares the file (sharing 0x00 or 0x40, as
// the program opens its song file) with 46, so that the caller can rebuild the keys before
// it reads through them. An open that denies others (0x10 to 0x30) is how a builder or a
// maintenance tool opens the file, and it is let through. Keys declared as index are
// built on request and are not asked about.
Status OpenTable(VdbTable& table, unsigned mode, bool for_create = false,
                 bool refuse_unbuilt_keys = false);
// CreateTable (10): needs the create attribute (54); makes the table empty in its file.
Status CreateTable(VdbTable& table);
// CloseFile (7).
Status CloseTable(VdbTable& table);

// AddRecord (1) and AppendRecord (4).
Status AddRecord(VdbTable& table, bool append);
// PutRecord (30); PutRecordAt (54) makes `record_number` current first.
Status PutRecord(VdbTable& table);
Status PutRecordAt(VdbTable& table, int32_t record_number);
// DeleteRecord (11).
Status DeleteRecord(VdbTable& table);

// Forgets the current record: releases a held one, clears the watch mark.
void ClearCurrent(VdbTable& table);
// Fetches data record `record_number` into the record buffer (and memos): 35 when there
// is no such record. `data` is the data record when the caller already has it.
Status FetchRecord(VdbTable& table, uint32_t record_number, const Record* data = nullptr);
// Reads the stored image of a data record (converted from OEM) without fetching it.
Result<bool> ReadStoredImage(VdbTable& table, uint32_t record_number, std::string* image);

// GetByKey (15), GetByPointer (16), GetByKeyPointer (17).
Status GetByKey(VdbTable& table, const VdbKey& key);
Status GetByPointer(VdbTable& table, int32_t record_number);

// CountRecords (32), CountKeyEntries (33), GetRecordBytes (52).
Result<uint32_t> CountRecords(VdbTable& table);
Result<uint32_t> CountKeyEntries(VdbTable& table, const VdbKey& key);
Result<uint32_t> GetRecordBytes(VdbTable& table);
// TestDuplicate (12) with `only` null, TestKeyDuplicate (57) with the key.
Result<bool> TestDuplicate(VdbTable& table, const VdbKey* only);

// The search key of `key` for the record buffer (table id, key number, key value).
std::string SearchKey(VdbTable& table, const VdbKey& key);

// Locks, holds, transactions, stream mode (file_ops_txn.cpp).
Status JoinLogout(VdbTable& table);
Status CommitFile(VdbTable& table);
Status RollbackFile(VdbTable& table);
Status LockTable(VdbTable& table, int seconds);  // seconds < 0: no limit
Status UnlockTable(VdbTable& table);
Status FlushFile(VdbTable& table);
void ReleaseHeld(VdbTable& table);
// True when the table's file takes part in the current transaction.
bool InTransaction(const VdbTable& table);

}  // namespace cantaro::vdb
