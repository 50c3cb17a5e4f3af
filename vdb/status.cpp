/*
 * Puts a status into words and raises a fatal error for internal ones, letting other kinds pass
 * without effect.
 */
#include "vdb/status.h"

#include "values/fatal.h"

namespace cantaro::vdb {

std::string Status::ToString() const {
  switch (kind_) {
    case Kind::kOk: return "ok";
    case Kind::kError: return "error " + std::to_string(code_);
    case Kind::kSystem: return "system error " + std::to_string(code_);
    case Kind::kInternal: return std::string(kInternalErrorText) + std::to_string(code_);
  }
  // Reached only when kind_ holds none of the values above.
  return "?";
}

void ReportInternalError(const Status& status) {
  if (!status.IsInternal()) return;
  values::RaiseFatal(0, status.ToString());
}

}  // namespace cantaro::vdb
