// The view sort's run files under I/O errors and interrupted or short calls: a failed
// write or read makes the sort fail, never hand back entries lost or out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "access/view_sort.h"
#include "tests/powerloss/sim_disk.h"

namespace cantaro::testing {
namespace {

std::vector<std::string> Entries() {
  std::mt19937 rng(3);
  std::vector<std::string> out;
  const char* names[] = {"\xC4rzte", "Bj\xF6rk", "Sigur R\xF3s"};
  for (int i = 0; i < 3000; ++i)
    out.push_back(std::string(names[rng() % 3]) + std::to_string(rng() % 100000));
  return out;
}

// Sorts `entries` in 2 KB of memory (many runs, more than one merge pass); the sorted
// entries, or false when the sort reported a failure.
bool Sort(const std::vector<std::string>& entries, std::vector<std::string>* out) {
  access::ExternalSorter sorter([](std::string_view a, std::string_view b) { return a < b; }, 2048);
  for (const std::string& e : entries)
    if (!sorter.Add(e)) return false;
  auto sorted = sorter.Finish();
  if (!sorted) return false;
  out->clear();
  for (uint64_t t = sorted->Begin(); t != sorted->End();) {
    std::string e;
    if (!sorted->Read(t, &e, &t)) return false;
    out->push_back(e);
  }
  return true;
}

TEST(SortFaults, AFailedRunFileCallFailsTheSortAndOtherwiseTheOrderIsWhole) {
  const std::vector<std::string> entries = Entries();
  std::vector<std::string> want = entries;
  std::stable_sort(want.begin(), want.end());
  SimDisk disk;
  disk.StopRecording();
  std::vector<std::string> got;
  ASSERT_TRUE(Sort(entries, &got));
  ASSERT_EQ(got, want);
  const int64_t writes = disk.Calls(IoOp::kWrite), reads = disk.Calls(IoOp::kRead);
  ASSERT_GT(writes, 16);
  int failed = 0;
  for (IoOp op : {IoOp::kWrite, IoOp::kRead}) {
    const int64_t count = op == IoOp::kWrite ? writes : reads;
    for (int64_t n = 1; n <= count; n += std::max<int64_t>(1, count / 40)) {
      disk.ResetFaults();
      disk.FailAt(op, n, op == IoOp::kWrite && n % 2 ? ENOSPC : EIO);
      if (Sort(entries, &got)) {
        EXPECT_EQ(got, want) << "fault at call " << n;
      } else {
        ++failed;
      }
    }
  }
  EXPECT_GT(failed, 0);
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    disk.ResetFaults();
    disk.SetFlaky(seed);
    ASSERT_TRUE(Sort(entries, &got)) << seed;
    EXPECT_EQ(got, want) << seed;
  }
  disk.ResetFaults();
}

}  // namespace
}  // namespace cantaro::testing
