#include "access/transaction.h"

#include <vector>

#include "access/call.h"
#include "access/open_files.h"
#include "access/thread_instance.h"
#include "values/error.h"
#include "values/messages.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

bool transaction_active = false;

// Ends the transaction of every marked entry with `operation` (commit or rollback).
void EndTransaction(bool commit) {
  transaction_active = false;
  int first_error = 0;
  auto& entries = OpenFiles();
  for (size_t i = entries.size(); i-- > 0;) {
    if (!entries[i].in_transaction) continue;
    FileDecl* file = entries[i].file;
    DriverCapabilities caps = entries[i].capabilities;
    if (commit ? caps.commit : caps.rollback) {
      CallFile(commit ? vdb::kOpCommitFile : vdb::kOpRollbackFile, file);
      if (!first_error) first_error = values::GetErrorCode();
    }
    if (caps.unlock) {
      CallFile(vdb::kOpUnlockTable, file);
      if (!first_error) first_error = values::GetErrorCode();
    }
    // The registry may have changed under the calls; find the entry again.
    if (OpenFileEntry* e = FindOpenFile(file)) e->in_transaction = false;
  }
  // A later successful call clears the state; the first failure is what the caller sees.
  if (first_error && values::GetErrorCode() == 0) values::PostError(first_error);
}

bool JoinOne(int timeout_seconds, FileDecl* file) {
  OpenFileEntry* entry = FindOpenFile(file);
  if (entry == nullptr) return false;
  DriverCapabilities caps = entry->capabilities;
  if (caps.lock_with_timeout) {
    CallFile(vdb::kOpLockTableFor, file, {timeout_seconds});
    int error = values::GetErrorCode();
    if (error != 0 && error != values::kMsgUnsupportedFunction) return false;
  }
  bool begun = false;
  if (caps.begin_transaction) {
    CallFile(vdb::kOpJoinLogout, file);
    begun = values::GetErrorCode() == 0;
  }
  if (!begun) {
    if (caps.unlock) CallFile(vdb::kOpUnlockTable, file);
    return false;
  }
  if (OpenFileEntry* e = FindOpenFile(file)) e->in_transaction = true;
  return true;
}

}  // namespace

void Logout(int timeout_seconds, std::span<FileDecl* const> files) {
  values::ClearError();
  if (transaction_active) {
    values::PostError(values::kMsgLogoutActive);
    return;
  }
  for (FileDecl* declared : files) {
    FileDecl* file = ThreadInstance(declared);
    if (file == nullptr || file->driver_object == nullptr) continue;  // never opened
    if (!JoinOne(timeout_seconds, file)) {
      transaction_active = true;  // so that the rollback walks the files begun so far
      EndTransaction(false);
      values::PostError(values::kMsgCannotLogTransaction);
      return;
    }
  }
  transaction_active = true;
  values::ClearError();
}

void Logout(int timeout_seconds, std::initializer_list<FileDecl*> files) {
  Logout(timeout_seconds, std::span<FileDecl* const>(files.begin(), files.size()));
}

void Commit() {
  if (!transaction_active) return;
  values::ClearError();
  EndTransaction(true);
}

void Rollback() {
  if (!transaction_active) return;
  values::ClearError();
  EndTransaction(false);
}

bool TransactionActive() { return transaction_active; }

void CloseAllFiles() {
  if (transaction_active) Commit();
  auto& entries = OpenFiles();
  while (!entries.empty()) {
    FileDecl* file = entries.back().file;
    bool can_close = entries.back().capabilities.close;
    if (can_close) CallFile(vdb::kOpCloseFile, file);
    UnregisterOpenFile(file);  // also when the close failed: the registry is released
  }
}

}  // namespace cantaro::access
