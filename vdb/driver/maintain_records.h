// Record-level helpers shared by the maintenance operations.
#pragma once

#include <cstdint>

#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// Deletes every record whose header begins with `table_id` in the table's file, from the
// last backwards (the table's name record, which begins with 0xFE, stays).
Status DeleteTableRecords(VdbTable& table, uint32_t table_id);

// Writes the definition blocks of `table` under table.table_id.
Status WriteDefinitionBlocks(VdbTable& table);

}  // namespace cantaro::vdb
