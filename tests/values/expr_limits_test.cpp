// Hostile expression texts: deep nesting, long chains and long texts compile to nothing or
// to a tree quickly, and never exhaust the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/values/expr_fixture.h"
#include "values/expr.h"

namespace cantaro::values {
namespace {

class ExprLimitsTest : public ExprFixture {};

std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST_F(ExprLimitsTest, NestingUpToTheLimitCompilesBeyondItDoesNot) {
  auto nested = [](int depth) { return Repeat("(", depth) + "1" + Repeat(")", depth); };
  auto tree = CompileExpression(nested(kMaxNesting));
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), 1);
  EXPECT_FALSE(CompileExpression(nested(kMaxNesting + 1)));
  auto calls = [](int depth) { return Repeat("ABS(", depth) + "-1" + Repeat(")", depth); };
  EXPECT_TRUE(CompileExpression(calls(kMaxNesting)));
  EXPECT_FALSE(CompileExpression(calls(kMaxNesting + 1)));
  EXPECT_EQ(GetErrorCode(), 0);
}

TEST_F(ExprLimitsTest, HugeNestingIsRejectedWithoutOverflowingTheStack) {
  EXPECT_FALSE(CompileExpression(Repeat("(", 100'000) + "1"));
  EXPECT_FALSE(CompileExpression(Repeat("LEN(", 100'000)));
  EXPECT_FALSE(CompileExpression(Repeat("(1+", 100'000)));
}

TEST_F(ExprLimitsTest, LongOperatorChainsAreLimitedByTreeHeight) {
  auto chain = [](int terms) { return "1" + Repeat(" + 1", terms - 1); };
  auto tree = CompileExpression(chain(kMaxTreeDepth - 1));
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), kMaxTreeDepth - 1);
  EXPECT_FALSE(CompileExpression(chain(kMaxTreeDepth + 1)));
  EXPECT_FALSE(CompileExpression(chain(100'000)));
  EXPECT_FALSE(CompileExpression("1" + Repeat(" OR 1", 100'000)));
}

TEST_F(ExprLimitsTest, RunsOfPrefixOperatorsAndLongConstantsAreFine) {
  auto signs = CompileExpression(Repeat("-", 100'001) + "2");
  ASSERT_TRUE(signs);
  EXPECT_EQ(EvaluateNumber(*signs), -2);
  auto nots = CompileExpression(Repeat("NOT ", 20'001) + "0");
  ASSERT_TRUE(nots);
  EXPECT_TRUE(EvaluateBoolean(*nots));
  auto text = CompileExpression("LEN('" + std::string(200'000, 'x') + "')");
  ASSERT_TRUE(text);
  EXPECT_EQ(EvaluateNumber(*text), 200'000);
  EXPECT_FALSE(CompileExpression("'" + std::string(200'000, 'x')));
}

// The limits are chosen so that the worst tree they admit compiles and evaluates on the
// smallest stack a procedure thread gets.
TEST_F(ExprLimitsTest, DeepestAdmittedTreesFitTheSmallestProcedureStack) {
  std::string nested = Repeat("(LEN(", kMaxNesting / 2) + "'x'" + Repeat("))", kMaxNesting / 2);
  std::string chain = "1" + Repeat(" & 1", kMaxTreeDepth - 1);
  std::string both =
      Repeat("(", kMaxNesting - 1) + chain.substr(0, 1 + 4 * 49) + Repeat(")", kMaxNesting - 1);
  std::vector<std::string> results;
  platform::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        for (const std::string& text : {nested, chain, both}) {
          auto tree = CompileExpression(text);
          results.push_back(tree ? EvaluateString(*tree) : "invalid");
        }
      },
      platform::kMinimumStackSize));
  thread.Join();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], "1");
  EXPECT_EQ(results[1], std::string(kMaxTreeDepth, '1'));
  EXPECT_NE(results[2], "invalid");
}

}  // namespace
}  // namespace cantaro::values
