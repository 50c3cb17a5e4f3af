// Repairs that the key builds do not make, for tools that mend a damaged table.
//
// A full build of every key (full build on, then BuildKeys) repairs the key entries and
// their counters; the count of the table's data records is kept by add and delete alone,
// and nothing rebuilds it. RecountRecords does.
#pragma once

#include <cstdint>

#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// Counts the data records of the open table (which needs write and exclusive access:
// another station must not add records meanwhile) and stores the count in its data
// counter record, writing the record anew when it is missing. `before` gets what the
// counter said (0 when it was missing), `after` the count. Runs as one access of the
// file and writes the file back.
Status RecountRecords(VdbTable& table, uint32_t* before, uint32_t* after);

}  // namespace cantaro::vdb
