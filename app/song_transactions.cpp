#include "app/song_transactions.h"

#include <string>

#include "access/call.h"
#include "access/transaction.h"
#include "app/file_warning.h"
#include "app/saved_error.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {
namespace {

constexpr const char* kFileLabel = "Cantaro";

bool StartTransaction(const char* what) {
  access::Logout(kTransactionTimeout, {SongFile()});
  if (values::GetErrorCode() == 0) return true;
  CaptureErrorAndRollback();
  FileWarning(kWarnTransactionFraming, what, kFileLabel);
  return false;
}

// Commits; a commit that fails is a failed write, not a success. The transaction has
// ended either way, so there is nothing to roll back.
bool Finish(int kind, const char* cause) {
  access::Commit();
  if (values::GetErrorCode() == 0) return true;
  FileWarning(kind, cause);
  return false;
}

}  // namespace

int DeleteSongRecord() {
  const size_t depth = values::StringStackDepth();
  access::CallKey(vdb::kOpGetKeyPosition, SongsByArtist());
  if (values::GetErrorCode() != 0 || values::StringStackDepth() <= depth) {
    // Without a current record there is nothing to delete; no transaction was started.
    while (values::StringStackDepth() > depth) values::Drop();
    FileWarning(kWarnDeleteOperation, kFileLabel);
    return 1;
  }
  const std::string position = values::PopString();
  if (!StartTransaction("Delete")) return 1;

  values::PushCopy(position);
  access::CallKey(vdb::kOpGetAtKeyPosition, SongsByArtist());
  if (values::GetErrorCode() == 0) access::CallFile(vdb::kOpDeleteRecord, SongFile());
  if (values::GetErrorCode() != 0) {
    CaptureErrorAndRollback();
    FileWarning(kWarnDeleteOperation, kFileLabel);
    return 1;
  }
  return Finish(kWarnDeleteOperation, kFileLabel) ? 0 : 1;
}

int UpdateSongRecord() {
  if (!StartTransaction("Update")) return 1;
  access::CallFile(vdb::kOpPutRecord, SongFile());
  if (values::GetErrorCode() != 0) {
    CaptureErrorAndRollback();
    const bool other_station = SavedErrorState().code == 89;
    FileWarning(kWarnUpdateOperation,
                other_station ? "Record Changed by Another Station" : kFileLabel);
    return 1;
  }
  return Finish(kWarnUpdateOperation, kFileLabel) ? 0 : 1;
}

}  // namespace cantaro::app
