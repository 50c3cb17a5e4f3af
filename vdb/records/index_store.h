// Run-time indexes: the in-memory trees that hold the entries of keys declared with no
// components and attribute 0x4000. Such a tree exists from a successful build
// (BuildIndexFromText, BuildIndexFiltered) until its table is closed or emptied; it never
// reaches the file. Its entries have the same headers as a stored key's (table id, key
// number, key value and, with duplicates, the record number), and it keeps its own count.
//
// The store is process-wide, keyed by table object and key number, and used by the thread
// that holds the run lock (like the rest of the driver).
#pragma once

#include <cstdint>

#include "vdb/records/table.h"
#include "vdb/storage/btree.h"
#include "vdb/storage/memory_page_store.h"

namespace cantaro::vdb {

struct RuntimeIndex {
  MemoryPageStore store;
  BTree tree{&store};
  uint32_t count = 0;  // the index's counter record

  RuntimeIndex() = default;
  RuntimeIndex(const RuntimeIndex&) = delete;
  RuntimeIndex& operator=(const RuntimeIndex&) = delete;
};

// The tree of the run-time index `key` of `table`, or nullptr when it has not been built
// (a tree kept from before the table was closed is dropped here). The pointer stays valid
// until the index is rebuilt or dropped.
RuntimeIndex* FindRuntimeIndex(const VdbTable& table, const VdbKey& key);

// A new empty tree for `key`, replacing any earlier one.
RuntimeIndex& FreshRuntimeIndex(const VdbTable& table, const VdbKey& key);

// Drops the trees of every run-time index of `table` (close, empty, discard).
void DropRuntimeIndexes(const VdbTable& table);

// The tree that holds the entries of `key`: a run-time index's own tree (an empty one
// while it is not built), else the file's. Key operations (sequences, GetByKey,
// positions) reach a key's entries through this.
BTree& KeyTree(VdbTable& table, const VdbKey& key);

// The entry count of `key`: a run-time index's own count (0 while it is not built), else
// the count of the key's counter record.
Result<uint32_t> KeyEntryCount(VdbTable& table, const VdbKey& key);

}  // namespace cantaro::vdb
