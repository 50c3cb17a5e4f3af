// Whole-table maintenance: emptying a table, removing it, and copying or renaming it
// within or between VDB files (at file level when neither name names a table).
//
// Names are completed as OpenFile completes them (".VDB" added when there is no
// extension, made absolute); a table part follows "\!" and is upper-cased.
//
// All functions return the error to post; EmptyTable needs an open table, the others a
// closed one (the driver's state checks guarantee both).
#pragma once

#include <string>

#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

// EmptyTable (13): deletes every record of the table (its name record stays), drops its
// run-time indexes and writes its definition and fresh counters again, so that the table
// is as after CreateTable.
Status EmptyTable(VdbTable& table);

// RemoveTable (37): removes the table from its file (2 when the file does not hold it);
// the operating-system file is deleted with its last table. A stored definition that
// differs from the declaration does not prevent the removal.
Status RemoveTable(VdbTable& table);

// CopyFile (9) and RenameFile (38) to `new_name`.
//
// Without a table part on either side the whole operating-system file is copied (an
// existing target is replaced, whole: a failed copy leaves it as it was) or renamed (an
// existing target is refused with 5: on this platform a rename would otherwise silently
// destroy it).
//
// Otherwise the table is moved record by record into the target file (created when
// missing): a new table id, record numbers renumbered above the target's id counter. A
// copy onto an existing table name replaces that table (5 when it is the source itself);
// a rename onto one fails with 5. A rename between files writes the complete copy,
// name included, to the target file before the source's records are deleted, so that an
// interruption never loses the table; a rename inside one file only renames.
Status CopyFile(VdbTable& table, const std::string& new_name);
Status RenameFile(VdbTable& table, const std::string& new_name);

}  // namespace cantaro::vdb
