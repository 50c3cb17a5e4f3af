// The operations behind the driver entry, grouped by the file that implements them.
// Each takes the call (driver_call.h) and returns its Status; the dispatcher posts it.
#pragma once

#include "vdb/driver/driver_call.h"

namespace cantaro::vdb {

// driver_options.cpp: SendOption (60), SetProperty (71), GetProperty (72).
Status SendOption(DriverCall& call, bool& discard_after);
Status SetProperty(DriverCall& call);
Status GetProperty(DriverCall& call);

// driver_memo.cpp: memo slices and properties (75 to 79).
Status SetMemoSlice(DriverCall& call);
Status GetMemoSlice(DriverCall& call);
Status GetMemoSize(DriverCall& call);
Status SetMemoProperty(DriverCall& call);
Status GetMemoProperty(DriverCall& call);
// The memo whose buffer address is `handle` (the "handle" property), or nullptr.
VdbMemo* FindMemoByHandle(uintptr_t handle);

// file_ops.cpp and friends: the record operations (everything else).
Status PerformFileOperation(DriverCall& call);

// After each operation: unless the table is in a LOGOUT transaction, or in stream mode
// with fewer than 40 dirty pages, write back the changed pages and end the access.
Status FinishOperation(VdbTable& table);

// The table object of `decl` (a thread's declaration resolved to its instance) when this
// driver serves it and has built it; nullptr otherwise.
VdbTable* ServedTable(FileDecl* decl);

// The error code the driver posts for `status` (an internal error ends the program, as
// from any operation).
int DriverErrorOf(const Status& status);

// Releases what an open table holds (its use of the VdbFile); called before a table
// object is discarded while still open (program end, failures).
void ReleaseTable(VdbTable& table);

}  // namespace cantaro::vdb
