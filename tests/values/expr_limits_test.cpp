// Hostile expression texts: deep nesting, long chains and long texts compile to nothing or
// to a tree quickly, and never exhaust the stack.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/values/expr_fixture.h"
#include "values/builtin.h"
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
  // One level more is refused. The function calls below count against the same limit as plain
  // parentheses.
  EXPECT_FALSE(CompileExpression(nested(kMaxNesting + 1)));
  auto calls = [](int depth) { return Repeat("ABS(", depth) + "-1" + Repeat(")", depth); };
  EXPECT_TRUE(CompileExpression(calls(kMaxNesting)));
  EXPECT_FALSE(CompileExpression(calls(kMaxNesting + 1)));
  EXPECT_EQ(GetErrorCode(), 0);
}

TEST_F(ExprLimitsTest, HugeNestingIsRejectedWithoutOverflowingTheStack) {
  // These texts are never closed and so are invalid anyway; what counts is that the parser gives
  // up before recursing 100,000 levels deep.
  EXPECT_FALSE(CompileExpression(Repeat("(", 100'000) + "1"));
  EXPECT_FALSE(CompileExpression(Repeat("LEN(", 100'000)));
  EXPECT_FALSE(CompileExpression(Repeat("(1+", 100'000)));
}

TEST_F(ExprLimitsTest, LongOperatorChainsAreLimitedByTreeHeight) {
  auto chain = [](int terms) { return "1" + Repeat(" + 1", terms - 1); };
  // Each term beyond the first adds an operator node above the previous ones, so the height grows
  // with the number of terms although nothing is nested. Exactly kMaxTreeDepth terms are covered
  // by the "&" chain in the small-stack test below.
  auto tree = CompileExpression(chain(kMaxTreeDepth - 1));
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), kMaxTreeDepth - 1);
  EXPECT_FALSE(CompileExpression(chain(kMaxTreeDepth + 1)));
  EXPECT_FALSE(CompileExpression(chain(100'000)));
  EXPECT_FALSE(CompileExpression("1" + Repeat(" OR 1", 100'000)));
}

TEST_F(ExprLimitsTest, RunsOfPrefixOperatorsAndLongConstantsAreFine) {
  // Prefix operators are not held to the tree-height limit, or 100,001 of them would be refused.
  // The odd count leaves one sign in effect, giving -2; 20,001 NOTs over 0 likewise give true.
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
  // Each "(LEN(" opens two levels, so half of kMaxNesting repetitions use up the nesting limit.
  // The innermost LEN('x') is 1, and the length of that one-digit result is 1 again at each level
  // outward.
  std::string nested = Repeat("(LEN(", kMaxNesting / 2) + "'x'" + Repeat("))", kMaxNesting / 2);
  std::string chain = "1" + Repeat(" & 1", kMaxTreeDepth - 1);
  // Each " & 1" is four characters, so the cut keeps 50 ones joined by 49 operators, placed one
  // level short of the deepest nesting allowed.
  std::string both =
      Repeat("(", kMaxNesting - 1) + chain.substr(0, 1 + 4 * 49) + Repeat(")", kMaxNesting - 1);
  std::vector<std::string> results;
  platform::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        // Each tree is compiled, evaluated and destroyed within the loop body, so all three steps
        // run on the small stack.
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

// Random texts made of the language's own pieces reach every corner of the parser and the
// built-in functions with odd arguments; none may crash, hang or trip the sanitizers.
TEST_F(ExprLimitsTest, RandomTextsCompileOrFailCleanly) {
  BindString("S", "some text ");
  BindValue("N", int32_t{-7});
  // Function names other than TODAY() carry only their opening parenthesis, while closing ones are
  // drawn separately, so a text may well be unbalanced.
  const char* pieces[] = {
      "1",       "0",      "-",       "+",       "*",       "/",       "%",          "^",
      "&",       "=",      "<",       ">",       "<>",      "~",       "(",          ")",
      "[",       "]",      ",",       ":",       "AND",     "OR",      "XOR",        "NOT",
      "S",       "N",      "'x'",     "''",      "2.5e3",   "1e308",   "2147483647", "@n5",
      "@p#p",    "LEN(",   "SUB(",    "ALL(",    "CENTER(", "RIGHT(",  "INSTRING(",  "CHOOSE(",
      "INLIST(", "ROUND(", "BSHIFT(", "RANDOM(", "DATE(",   "AGE(",    "FORMAT(",    "DEFORMAT(",
      "CHR(",    "VAL(",   "INT(",    "SQRT(",   "LOG10(",  "TODAY()", "GETINI(",    "NUMERIC(",
      " ",       "'",      ".",       "#",       "?",       "\t",
  };
  std::mt19937 generator(20261218);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 8);
  int compiled = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(generator); n > 0; --n) text += pieces[pick(generator)];
    auto tree = CompileExpression(text);
    if (!tree) continue;
    ++compiled;
    EXPECT_EQ(TypeOf(Evaluate(*tree)), tree->Type()) << text;
  }
  // The seed is fixed, but the standard leaves the distributions' algorithm to the library, so an
  // exact count would not be portable; a floor of 300 in 20,000 is.
  EXPECT_GT(compiled, 300);  // the generator does reach the evaluator
}

// Random well-formed expressions: every built-in function with arguments of every type and
// extreme values; evaluation must give a value of the tree's type without tripping the
// sanitizers.
TEST_F(ExprLimitsTest, RandomWellFormedExpressionsEvaluateCleanly) {
  BindString("S", "some text ");
  BindValue("N", int32_t{-7});
  BindValue("R", -1e300);
  const char* leaves[] = {"0",  "1",   "-1",  "2147483647", "-2147483648", "1e308",  "-1e-308",
                          "S",  "N",   "R",   "''",         "'  '",        "'abc'",  "'-3.5e2'",
                          "32", "-32", "255", "65536",      "0.5",         "TODAY()"};
  const char* operators[] = {" + ", " - ", " * ",  " / ",   " % ",  " ^ ",  " & ",
                             " = ", " < ", " <> ", " AND ", " OR ", " XOR "};
  std::mt19937 generator(1218);
  // n must be at least 1, since n - 1 would wrap to a huge bound for 0.
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(generator); };
  // Builds a text recursively: depth drops by one per level, and at 0 only a leaf is possible,
  // which ends the recursion. Binary operators and NOT are wrapped in parentheses so that the
  // result can stand as an operand.
  std::function<std::string(int)> generate = [&](int depth) -> std::string {
    size_t choice = depth <= 0 ? 0 : below(6);
    if (choice == 0) return leaves[below(std::size(leaves))];
    if (choice == 1)
      return "(" + generate(depth - 1) + operators[below(std::size(operators))] +
             generate(depth - 1) + ")";
    if (choice == 2) return "-(" + generate(depth - 1) + ")";
    if (choice == 3) return "(NOT (" + generate(depth - 1) + "))";
    if (choice == 4) return "S[" + generate(depth - 1) + " : " + generate(depth - 1) + "]";
    const BuiltinFunction& function = BuiltinFunctions()[below(BuiltinFunctions().size())];
    // GETINI takes a file name, so random arguments would make it look for files; a constant takes
    // its place.
    if (function.code == FunctionCode::kGetini) return "0";
    // For a function taking 1 to 3 arguments, below(3) gives 0 to 2, so the count covers 1 to 3.
    int count = function.min_arguments +
                static_cast<int>(below(function.max_arguments - function.min_arguments + 1));
    std::string call = std::string(function.name) + "(";
    for (int i = 0; i < count; ++i) call += (i ? ", " : "") + generate(depth - 1);
    return call + ")";
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = generate(static_cast<int>(below(5)));
    auto tree = CompileExpression(text);
    // Unlike the random pieces above, these texts are well formed by construction, so a rejection
    // is a failure; stopping also avoids using a null tree.
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(TypeOf(Evaluate(*tree)), tree->Type()) << text;
  }
}

}  // namespace
}  // namespace cantaro::values
