// The registry of open files: one entry per open file and thread, with what its driver
// can do for a transaction. LOGOUT, commit, ROLLBACK and the close at program end walk it.
//
// An entry is added after a successful open and removed after a successful close (see
// call.h, which does both around the driver call so that the driver need not know the
// access layer). Not thread-safe by itself: application code runs under the run lock.
#pragma once

#include <vector>

#include "access/declarations.h"

namespace cantaro::access {

struct DriverCapabilities {
  bool close = false;
  bool begin_transaction = false;
  bool rollback = false;
  bool commit = false;
  bool lock_with_timeout = false;
  bool unlock = false;
};

struct OpenFileEntry {
  FileDecl* file = nullptr;  // the declaration (a thread instance for thread files)
  int thread = -1;           // the opening thread, -1 for files without the attribute
  bool in_transaction = false;
  DriverCapabilities capabilities;
};

// What the driver behind `entry` supports (all six for the VDB driver, none for others
// unless declared with SetDriverCapabilities).
DriverCapabilities CapabilitiesOf(DriverEntry entry);
void SetDriverCapabilities(DriverEntry entry, const DriverCapabilities& capabilities);

// Adds an entry for `file` opened by `thread` (-1: no thread attribute). A second open
// of the same declaration on the same thread keeps the one entry.
void RegisterOpenFile(FileDecl* file, int thread);
// Removes the entry of `file`, if any.
void UnregisterOpenFile(FileDecl* file);
// The entry of `file`, or nullptr.
OpenFileEntry* FindOpenFile(FileDecl* file);
// All entries, oldest first. The vector may change under any call of the access layer.
std::vector<OpenFileEntry>& OpenFiles();

}  // namespace cantaro::access
