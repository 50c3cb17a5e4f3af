// Every warning kind's caption, icon, buttons, default and text for sample errors, the
// error text E (captured or current, driver fields for 90, cut at 150), and FileWarning's
// answers and program ends.
#include "app/warning_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_warning.h"
#include "app/saved_error.h"
#include "values/error.h"
#include "values/fatal.h"

namespace cantaro::app {
namespace {

constexpr auto ex = kIconExclamation;
constexpr auto q = kIconQuestion;
constexpr int ok = kButtonOk;
constexpr int ync = kButtonYes | kButtonNo | kButtonCancel;

// One row of the table: the arguments of ComposeWarning first, then what the Warning it returns
// must hold.
struct KindRow {
  int kind;
  // Trailing spaces are cut before the text goes into the message: "krd   " in the row of kind 1
  // gives "accessing krd."
  const char* a;
  const char* b;
  const char* e;
  // Passed apart from e because kind 15 chooses its sentence by the number: 89 and 0 give "changed
  // by another station", while 5 gives the general error sentence with a as the probable cause.
  int code;
  const char* caption;
  std::string_view icon;
  int buttons;
  int default_button;
  const char* text;
  HaltRule halt;
  const char* halt_message;
};

// Kinds 15 and 34 have several rows, since their text depends on more than the kind: 15 on the
// code, 34 on the operation in a, which stands in lower case within the sentence ("the delete
// transaction") and as given at the start of the next ("Delete transaction cancelled").
const KindRow kRows[] = {
    {1, "krd   ", "", "Invalid Record Declaration (47)", 47, "Invalid File", ex, ok, ok,
     "Error: (Invalid Record Declaration (47)) accessing krd.  Press OK to end this application.",
     HaltRule::kAlways, "Invalid File!"},
    {2, "krd", "", "Key File Must Be Rebuilt (46)", 46, "Invalid Key", q, kButtonYes | kButtonNo,
     kButtonYes, "krd key file is invalid.  Do you want to rebuild the key?", HaltRule::kUnlessYes,
     "Invalid Key!"},
    {3, "krd", "", "Access Denied (5)", 5, "Key Rebuild Error", ex, ok, ok,
     "Error: (Access Denied (5)) repairing key for krd.  Press OK to end this application.",
     HaltRule::kAlways, "Error Rebuilding Key!"},
    {4, "krd", "", "Path Not Found (3)", 3, "File Creation Error", ex, ok, ok,
     "Error: (Path Not Found (3)) creating krd.  Press OK to end this application.",
     HaltRule::kAlways, "File Creation Error!"},
    {5, "krd", "", "Access Denied (5)", 5, "File Creation Error", ex, ok, ok,
     "Error: (Access Denied (5)) opening created file:krd.  Press OK to end this application.",
     HaltRule::kAlways, "File Creation Error!"},
    {14, "", "", "Access Denied (5)", 5, "Record Insert Error", ex, ok, ok,
     "An error was experienced during the update of record.  Error: Access Denied (5).",
     HaltRule::kNever, ""},
    {15, "Record Changed by Another Station", "", "Record Changed By Another Station (89)", 89,
     "Update Operation Error", ex, ok, ok, "This record was changed by another station.",
     HaltRule::kNever, ""},
    {15, "Cantaro", "", "", 0, "Update Operation Error", ex, ok, ok,
     "This record was changed by another station.", HaltRule::kNever, ""},
    {15, "Cantaro", "", "Access Denied (5)", 5, "Update Operation Error", ex, ok, ok,
     "An error (Access Denied (5)) was experienced when attempting to update a record from the "
     "file.  Probable Cause: Cantaro.",
     HaltRule::kNever, ""},
    {16, "", "", "Access Denied (5)", 5, "Record Update Error", ex, ync, kButtonCancel,
     "An error was experienced changing this record.  Do you want to try to save again?",
     HaltRule::kNever, ""},
    {17, "Cantaro", "", "Record Not Available (33)", 33, "Delete Operation Error", ex, ok, ok,
     "An error (Record Not Available (33)) was experienced when attempting to delete a record "
     "from the file Cantaro.",
     HaltRule::kNever, ""},
    {18, "", "", "Access Denied (5)", 5, "Record Update Error", ex, ync, kButtonCancel,
     "An error was experienced deleting this record.  Do you want to try to save again?",
     HaltRule::kNever, ""},
    {30, "krd", "", "Access Denied (5)", 5, "File Access Error", ex, ok, ok,
     "File (krd) could not be opened.  Error: Access Denied (5).", HaltRule::kNever, ""},
    {32, "", "", "", 0, "Confirm Delete", q, kButtonOk | kButtonCancel, kButtonCancel,
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
     "record.",
     HaltRule::kNever, ""},
    {34, "Delete", "Cantaro  ", "Record Is Already Held (43)", 43, "Transaction Framing Error", ex,
     ok, ok,
     "Error: (Record Is Already Held (43)) attempting to frame the delete transaction on "
     "Cantaro.  Delete transaction cancelled.",
     HaltRule::kNever, ""},
    {34, "Update", "Cantaro", "Unable To Log Transaction (48)", 48, "Transaction Framing Error", ex,
     ok, ok,
     "Error: (Unable To Log Transaction (48)) attempting to frame the update transaction on "
     "Cantaro.  Update transaction cancelled.",
     HaltRule::kNever, ""},
    {35, "Cantaro", "", "Access Denied (5)", 5, "Record Retrieval Error", ex, ok, ok,
     "Error: (Access Denied (5)) attempting to access a record from the Cantaro file.  Returning "
     "to previous window.",
     HaltRule::kNever, ""},
    {36, "", "", "Invalid Filter (801)", 801, "View Open Error", ex, ok, ok,
     "Error: (Invalid Filter (801)) attempting to open the current VIEW. Filter and Range Limits "
     "ignored.",
     HaltRule::kNever, ""},
};

TEST(WarningText, EveryKindOfTheTable) {
  for (const KindRow& row : kRows) {
    SCOPED_TRACE(::testing::Message() << "kind " << row.kind << " code " << row.code);
    std::optional<Warning> w = ComposeWarning(row.kind, row.a, row.b, row.e, row.code);
    // This must be an ASSERT: the lines below dereference the optional, which is undefined when it
    // is empty. A failed row therefore ends the test, and the rows after it go unchecked.
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->caption, row.caption);
    EXPECT_EQ(w->icon, row.icon);
    EXPECT_EQ(w->buttons, row.buttons);
    EXPECT_EQ(w->default_button, row.default_button);
    EXPECT_EQ(w->text, row.text);
    EXPECT_EQ(w->halt, row.halt);
    EXPECT_EQ(w->halt_message, row.halt_message);
  }
}

// The numbers lie in the gaps between the kinds of kRows and beyond both ends. The other arguments
// are filled in, so an empty result can come from the kind alone.
TEST(WarningText, KindsNeverRaisedShowNothing) {
  for (int kind : {0, 6, 13, 19, 29, 31, 33, 37, 38, -1})
    EXPECT_FALSE(ComposeWarning(kind, "a", "b", "e", 5).has_value()) << kind;
}

TEST(WarningText, ErrorTextFromCapturedOrCurrentError) {
  // The text is 33 characters long, so 47 spaces pad it to 80; the first row expects them gone
  // before the code is appended.
  const std::string text80 = "Record Changed By Another Station" + std::string(47, ' ');
  struct Row {
    const char* name;
    // A code of 0 means nothing was captured, and the current error is used instead. The driver's
    // code is a number here, while CurrentError holds it as text that may carry spaces on both
    // sides.
    SavedError saved;
    CurrentError current;
    std::string e;
    // Stays 90 for a driver error, although e then shows the driver's own number, 1205.
    int32_t effective;
  };
  // The row without an error keeps the pattern: blank text is cut to nothing and " (0)" remains.
  // In the last row 200 characters fill all 150 places, so no code is seen.
  const Row rows[] = {
      {"current", {}, {89, text80, "", ""}, "Record Changed By Another Station (89)", 89},
      {"captured wins",
       {43, "Record Is Already Held", 0, ""},
       {89, text80, "", ""},
       "Record Is Already Held (43)",
       43},
      {"captured 90 uses the driver's fields",
       {90, "Driver Error", 1205, "Disk is full   "},
       {0, "", "", ""},
       "Disk is full (1205)",
       90},
      {"current 90 uses the driver's fields",
       {},
       {90, "Driver Error", "  1205   ", "Disk full  "},
       "Disk full (1205)",
       90},
      {"no error", {}, {0, std::string(80, ' '), "", ""}, " (0)", 0},
      {"cut at 150", {}, {5, std::string(200, 'x'), "", ""}, std::string(150, 'x'), 5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ErrorTextE(row.saved, row.current), row.e) << row.name;
    EXPECT_EQ(EffectiveErrorCode(row.saved, row.current), row.effective) << row.name;
  }
  // A text of 146 characters keeps its own end and loses the end of the code.
  EXPECT_EQ(ErrorTextE({}, {305, std::string(146, 'y'), "", ""}), std::string(146, 'y') + " (30");
  // One character less leaves room for " (305", 145 + 5 = 150, and only the closing parenthesis is
  // lost.
  EXPECT_EQ(ErrorTextE({}, {305, std::string(145, 'y'), "", ""}), std::string(145, 'y') + " (305");
}

// FileWarning with a presenter that records the boxes and answers from a list.
class FileWarningTest : public ::testing::Test {
 protected:
  // The captured and the current error both live outside the fixture, so a leftover from an
  // earlier test would change the texts if it were not cleared here.
  void SetUp() override {
    ClearSavedError();
    values::ClearError();
    SetWarningPresenter([this](const Warning& w) {
      shown_.push_back(w);
      // The death tests match this line: their child process has its own memory, so shown_ cannot
      // tell the parent which box came up, but the child's stderr is compared.
      std::fprintf(stderr, "[%s] %s\n", w.caption.c_str(), w.text.c_str());
      // With the list used up the default button is pressed, so a test sets answers_ only when the
      // answer matters.
      int answer = answers_.empty() ? w.default_button : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
  }
  void TearDown() override {
    // The presenter holds a pointer to this fixture and must go before the fixture is destroyed,
    // or a later warning would write into freed memory.
    SetWarningPresenter({});
    ClearSavedError();
    values::ClearError();
  }
  std::vector<Warning> shown_;
  std::vector<int> answers_;
};

// The first box must show 43 though 5 is the current error by then, and FileWarning must empty the
// capture, so that the second box, raised in the same way, shows 5.
TEST_F(FileWarningTest, CapturedErrorServesOneMessageThenTheCurrentErrorIsShown) {
  values::PostError(43);
  SavedErrorState() = SavedError{};
  CaptureErrorAndRollback();  // no transaction: nothing to roll back
  EXPECT_EQ(SavedErrorState().code, 43);
  values::PostError(5);
  EXPECT_EQ(FileWarning(kWarnTransactionFraming, "Delete", "Cantaro"), kButtonOk);
  EXPECT_EQ(SavedErrorState().code, 0);
  values::PostError(5);
  FileWarning(kWarnTransactionFraming, "Delete", "Cantaro");
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_NE(shown_[0].text.find("(Record Is Already Held (43))"), std::string::npos)
      << shown_[0].text;
  EXPECT_NE(shown_[1].text.find("(Access Denied (5))"), std::string::npos) << shown_[1].text;
}

TEST_F(FileWarningTest, Kind15WithError89IgnoresTheCallersText) {
  values::PostError(89);
  CaptureErrorAndRollback();
  FileWarning(kWarnUpdateOperation, "Record Changed by Another Station");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "This record was changed by another station.");
}

TEST_F(FileWarningTest, ButtonPressedIsReturnedAndUnknownKindsShowNothing) {
  answers_ = {kButtonNo, kButtonCancel};
  EXPECT_EQ(FileWarning(kWarnChangeRetry), kButtonNo);
  EXPECT_EQ(FileWarning(kWarnConfirmDelete), kButtonCancel);
  EXPECT_EQ(FileWarning(7, "x"), 0);
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(FileWarningTest, InvalidKeyAnsweredYesReturns2) {
  answers_ = {kButtonYes};
  EXPECT_EQ(FileWarning(kWarnInvalidKey, "krd"), 2);
}

using FileWarningDeathTest = FileWarningTest;

TEST_F(FileWarningDeathTest, KindsThatEndTheProgramHaltWithTheirMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    int kind;
    int answer;
    const char* pattern;
  };
  // kWarnInvalidKey is run twice, since both No and 0 must end the program. The patterns that
  // start with a caption also demand that the box came up before the halt message.
  const Row rows[] = {
      {kWarnInvalidFile, kButtonOk, "\\[Invalid File\\].*\nHalt: Invalid File!"},
      {kWarnInvalidKey, kButtonNo, "\\[Invalid Key\\].*\nHalt: Invalid Key!"},
      {kWarnInvalidKey, 0, "\\[Invalid Key\\].*\nHalt: Invalid Key!"},
      {kWarnKeyRebuildError, kButtonOk, "Halt: Error Rebuilding Key!"},
      {kWarnCreateError, kButtonOk, "Halt: File Creation Error!"},
      {kWarnCreatedOpenError, kButtonOk, "Halt: File Creation Error!"},
  };
  for (const Row& row : rows) {
    // Assigned, not appended: the parent never runs the call, so its list is not used up, and an
    // append would leave the previous row's answer in front.
    answers_ = {row.answer};
    EXPECT_EXIT(FileWarning(row.kind, "krd"), ::testing::ExitedWithCode(kFileErrorExitCode),
                row.pattern)
        << row.kind;
  }
}

}  // namespace
}  // namespace cantaro::app
