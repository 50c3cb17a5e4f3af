// Transactions, table locks, holds and stream mode of one station.
//
// A table that joins the LOGOUT transaction adds its VdbFile to the process-wide list of
// participants; operations on the tables of a participant do not end their access, so
// the changes stay in the cache (under the writer lock) until the commit writes them back
// or the rollback drops them.
//
// Commit of two or more changed files, through the transaction control file ("TCF=",
// a VDB file whose records are the ids of commits in progress):
//   1. open the control file (created when missing, not shared: one committer at a
//      time), take an id (the calendar time in seconds, raised past any id present),
//      insert it and write the control file back: the commit is in doubt;
//   2. in each changed file replace the transaction marker (0xFF: id, control path) and
//      run phase 1 of its write-back; on a failure every file that finished phase 1 gets
//      its old header back (AbandonPhase1);
//   3. delete the id and write the control file back: the commit is decided;
//   4. without error run phase 2 everywhere.
// A station that finds a file with an interrupted write-back asks the control file named
// by its marker (CommitUndecided below): the id still there means "abandon", else the
// write is completed. With one changed file the commit is that file's write-back.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/debug_assert.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/thread.h"
#include "values/messages.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/file_ops.h"
#include "vdb/records/file_ops_storage.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb {
namespace {

// The files of the LOGOUT transaction under way. Initialized before any code runs (no
// guard to pass at every operation's end, which asks whether its file is one of them).
constinit std::vector<VdbFile*> participants;

std::vector<VdbFile*>& Participants() { return participants; }

std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

std::string ControlPath() { return platform::MapDosPath(TransactionControlPath()); }

// Asked during recovery: is transaction `id` still recorded in the control file? A
// missing control file means the commit was decided. One that exists but cannot be opened
// for reading is held by a station committing through it right now; that lasts a few
// flushes, so it is asked again every 5 ms for up to 2 seconds. If it stays held (or it is
// damaged) the answer is unknown, and guessing either way could split a commit: the file
// is left as it is and the access fails (5 for a held control file, else the error), so
// that a later access asks again.
Result<bool> CommitUndecided(uint32_t id, const std::string& control_path) {
  std::string path = platform::MapDosPath(control_path);
  if (!platform::FileExists(path)) return false;
  const uint32_t start = platform::TickCount();
  for (;;) {
    auto tcf = VdbFile::Open(path, platform::kAccessRead | platform::kShareDenyNone);
    if (tcf.ok()) {
      Record record;
      return (*tcf)->tree().Find(Le32(id), &record);
    }
    const Status& s = tcf.status();
    bool held = s.kind() == Status::Kind::kSystem && s.code() == platform::kErrSharingViolation;
    if (!held) return platform::FileExists(path) ? s : Result<bool>(false);
    if (platform::TickCount() - start > 2000) return Status::Error(values::kMsgAccessDenied);
    platform::SleepMs(5);
  }
}

const bool kUndecidedInstalled = (VdbFile::SetDefaultCommitUndecided(&CommitUndecided), true);

Status OpenControlFile(std::unique_ptr<VdbFile>* out) {
  std::string path = ControlPath();
  if (!platform::EnsureParentDirectory(path)) return Status::System(platform::LastError());
  auto tcf = VdbFile::Open(
      path, platform::kOpenCreate | platform::kAccessReadWrite | platform::kShareDenyAll);
  if (!tcf.ok()) {
    const Status& s = tcf.status();
    if (s.kind() == Status::Kind::kSystem && s.code() == platform::kErrSharingViolation)
      return Status::Error(values::kMsgAccessDenied);
    return s;
  }
  *out = std::move(*tcf);
  return Status::Ok();
}

// Commits several changed files atomically (steps 1 to 4 above).
Status CommitSeveral(const std::vector<VdbFile*>& changed) {
  std::unique_ptr<VdbFile> tcf;
  if (Status s = OpenControlFile(&tcf); !s.ok()) return s;
  BTree& control = tcf->tree();
  uint32_t id = static_cast<uint32_t>(platform::CalendarSeconds());
  for (;;) {
    Record present;
    auto found = control.Find(Le32(id), &present);
    if (!found.ok()) return found.status();
    if (!*found) break;
    ++id;
  }
  if (Status s = control.Insert(Record(Le32(id), "")); !s.ok()) return s;
  if (Status s = tcf->WriteBack(); !s.ok()) return s;

  Status status = Status::Ok();
  std::vector<VdbFile*> done;
  const std::string marker_header(1, static_cast<char>(kKindMarker));
  std::string marker_data = Le32(id) + ControlPath();
  marker_data.push_back('\0');
  for (VdbFile* file : changed) {
    BTree& tree = file->tree();
    auto gone = tree.Delete(marker_header);
    if (!gone.ok()) status = gone.status();
    if (status.ok()) status = tree.Insert(Record(marker_header, marker_data));
    if (status.ok()) status = file->WriteBackPhase1();
    if (!status.ok()) break;
    done.push_back(file);
  }
  if (!status.ok()) {
    for (VdbFile* file : done) (void)file->AbandonPhase1();
    // The id record stays: the participant that failed may have announced its shadow
    // area after all (a failed flush can still write its pages later), and so may one
    // whose header could not be set back. With the record in place every station that
    // finds such an announcement abandons it; deleting it would have the announcement
    // completed there while the other files stay as they were.
    return status;
  }

  auto deleted = control.Delete(Le32(id));
  Status closed = deleted.ok() ? tcf->WriteBack() : deleted.status();
  tcf.reset();
  if (status.ok() && !closed.ok()) {
    // The control file could not record the decision: the commit stays undecided and is
    // abandoned everywhere, now and by any station that finds the shadow areas.
    for (VdbFile* file : done) (void)file->AbandonPhase1();
    return closed;
  }
  for (VdbFile* file : changed) {
    Status s = file->WriteBackPhase2();
    if (!s.ok() && status.ok()) status = s;
  }
  return status;
}

}  // namespace

bool InTransaction(const VdbTable& table) {
  auto& p = Participants();
  return table.file && !p.empty() && std::find(p.begin(), p.end(), table.file) != p.end();
}

Status JoinLogout(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  auto& p = Participants();
  if (std::find(p.begin(), p.end(), table.file) == p.end()) p.push_back(table.file);
  return EnterWriteMode(table);
}

Status CommitFile(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  std::vector<VdbFile*> changed;
  for (VdbFile* file : Participants())
    if (file->HasChanges()) changed.push_back(file);
  Status status = Status::Ok();
  if (changed.size() == 1) status = changed[0]->WriteBack();
  if (changed.size() > 1) status = CommitSeveral(changed);
  // Every participant ends its access; what a failed commit left unwritten is dropped.
  for (VdbFile* file : Participants()) {
    if (file->HasChanges()) file->DiscardChanges();
    Status ended = file->EndAccess();
    if (status.ok() && !ended.ok()) status = ended;
  }
  Participants().clear();
  Status ended = EndAccess(table);
  return status.ok() ? ended : status;
}

Status RollbackFile(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  // Every participant drops its changes and ends its access: the writer lock its first
  // change took is released here, not only at its own next operation, or other stations
  // would wait on a file this station no longer uses.
  Status status = Status::Ok();
  for (VdbFile* file : Participants()) {
    file->DiscardChanges();
    Status ended = file->EndAccess();
    if (status.ok() && !ended.ok()) status = ended;
  }
  Participants().clear();
  ClearCurrent(table);
  return status;
}

Status LockTable(VdbTable& table, int seconds) {
  CANTARO_ASSERT(table.IsOpen());
  // The table id's lock byte, retried every millisecond (short enough not to be noticed,
  // long enough not to keep a core busy): without limit for LockTable, for LockTableFor
  // until its seconds have passed (then 32). The engine cannot look at the window
  // engine's message queue from here (it sits below it); between attempts it only sleeps.
  // The operation began with this station's reader slot; it is given up while waiting
  // (outside a transaction, whose writer lock must stay), because the station holding
  // the table lock usually writes before it unlocks, and its writer lock would wait for
  // the slot: LockTable would never return, LockTableFor would always fail.
  const uint32_t start = platform::TickCount();
  bool ended = false;
  while (!LockId(table, table.table_id)) {
    if (seconds >= 0 && platform::TickCount() - start > static_cast<uint32_t>(seconds) * 1000u)
      return Status::Error(values::kMsgFileLocked);
    if (!ended && !InTransaction(table)) {
      if (Status s = EndAccess(table); !s.ok()) return s;
      ended = true;
    }
    platform::SleepMs(1);
  }
  return Status::Ok();
}

Status UnlockTable(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  UnlockId(table, table.table_id);
  return Status::Ok();
}

Status FlushFile(VdbTable& table) {
  CANTARO_ASSERT(table.IsOpen());
  if (InTransaction(table)) return Status::Ok();
  return EndAccess(table);
}

void ReleaseHeld(VdbTable& table) {
  if (table.held && table.current_record) UnlockId(table, table.current_record);
  table.held = false;
}

}  // namespace cantaro::vdb
