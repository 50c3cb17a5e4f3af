// Results inside the engine. A Status is ok, a driver error code (the file and record
// errors of values/messages.h: kMsgInvalidDataFile, kMsgRecordNotFound, ...), an
// operating-system error number, or an internal error with its check number; the driver
// turns it into a posted error or into the fatal stop (ReportInternalError).
#pragma once

#include <string>
#include <utility>

#include "platform/debug_assert.h"
#include "vdb/storage/format.h"

namespace cantaro::vdb {

class [[nodiscard]] Status {
 public:
  enum class Kind { kOk, kError, kSystem, kInternal };

  Status() = default;
  static Status Ok() { return Status(); }
  // A driver error code as posted (values::kMsgInvalidDataFile, ...).
  static Status Error(int code) { return Status(Kind::kError, code); }
  // An operating-system error number (as platform::LastError gives it).
  static Status System(int number) { return Status(Kind::kSystem, number); }
  // An internal consistency failure: damaged file or broken engine invariant.
  static Status Internal(Check check) { return Status(Kind::kInternal, check); }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  // The error code, system error number or check number (0 when ok).
  int code() const { return code_; }
  bool IsInternal() const { return kind_ == Kind::kInternal; }
  // "Internal error : vdbbt line 104" for an internal error, else a short description.
  std::string ToString() const;

  friend bool operator==(const Status&, const Status&) = default;

 private:
  Status(Kind kind, int code) : kind_(kind), code_(code) {}
  Kind kind_ = Kind::kOk;
  int code_ = 0;
};

// A value or the Status that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  // NOLINTNEXTLINE: implicit by design; the status must not be ok.
  Result(Status status) : status_(status) { CANTARO_ASSERT(!status_.ok()); }
  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_{};
  Status status_;
};

// The code an operating-system error number is posted as: 300 + the number ("Handle Disk
// Full" for 39, "Write Fault" for 29), except for the few numbers whose file error of the
// same number says the same (2, 3, 4, 5, 8; 32 and 33, a sharing or lock violation, as a
// locked file or record), which callers test for as they stand (2 at
// an open, 5 for a refused access). Posting the others unchanged would name an unrelated
// file error (30 "Entry Not Found" for a read fault, 36 "Invalid Data File" for a full
// lock table) or none at all ("Unknown Error Posted : 39").
int PostedSystemError(int number);

// Stops the program through the run-time's fatal error with the text
// "Internal error : vdbbt line <check>". For a status that is not internal, nothing
// happens. Returns only while the program is shutting down.
void ReportInternalError(const Status& status);

}  // namespace cantaro::vdb

// Returns the status from the enclosing function when it is not ok.
#define VDB_RETURN_IF_ERROR(expr)                \
  do {                                           \
    ::cantaro::vdb::Status vdb_status_ = (expr); \
    if (!vdb_status_.ok()) return vdb_status_;   \
  } while (0)
