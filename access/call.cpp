/*
 * Turns a record operation into one call of the driver stored in the file declaration. CallFile
 * and CallKey first swap in the calling thread's instance. Both then go through Dispatch, which
 * makes the call and keeps the open-file registry in step.
 */
#include "access/call.h"

#include <vector>

#include "access/open_files.h"
#include "access/thread_instance.h"
#include "values/error.h"
#include "values/messages.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

// Thread files that reach the VDB driver's entry directly are resolved the same way.
const bool kResolverInstalled = (vdb::SetInstanceResolver(&ThreadInstance), true);

int32_t Dispatch(int32_t operation, FileDecl* file, const DriverArg* args, size_t count) {
  if (file == nullptr || file->driver == nullptr) {
    values::PostError(values::kMsgUnsupportedFunction);
    return 0;
  }
  int32_t result = file->driver(operation, file, args, static_cast<int>(count));
  // The outcome is read from the error state, not from the result, so a failed open adds no entry
  // and a failed close keeps its entry.
  bool ok = values::GetErrorCode() == 0;
  if (ok && (operation == vdb::kOpOpenFile || operation == vdb::kOpOpenFile2))
    RegisterOpenFile(file, (file->attributes & vdb::kFileThread) ? CurrentThreadNumber() : -1);
  else if (ok && operation == vdb::kOpCloseFile) UnregisterOpenFile(file);
  return result;
}

}  // namespace

int32_t CallFile(int32_t operation, FileDecl* file, std::initializer_list<DriverArg> args) {
  return Dispatch(operation, ThreadInstance(file), args.begin(), args.size());
}

int32_t CallKey(int32_t operation, KeyDecl* key, std::initializer_list<DriverArg> args) {
  KeyDecl* instance = ThreadKey(key);
  // The key goes first, so two arguments reach the driver as three.
  std::vector<DriverArg> all;
  all.reserve(args.size() + 1);
  all.push_back(KeyArg(instance));
  all.insert(all.end(), args.begin(), args.end());
  return Dispatch(operation, instance ? instance->file : nullptr, all.data(), all.size());
}

}  // namespace cantaro::access
