#include "vdb/storage/status.h"

#include "values/fatal.h"
#include "values/messages.h"

namespace cantaro::vdb {

std::string Status::ToString() const {
  switch (kind_) {
    case Kind::kOk: return "ok";
    case Kind::kError: return "error " + std::to_string(code_);
    case Kind::kSystem: return "system error " + std::to_string(code_);
    case Kind::kInternal: return std::string(kInternalErrorText) + std::to_string(code_);
  }
  return "?";
}

int PostedSystemError(int number) {
  // A system error whose number the driver's own errors give the same meaning (a file or
  // path not found, too many open files, access denied, no memory; a sharing or lock
  // violation as a locked file or record) is posted as that number; any other as 300 +
  // its number, so that a full disk reads "Handle Disk Full", not another error's text.
  switch (number) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 32:
    case 33: return number;
    default: return values::kMsgSystemErrorBase + number;
  }
}

void ReportInternalError(const Status& status) {
  if (!status.IsInternal()) return;
  values::RaiseFatal(0, status.ToString());
}

}  // namespace cantaro::vdb
