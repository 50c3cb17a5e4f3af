// Transactions over several files (LOGOUT, commit, ROLLBACK) and the close at program end.
//
// The transaction-active flag is one per process: while one thread has a transaction
// open, LOGOUT on any thread fails with 56.
#pragma once

#include <initializer_list>
#include <span>

#include "access/declarations.h"

namespace cantaro::access {

// Starts a transaction over `files` (thread files are taken as the calling thread's
// instances). A file never used (no driver object) is skipped. For each other file: lock
// it with `timeout_seconds` when its driver can (80 from the driver is ignored), then
// begin its transaction. Errors: 56 when a transaction is active; 48 when a file is not
// open on this thread or cannot be locked or begun (the files already begun are rolled
// back first).
void Logout(int timeout_seconds, std::span<FileDecl* const> files);
void Logout(int timeout_seconds, std::initializer_list<FileDecl*> files);

// Makes every change since LOGOUT permanent (every file marked in the transaction, last
// registered first: commit, then unlock). Nothing when no transaction is active. The first
// error met stays posted; the walk does not stop at it.
void Commit();

// Undoes every change since LOGOUT (rollback, then unlock, for each marked file).
void Rollback();

bool TransactionActive();

// The close at program end: commits an active transaction, then closes every registered
// file, last first, and empties the registry.
void CloseAllFiles();

}  // namespace cantaro::access
