// The VDB file driver "VANTOR": the one entry through which every operation on a VDB
// table arrives, its registration record and its operation codes.
//
// Dispatch, for every call:
//   1. code 74 answers 0 at once (no view engine of its own);
//   2. the text arguments the operation takes are popped from the string stack;
//   3. the table object is built from the declaration if it has none (errors 47 75 79 8);
//   4. the precondition check (driver_preconditions.h) may refuse or skip the call;
//   5. the operation runs; afterwards, unless the table is in a LOGOUT transaction or in
//      stream mode with fewer than 40 dirty pages, changed pages are written back and the
//      station's access ends;
//   6. the text result is pushed (23 60 61 62 72 79), state bits are applied, the error
//      is remembered as the table's last, and the table object is discarded where the
//      operation requires it;
//   7. the error, if any, is posted (values/error.h).
//
// The driver is entered by one thread at a time (the run lock); it takes no locks of its
// own. Per-thread instances of thread files are made by the record access layer before
// the call reaches this entry.
#pragma once

#include <cstdint>
#include <string>

#include "vdb/records/driver_decl.h"

namespace cantaro::vdb {

// Operation codes.
enum Operation : int32_t {
  kOpAddRecord = 1,
  kOpTestStart = 2,
  kOpBuildKeys = 3,
  kOpAppendRecord = 4,
  kOpBuildIndexFromText = 5,
  kOpBuildKey = 6,
  kOpCloseFile = 7,
  kOpCommitFile = 8,
  kOpCopyFile = 9,
  kOpCreateTable = 10,
  kOpDeleteRecord = 11,
  kOpTestDuplicate = 12,
  kOpEmptyTable = 13,
  kOpTestEnd = 14,
  kOpGetByKey = 15,
  kOpGetByPointer = 16,
  kOpGetByKeyPointer = 17,
  kOpHoldNext = 18,
  kOpHoldNextFor = 19,
  kOpLockTable = 20,
  kOpLockTableFor = 21,
  kOpJoinLogout = 22,
  kOpGetFileName = 23,
  kOpReadNext = 24,
  kOpOpenFile = 25,
  kOpPackFile = 26,
  kOpGetPointer = 27,
  kOpGetKeyPointer = 28,
  kOpFlushFile = 29,
  kOpPutRecord = 30,
  kOpReadPrevious = 31,
  kOpCountRecords = 32,
  kOpCountKeyEntries = 33,
  kOpBuildIndexFiltered = 34,
  kOpReleaseHeld = 36,
  kOpRemoveTable = 37,
  kOpRenameFile = 38,
  kOpRollbackFile = 40,
  kOpSetFileStart = 41,
  kOpSetFileAtKey = 42,
  kOpSetFileAtPointer = 43,
  kOpSetKeyStart = 44,
  kOpSetKeyAtValue = 45,
  kOpSetKeyAtPointer = 46,
  kOpSetKeyAtValuePointer = 47,
  kOpOpenFile2 = 48,
  kOpSkipRecords = 49,
  kOpUnlockTable = 50,
  kOpGetRecordBytes = 52,
  kOpPutRecordAt = 54,
  kOpBeginStream = 56,
  kOpTestKeyDuplicate = 57,
  kOpWatchNext = 58,
  kOpSendOption = 60,
  kOpGetFilePosition = 61,
  kOpGetKeyPosition = 62,
  kOpResetFilePosition = 63,
  kOpResetKeyPosition = 64,
  kOpNoMemoNext = 65,
  kOpGetAtFilePosition = 66,
  kOpGetAtKeyPosition = 67,
  kOpSetProperty = 71,
  kOpGetProperty = 72,
  kOpGetCurrentKeyNumber = 73,
  kOpGetViewEngine = 74,
  kOpSetMemoSlice = 75,
  kOpGetMemoSlice = 76,
  kOpGetMemoSize = 77,
  kOpSetMemoProperty = 78,
  kOpGetMemoProperty = 79,
};

// The driver entry (a DriverEntry).
int32_t VantorEntry(int32_t operation, FileDecl* file, const DriverArg* args, int arg_count);

// Resolves a declaration with the per-thread attribute to the calling thread's instance.
// The record access layer installs it (the driver cannot reach that layer itself), so
// that a thread file reaching the entry directly is switched to its instance as well.
using InstanceResolver = FileDecl* (*)(FileDecl* file);
void SetInstanceResolver(InstanceResolver resolver);

// The driver registration record, reported through the "REGISTER" option only.
struct DriverRegistration {
  const char* name;               // "VANTOR"
  const char* companion_library;  // not used by this program
  const char* notice;
  const char* banner;
  DriverEntry entry;
  uint32_t capabilities;     // not interpreted by this program
  const uint8_t* supported;  // count 66, the codes; count 15, the field types
};
const DriverRegistration& Registration();

// The default extension of VDB files.
inline constexpr const char* kDefaultExtension = ".VDB";

// The transaction control file path for every VDB file of the process ("TCF=").
const std::string& TransactionControlPath();

// The file name of the last error the driver posted (the error file), "" when none.
const std::string& ErrorFileName();

}  // namespace cantaro::vdb
