// Open, create and close, and the dispatch of the record operations.
#include "vdb/driver/file_ops.h"

#include "platform/charset.h"
#include "platform/path.h"
#include "values/messages.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/build_ops.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/driver/position.h"
#include "vdb/driver/sequence.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/records/index_store.h"

namespace cantaro::vdb {
namespace {

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return text;
}

// Undoes a failed open: the table's use of the file is released, nothing else changes.
Status FailOpen(VdbTable& table, Status status) {
  if (table.file) (void)DetachFile(table, false);
  table.file = nullptr;
  table.table_id = 0;
  table.full_name.clear();
  return status;
}

// 46 when a key that add, change and delete keep up to date is known to be incomplete
// without reading its entries: an interrupted or deferred build left its build point
// above 0. (Only that: the question this answers is followed by a build that resumes at
// the build point, and it must be able to complete the key.)
Status CheckKeysBuilt(VdbTable& table) {
  for (const VdbKey& key : table.keys) {
    if (key.runtime_index || key.Index()) continue;
    Result<uint32_t> point = BuildPointOf(table, key.number);
    if (!point.ok()) return point.status();
    if (*point != 0) return Status::Error(values::kMsgKeyMustBeRebuilt);
  }
  return Status::Ok();
}

}  // namespace

bool SplitFileName(const std::string& name, SplitName* out) {
  if (name.empty()) return false;
  size_t bang = name.find("\\!");
  std::string path = bang == std::string::npos ? name : name.substr(0, bang);
  out->table = bang == std::string::npos ? "UNNAMED" : UpperCase(name.substr(bang + 2));
  if (out->table.empty()) out->table = "UNNAMED";
  if (path.empty()) return false;
  out->path = platform::FullPath(platform::DefaultExtension(path, kDefaultExtension));
  return true;
}

Status OpenTable(VdbTable& table, unsigned mode, bool for_create, bool refuse_unbuilt_keys) {
  SplitName split;
  if (!table.name_text || !SplitFileName(*table.name_text, &split))
    return Status::Error(values::kMsgInvalidFilename);
  if (Status s = AttachFile(table, split.path, mode); !s.ok()) return FailOpen(table, s);
  table.access_mode = mode;
  table.table_name = split.table;
  table.saved_image.assign(table.record_length, 0);
  table.stored_image.assign(table.record_length, 0);
  table.counter_hints.clear();
  if (Status s = BeginAccess(table); !s.ok()) return FailOpen(table, s);
  Result<uint32_t> id = LookUpTableId(table, split.table);
  if (!id.ok()) return FailOpen(table, id.status());
  if (for_create) {
    if (*id != 0) {
      if (Status s = EnterWriteMode(table); !s.ok()) return FailOpen(table, s);
      if (Status s = EraseTableRecords(table, *id, split.table); !s.ok()) return FailOpen(table, s);
    }
    if (Status s = EnterWriteMode(table); !s.ok()) return FailOpen(table, s);
    if (Status s = WriteNewTableStructure(table); !s.ok()) return FailOpen(table, s);
  } else {
    if (*id == 0) return FailOpen(table, Status::Error(values::kMsgFileNotFound));
    table.table_id = *id;
    if (Status s = CompareStoredDefinition(table); !s.ok()) return FailOpen(table, s);
    const unsigned sharing = mode & 0x70;
    if (refuse_unbuilt_keys && (sharing == 0x00 || sharing == 0x40)) {
      if (Status s = CheckKeysBuilt(table); !s.ok()) return FailOpen(table, s);
    }
  }
  table.full_name = split.path;
  if (split.table != "UNNAMED") table.full_name += "\\!" + split.table;
  table.current_record = 0;
  table.sequence = SequenceState{};
  table.held = table.read_under_watch = false;
  table.hold_request = table.watch_request = table.no_memo_request = false;
  table.memos_read = true;
  if (mode & 0x03) table.state |= kStateWrite;
  if (mode & 0x30) table.state |= kStateExclusive;
  // The open's own access ends here: the end of an operation (FinishOperation) only
  // reaches tables that were open before it, and a station that opened a file and then
  // sat idle would otherwise keep its access lock (the writer lock, for a file opened
  // for writing) and stop every other station. Inside a transaction the file's lock
  // belongs to the transaction.
  if (!for_create && !InTransaction(table)) {
    if (Status s = EndAccess(table); !s.ok()) return FailOpen(table, s);
  }
  return Status::Ok();
}

Status CreateTable(VdbTable& table) {
  if (!(table.attributes & kFileCreate)) return Status::Error(values::kMsgNoCreateAttribute);
  Status opened = OpenTable(table, 0x142, /*for_create=*/true);
  if (!opened.ok()) return opened;
  table.state |= kStateOpen;
  return CloseTable(table);
}

Status CloseTable(VdbTable& table) {
  // A record this table holds is released here (ClearCurrent), not kept until the last
  // table on the operating-system file closes it: no other table can release it later,
  // and another station waiting for it should not wait on an unrelated table.
  ClearCurrent(table);
  // A run-time index lives only while its table is open.
  DropRuntimeIndexes(table);
  table.state &= ~(kStateOpen | kStateIndexBuilt);
  // Changes of a file in the LOGOUT transaction (made through another table on it) wait
  // for the commit or rollback; the table that joined cannot close before that.
  Status status = DetachFile(table, /*write_back=*/!InTransaction(table));
  table.file = nullptr;
  return status;
}

void ReleaseTable(VdbTable& table) {
  if (table.file) (void)DetachFile(table, false);
  table.file = nullptr;
  table.state &= ~kStateOpen;
}

Status FinishOperation(VdbTable& table) {
  if (table.file == nullptr || InTransaction(table)) return Status::Ok();
  if ((table.state & kStateStream) && DirtyPageCount(table) < 40) return Status::Ok();
  if (table.access_brackets > 0 && ++table.bracket_operations < kBracketOperations)
    return Status::Ok();
  table.bracket_operations = 0;
  return EndAccess(table);
}

namespace {

// Operations that work on the table's state alone (its sequence, its current record, the
// requests for the next read) and read no page: they need neither the access lock nor
// the header, so they take neither. Another station can tell no difference: a lock held
// for an operation that reads nothing excludes nobody for anything.
bool TouchesNoPage(int32_t operation) {
  switch (operation) {
    case kOpGetFileName:
    case kOpGetPointer:
    case kOpGetKeyPointer:
    case kOpHoldNext:
    case kOpHoldNextFor:
    case kOpWatchNext:
    case kOpNoMemoNext:
    case kOpBeginStream:
    case kOpSetFileStart:
    case kOpSetFileAtKey:
    case kOpSetFileAtPointer:
    case kOpSetKeyStart:
    case kOpSetKeyAtValue:
    case kOpSetKeyAtPointer:
    case kOpSetKeyAtValuePointer:
    case kOpGetCurrentKeyNumber:
    case kOpGetFilePosition:
    case kOpGetKeyPosition:
    case kOpResetFilePosition:
    case kOpResetKeyPosition: return true;
    default: return false;
  }
}

}  // namespace

Status PerformFileOperation(DriverCall& call) {
  VdbTable& t = *call.table;
  const VdbKey* key = call.key;
  // Every operation that reads pages starts the station's access first.
  if (t.IsOpen() && !TouchesNoPage(call.operation)) {
    if (Status s = BeginAccess(t); !s.ok()) return s;
  }
  switch (call.operation) {
    case kOpOpenFile:
    case kOpOpenFile2:
      return OpenTable(t, static_cast<unsigned>(call.Number(0)) & 0xFF, false,
                       /*refuse_unbuilt_keys=*/true);
    case kOpCreateTable: return CreateTable(t);
    case kOpCloseFile: return CloseTable(t);
    case kOpAddRecord: return AddRecord(t, false);
    case kOpAppendRecord: return AddRecord(t, true);
    case kOpPutRecord: return PutRecord(t);
    case kOpPutRecordAt: return PutRecordAt(t, call.Number(0));
    case kOpDeleteRecord: return DeleteRecord(t);
    case kOpGetByKey: return GetByKey(t, *key);
    case kOpGetByPointer: return GetByPointer(t, call.Number(0));
    case kOpGetByKeyPointer: return GetByPointer(t, call.After(0));
    case kOpGetFileName:
      call.text_result = t.IsOpen() ? t.full_name : t.name_text.value_or("");
      return Status::Ok();
    case kOpGetPointer:
    case kOpGetKeyPointer: call.value = static_cast<int32_t>(t.current_record); return Status::Ok();
    case kOpCountRecords:
    case kOpCountKeyEntries:
    case kOpGetRecordBytes: {
      Result<uint32_t> n = call.operation == kOpCountRecords      ? CountRecords(t)
                           : call.operation == kOpCountKeyEntries ? CountKeyEntries(t, *key)
                                                                  : GetRecordBytes(t);
      if (!n.ok()) return n.status();
      call.value = static_cast<int32_t>(*n);
      return Status::Ok();
    }
    case kOpTestDuplicate:
    case kOpTestKeyDuplicate: {
      Result<bool> dup = TestDuplicate(t, call.operation == kOpTestKeyDuplicate ? key : nullptr);
      if (!dup.ok()) return dup.status();
      call.value = *dup ? 1 : 0;
      return Status::Ok();
    }
    case kOpHoldNext:
    case kOpHoldNextFor:
      t.hold_request = true;
      t.hold_seconds = call.operation == kOpHoldNext ? -1 : call.Number(0);
      return Status::Ok();
    case kOpWatchNext: t.watch_request = true; return Status::Ok();
    case kOpNoMemoNext: t.no_memo_request = true; return Status::Ok();
    case kOpReleaseHeld: ReleaseHeld(t); return Status::Ok();
    case kOpLockTable: return LockTable(t, -1);
    case kOpLockTableFor: return LockTable(t, call.Number(0));
    case kOpUnlockTable: return UnlockTable(t);
    case kOpJoinLogout: return JoinLogout(t);
    case kOpCommitFile: return CommitFile(t);
    case kOpRollbackFile: return RollbackFile(t);
    case kOpBeginStream: return Status::Ok();  // the state bit is the whole effect
    case kOpFlushFile: return FlushFile(t);
    default: break;
  }
  if (Result<bool> handled = PerformSequenceOperation(call); !handled.ok() || *handled)
    return handled.status();
  if (Result<bool> handled = PerformPositionOperation(call); !handled.ok() || *handled)
    return handled.status();
  // Builds and whole-table maintenance (build_ops.h).
  if (Result<bool> handled = PerformBuildOperation(call); !handled.ok() || *handled)
    return handled.status();
  return Status::Error(values::kMsgUnsupportedFunction);
}

}  // namespace cantaro::vdb
