/*
 * Turns an error state and a message kind into the finished content of a warning. ErrorTextE and
 * EffectiveErrorCode prefer the captured error by the same test, so the text shown and the code
 * decided on describe one and the same error. Their results are passed to ComposeWarning, which
 * picks the wording by kind and fills a Warning through Make. No state is kept between calls.
 */
#include "app/warning_text.h"

#include "values/builtin_text.h"
#include "values/locale.h"

namespace cantaro::app {
namespace {

std::string Clip(std::string_view text) { return values::ClipText(text); }

// The code comes last, so the length limit cuts it before the text: a clipped text of 148
// characters with code 47 makes 153, and the cut to 150 leaves only " (" of the code part.
std::string WithCode(std::string_view text, std::string_view code) {
  std::string e = Clip(text);
  e += " (";
  e += code;
  e += ")";
  if (e.size() > kErrorTextLimit) e.resize(kErrorTextLimit);
  return e;
}

// The driver's code field may carry leading blanks as well as trailing ones.
std::string Trimmed(std::string_view text) {
  std::string clipped = Clip(text);
  // An empty or all-blank field has no such position, and substr would throw if given npos.
  size_t start = clipped.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : clipped.substr(start);
}

// The defaults let a kind that names no halt rule leave the program running. The icon stays a
// view, so it must point to text that outlives the Warning, as the two icon constants do.
Warning Make(std::string caption, std::string_view icon, int buttons, int default_button,
             std::string text, HaltRule halt = HaltRule::kNever, std::string halt_message = {}) {
  return Warning{std::move(caption),     icon, buttons, default_button, std::move(text), halt,
                 std::move(halt_message)};
}

// Starts with its own full stop, so the text put before it must not end with one.
constexpr std::string_view kEnd = ".  Press OK to end this application.";

}  // namespace

std::string ErrorTextE(const SavedError& saved, const CurrentError& current) {
  if (saved.code != 0) {
    if (saved.code == 90) return WithCode(saved.driver_text, std::to_string(saved.driver_code));
    return WithCode(saved.text, std::to_string(saved.code));
  }
  // The captured driver code is a number, but the current one is text and is trimmed to keep
  // blanks out of the parentheses.
  if (current.code == 90) return WithCode(current.driver_text, Trimmed(current.driver_code));
  return WithCode(current.text, std::to_string(current.code));
}

// With 89 captured and 0 current the result is 89, so a rollback that resets the current code does
// not hide the cause.
int32_t EffectiveErrorCode(const SavedError& saved, const CurrentError& current) {
  return saved.code != 0 ? saved.code : current.code;
}

std::optional<Warning> ComposeWarning(int kind, std::string_view a_text, std::string_view b_text,
                                      std::string_view e_text, int32_t effective_code) {
  const std::string a = Clip(a_text);
  const std::string b = Clip(b_text);
  // Not clipped here: ErrorTextE has already clipped its text and limited the length.
  const std::string e(e_text);
  const auto ex = kIconExclamation;
  const auto q = kIconQuestion;
  const int ok = kButtonOk;
  const int yes_no_cancel = kButtonYes | kButtonNo | kButtonCancel;
  switch (kind) {
    // This kind and the next four are the ones that can end the program.
    case kWarnInvalidFile:
      return Make("Invalid File", ex, ok, ok,
                  "Error: (" + e + ") accessing " + a + std::string(kEnd), HaltRule::kAlways,
                  "Invalid File!");
    case kWarnInvalidKey:
      // Yes is the default button, and any other answer ends the program.
      return Make("Invalid Key", q, kButtonYes | kButtonNo, kButtonYes,
                  a + " key file is invalid.  Do you want to rebuild the key?",
                  HaltRule::kUnlessYes, "Invalid Key!");
    case kWarnKeyRebuildError:
      return Make("Key Rebuild Error", ex, ok, ok,
                  "Error: (" + e + ") repairing key for " + a + std::string(kEnd),
                  HaltRule::kAlways, "Error Rebuilding Key!");
    case kWarnCreateError:
      return Make("File Creation Error", ex, ok, ok,
                  "Error: (" + e + ") creating " + a + std::string(kEnd), HaltRule::kAlways,
                  "File Creation Error!");
    case kWarnCreatedOpenError:
      return Make("File Creation Error", ex, ok, ok,
                  "Error: (" + e + ") opening created file:" + a + std::string(kEnd),
                  HaltRule::kAlways, "File Creation Error!");
    case kWarnInsertError:
      return Make("Record Insert Error", ex, ok, ok,
                  "An error was experienced during the update of record.  Error: " + e + ".");
    case kWarnUpdateOperation:
      // Code 0 gets the same wording as 89, without the error text or the cause; another code,
      // such as 5, reaches the message below that names both.
      if (effective_code == 0 || effective_code == 89)
        return Make("Update Operation Error", ex, ok, ok,
                    "This record was changed by another station.");
      return Make("Update Operation Error", ex, ok, ok,
                  "An error (" + e +
                      ") was experienced when attempting to update a record from the file.  "
                      "Probable Cause: " +
                      a + ".");
    case kWarnChangeRetry:
      return Make("Record Update Error", ex, yes_no_cancel, kButtonCancel,
                  "An error was experienced changing this record.  Do you want to try to save "
                  "again?");
    case kWarnDeleteOperation:
      return Make("Delete Operation Error", ex, ok, ok,
                  "An error (" + e +
                      ") was experienced when attempting to delete a record from the file " + a +
                      ".");
    case kWarnDeleteRetry:
      return Make("Record Update Error", ex, yes_no_cancel, kButtonCancel,
                  "An error was experienced deleting this record.  Do you want to try to save "
                  "again?");
    case kWarnFileAccess:
      return Make("File Access Error", ex, ok, ok,
                  "File (" + a + ") could not be opened.  Error: " + e + ".");
    // Cancel is the default, so deleting takes a deliberate OK.
    case kWarnConfirmDelete:
      return Make("Confirm Delete", q, kButtonOk | kButtonCancel, kButtonCancel,
                  "You've selected to delete the highlighted record.  Press OK to confirm "
                  "deletion of this record.");
    // The one kind that uses both texts: "Delete" and "Cantaro" give "frame the delete transaction
    // on Cantaro.  Delete transaction cancelled."
    case kWarnTransactionFraming:
      return Make("Transaction Framing Error", ex, ok, ok,
                  "Error: (" + e + ") attempting to frame the " + values::LowerText(a) +
                      " transaction on " + b + ".  " + a + " transaction cancelled.");
    case kWarnRecordRetrieval:
      return Make("Record Retrieval Error", ex, ok, ok,
                  "Error: (" + e + ") attempting to access a record from the " + a +
                      " file.  Returning to previous window.");
    case kWarnViewOpen:
      return Make("View Open Error", ex, ok, ok,
                  "Error: (" + e +
                      ") attempting to open the current VIEW. Filter and Range Limits ignored.");
    // The kind is a plain int, so the compiler does not point out a missing case; a new kind
    // without one shows nothing.
    default: return std::nullopt;
  }
}

}  // namespace cantaro::app
