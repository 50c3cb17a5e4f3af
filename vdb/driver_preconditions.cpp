#include "vdb/driver_preconditions.h"

#include "vdb/table.h"

namespace cantaro::vdb {
namespace {

constexpr uint32_t S = kAfterSupported;
constexpr uint32_t C = kAfterClearsError;
constexpr uint32_t R = kAfterRemember;
constexpr uint32_t D = kAfterDiscards;
constexpr uint32_t K = kAfterKeyArg;

struct Entry {
  int code;
  PreconditionRow row;
};

// The VDB driver's rows: code, {flags, required, refused, set, cleared, cleared on failure}.
constexpr Entry kRows[] = {
    {1, {S | C, 0x041, 0, 0x002, 0, 0}},          // AddRecord
    {2, {S, 0x021, 0, 0, 0, 0}},                  // TestStart
    {3, {S | C, 0x0C0, 0x004, 0, 0, 0x222}},      // BuildKeys
    {4, {S | C, 0x041, 0, 0, 0, 0}},              // AppendRecord
    {5, {S | C | K, 0x001, 0x004, 0x100, 0, 0}},  // BuildIndexFromText
    {6, {S | C | K, 0x0C0, 0x004, 0, 0, 0}},      // BuildKey
    {7, {S | C | D, 0x001, 0x004, 0, 0x101, 0}},  // CloseFile
    // A failed commit ends the transaction all the same (the participants' changes are
    // discarded), so it leaves the LOGOUT bit as a successful one does; else the table
    // could neither be closed nor join a new transaction.
    {8, {S | C, 0x005, 0, 0, 0x004, 0x004}},      // CommitFile
    {9, {S | C | D, 0, 0x001, 0, 0, 0}},          // CopyFile
    {10, {S | C | D, 0, 0x001, 0, 0, 0}},         // CreateTable
    {11, {S | C, 0x043, 0, 0, 0x002, 0}},         // DeleteRecord
    {12, {S | C, 0x041, 0, 0, 0, 0}},             // TestDuplicate
    {13, {S | C, 0x0C1, 0x004, 0, 0, 0}},         // EmptyTable
    {14, {S, 0x021, 0, 0, 0, 0}},                 // TestEnd
    {15, {S | C | K, 0x101, 0, 0x002, 0, 0x002}}, // GetByKey
    {16, {S | C, 0x001, 0, 0x002, 0, 0x002}},     // GetByPointer
    {17, {S | C | K, 0x101, 0, 0x002, 0, 0x002}}, // GetByKeyPointer
    {18, {S | C, 0x001, 0, 0, 0, 0}},             // HoldNext
    {19, {S | C, 0x001, 0, 0, 0, 0}},             // HoldNextFor
    {20, {S | C, 0x001, 0x010, 0x090, 0, 0}},     // LockTable
    {21, {S | C, 0x001, 0x010, 0x090, 0, 0}},     // LockTableFor
    {22, {S | C, 0x001, 0x004, 0x004, 0, 0}},     // JoinLogout
    {23, {S, 0, 0, 0, 0, 0}},                     // GetFileName
    {24, {S | C | R, 0x021, 0, 0x002, 0, 0x222}}, // ReadNext
    {25, {S | C, 0, 0x001, 0x001, 0, 0}},         // OpenFile
    {26, {S | C, 0x0C0, 0x004, 0, 0x022, 0x222}}, // PackFile
    {27, {S, 0x003, 0, 0, 0, 0}},                 // GetPointer
    {28, {S | K, 0x103, 0, 0, 0, 0}},             // GetKeyPointer
    {29, {S | C, 0x009, 0, 0, 0x008, 0}},         // FlushFile
    {30, {S | C, 0x043, 0, 0, 0, 0}},             // PutRecord
    {31, {S | C | R, 0x021, 0, 0x002, 0, 0x222}}, // ReadPrevious
    {32, {S, 0x001, 0, 0, 0, 0}},                 // CountRecords
    {33, {S | K, 0x101, 0, 0, 0, 0}},             // CountKeyEntries
    {34, {S | C | K, 0x001, 0x004, 0x100, 0, 0}}, // BuildIndexFiltered
    {36, {S | C, 0x001, 0, 0, 0, 0}},             // ReleaseHeld
    {37, {S | C | D, 0, 0x001, 0, 0, 0}},         // RemoveTable
    {38, {S | C | D, 0, 0x001, 0, 0, 0}},         // RenameFile
    {40, {S | C, 0x005, 0, 0, 0x004, 0x004}},     // RollbackFile (the same)
    {41, {S | C | R, 0x001, 0, 0x220, 0, 0x220}},     // SetFileStart
    {42, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // SetFileAtKey
    {43, {S | C | R, 0x001, 0, 0x220, 0, 0x220}},     // SetFileAtPointer
    {44, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // SetKeyStart
    {45, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // SetKeyAtValue
    {46, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // SetKeyAtPointer
    {47, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // SetKeyAtValuePointer
    {48, {S | C, 0, 0x001, 0x001, 0, 0}},         // OpenFile (second code)
    {49, {S | C | R, 0x021, 0, 0, 0x002, 0x222}}, // SkipRecords
    {50, {S | C, 0x011, 0x004, 0, 0x010, 0}},     // UnlockTable
    {52, {S | C, 0x001, 0, 0, 0, 0}},             // GetRecordBytes
    {54, {S | C, 0x041, 0, 0, 0, 0x002}},         // PutRecordAt
    {56, {S | C, 0x001, 0x008, 0x008, 0, 0}},     // BeginStream
    {57, {S | C | K, 0x101, 0, 0, 0, 0}},         // TestKeyDuplicate
    {58, {S | C, 0x001, 0, 0, 0, 0}},             // WatchNext
    {60, {S | C, 0, 0, 0, 0, 0}},                 // SendOption
    {61, {S | C, 0x003, 0, 0, 0, 0}},             // GetFilePosition
    {62, {S | C | K, 0x103, 0, 0, 0, 0}},         // GetKeyPosition
    {63, {S | C | R, 0x001, 0, 0x220, 0, 0x220}},     // ResetFilePosition
    {64, {S | C | R | K, 0x101, 0, 0x220, 0, 0x220}}, // ResetKeyPosition
    {65, {S, 0x001, 0, 0, 0, 0}},                 // NoMemoNext
    {66, {S | C, 0x001, 0, 0x002, 0, 0}},         // GetAtFilePosition
    {67, {S | C | K, 0x101, 0, 0x002, 0, 0}},     // GetAtKeyPosition
    {71, {S | C, 0, 0, 0, 0, 0}},                 // SetProperty
    {72, {S | C, 0, 0, 0, 0, 0}},                 // GetProperty
    {73, {S, 0x101, 0, 0, 0, 0}},                 // GetCurrentKeyNumber
    {74, {S, 0, 0, 0, 0, 0}},                     // GetViewEngine
    {75, {S | C, 0x001, 0, 0, 0, 0}},             // SetMemoSlice
    {76, {S | C, 0x001, 0, 0, 0, 0}},             // GetMemoSlice
    {77, {S, 0x003, 0, 0, 0, 0}},                 // GetMemoSize
    {78, {S | C, 0x001, 0, 0, 0, 0}},             // SetMemoProperty
    {79, {S | C, 0x001, 0, 0, 0, 0}},             // GetMemoProperty
};

// Every code's row, made when the program is compiled: no lookup waits for a guard.
constexpr std::array<PreconditionRow, kMaxOperationCode + 1> MakeTable() {
  std::array<PreconditionRow, kMaxOperationCode + 1> rows{};
  for (const Entry& e : kRows) rows[e.code] = e.row;
  return rows;
}

constexpr std::array<PreconditionRow, kMaxOperationCode + 1> kTable = MakeTable();
constexpr PreconditionRow kNone{};

bool AllBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

}  // namespace

const PreconditionRow& PreconditionFor(int code) {
  if (code < 1 || code > kMaxOperationCode) return kNone;
  return kTable[code];
}

PreconditionResult CheckPreconditions(int code, uint32_t state, bool key_is_unbuilt_index,
                                      std::string_view position_text) {
  using R = PreconditionResult;
  if (code < 1 || code > kMaxOperationCode) return {R::kError, 80};
  const PreconditionRow& row = kTable[code];
  uint32_t missing = row.required & ~state & ~kStateIndexBuilt;
  if (missing & kStateOpen) return {R::kError, 37};
  if (missing && (state & kStateOpen)) {
    if (missing & kStateCurrent) return {R::kError, 33};
    if (missing & kStateSequence) return {R::kError, 33};
    if (missing & kStateExclusive) return {R::kError, 63};
    if (missing & kStateWrite) return {R::kError, 5};
    return {R::kSkip, 0};
  }
  if (missing == 0 && (row.required & kStateIndexBuilt) && key_is_unbuilt_index)
    return {R::kError, 46};
  uint32_t present = row.refused & state;
  if (present & kStateOpen) return {R::kError, 52};
  if (present & kStateLogout) return {R::kError, 56};
  if (present) return {R::kSkip, 0};
  if ((code == 63 || code == 64 || code == 66 || code == 67) && AllBlank(position_text))
    return {R::kError, 35};
  return {R::kRun, 0};
}

}  // namespace cantaro::vdb
