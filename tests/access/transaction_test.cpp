// LOGOUT, commit, ROLLBACK and the close at program end, against a recording driver.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "access/call.h"
#include "access/open_files.h"
#include "access/transaction.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

// One driver call as logged; the defaulted equality lets a whole sequence be compared with an
// expected list, so order and file count as well as the operation.
struct Call {
  int op;
  FileDecl* file;
  friend bool operator==(const Call&, const Call&) = default;
};

std::vector<Call> calls;
// A hit does not use up an entry: it fails every matching call until replaced or cleared.
std::map<std::pair<FileDecl*, int>, int> failures;  // (file, op) -> error to post
int dummy_object;

// Stands in for a driver: logs the call first, so refused calls appear in the list too, then
// clears the error and either posts the scripted one or succeeds. Open and close change
// driver_object only on success.
int32_t RecordingDriver(int32_t op, FileDecl* file, const DriverArg*, int) {
  calls.push_back({op, file});
  values::ClearError();
  auto it = failures.find({file, op});
  if (it != failures.end()) {
    values::PostError(it->second);
    return 0;
  }
  if (op == vdb::kOpOpenFile) file->driver_object = &dummy_object;
  if (op == vdb::kOpCloseFile) file->driver_object = nullptr;
  return 0;
}

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDriverCapabilities(&RecordingDriver, {true, true, true, true, true, true});
    for (FileDecl* f : {&a_, &b_, &c_}) f->driver = &RecordingDriver;
    CallFile(vdb::kOpOpenFile, &a_, {0x42});
    CallFile(vdb::kOpOpenFile, &b_, {0x42});
    // Drops the two opens made above, so each test's expected list starts with its own calls.
    calls.clear();
    failures.clear();
  }
  void TearDown() override {
    // A transaction left open by a test is ended first, and scripted failures are dropped before
    // the files close so that the closes succeed.
    if (TransactionActive()) Rollback();
    failures.clear();
    CloseAllFiles();
    calls.clear();
  }
  FileDecl a_, b_, c_;  // c_ is never opened
};

TEST_F(TransactionTest, LogoutLocksAndJoinsEachOpenFileAndSkipsUnusedOnes) {
  Logout(2, {&a_, &c_, &b_});
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_TRUE(TransactionActive());
  std::vector<Call> expected = {{21, &a_}, {22, &a_}, {21, &b_}, {22, &b_}};
  EXPECT_EQ(calls, expected);
  calls.clear();
  Commit();
  EXPECT_FALSE(TransactionActive());
  // Last registered first: commit then unlock.
  expected = {{8, &b_}, {50, &b_}, {8, &a_}, {50, &a_}};
  EXPECT_EQ(calls, expected);
}

TEST_F(TransactionTest, SecondLogoutFailsWith56AndLeavesTheFirstOpen) {
  Logout(2, {&a_});
  Logout(2, {&b_});
  EXPECT_EQ(values::GetErrorCode(), 56);
  EXPECT_TRUE(TransactionActive());
  EXPECT_TRUE(FindOpenFile(&a_)->in_transaction);
  EXPECT_FALSE(FindOpenFile(&b_)->in_transaction);
}

TEST_F(TransactionTest, FailedBeginRollsBackTheFilesBegunAndPosts48) {
  failures[{&b_, vdb::kOpJoinLogout}] = 5;
  Logout(2, {&a_, &b_});
  EXPECT_EQ(values::GetErrorCode(), 48);
  EXPECT_FALSE(TransactionActive());
  // b_ was locked but its join failed, so it is only unlocked (50), while a_, already joined, is
  // rolled back (40) and then unlocked.
  std::vector<Call> expected = {{21, &a_}, {22, &a_}, {21, &b_}, {22, &b_},
                                {50, &b_}, {40, &a_}, {50, &a_}};
  EXPECT_EQ(calls, expected);
  EXPECT_FALSE(FindOpenFile(&a_)->in_transaction);
}

TEST_F(TransactionTest, LockRefusedWith80IsIgnoredOtherLockErrorsFail) {
  failures[{&a_, vdb::kOpLockTableFor}] = 80;
  Logout(2, {&a_});
  EXPECT_EQ(values::GetErrorCode(), 0);
  // Ends the first transaction; otherwise the next Logout would fail with 56 rather than 48.
  Rollback();
  failures[{&a_, vdb::kOpLockTableFor}] = 32;
  Logout(2, {&a_});
  EXPECT_EQ(values::GetErrorCode(), 48);
}

TEST_F(TransactionTest, CommitKeepsTheFirstErrorAndFinishesTheWalk) {
  Logout(2, {&a_, &b_});
  calls.clear();
  failures[{&b_, vdb::kOpCommitFile}] = 305;
  Commit();
  EXPECT_EQ(values::GetErrorCode(), 305);
  // The 305 from b_ does not stop the walk: b_ is still unlocked, and a_ still committed and
  // unlocked.
  std::vector<Call> expected = {{8, &b_}, {50, &b_}, {8, &a_}, {50, &a_}};
  EXPECT_EQ(calls, expected);
}

TEST_F(TransactionTest, CommitWithoutTransactionDoesNothing) {
  Commit();
  EXPECT_TRUE(calls.empty());
}

TEST_F(TransactionTest, ProgramEndCommitsBeforeClosingLastFirst) {
  Logout(2, {&a_});
  calls.clear();
  CloseAllFiles();
  // Only a_ joined the transaction, so it alone is committed and unlocked; then both files close
  // in reverse order of opening.
  std::vector<Call> expected = {{8, &a_}, {50, &a_}, {7, &b_}, {7, &a_}};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(OpenFiles().empty());
}

}  // namespace
}  // namespace cantaro::access
