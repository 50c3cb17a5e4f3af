// Transactions, table locks, holds and stream mode of one station.
//
// A table that joins the LOGOUT transaction adds its VdbFile to the process-wide list of
// participants; operations on the tables of a participant do not end their access, so
// the changes stay in the cache until the commit writes them back or the rollback drops
// them. With one changed participant the commit is its write-back; with several, each is
// written back in turn (the transaction control file that makes such a commit atomic
// across files belongs to the locking layer still to come).
#include <algorithm>
#include <vector>

#include "platform/thread.h"
#include "vdb/file_ops.h"
#include "vdb/file_ops_storage.h"
#include "vdb/vdb_file.h"

namespace cantaro::vdb {
namespace {

std::vector<VdbFile*>& Participants() {
  static std::vector<VdbFile*> files;
  return files;
}

}  // namespace

bool InTransaction(const VdbTable& table) {
  auto& p = Participants();
  return table.file && std::find(p.begin(), p.end(), table.file) != p.end();
}

Status JoinLogout(VdbTable& table) {
  auto& p = Participants();
  if (std::find(p.begin(), p.end(), table.file) == p.end()) p.push_back(table.file);
  return EnterWriteMode(table);
}

Status CommitFile(VdbTable& table) {
  Status status = Status::Ok();
  for (VdbFile* file : Participants()) {
    if (!file->HasChanges()) continue;
    Status s = file->WriteBack();
    if (!s.ok() && status.ok()) status = s;
  }
  for (VdbFile* file : Participants())
    if (file->HasChanges()) file->DiscardChanges();  // what a failed write left unwritten
  Participants().clear();
  Status ended = EndAccess(table);
  return status.ok() ? ended : status;
}

Status RollbackFile(VdbTable& table) {
  for (VdbFile* file : Participants()) file->DiscardChanges();
  Participants().clear();
  ClearCurrent(table);
  return Status::Ok();
}

Status LockTable(VdbTable& table, int seconds) {
  // The table id's lock byte, retried every millisecond: without limit for LockTable, for
  // LockTableFor until its seconds have passed (then 32). The window engine's message
  // queue is not looked at between attempts here.
  const uint32_t start = platform::TickCount();
  while (!LockId(table, table.table_id)) {
    if (seconds >= 0 && platform::TickCount() - start > static_cast<uint32_t>(seconds) * 1000u)
      return Status::Error(32);
    platform::SleepMs(1);
  }
  return Status::Ok();
}

Status UnlockTable(VdbTable& table) {
  UnlockId(table, table.table_id);
  return Status::Ok();
}

Status FlushFile(VdbTable& table) {
  if (InTransaction(table)) return Status::Ok();
  return EndAccess(table);
}

void ReleaseHeld(VdbTable& table) {
  if (table.held && table.current_record) UnlockId(table, table.current_record);
  table.held = false;
}

}  // namespace cantaro::vdb
