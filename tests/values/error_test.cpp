/*
 * Exercises the posted-error state, the message table with its overrides, and the two ways a
 * process is ended, by a fatal error or by a halt. A posting takes a code, or derives one from the
 * platform's last-error value, looks up its text and stores both for the getters to read back.
 * That state is shared by the whole process, so the fixture resets it before and after each of its
 * tests. The paths that really end the process run as death tests in a child, judged by exit code
 * and stderr.
 */
#include "values/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "values/fatal.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMessageOverrides();
    while (SavedErrorStateDepth() > 0) RestoreErrorState();
    platform::SetLastError(0);
    // Has to follow the loop above, because each restore makes an older saved error current again.
    ClearError();
  }
  void TearDown() override {
    ClearMessageOverrides();
    // The box test installs a handler that captures a local vector by reference, so it must not
    // stay set once that test has returned.
    SetStopBoxHandler(nullptr);
    SetShutdownUnderway(false);
    platform::SetLastError(0);
    ClearError();
  }
};

std::string Clipped(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct PostCase {
  int code;
  int last_error;
  int posted;
  const char* text;
};

TEST_F(ErrorTest, PostErrorLooksUpTheTextAndMapsSystemErrors) {
  // Code 0 means that the posted code is 300 plus the last error, so 2 becomes 302. A code without
  // a table entry, such as 314 or 6, gets the generic text with its number appended. A nonzero
  // code is posted unchanged.
  const PostCase cases[] = {
      {0, 2, 302, "File Not Found"},
      {0, 32, 332, "Sharing Violation"},
      {0, 80, 380, "File Already Exists"},
      {0, 14, 314, "Unknown Error Posted : 314"},
      {0, 89, 389, "Unknown Error Posted : 389"},
      {0, 0, 300, "Unknown Error Posted : 300"},
      {81, 0, 81, "Unknown Error Posted"},
      {35, 0, 35, "Record Not Found"},
      {89, 0, 89, "Record Changed By Another Station"},
      {6, 0, 6, "Unknown Error Posted : 6"},
      {802, 0, 802, "Mismatched PUSHSCOPE/POPSCOPE"},
  };
  for (const PostCase& c : cases) {
    platform::SetLastError(c.last_error);
    PostError(c.code);
    EXPECT_EQ(GetErrorCode(), c.posted) << c.code << "/" << c.last_error;
    EXPECT_EQ(Clipped(GetErrorText()), c.text) << c.code << "/" << c.last_error;
    EXPECT_EQ(GetSystemError(), static_cast<uint32_t>(c.last_error));
  }
}

TEST_F(ErrorTest, MessageTableHoldsExactlyTheProgramsNumbers) {
  std::vector<int> numbers;
  for (int n = 0; n < 1000; ++n) {
    if (MessageText(n)) numbers.push_back(n);
  }
  ASSERT_EQ(numbers.size(), 168u);
  EXPECT_EQ(numbers.front(), 2);
  EXPECT_EQ(numbers.back(), 802);
  for (int missing : {1,   6,   9,   31,  34,  82,  300, 314, 340, 349, 373, 379,
                      389, 392, 400, 411, 516, 519, 545, 600, 606, 799, 803}) {
    EXPECT_FALSE(MessageText(missing)) << missing;
  }
  EXPECT_EQ(MessageText(78), "Invalid Number Of Parameters ");  // trailing blank kept
  EXPECT_EQ(MessageText(350), "Not Supported ");
  EXPECT_EQ(MessageText(403), "Termination caused by signal.  (User break or Floating point)");
  EXPECT_EQ(MessageText(507), "Internal error 07");
  EXPECT_EQ(MessageText(515), "Internal error 15");
  EXPECT_EQ(MessageText(532), "Unable to open MDI window on APPLICATION's thread");
  EXPECT_EQ(MessageText(605), "DDE transaction timed out");
}

TEST_F(ErrorTest, MessageTextIntoABufferCutsOneShortOfItsSize) {
  char buffer[8] = "xxxxxxx";
  // A size of 5 leaves room for four characters and the terminator, so "File Not Found" is cut to
  // "File".
  EXPECT_EQ(MessageText(2, buffer, 5), 4u);
  EXPECT_STREQ(buffer, "File");
  EXPECT_EQ(MessageText(2, buffer, 0), 0u);
  EXPECT_EQ(MessageText(9, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST_F(ErrorTest, PostErrorTextSkipsLeadingBlanksAndKeeps79Characters) {
  PostErrorText(47, "   spaced out");
  EXPECT_EQ(Clipped(GetErrorText()), "spaced out");
  std::string long_text(100, 'x');
  PostErrorText(48, long_text);
  std::string text = GetErrorText();
  ASSERT_EQ(text.size(), kErrorTextSize);
  // The field is 80 wide but takes at most 79 characters, so the last position stays blank even
  // for a text of 100.
  EXPECT_EQ(text, std::string(79, 'x') + " ");
}

TEST_F(ErrorTest, ClearErrorBlanksTextAndDriverFields) {
  PostError(35);
  ClearError();
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(GetErrorText(), std::string(80, ' '));
  EXPECT_EQ(GetDriverErrorCode(), std::string(80, ' '));
  EXPECT_EQ(GetDriverErrorText(), std::string(80, ' '));
}

TEST_F(ErrorTest, OverrideReplacesTheTextOfAPostedCode) {
  SetMessageOverride(35, "Song gone");
  SetMessageOverride(35, "Song is gone");
  PostError(35);
  EXPECT_EQ(Clipped(GetErrorText()), "Song is gone");
  // Code 6 has no table entry, so without the override it would get the generic text.
  SetMessageOverride(6, "Six");
  PostError(6);
  EXPECT_EQ(Clipped(GetErrorText()), "Six");
}

TEST_F(ErrorTest, SaveAndRestoreBracketAnotherPosting) {
  platform::SetLastError(5);
  PostError(40);
  SaveErrorState();
  // Saving twice stacks two copies of the same error: the first restore undoes the posting of 35,
  // the second undoes ClearError.
  SaveErrorState();
  platform::SetLastError(0);
  PostError(35);
  RestoreErrorState();
  EXPECT_EQ(GetErrorCode(), 40);
  EXPECT_EQ(Clipped(GetErrorText()), "Creates Duplicate Key");
  EXPECT_EQ(GetSystemError(), 5u);
  ClearError();
  RestoreErrorState();
  EXPECT_EQ(GetErrorCode(), 40);
  EXPECT_EQ(SavedErrorStateDepth(), 0u);
  PostError(33);
  RestoreErrorState();  // nothing saved: unchanged
  EXPECT_EQ(GetErrorCode(), 33);
  EXPECT_EQ(Clipped(GetErrorText()), "Record Not Available");
}

TEST_F(ErrorTest, RaiseFatalShowsCodeTextAndExtraTextInARuntimeErrorBox) {
  std::vector<std::pair<std::string, std::string>> boxes;
  SetStopBoxHandler(
      [&](std::string_view caption, std::string_view text) { boxes.emplace_back(caption, text); });
  SetShutdownUnderway(true);  // during shutdown RaiseFatal returns after the box
  RaiseFatal(501, "CTLLIST");
  RaiseFatal(0, "Just this");
  RaiseFatal(8, "Parameter typing error");
  // Code 11 has no message while 8 has one, so here the generic text with its number comes before
  // the extra text.
  RaiseFatal(11, "Parameter typing error");
  RaiseFatal(404);
  // With code 0 only the extra text is shown, and 300 characters are cut to 255.
  RaiseFatal(0, std::string(300, 'y'));
  ASSERT_EQ(boxes.size(), 6u);
  for (const auto& box : boxes) EXPECT_EQ(box.first, "Runtime error");
  EXPECT_EQ(boxes[0].second, "Internal error 01 : CTLLIST");
  EXPECT_EQ(boxes[1].second, "Just this");
  EXPECT_EQ(boxes[2].second, "Insufficient Memory : Parameter typing error");
  EXPECT_EQ(boxes[3].second, "Unknown Error Posted : 11 : Parameter typing error");
  EXPECT_EQ(boxes[4].second, "Arithmetic Overflow");
  EXPECT_EQ(boxes[5].second, std::string(255, 'y'));
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(GetErrorCode(), 404);  // the code stays posted
}

TEST(FatalDeathTest, RaiseFatalEndsTheProgramWithExitCode2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RaiseFatal(501, "CTLLIST"), ::testing::ExitedWithCode(2),
              "Runtime error: Internal error 01 : CTLLIST");
}

TEST(FatalDeathTest, HaltRunsExitProceduresThenTerminationRoutinesNewestFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs only in the child, so the routines registered here never reach the parent's lists.
  auto halt = [] {
    RegisterTerminationRoutine([] { std::fputs("term-old\n", stderr); });
    RegisterTerminationRoutine([] { std::fputs("term-new\n", stderr); });
    RegisterExitProcedure([] { std::fputs("exit-old\n", stderr); });
    RegisterExitProcedure([] { std::fputs("exit-new\n", stderr); });
    Halt(7, "Goodbye");
  };
  EXPECT_EXIT(halt(), ::testing::ExitedWithCode(7),
              "Halt: Goodbye\nexit-new\nexit-old\nterm-new\nterm-old\n");
}

TEST(FatalDeathTest, HaltDuringHaltEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto halt = [] {
    RegisterTerminationRoutine([] { std::fputs("never-wanted\n", stderr); });
    RegisterExitProcedure([] { Halt(9); });
    Halt(3);
  };
  // Exit code 9 shows that the inner Halt decides the result, and the empty stderr that the
  // termination routine was skipped.
  EXPECT_EXIT(halt(), ::testing::ExitedWithCode(9), "^$");
}

}  // namespace
}  // namespace cantaro::values
