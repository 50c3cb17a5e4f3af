#include "vdb/driver/access_bracket.h"

#include "values/error.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/records/table.h"
#include "vdb/storage/status.h"

namespace cantaro::vdb {

AccessBracket::AccessBracket(FileDecl* file) {
  VdbTable* table = ServedTable(file);
  if (table == nullptr || !table->IsOpen()) return;
  if (table->access_brackets++ == 0) table->bracket_operations = 0;
  file_ = file;
}

AccessBracket::~AccessBracket() {
  if (file_ == nullptr) return;
  VdbTable* table = ServedTable(file_);
  if (table == nullptr || table->access_brackets == 0) return;  // discarded meanwhile
  if (--table->access_brackets > 0 || !table->IsOpen()) return;
  table->bracket_operations = 0;
  // The access ends as after an operation (in a transaction or in stream mode it stays).
  Status ended = FinishOperation(*table);
  if (int error = DriverErrorOf(ended); error != 0 && values::GetErrorCode() == 0)
    values::PostError(error);
}

}  // namespace cantaro::vdb
