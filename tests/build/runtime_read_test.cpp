// Reading through a run-time index with the key operations: sequences from the start and
// from a key value, forwards and backwards, a read by key value and the entry count, and
// the index gone after the table is closed.
#include <cstring>
#include <string>

#include "tests/build/build_fixture.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

class RuntimeReadTest : public BuildTest {
 protected:
  // The names and numbers read by repeating `op` from the current position.
  std::string Steps(int op, int limit = 100) {
    std::string out;
    for (int i = 0; i < limit && (Call(t_, op), Error() == 0); ++i)
      out += (out.empty() ? "" : ",") + Name(t_) + std::to_string(Number());
    return out;
  }
  int32_t Number() {
    int32_t n = 0;
    std::memcpy(&n, t_->record.data() + 10, 4);
    return n;
  }
};

TEST_F(RuntimeReadTest, SequencesReadsAndCountsFollowTheBuiltOrder) {
  CreateAndOpen(t_);
  for (auto [name, n] : {std::pair{"x", 1}, {"y", 1}, {"z", 3}, {"w", 2}, {"v", 9}})
    Add(t_, name, n);
  ASSERT_EQ(Maintain(t_, kOpBuildIndexFromText, 2, "T:N, -t:name"), 0);

  CallKey(t_, 2, kOpSetKeyStart);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Steps(kOpReadNext), "y1,x1,w2,z3,v9");
  EXPECT_EQ(Error(), 33);  // past the end

  // Backwards from the end of the index.
  CallKey(t_, 2, kOpSetKeyStart);
  Call(t_, kOpReadNext);
  Call(t_, kOpReadPrevious);
  EXPECT_EQ(Error(), 33);  // nothing before the first entry
  CallKey(t_, 2, kOpSetKeyStart);
  EXPECT_EQ(Steps(kOpReadNext, 4), "y1,x1,w2,z3");
  EXPECT_EQ(Steps(kOpReadPrevious), "w2,x1,y1");

  // From a key value: the first entry at or after (2, "w").
  Fill(t_, "w", 2);
  CallKey(t_, 2, kOpSetKeyAtValue);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(Steps(kOpReadNext), "w2,z3,v9");

  // A read by key value finds the record through the index.
  Fill(t_, "z", 3);
  CallKey(t_, 2, kOpGetByKey);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Name(t_) + std::to_string(Number()), "z3");
  Fill(t_, "q", 4);
  CallKey(t_, 2, kOpGetByKey);
  EXPECT_EQ(Error(), 35);

  EXPECT_EQ(CallKey(t_, 2, kOpCountKeyEntries), 5);

  // Closing the table drops the index: reopened, it holds nothing until rebuilt.
  Call(t_, kOpCloseFile);
  Call(t_, kOpOpenFile, {static_cast<access::DriverArg>(0x22)});
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(CallKey(t_, 2, kOpCountKeyEntries), 0);
  CallKey(t_, 2, kOpSetKeyStart);
  EXPECT_EQ(Steps(kOpReadNext), "");
}

}  // namespace
}  // namespace cantaro::testing
