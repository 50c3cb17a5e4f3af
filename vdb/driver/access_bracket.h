// AccessBracket: one access of a table's file (its reader slot or writer lock, and the
// header read under it) over several read operations that a caller makes as one step: a
// view's filter passing over records, a sort reading every record, a page of the browse. Each
// operation inside then neither takes the lock nor reads the header again, as inside a transaction.
//
// So that another station's writer never waits for more than a short run of reads, the
// access ends as after any operation once kBracketOperations operations have run under
// it; the next operation takes the lock and reads the header again. The bracket is for
// reads: what an operation inside it changes is written back when the access ends (at
// the latest when the bracket closes), and an error of that write-back is posted then.
#pragma once

#include "vdb/records/driver_decl.h"

namespace cantaro::vdb {

// A read under a bracket takes two or three microseconds, so the access still ends well
// within the millisecond after which a refused writer retries its lock, while the lock
// and the header read (three system calls) are paid once per few hundred reads.
inline constexpr int kBracketOperations = 256;

class AccessBracket {
 public:
  // `file` as the caller names it (a thread's declaration is resolved to its instance).
  // Nothing happens for a declaration this driver does not serve or a table not open.
  explicit AccessBracket(FileDecl* file);
  ~AccessBracket();
  AccessBracket(const AccessBracket&) = delete;
  AccessBracket& operator=(const AccessBracket&) = delete;

 private:
  FileDecl* file_ = nullptr;  // the resolved declaration, null when nothing is held
};

}  // namespace cantaro::vdb
