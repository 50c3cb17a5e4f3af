// Building keys from a table's records: one key (BuildKey), every stored key (BuildKeys),
// packing (PackFile: the builds, then the file cut to its logical length), and the
// run-time indexes whose components, and optionally a filter, are given as text
// (BuildIndexFromText, BuildIndexFiltered).
//
// A build walks the table's data records in record-number order from its start point, in
// batches of BuildBatchSize records. The entries of several batches (as many as an eighth
// of the write-back budget below holds) are gathered in an in-memory tree first and then
// merged into the key's tree in key order, so that the merge touches each page of the key
// once per merge. Whenever the dirty pages during a merge could hold 64 MiB (about four
// thousand pages) the count and the build point (the first record of the merge's first
// batch) are stored and the file is written back: an interrupted build leaves a file
// whose key is complete below its build point, and the next build resumes there.
//
// Build point: the lowest record number whose entry may be missing or stale, kept in the
// key's counter record; 0 when the key is complete. A duplicate in a key without
// duplicates makes the build fail with 40 and leaves the build point at the duplicate.
//
// All functions require the table's state checks of the driver to have passed (write and
// exclusive access when the table is open); they take the table as it is and never open
// or close it (build_ops.cpp does that around them when the table is not open).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "values/expr.h"
#include "vdb/records/table.h"
#include "vdb/storage/status.h"

// The functions live in vdb::build (the record layer has functions of the same names).
namespace cantaro::vdb::build {

// The dirty bytes a build lets gather before it writes back, as pages of the largest size
// (0: the usual 64 MiB). For tests of interrupted builds on small files.
void SetWriteBackBudgetForTesting(size_t bytes);

// Records per batch: 1,000,000 / (key length + 38), at least 1.
uint32_t BuildBatchSize(uint32_t key_length);

// Builds `key` (any key, run-time indexes included) from the start point: 1 for a
// run-time index or when full build is on, else the key's build point (0: nothing to do).
// `filter` (may be null) decides, with the record in the record buffer, whether a record
// gets an entry. The record buffer holds the last record examined afterwards. Does not
// touch the full-build setting.
Status BuildOneKey(VdbTable& table, VdbKey& key, const values::Expression* filter = nullptr);

// BuildKey (6), BuildKeys (3) and PackFile (26) on an open table. BuildKey and BuildKeys
// switch full build off when they finish; BuildKeys builds every key not declared as
// index, in declaration order, and answers the first error.
Status BuildKey(VdbTable& table, VdbKey& key);
Status BuildKeys(VdbTable& table);
Status PackFile(VdbTable& table);

// Parses a run-time index's component list: items separated by commas, each optional
// leading spaces, an optional "+" or "-" and a field name followed directly by the comma
// or the end; names are matched after upper-casing both. 76 when an item names no field
// (a space before a comma, an empty item), names an array, or the key would be too long.
Status ParseIndexComponents(const VdbTable& table, std::string_view text,
                            std::vector<KeyComponent>* out);

// BuildIndexFromText (5) and BuildIndexFiltered (34) on an open table: the components
// replace those of the run-time index `key`, which is then built (76 for a bad component
// list: the index stays unbuilt). A filter text that does not compile fails the build
// with the error the evaluator posted (801 for an unbound name) or else 76, rather than
// building an index that would hold records the filter was meant to keep out; an empty
// filter text builds without a filter. Both switch full build off when they finish.
Status BuildIndexFromText(VdbTable& table, VdbKey& key, std::string_view components);
Status BuildIndexFiltered(VdbTable& table, VdbKey& key, std::string_view components,
                          std::string_view filter);

}  // namespace cantaro::vdb::build
