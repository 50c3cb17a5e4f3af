// Position texts: opaque strings (at most 512 bytes) that name a record, and its place in
// a key, so that a caller can come back to it.
//
//   file position   4 bytes: the record number, most significant byte first
//   key position    4 + key length bytes: the record number, then the key value of the
//                   record as last read, added or written (the saved image)
//
// The texts hold raw bytes. A text that is empty or all spaces is refused with 35 before
// the operation runs (the precondition check); a text too short for its form gives 35.
#pragma once

#include <string>

#include "vdb/driver/driver_call.h"
#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

std::string GetFilePosition(const VdbTable& table);
std::string GetKeyPosition(const VdbTable& table, const VdbKey& key);
// Set a sequence from a position text (modes 3 and 6).
Status ResetFilePosition(VdbTable& table, const std::string& text);
Status ResetKeyPosition(VdbTable& table, const VdbKey& key, const std::string& text);
// Read the record a position names without touching the sequence.
Status GetAtFilePosition(VdbTable& table, const std::string& text);
Status GetAtKeyPosition(VdbTable& table, const VdbKey& key, const std::string& text);

// Runs the position operations of `call`; false when the operation is not one of them.
Result<bool> PerformPositionOperation(DriverCall& call);

}  // namespace cantaro::vdb
