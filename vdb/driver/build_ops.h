// The driver operations of builds and table maintenance: BuildKeys (3), BuildIndexFromText
// (5), BuildKey (6), CopyFile (9), EmptyTable (13), PackFile (26), BuildIndexFiltered (34),
// RemoveTable (37) and RenameFile (38).
//
// A build that finds its table not open (BuildKey, BuildKeys, PackFile) opens it with mode
// 0x22 (read and write, deny write) for its duration and closes it afterwards; a close
// error is the result when the build itself had none.
#pragma once

#include "vdb/driver/driver_call.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// Runs the operation of `call` when it is one of the above; false otherwise. The texts
// are those the dispatcher popped (texts[0] the component list or new name, texts[1] the
// filter of BuildIndexFiltered).
Result<bool> PerformBuildOperation(DriverCall& call);

}  // namespace cantaro::vdb
