/*
 * Checks that an active CANTARO_ASSERT evaluates its condition once and aborts when it is false,
 * and that under NDEBUG the condition is never evaluated, shown by a counter the condition
 * increments.
 */
#include "platform/debug_assert.h"

#include <gtest/gtest.h>

namespace cantaro::platform {

// Defined in debug_assert_release.cpp, which is compiled as a release build would be.
int EvaluationsOfReleaseAssert();

namespace {

#ifndef NDEBUG
TEST(DebugAssertDeathTest, FailingConditionPrintsItAndAborts) {
  // The threadsafe style re-runs the test binary for the death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int index = 3;
  int size = 3;
  EXPECT_DEATH(CANTARO_ASSERT(index < size),
               "debug_assert_test.cpp:[0-9]+: assertion failed: index < size");
}
#endif

TEST(DebugAssert, HoldingConditionIsEvaluatedOnceAndPasses) {
  int evaluations = 0;
  CANTARO_ASSERT(++evaluations > 0);
#ifdef NDEBUG
  EXPECT_EQ(evaluations, 0);
#else
  EXPECT_EQ(evaluations, 1);
#endif
}

TEST(DebugAssert, ReleaseBuildNeitherEvaluatesNorAborts) {
  EXPECT_EQ(EvaluationsOfReleaseAssert(), 0);
}

}  // namespace
}  // namespace cantaro::platform
