// Memo segments: a record's memo content stored apart from its data record, one run of
// segment records per memo and record.
//
//   header: table id, 0xFC, record number, memo number (1 byte), segment (2 bytes, BE)
//   data:   up to 256 bytes of content; a blob's segment 0 begins with the blob's total
//           length (4 bytes, LE), so it holds up to 260 bytes
//
// A memo is stored without its trailing spaces (all spaces: no segment); a blob stores its
// current length (empty: no segment). An OEM file's content is stored in the OEM set
// unless the memo is raw (0x02). Rewriting keeps every segment whose bytes did not change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vdb/records/table.h"
#include "vdb/storage/btree.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// The header of one memo segment.
std::string MemoSegmentHeader(uint32_t table_id, uint32_t record_number, uint8_t memo,
                              uint16_t segment);

// The segment contents to store for `memo`'s current buffer.
std::vector<std::string> MemoSegmentsOf(const VdbTable& table, const VdbMemo& memo);

// Writes the memos of record `record_number` of `table` from their buffers into `tree`:
// for each memo, segments with the same number and bytes stay, others are replaced, and
// segments past the new last one are deleted. Needs write mode.
Status WriteMemos(BTree& tree, const VdbTable& table, uint32_t record_number);

// Reads the memos of the record into their buffers: segments concatenated in order
// (a blob's length from segment 0), the rest of a memo's buffer filled with spaces (a
// blob's with zeros). Content beyond a buffer's declared size is dropped.
// `first_segment`, when given, is segment 0 of the first memo, found already where the
// tree holds it.
Status ReadMemos(BTree& tree, VdbTable& table, uint32_t record_number,
                 const Record* first_segment = nullptr);

// Deletes every segment of every memo of the record.
Status DeleteMemos(BTree& tree, const VdbTable& table, uint32_t record_number);

}  // namespace cantaro::vdb
