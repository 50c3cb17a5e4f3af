// The sort stage's storage on its own: stable order across runs and merge passes, both
// directions, and the in-memory case.
#include "access/view_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cantaro::access {
namespace {

// Entries "kk:nnnn": sorted by the key kk alone, so that nnnn shows stability.
bool ByKey(std::string_view a, std::string_view b) { return a.substr(0, 2) < b.substr(0, 2); }

// Walks by tokens: Read gives the entry at one token and the token of the entry after it, until
// End is reached.
std::vector<std::string> Forward(SortedEntries& e) {
  std::vector<std::string> out;
  std::string entry;
  for (uint64_t at = e.Begin(), next = 0; at < e.End(); at = next) {
    EXPECT_TRUE(e.Read(at, &entry, &next));
    out.push_back(entry);
  }
  return out;
}

// End has no entry to read, so each step first asks Before for the preceding token. Inserting at
// the front restores ascending order for the comparison.
std::vector<std::string> Backward(SortedEntries& e) {
  std::vector<std::string> out;
  std::string entry;
  uint64_t next = 0;
  for (uint64_t at = e.End(); at > e.Begin();) {
    EXPECT_TRUE(e.Before(at, &at));
    EXPECT_TRUE(e.Read(at, &entry, &next));
    out.insert(out.begin(), entry);
  }
  return out;
}

TEST(ExternalSorter, StableInBothDirectionsWhateverTheBudget) {
  std::vector<std::string> input;
  for (int i = 0; i < 500; ++i) {
    // Gives 26 keys, aa to mb, with 19 or 20 entries each; i = 1 gives hb:1001. The number rises
    // with i, so within a key it must still rise after sorting.
    char key[3] = {static_cast<char>('a' + (i * 7) % 13), static_cast<char>('a' + i % 2), 0};
    input.push_back(std::string(key) + ":" + std::to_string(1000 + i));
  }
  std::vector<std::string> expected = input;
  std::stable_sort(expected.begin(), expected.end(), ByKey);
  // The budgets cover sorting in memory, runs that one merge can take, and more runs than
  // kMergeFanIn; 500 would be one run for each entry.
  struct Case {
    size_t budget;
    size_t min_runs, max_runs;
  } cases[] = {{1 << 20, 0, 0}, {2000, 2, kMergeFanIn}, {50, kMergeFanIn + 1, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    ExternalSorter sorter(ByKey, c.budget);
    for (const std::string& s : input) ASSERT_TRUE(sorter.Add(s));
    // Taken before Finish, so it counts the runs written while adding.
    size_t runs = sorter.RunsWritten();
    std::unique_ptr<SortedEntries> sorted = sorter.Finish();
    ASSERT_NE(sorted, nullptr);
    EXPECT_GE(runs, c.min_runs);
    EXPECT_LE(runs, c.max_runs);
    EXPECT_EQ(sorted->Count(), input.size());
    EXPECT_EQ(Forward(*sorted), expected);
    EXPECT_EQ(Backward(*sorted), expected);
    // Seeking finds the first entry of each key (and the end past the last one).
    for (std::string key : {"a", "ab", "cz", "mb", "zz"}) {
      uint64_t token = 0;
      // The predicate holds for a leading stretch of the sorted entries, and the token is the
      // first one after it. For ab that passes over the 20 aa entries to ab:1013, with aa:1494
      // just before it.
      ASSERT_TRUE(sorted->Seek([&](std::string_view e) { return e.substr(0, 2) < key; }, &token));
      size_t index =
          std::partition_point(expected.begin(), expected.end(),
                               [&](const std::string& e) { return e.substr(0, 2) < key; }) -
          expected.begin();
      std::string entry;
      uint64_t next = 0;
      // Only zz, above the last key mb, gets here.
      if (index == expected.size()) {
        EXPECT_EQ(token, sorted->End());
      } else {
        ASSERT_TRUE(sorted->Read(token, &entry, &next));
        EXPECT_EQ(entry, expected[index]) << key;
        // The key a sorts before aa, so its index is 0 and no earlier entry exists.
        if (index > 0) {
          uint64_t before = 0;
          ASSERT_TRUE(sorted->Before(token, &before));
          ASSERT_TRUE(sorted->Read(before, &entry, &next));
          EXPECT_EQ(entry, expected[index - 1]) << key;
        }
      }
    }
  }
}

// Finish must still return an object when nothing was added, with an empty token range instead of
// null.
TEST(ExternalSorter, NothingAddedGivesNoEntries) {
  ExternalSorter sorter(ByKey, 10);
  std::unique_ptr<SortedEntries> sorted = sorter.Finish();
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->Begin(), sorted->End());
}

}  // namespace
}  // namespace cantaro::access
