// The song form's decisions: the request taken on entry and the title, the delete with
// its confirmation and retry question, and the save for an add and for a change with
// the answers to its retry question.
#include "app/form_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/thread_data.h"
#include "app/warning_text.h"

namespace cantaro::app {
namespace {

// Scripted results and answers; every step is logged.
class ScriptedOps : public FormOps {
 public:
  int AddRecord() override { return Next(add_errors, "add"); }
  int UpdateSongRecord() override { return Next(update_results, "update"); }
  int DeleteSongRecord() override { return Next(delete_results, "delete"); }
  int Warn(int kind) override {
    log.push_back("warn " + std::to_string(kind));
    return Next(answers, "");
  }
  void WaitCursor(bool on) override { log.push_back(on ? "wait" : "normal"); }
  void PostClose() override { log.push_back("close"); }
  // The flag goes into the log because the cases differ in it: a failed add expects only the
  // select, Cancel after a failed change expects both.
  void KeepEditing(bool redisplay) override {
    log.push_back(redisplay ? "redisplay+select" : "select");
  }

  std::vector<int> add_errors, update_results, delete_results, answers;
  std::vector<std::string> log;

 private:
  // Takes the next scripted value off the front, so a retry gets the one after it. An empty list
  // gives 0, which is success for a record call and a box closed without a button for a question.
  // An empty what logs nothing; Warn passes one because it has already logged its kind.
  int Next(std::vector<int>& list, const char* what) {
    if (*what) log.push_back(what);
    if (list.empty()) return 0;
    const int v = list.front();
    list.erase(list.begin());
    return v;
  }
};

// A copy turns into an insert with copying set, which is why it gets the title of an add; a delete
// keeps its request.
TEST(FormLogic, RequestAndTitle) {
  EXPECT_EQ(TakeFormRequest(kRequestCopy).request, kRequestInsert);
  EXPECT_TRUE(TakeFormRequest(kRequestCopy).copying);
  EXPECT_FALSE(TakeFormRequest(kRequestChange).copying);
  EXPECT_EQ(TakeFormRequest(kRequestDelete).request, kRequestDelete);
  EXPECT_EQ(FormTitle(kRequestInsert), "Adding Information");
  EXPECT_EQ(FormTitle(TakeFormRequest(kRequestCopy).request), "Adding Information");
  EXPECT_EQ(FormTitle(kRequestChange), "Changing Information");
}

// Warning 32 asks before anything is deleted, 18 after a failure. In the retried case OK answers
// 32, the first delete gives 1, Yes answers 18 and the second delete gives 0, so the response is
// completed. The cursor is back to normal before the question comes up.
TEST(FormLogic, DeleteConfirmationAndRetry) {
  struct Case {
    const char* name;
    std::vector<int> answers, deletes;
    int32_t response;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"cancel at the confirmation deletes nothing",
       {kButtonCancel},
       {},
       kResponseCancelled,
       {"warn 32"}},
      {"box closed without a button deletes nothing", {0}, {}, kResponseCancelled, {"warn 32"}},
      {"confirmed", {kButtonOk}, {0}, kResponseCompleted, {"warn 32", "wait", "delete", "normal"}},
      {"failed, retried, done",
       {kButtonOk, kButtonYes},
       {1, 0},
       kResponseCompleted,
       {"warn 32", "wait", "delete", "normal", "warn 18", "wait", "delete", "normal"}},
      {"failed, given up",
       {kButtonOk, kButtonNo},
       {1},
       kResponseCancelled,
       {"warn 32", "wait", "delete", "normal", "warn 18"}},
      {"failed, cancelled",
       {kButtonOk, kButtonCancel},
       {1},
       kResponseCancelled,
       {"warn 32", "wait", "delete", "normal", "warn 18"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedOps ops;
    // Copied, because Next uses the lists up while the cases are const.
    ops.answers = c.answers;
    ops.delete_results = c.deletes;
    EXPECT_EQ(RunFormDelete(ops), c.response);
    // Comparing the whole log also catches an extra step or one out of order.
    EXPECT_EQ(ops.log, c.log);
  }
}

// Completed is expected only where a write succeeded: No after a failed change closes the form but
// still responds cancelled. Yes repeats the whole write, wait cursor included. An add logs no
// cursor steps, and its failure brings a message without a retry.
TEST(FormLogic, SaveAddAndChangeWithTheRetryQuestion) {
  struct Case {
    const char* name;
    int32_t request;
    std::vector<int> results, answers;
    int32_t response;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"add", kRequestInsert, {0}, {}, kResponseCompleted, {"add", "close"}},
      {"add fails: the form stays with its values",
       kRequestInsert,
       {5},
       {kButtonOk},
       kResponseCancelled,
       {"add", "warn 14", "select"}},
      {"change",
       kRequestChange,
       {0},
       {},
       kResponseCompleted,
       {"wait", "update", "normal", "close"}},
      {"change fails, Yes writes again",
       kRequestChange,
       {1, 0},
       {kButtonYes},
       kResponseCompleted,
       {"wait", "update", "normal", "warn 16", "wait", "update", "normal", "close"}},
      {"change fails, No leaves without saving",
       kRequestChange,
       {1},
       {kButtonNo},
       kResponseCancelled,
       {"wait", "update", "normal", "warn 16", "close"}},
      {"change fails, Cancel stays in the form",
       kRequestChange,
       {1},
       {kButtonCancel},
       kResponseCancelled,
       {"wait", "update", "normal", "warn 16", "redisplay+select"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the list for the write this request leads to is filled; the other stays empty and would
    // answer 0.
    ScriptedOps ops;
    (c.request == kRequestInsert ? ops.add_errors : ops.update_results) = c.results;
    ops.answers = c.answers;
    EXPECT_EQ(SaveForm(c.request, ops), c.response);
    EXPECT_EQ(ops.log, c.log);
  }
}

}  // namespace
}  // namespace cantaro::app
