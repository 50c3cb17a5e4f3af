/*
 * Decides from an operation code and a table's state bits whether a call runs, is refused with an
 * error or is skipped as if it had succeeded. The rules are constant rows indexed by code, and
 * nothing here changes a table. VantorEntry reads a row's flags, asks for the check, runs the
 * operation and then applies the row's set and cleared bits, which later calls are checked
 * against. The rows thus impose an order: opening sets kStateOpen, positioning sets the sequence
 * bits, and only then may records be read in sequence.
 */
#include "vdb/driver/driver_preconditions.h"

#include "values/messages.h"
#include "vdb/driver/driver.h"
#include "vdb/records/table.h"

namespace cantaro::vdb {
namespace {

// Without this flag the dispatcher answers kMsgUnsupportedFunction even when the check says run.
constexpr uint32_t S = kAfterSupported;
// Acts whenever the call ends without error, so a skipped call clears the posted error too.
constexpr uint32_t C = kAfterClearsError;
// On success the code is kept as the table's last_operation.
constexpr uint32_t R = kAfterRemember;
// The table object goes after a success or a failed run, kMsgFileAlreadyOpen excepted; a refusal
// by the check does not trigger this flag.
constexpr uint32_t D = kAfterDiscards;
// The first argument is a key, which the dispatcher must find in the table before it asks for the
// check.
constexpr uint32_t K = kAfterKeyArg;

// The table's state bits, short so that each row reads on one line.
constexpr uint32_t kOpen = kStateOpen;
constexpr uint32_t kCurrent = kStateCurrent;
constexpr uint32_t kLogout = kStateLogout;
constexpr uint32_t kStream = kStateStream;
constexpr uint32_t kLocked = kStateLocked;
constexpr uint32_t kSeq = kStateSequence;
constexpr uint32_t kWrite = kStateWrite;
constexpr uint32_t kExcl = kStateExclusive;
// One bit for the whole table, not one per key; the check enforces it through key_is_unbuilt_index
// alone.
constexpr uint32_t kBuilt = kStateIndexBuilt;
constexpr uint32_t kScan = kStateSequence | kStateSequence2;  // set and cleared together

// Carries its own code, so the order of kRows does not matter.
struct Entry {
  int code;
  PreconditionRow row;
};

// The VDB driver's rows: code, {flags, required, refused, set, cleared, cleared on failure}.
constexpr Entry kRows[] = {
    {kOpAddRecord, {S | C, kOpen | kWrite, 0, kCurrent, 0, 0}},
    {kOpTestStart, {S, kOpen | kSeq, 0, 0, 0, 0}},
    {kOpBuildKeys, {S | C, kWrite | kExcl, kLogout, 0, 0, kCurrent | kScan}},
    {kOpAppendRecord, {S | C, kOpen | kWrite, 0, 0, 0, 0}},
    {kOpBuildIndexFromText, {S | C | K, kOpen, kLogout, kBuilt, 0, 0}},
    {kOpBuildKey, {S | C | K, kWrite | kExcl, kLogout, 0, 0, 0}},
    {kOpCloseFile, {S | C | D, kOpen, kLogout, 0, kOpen | kBuilt, 0}},
    // A failed commit ends the transaction all the same (the participants' changes are
    // discarded), so it leaves the LOGOUT bit as a successful one does; else the table
    // could neither be closed nor join a new transaction.
    {kOpCommitFile, {S | C, kOpen | kLogout, 0, 0, kLogout, kLogout}},
    {kOpCopyFile, {S | C | D, 0, kOpen, 0, 0, 0}},
    {kOpCreateTable, {S | C | D, 0, kOpen, 0, 0, 0}},
    {kOpDeleteRecord, {S | C, kOpen | kCurrent | kWrite, 0, 0, kCurrent, 0}},
    {kOpTestDuplicate, {S | C, kOpen | kWrite, 0, 0, 0, 0}},
    {kOpEmptyTable, {S | C, kOpen | kWrite | kExcl, kLogout, 0, 0, 0}},
    {kOpTestEnd, {S, kOpen | kSeq, 0, 0, 0, 0}},
    {kOpGetByKey, {S | C | K, kOpen | kBuilt, 0, kCurrent, 0, kCurrent}},
    {kOpGetByPointer, {S | C, kOpen, 0, kCurrent, 0, kCurrent}},
    {kOpGetByKeyPointer, {S | C | K, kOpen | kBuilt, 0, kCurrent, 0, kCurrent}},
    {kOpHoldNext, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpHoldNextFor, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpLockTable, {S | C, kOpen, kLocked, kLocked | kExcl, 0, 0}},
    {kOpLockTableFor, {S | C, kOpen, kLocked, kLocked | kExcl, 0, 0}},
    {kOpJoinLogout, {S | C, kOpen, kLogout, kLogout, 0, 0}},
    {kOpGetFileName, {S, 0, 0, 0, 0, 0}},
    {kOpReadNext, {S | C | R, kOpen | kSeq, 0, kCurrent, 0, kCurrent | kScan}},
    {kOpOpenFile, {S | C, 0, kOpen, kOpen, 0, 0}},
    {kOpPackFile, {S | C, kWrite | kExcl, kLogout, 0, kCurrent | kSeq, kCurrent | kScan}},
    {kOpGetPointer, {S, kOpen | kCurrent, 0, 0, 0, 0}},
    {kOpGetKeyPointer, {S | K, kOpen | kCurrent | kBuilt, 0, 0, 0, 0}},
    {kOpFlushFile, {S | C, kOpen | kStream, 0, 0, kStream, 0}},
    {kOpPutRecord, {S | C, kOpen | kCurrent | kWrite, 0, 0, 0, 0}},
    {kOpReadPrevious, {S | C | R, kOpen | kSeq, 0, kCurrent, 0, kCurrent | kScan}},
    {kOpCountRecords, {S, kOpen, 0, 0, 0, 0}},
    {kOpCountKeyEntries, {S | K, kOpen | kBuilt, 0, 0, 0, 0}},
    {kOpBuildIndexFiltered, {S | C | K, kOpen, kLogout, kBuilt, 0, 0}},
    {kOpReleaseHeld, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpRemoveTable, {S | C | D, 0, kOpen, 0, 0, 0}},
    {kOpRenameFile, {S | C | D, 0, kOpen, 0, 0, 0}},
    {kOpRollbackFile, {S | C, kOpen | kLogout, 0, 0, kLogout, kLogout}},  // the same
    {kOpSetFileStart, {S | C | R, kOpen, 0, kScan, 0, kScan}},
    {kOpSetFileAtKey, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpSetFileAtPointer, {S | C | R, kOpen, 0, kScan, 0, kScan}},
    {kOpSetKeyStart, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpSetKeyAtValue, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpSetKeyAtPointer, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpSetKeyAtValuePointer, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpOpenFile2, {S | C, 0, kOpen, kOpen, 0, 0}},  // second code
    {kOpSkipRecords, {S | C | R, kOpen | kSeq, 0, 0, kCurrent, kCurrent | kScan}},
    {kOpUnlockTable, {S | C, kOpen | kLocked, kLogout, 0, kLocked, 0}},
    {kOpGetRecordBytes, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpPutRecordAt, {S | C, kOpen | kWrite, 0, 0, 0, kCurrent}},
    {kOpBeginStream, {S | C, kOpen, kStream, kStream, 0, 0}},
    {kOpTestKeyDuplicate, {S | C | K, kOpen | kBuilt, 0, 0, 0, 0}},
    {kOpWatchNext, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpSendOption, {S | C, 0, 0, 0, 0, 0}},
    {kOpGetFilePosition, {S | C, kOpen | kCurrent, 0, 0, 0, 0}},
    {kOpGetKeyPosition, {S | C | K, kOpen | kCurrent | kBuilt, 0, 0, 0, 0}},
    {kOpResetFilePosition, {S | C | R, kOpen, 0, kScan, 0, kScan}},
    {kOpResetKeyPosition, {S | C | R | K, kOpen | kBuilt, 0, kScan, 0, kScan}},
    {kOpNoMemoNext, {S, kOpen, 0, 0, 0, 0}},
    {kOpGetAtFilePosition, {S | C, kOpen, 0, kCurrent, 0, 0}},
    {kOpGetAtKeyPosition, {S | C | K, kOpen | kBuilt, 0, kCurrent, 0, 0}},
    {kOpSetProperty, {S | C, 0, 0, 0, 0, 0}},
    {kOpGetProperty, {S | C, 0, 0, 0, 0, 0}},
    {kOpGetCurrentKeyNumber, {S, kOpen | kBuilt, 0, 0, 0, 0}},
    {kOpGetViewEngine, {S, 0, 0, 0, 0, 0}},
    {kOpSetMemoSlice, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpGetMemoSlice, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpGetMemoSize, {S, kOpen | kCurrent, 0, 0, 0, 0}},
    {kOpSetMemoProperty, {S | C, kOpen, 0, 0, 0, 0}},
    {kOpGetMemoProperty, {S | C, kOpen, 0, 0, 0, 0}},
};

// Every code's row, made when the program is compiled: no lookup waits for a guard.
constexpr std::array<PreconditionRow, kMaxOperationCode + 1> MakeTable() {
  // Codes with no entry, such as 35, keep this value-initialized row, so looking them up is still
  // defined.
  std::array<PreconditionRow, kMaxOperationCode + 1> rows{};
  // A second entry for a code would silently replace the first; a code beyond the array would fail
  // to compile, since kTable is a constant expression.
  for (const Entry& e : kRows) rows[e.code] = e.row;
  return rows;
}

constexpr std::array<PreconditionRow, kMaxOperationCode + 1> kTable = MakeTable();
constexpr PreconditionRow kNone{};

// An empty text counts as blank.
bool AllBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

}  // namespace

// The dispatcher calls this before anything has checked the code's range, so the bounds test must
// stay ahead of the indexing.
const PreconditionRow& PreconditionFor(int code) {
  if (code < 1 || code > kMaxOperationCode) return kNone;
  return kTable[code];
}

// The order of the tests decides which error the caller sees when several conditions fail.
PreconditionResult CheckPreconditions(int code, uint32_t state, bool key_is_unbuilt_index,
                                      std::string_view position_text) {
  using R = PreconditionResult;
  if (code < 1 || code > kMaxOperationCode) return {R::kError, values::kMsgUnsupportedFunction};
  const PreconditionRow& row = kTable[code];
  // For kOpDeleteRecord on a table that is open and writable but has no current record, only
  // kStateCurrent remains here. The index bit is masked out because it matters only for an unbuilt
  // runtime index, tested below.
  uint32_t missing = row.required & ~state & ~kStateIndexBuilt;
  if (missing & kStateOpen) return {R::kError, values::kMsgFileNotOpen};
  // A closed table gets past this block only for rows that do not require kOpen: BuildKey,
  // BuildKeys and PackFile, which open the table themselves and so cannot be held to its access
  // bits yet.
  if (missing && (state & kStateOpen)) {
    if (missing & kStateCurrent) return {R::kError, values::kMsgRecordNotAvailable};
    if (missing & kStateSequence) return {R::kError, values::kMsgRecordNotAvailable};
    // Tested before write access, so EmptyTable on a table with neither reports
    // kMsgExclusiveRequired.
    if (missing & kStateExclusive) return {R::kError, values::kMsgExclusiveRequired};
    if (missing & kStateWrite) return {R::kError, values::kMsgAccessDenied};
    // What is left is a missing logout, lock or stream bit: committing outside a transaction,
    // unlocking an unlocked table or flushing outside stream mode has nothing to do and counts as
    // success.
    return {R::kSkip, 0};
  }
  // The two index-building operations do not require the bit, so they can still run on an unbuilt
  // index.
  if (missing == 0 && (row.required & kStateIndexBuilt) && key_is_unbuilt_index)
    return {R::kError, values::kMsgKeyMustBeRebuilt};
  uint32_t present = row.refused & state;
  if (present & kStateOpen) return {R::kError, values::kMsgFileAlreadyOpen};
  if (present & kStateLogout) return {R::kError, values::kMsgLogoutActive};
  // Locking a locked table or beginning a stream twice is skipped, and the row's state bits are
  // not applied again.
  if (present) return {R::kSkip, 0};
  bool takes_position = code == kOpResetFilePosition || code == kOpResetKeyPosition ||
                        code == kOpGetAtFilePosition || code == kOpGetAtKeyPosition;
  // Refused here, a blank position still counts as a failure, so the two reset operations lose
  // their sequence bits.
  if (takes_position && AllBlank(position_text)) return {R::kError, values::kMsgRecordNotFound};
  return {R::kRun, 0};
}

}  // namespace cantaro::vdb
