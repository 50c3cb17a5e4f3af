#include "app/ensure_file_open.h"

#include "access/call.h"
#include "app/file_warning.h"
#include "values/error.h"
#include "values/fatal.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {
namespace {

// Drops what a driver call left on the string stack above `depth` (a reply nobody reads,
// or a text a failed call did not take).
void DropTo(size_t depth) {
  while (values::StringStackDepth() > depth) values::Drop();
}

int Open(access::FileDecl* file, uint32_t mode) {
  access::CallFile(vdb::kOpOpenFile, file, {static_cast<access::DriverArg>(mode)});
  return values::GetErrorCode();
}

void SendOption(access::FileDecl* file, std::string_view option) {
  const size_t depth = values::StringStackDepth();
  values::PushCopy(option);
  access::CallFile(vdb::kOpSendOption, file);
  DropTo(depth);
}

// Creates the missing file and opens it; ends the program when either step fails.
void CreateAndOpen(access::FileDecl* file, uint32_t mode, const std::string& name) {
  access::CallFile(vdb::kOpCreateTable, file);
  if (values::GetErrorCode() != 0) FileWarning(kWarnCreateError, name);
  if (Open(file, mode) != 0) FileWarning(kWarnCreatedOpenError, name);
}

// Rebuilds every key after the user agreed, then opens once more; ends the program when
// the user declines or the rebuild fails. A driver that cannot rebuild keys answers 80;
// the message then says plainly that rebuilding is not available.
void RepairKeys(access::FileDecl* file, uint32_t mode, const std::string& name) {
  FileWarning(kWarnInvalidKey, name);  // returns only after Yes
  access::CallFile(vdb::kOpBuildKeys, file);
  if (values::GetErrorCode() == 80)
    values::PostErrorText(80, "Rebuilding keys is not available yet");
  if (values::GetErrorCode() != 0) FileWarning(kWarnKeyRebuildError, name);
  Open(file, mode);
}

}  // namespace

std::string FileNameOf(access::FileDecl* file) {
  const size_t depth = values::StringStackDepth();
  access::CallFile(vdb::kOpGetFileName, file);
  std::string name = values::StringStackDepth() > depth ? values::PopString() : std::string();
  DropTo(depth);
  return name;
}

void EnsureFileOpen(access::FileDecl* file, bool create_allowed, uint32_t open_mode) {
  const uint32_t mode = open_mode != 0 ? open_mode : kDefaultOpenMode;
  // Asked first: a call made after a failure would clear the error being reported.
  const std::string name = FileNameOf(file);
  int error = Open(file, mode);
  if (error == 32) {
    SendOption(file, "Recover=10");  // the answer is of no interest
    error = Open(file, mode);
  }
  switch (error) {
    case 0:
    case 52:
      values::ClearError();  // "already open" is success: callers test the code after us
      return;
    case 2:
      if (!create_allowed) break;
      CreateAndOpen(file, mode, name);
      return;
    case 47: FileWarning(kWarnInvalidFile, name); return;  // not reached: kind 1 ends the program
    case 46: RepairKeys(file, mode, name); break;
    default: break;
  }
  if (values::GetErrorCode() != 0) {
    FileWarning(kWarnFileAccess, name);
    values::Halt(kFileErrorExitCode, "Disk Error");
  }
}

}  // namespace cantaro::app
