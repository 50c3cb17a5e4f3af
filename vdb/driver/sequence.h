// Sequences: a set operation fixes where reading starts and in which order (record
// numbers, or one key); ReadNext and ReadPrevious walk from there one record per call.
//
//   mode  set by                                     next record            afterwards
//   2     SetFileStart                               first / last data      0
//   3     SetFileAtPointer, ResetFilePosition        that record, else the  0
//                                                    next / previous, else
//                                                    the table's last
//   0     (after 2, 3, 4)                            after / before, by number
//   4     SetFileAtKey                               key entry of the buffer's value;   0
//                                                    the position becomes its data record
//   5     SetKeyStart                                first / last entry     1
//   7     SetKeyAtValue                              as 4, position stays the entry     1
//   6     SetKeyAtValuePointer, ResetKeyPosition     that entry, else next / previous   1
//   8     SetKeyAtPointer                            that data record; the position is  1
//                                                    its entry; absent: the key's last
//   1     (after 5 to 8)                             after / before, in key order
//
// The set operations build the position when they are called (later changes of the
// record buffer do not move the sequence) and touch no file.
#pragma once

#include <cstdint>
#include <string>

#include "vdb/driver/driver_call.h"
#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// The modes of the table above (SequenceState::mode).
inline constexpr int kSeqByNumber = 0;           // the steps after 2, 3 and 4
inline constexpr int kSeqByKey = 1;              // the steps after 5 to 8
inline constexpr int kSeqFileStart = 2;          // SetFileStart
inline constexpr int kSeqFileAtPointer = 3;      // SetFileAtPointer, ResetFilePosition
inline constexpr int kSeqFileAtKey = 4;          // SetFileAtKey
inline constexpr int kSeqKeyStart = 5;           // SetKeyStart
inline constexpr int kSeqKeyAtValuePointer = 6;  // SetKeyAtValuePointer, ResetKeyPosition
inline constexpr int kSeqKeyAtValue = 7;         // SetKeyAtValue
inline constexpr int kSeqKeyAtPointer = 8;       // SetKeyAtPointer

void SetFileStart(VdbTable& table);
void SetFileAtPointer(VdbTable& table, int32_t record_number);
void SetFileAtKey(VdbTable& table, const VdbKey& key);
void SetKeyStart(VdbTable& table, const VdbKey& key);
void SetKeyAtValue(VdbTable& table, const VdbKey& key);
void SetKeyAtPointer(VdbTable& table, const VdbKey& key, int32_t record_number);
// Mode 6 at `value` (a key value) and `record_number`.
void SetKeyAtValuePointer(VdbTable& table, const VdbKey& key, const std::string& value,
                          uint32_t record_number);

// ReadNext (forwards) and ReadPrevious: kMsgRecordNotAvailable (33) at the end of the sequence.
Status ReadNext(VdbTable& table);
Status ReadPrevious(VdbTable& table);
// TestEnd / TestStart: true when the corresponding read would find nothing.
Result<bool> TestEnd(VdbTable& table);
Result<bool> TestStart(VdbTable& table);
// SkipRecords: moves `count` records (negative: backwards) without fetching; never fails
// for the end of the sequence; afterwards there is no current record.
Status SkipRecords(VdbTable& table, int32_t count);
// The sequence key's 1-based number, 0 for a physical-order sequence.
int32_t GetCurrentKeyNumber(const VdbTable& table);

// Runs the sequence operations of `call`; false when the operation is not one of them.
Result<bool> PerformSequenceOperation(DriverCall& call);

}  // namespace cantaro::vdb
