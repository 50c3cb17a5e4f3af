/*
 * Carries out the operations that build keys and indexes or pack, empty, remove, copy or rename a
 * table's file. Building keys and packing run inside a helper that opens a closed table for the
 * duration; the other operations call their function directly. A failed status comes back as the
 * error, true means done, and false means that the operation code is not handled here.
 */
#include "vdb/driver/build_ops.h"

#include "vdb/driver/driver.h"
#include "vdb/driver/file_ops.h"
#include "vdb/driver/maintain.h"
#include "vdb/records/build.h"
#include "vdb/records/index_store.h"

namespace cantaro::vdb {
namespace {

// Runs `build` on the table, opening it with 0x22 for the build when it is not open.
template <typename Build>
Status WithTableOpen(VdbTable& table, Build build) {
  if (table.IsOpen()) return build();
  // Saved before opening, so that the table's state word is afterwards what it was.
  const uint32_t state = table.state;
  if (Status s = OpenTable(table, 0x22); !s.ok()) return s;
  table.state |= kStateOpen;
  Status status = build();
  // Runs after a failed build too; the build's error then takes precedence over one from closing.
  Status closed = CloseTable(table);
  DropRuntimeIndexes(table);
  table.state = state;
  return status.ok() ? closed : status;
}

}  // namespace

Result<bool> PerformBuildOperation(DriverCall& call) {
  VdbTable& t = *call.table;
  Status status = Status::Ok();
  switch (call.operation) {
    case kOpBuildKey:
      status = WithTableOpen(t, [&] { return build::BuildKey(t, *call.key); });
      break;
    case kOpBuildKeys: status = WithTableOpen(t, [&] { return build::BuildKeys(t); }); break;
    case kOpPackFile: status = WithTableOpen(t, [&] { return build::PackFile(t); }); break;
    case kOpBuildIndexFromText:
      status = build::BuildIndexFromText(t, *call.key, call.texts[0]);
      break;
    case kOpBuildIndexFiltered:
      status = build::BuildIndexFiltered(t, *call.key, call.texts[0], call.texts[1]);
      break;
    case kOpEmptyTable: status = EmptyTable(t); break;
    case kOpRemoveTable: status = RemoveTable(t); break;
    case kOpCopyFile: status = CopyFile(t, call.texts[0]); break;
    case kOpRenameFile: status = RenameFile(t, call.texts[0]); break;
    default: return false;
  }
  if (!status.ok()) return status;
  return true;
}

}  // namespace cantaro::vdb
