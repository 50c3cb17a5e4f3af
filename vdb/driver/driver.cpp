#include "vdb/driver/driver.h"

#include <map>
#include <memory>

#include "values/error.h"
#include "values/messages.h"
#include "values/string_stack.h"
#include "vdb/driver/driver_call.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/driver/driver_preconditions.h"
#include "vdb/records/driver_field_list.h"
#include "vdb/records/index_store.h"
#include "vdb/records/table.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

// The supported operations and field types, as the registration record reports them: a
// count, the operation codes in the order the record lists them, a count, the field types.
constexpr uint8_t kSupported[] = {
    66, kOpAddRecord, kOpAppendRecord, kOpTestStart, kOpBuildIndexFromText, kOpBuildKeys,
    kOpBuildKey, kOpGetRecordBytes, kOpTestEnd, kOpCloseFile, kOpCommitFile, kOpCopyFile,
    kOpCreateTable, kOpDeleteRecord, kOpTestDuplicate, kOpTestKeyDuplicate, kOpEmptyTable,
    kOpFlushFile, kOpGetByKey, kOpGetByPointer, kOpGetByKeyPointer, kOpHoldNext, kOpHoldNextFor,
    kOpLockTable, kOpLockTableFor, kOpJoinLogout, kOpGetFileName, kOpReadNext, kOpNoMemoNext,
    kOpOpenFile, kOpPackFile, kOpGetPointer, kOpGetKeyPointer, kOpGetFilePosition,
    kOpGetKeyPosition, kOpReadPrevious, kOpPutRecord, kOpPutRecordAt, kOpCountRecords,
    kOpCountKeyEntries, kOpGetAtFilePosition, kOpGetAtKeyPosition, kOpReleaseHeld, kOpRemoveTable,
    kOpRenameFile, kOpResetFilePosition, kOpResetKeyPosition, kOpRollbackFile, kOpSendOption,
    kOpSetFileStart, kOpSetFileAtKey, kOpSetFileAtPointer, kOpSetKeyStart, kOpSetKeyAtValuePointer,
    kOpSetKeyAtValue, kOpSetKeyAtPointer, kOpOpenFile2, kOpSkipRecords, kOpBeginStream,
    kOpUnlockTable, kOpWatchNext, kOpBuildIndexFiltered, kOpSetMemoSlice, kOpGetMemoSlice,
    kOpGetMemoSize, kOpSetMemoProperty, kOpGetMemoProperty,
    // 15 field types; 24 and 27 are type codes the driver lists but has no name for.
    15, field_type::kByte, field_type::kShort, field_type::kUShort, field_type::kLong,
    field_type::kULong, field_type::kSReal, field_type::kReal, field_type::kDecimal,
    field_type::kString, field_type::kCString, field_type::kPString, field_type::kString15, 27,
    field_type::kGroup, 24};

const DriverRegistration kRegistration{
    "VANTOR", "", "Cantaro Pro VDB engine", "VDB keyed record files", &VantorEntry, 0, kSupported};

// The table objects, owned here; each declaration's driver slot points at its own.
std::map<const FileDecl*, std::unique_ptr<VdbTable>>& Tables() {
  static std::map<const FileDecl*, std::unique_ptr<VdbTable>> tables;
  return tables;
}

InstanceResolver& Resolver() {
  static InstanceResolver resolver = nullptr;
  return resolver;
}

// The key of `instance` that stands where `key` stands in the declaration it came from.
const KeyDecl* InstanceKey(const KeyDecl* key, const FileDecl* original, const FileDecl* instance) {
  if (key == nullptr || original == instance || key->file != original) return key;
  for (unsigned k = 0; k < original->key_count && k < instance->key_count; ++k)
    if (original->keys[k] == key) return instance->keys[k];
  return key;
}

std::string& ErrorFile() {
  static std::string name;
  return name;
}

void Discard(FileDecl* decl) {
  auto& tables = Tables();
  auto it = tables.find(decl);
  if (it == tables.end()) return;
  if (it->second->IsOpen()) ReleaseTable(*it->second);
  DropRuntimeIndexes(*it->second);
  DetachTable(*it->second);
  tables.erase(it);
}

int TextCount(int32_t op) {
  switch (op) {
    case kOpBuildIndexFromText:
    case kOpCopyFile:
    case kOpRenameFile:
    case kOpSendOption:
    case kOpResetFilePosition:
    case kOpResetKeyPosition:
    case kOpGetAtFilePosition:
    case kOpGetAtKeyPosition:
    case kOpGetProperty:
    case kOpGetMemoProperty:
    case kOpSetMemoSlice:  // the slice's text, popped here so the stack stays balanced
      return 1;
    case kOpBuildIndexFiltered:
    case kOpSetProperty:
    case kOpSetMemoProperty: return 2;
    default: return 0;
  }
}

bool PushesText(int32_t op) {
  return op == kOpGetFileName || op == kOpSendOption || op == kOpGetFilePosition ||
         op == kOpGetKeyPosition || op == kOpGetProperty || op == kOpGetMemoProperty ||
         op == kOpGetMemoSlice;  // its slice, like the other text results
}

// The error code a status posts (internal errors stop the program first).
int ErrorOf(const Status& status) {
  if (status.ok()) return 0;
  if (status.IsInternal()) {
    ReportInternalError(status);
    return 7;  // only reached during shutdown
  }
  if (status.kind() == Status::Kind::kSystem) return PostedSystemError(status.code());
  return status.code();
}

// Operations that change nothing in the file: reads, counts, tests, positioning and the
// open (which only reads the header, the table's name and its definition).
bool ChangesNothing(int32_t op) {
  switch (op) {
    case kOpTestStart:
    case kOpTestDuplicate:
    case kOpTestEnd:
    case kOpGetByKey:
    case kOpGetByPointer:
    case kOpGetByKeyPointer:
    case kOpReadNext:
    case kOpOpenFile:
    case kOpOpenFile2:
    case kOpReadPrevious:
    case kOpCountRecords:
    case kOpCountKeyEntries:
    case kOpSetFileStart:
    case kOpSetFileAtKey:
    case kOpSetFileAtPointer:
    case kOpSetKeyStart:
    case kOpSetKeyAtValue:
    case kOpSetKeyAtPointer:
    case kOpSetKeyAtValuePointer:
    case kOpSkipRecords:
    case kOpGetRecordBytes:
    case kOpTestKeyDuplicate:
    case kOpGetFilePosition:
    case kOpGetKeyPosition:
    case kOpResetFilePosition:
    case kOpResetKeyPosition:
    case kOpGetAtFilePosition:
    case kOpGetAtKeyPosition:
    case kOpGetMemoSlice:
    case kOpGetMemoSize:
    case kOpGetMemoProperty: return true;
    default: return false;
  }
}

// The checks that fail on what a page or the header holds: the file is damaged.
bool IsDamage(int check) {
  return (check >= kCheckShortRead && check <= kCheckRecordOrder) || check == kCheckTreeShape ||
         check == kCheckUnits;
}

// Damage met by an operation that changes nothing is the file's fault, not the engine's:
// it is posted as kMsgInvalidDataFile (the file is not a valid data file, its name as the
// error file), so that the caller can say so and go on, rather than stopping the program.
// An operation that changes the file still stops it, since its changes may rest on the
// damaged page.
Status DamageAsFileError(int32_t op, Status status) {
  if (status.IsInternal() && IsDamage(status.code()) && ChangesNothing(op))
    return Status::Error(values::kMsgInvalidDataFile);
  return status;
}

Status Perform(DriverCall& call, bool& discard_after) {
  switch (call.operation) {
    case kOpSendOption: return SendOption(call, discard_after);
    case kOpSetProperty: return SetProperty(call);
    case kOpGetProperty: return GetProperty(call);
    case kOpSetMemoSlice: return SetMemoSlice(call);
    case kOpGetMemoSlice: return GetMemoSlice(call);
    case kOpGetMemoSize: return GetMemoSize(call);
    case kOpSetMemoProperty: return SetMemoProperty(call);
    case kOpGetMemoProperty: return GetMemoProperty(call);
    default: return PerformFileOperation(call);
  }
}

}  // namespace

const DriverRegistration& Registration() { return kRegistration; }

void SetInstanceResolver(InstanceResolver resolver) { Resolver() = resolver; }

int DriverErrorOf(const Status& status) { return ErrorOf(status); }

VdbTable* ServedTable(FileDecl* decl) {
  if (decl && (decl->attributes & kFileThread) && Resolver()) decl = Resolver()(decl);
  if (decl == nullptr || decl->driver != &VantorEntry) return nullptr;
  return static_cast<VdbTable*>(decl->driver_object);
}

VdbMemo* FindMemoByHandle(uintptr_t handle) {
  for (auto& [decl, table] : Tables())
    for (VdbMemo& memo : table->memos)
      if (reinterpret_cast<uintptr_t>(memo.buffer.data()) == handle) return &memo;
  return nullptr;
}

const std::string& ErrorFileName() { return ErrorFile(); }

int32_t VantorEntry(int32_t op, FileDecl* decl, const DriverArg* args, int arg_count) {
  if (op == kOpGetViewEngine) return 0;
  const PreconditionRow& row = PreconditionFor(op);
  FileDecl* declared = decl;
  if (decl && (decl->attributes & kFileThread) && Resolver()) decl = Resolver()(decl);
  DriverCall call;
  call.operation = op;
  call.args = args;
  call.arg_count = arg_count;
  // Texts are popped in reverse push order: the last text named was pushed last.
  int texts = TextCount(op);
  for (int i = texts - 1; i >= 0; --i) call.texts[i] = values::PopString();

  int error = 0;
  bool discard = false;
  VdbTable* table = static_cast<VdbTable*>(decl ? decl->driver_object : nullptr);
  if (decl == nullptr) {
    error = values::kMsgUnsupportedFunction;
  } else if (table == nullptr) {
    std::unique_ptr<VdbTable> built;
    error = BuildTable(decl, &built);
    if (error == 0) {
      table = built.get();
      Tables()[decl] = std::move(built);
    }
  }
  PreconditionResult check{PreconditionResult::kError, error};
  if (table) {
    call.table = table;
    bool unbuilt_index = false;
    if ((row.flags & kAfterKeyArg)) {
      const KeyDecl* key_decl = InstanceKey(
          arg_count > 0 ? reinterpret_cast<const KeyDecl*>(args[0]) : nullptr, declared, decl);
      call.key = table->FindKey(key_decl);
      if (call.key == nullptr) {
        check = {PreconditionResult::kError, values::kMsgInvalidRecordDeclaration};
      } else {
        unbuilt_index = call.key->runtime_index && !(table->state & kStateIndexBuilt);
      }
    }
    if (call.key || !(row.flags & kAfterKeyArg)) {
      std::string_view position = TextCount(op) ? std::string_view(call.texts[0]) : "";
      check = CheckPreconditions(op, table->state, unbuilt_index, position);
      if (check.kind == PreconditionResult::kRun && !(row.flags & kAfterSupported))
        check = {PreconditionResult::kError, values::kMsgUnsupportedFunction};
    }
  }
  if (check.kind == PreconditionResult::kRun) {
    Status status = Perform(call, discard);
    // A system error halfway through an operation may leave its pages half changed.
    if (status.kind() == Status::Kind::kSystem && table->file) table->file->DistrustChanges(status);
    status = DamageAsFileError(op, std::move(status));
    error = ErrorOf(status);
    if (table->IsOpen()) {
      int finish = ErrorOf(DamageAsFileError(op, FinishOperation(*table)));
      if (error == 0) error = finish;
    }
  } else if (check.kind == PreconditionResult::kError) {
    error = check.error;
  }

  // The text result is pushed whatever happened, so that the caller's pop always finds it
  // (an empty text after a failure).
  if (PushesText(op)) values::PushCopy(error == 0 ? call.text_result.value_or("") : "");
  if (table) {
    if (check.kind != PreconditionResult::kSkip) {
      if (error == 0) {
        table->state |= row.set_on_success;
        table->state &= ~row.cleared_on_success;
        if (row.flags & kAfterRemember) table->last_operation = op;
      } else {
        table->state &= ~row.cleared_on_failure;
      }
    }
    table->last_error = error;
    // A refusal by the precondition check (CloseFile inside LOGOUT: 56) leaves the table
    // as it was; a failure of the operation itself discards it, 52 excepted.
    bool ran = check.kind == PreconditionResult::kRun;
    if ((row.flags & kAfterDiscards) &&
        (error == 0 || (ran && error != values::kMsgFileAlreadyOpen)))
      discard = true;
    if (error == values::kMsgFileNotOpen) discard = true;
  }
  if (error == 0 && (row.flags & kAfterClearsError)) values::ClearError();
  int32_t value = call.value;
  if (discard && decl) Discard(decl);
  if (error != 0) {
    ErrorFile() = decl && decl->name.text ? std::string(decl->name.text, decl->name.length) : "";
    values::PostError(error);
    if (op == kOpTestStart || op == kOpTestEnd) return 1;
    return 0;
  }
  return value;
}

}  // namespace cantaro::vdb
