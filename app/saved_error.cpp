/*
 * Copies the run-time's and the driver's error into one static object, without a lock, before the
 * rollback can change them; a new capture overwrites the one before.
 */
#include "app/saved_error.h"

#include <charconv>

#include "access/transaction.h"
#include "values/builtin_text.h"
#include "values/error.h"

namespace cantaro::app {
namespace {

SavedError saved;

std::string Cut(std::string text) {
  if (text.size() > kSavedTextSize) text.resize(kSavedTextSize);
  return text;
}

// The driver's code field is text; a field that does not hold a number counts as 0.
int32_t DriverCodeNumber(const std::string& field) {
  std::string clipped = values::ClipText(field);
  size_t start = clipped.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  int32_t value = 0;
  // from_chars stops at the first character that is not part of the number: "  42 x" gives 42,
  // while "abc" or a value beyond int32_t gives 0.
  auto [end, ec] = std::from_chars(clipped.data() + start, clipped.data() + clipped.size(), value);
  return ec == std::errc() ? value : 0;
}

}  // namespace

SavedError& SavedErrorState() { return saved; }

void CaptureErrorAndRollback() {
  saved.code = values::GetErrorCode();
  saved.text = Cut(values::GetErrorText());
  saved.driver_code = DriverCodeNumber(values::GetDriverErrorCode());
  saved.driver_text = Cut(values::GetDriverErrorText());
  access::Rollback();
}

void ClearSavedError() { saved = SavedError{}; }

}  // namespace cantaro::app
