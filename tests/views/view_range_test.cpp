// Key ranges: a filter bounding the integer leading component of the view's key gives the
// same records, read with far fewer reads of the file.
#include <algorithm>
#include <functional>

#include "access/view.h"
#include "tests/build/build_fixture.h"
#include "values/bind.h"

namespace cantaro::testing {
namespace {

// Runs a view over a 200-record file whose driver entry counts record reads, then compares what
// each filter delivers with a plain predicate and the count with a limit. Both read directions add
// to the one counter, so each case zeroes it after setting the filter and before its first read.
int g_reads = 0;

int32_t CountingEntry(int32_t op, vdb::FileDecl* file, const vdb::DriverArg* args, int n) {
  if (op == vdb::kOpReadNext || op == vdb::kOpReadPrevious) ++g_reads;
  return vdb::VantorEntry(op, file, args, n);
}

class ViewRangeTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    values::PushScope();
    CreateAndOpen(t_, 0x42);
    // 37 and 200 share no factor, so N takes each value from 0 to 199 exactly once, out of order
    // (0, 37, 74, ...).
    for (int i = 0; i < 200; ++i) Add(t_, "r" + std::to_string(i), (i * 37) % 200);
    t_->file.driver = &CountingEntry;
    files_[0] = &t_->file;
    view_.driver = &access::ViewEntry;
    view_.files = files_;
  }
  void TearDown() override {
    access::CallView(vdb::kOpCloseFile, &view_);
    values::PopScope();
    BuildTest::TearDown();
  }
  int32_t N() {
    int32_t n;
    // Copied bytewise because offset 10 need not be aligned for an int32_t.
    std::memcpy(&n, t_->record.data() + 10, 4);
    return n;
  }
  // The comma in the loop tests the error after every call, so any error ends it; only 33, the end
  // of the records, is then accepted.
  std::vector<int32_t> ReadAll(int op) {
    std::vector<int32_t> out;
    while (access::CallView(op, &view_), Error() == 0) out.push_back(N());
    EXPECT_EQ(Error(), 33);
    return out;
  }

  vdb::FileDecl* files_[1] = {};
  access::ViewDecl view_;
};

TEST_F(ViewRangeTest, BoundedLeadingComponentIsReadAsARange) {
  struct Case {
    const char* filter;
    std::function<bool(int32_t)> keep;
    bool ranged;
  } cases[] = {
      {"T:N >= 100 AND T:N < 110", [](int32_t n) { return n >= 100 && n < 110; }, true},
      {"T:N = 42", [](int32_t n) { return n == 42; }, true},
      {"120 < T:N AND T:N <> 125 AND T:N <= 130",
       [](int32_t n) { return n > 120 && n != 125 && n <= 130; }, true},
      {"T:N > -5 AND T:N < 3", [](int32_t n) { return n < 3; }, true},
      {"T:N > 500", [](int32_t) { return false; }, true},
      {"T:N >= 190 OR T:N < 3", [](int32_t n) { return n >= 190 || n < 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    CallKey(t_, 1, vdb::kOpSetKeyStart);
    access::CallView(vdb::kOpOpenFile, &view_, {0x42});
    access::SetViewProperty(&view_, access::kViewFilter, c.filter);
    std::vector<int32_t> expected;
    for (int32_t n = 0; n < 200; ++n)
      if (c.keep(n)) expected.push_back(n);
    g_reads = 0;
    EXPECT_EQ(ReadAll(vdb::kOpReadNext), expected);
    // The 33 that ended the forward read lets the view start over, so this read begins at the last
    // record.
    std::vector<int32_t> backwards = ReadAll(vdb::kOpReadPrevious);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    // Ten matches allow 26 reads for both directions together. The OR case walks all 200 records
    // each way, and the reads that meet the ends bring it above 400.
    if (c.ranged) EXPECT_LE(g_reads, 2 * static_cast<int>(expected.size()) + 6);
    else EXPECT_GT(g_reads, 400);
    access::CallView(vdb::kOpCloseFile, &view_);
  }
}

}  // namespace
}  // namespace cantaro::testing
