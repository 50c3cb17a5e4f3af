// Binding scopes: which names an expression finds, and the errors for those it does not.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/values/expr_fixture.h"
#include "values/expr.h"
#include "values/string_stack.h"
#include "values/varref.h"

namespace cantaro::values {
namespace {

class BindTest : public ExprFixture {};

// Keywords share the name table with functions: xor is found as an operator. A new scope starts
// with these built-in names, although variables bound outside it are hidden, so UPPER must still
// be found after PushScope.
TEST_F(BindTest, FunctionsAndKeywordsAreInEveryNewScope) {
  ASSERT_NE(LookupName("len"), nullptr);
  EXPECT_EQ(LookupName("Len")->kind, NameKind::kFunction);
  EXPECT_EQ(LookupName("LEN")->max_arguments, 1);
  EXPECT_EQ(LookupName("choose")->max_arguments, 25);
  EXPECT_EQ(LookupName("xor")->kind, NameKind::kOperator);
  EXPECT_EQ(LookupName("NoSuchName"), nullptr);
  PushScope();
  EXPECT_NE(LookupName("UPPER"), nullptr);
  PopScope();
}

// One binding in mixed case is read back in lower and upper case. The AND gives true only if both
// spellings reach the same value.
TEST_F(BindTest, NamesAreFoundWithoutRegardToCase) {
  BindValue("Sng:Artist", std::string("Smith"));
  auto tree = CompileExpression("sng:artist = 'Smith' AND SNG:ARTIST = 'Smith'");
  ASSERT_TRUE(tree);
  EXPECT_TRUE(EvaluateBoolean(*tree));
}

TEST_F(BindTest, UnboundNamePosts801AndCompilesToNothing) {
  EXPECT_FALSE(CompileExpression("1 + Missing"));
  EXPECT_EQ(GetErrorCode(), 801);
  // Only the first 19 characters, the length of "No BIND on variable", are compared, so the test
  // does not depend on what follows them.
  EXPECT_EQ(GetErrorText().substr(0, 19), "No BIND on variable");
}

TEST_F(BindTest, OtherSyntaxErrorsPostNothing) {
  EXPECT_FALSE(CompileExpression("1 + Missing"));
  // This 801 has to be in place first: without it, the zero checked after the next compile would
  // not show that compiling clears an earlier error.
  ASSERT_EQ(GetErrorCode(), 801);
  // The next compile clears the state; its syntax error posts nothing.
  EXPECT_FALSE(CompileExpression("(1 + 2"));
  EXPECT_EQ(GetErrorCode(), 0);
  // A syntax error before an unbound name stops the compile before the name is looked up.
  EXPECT_FALSE(CompileExpression("1 # Missing"));
  EXPECT_EQ(GetErrorCode(), 0);
}

// A new scope hides outer variables completely; it does not fall back to them. While the inner
// scope is open OUTER gives 801, and after PopScope it reads 7 again.
TEST_F(BindTest, InnerScopeHidesOuterNamesUntilPopped) {
  BindValue("OUTER", int32_t{7});
  PushScope();
  EXPECT_FALSE(CompileExpression("OUTER"));
  EXPECT_EQ(GetErrorCode(), 801);
  BindValue("INNER", int32_t{1});
  PopScope();
  auto tree = CompileExpression("OUTER");
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), 7);
  // INNER went away with the scope it was bound in, so it no longer compiles.
  EXPECT_FALSE(CompileExpression("INNER"));
}

// Names are resolved when an expression is compiled. The old tree keeps the entry it found and
// still gives 1 after "v" replaces "V", while a tree compiled later gives "text".
TEST_F(BindTest, RebindingReplacesTheEntryButNotCompiledTrees) {
  auto first = BindValue("V", int32_t{1});
  auto old_tree = CompileExpression("V");
  BindValue("v", std::string("text"));
  auto new_tree = CompileExpression("V");
  ASSERT_TRUE(old_tree && new_tree);
  EXPECT_EQ(ToText(Evaluate(*old_tree)), "1");
  EXPECT_EQ(ToText(Evaluate(*new_tree)), "text");
  // Even a function or keyword name can be bound over.
  BindValue("LEN", int32_t{5});
  // LEN stands here without parentheses or an argument, so it compiles only because the bound
  // variable now takes the place of the function: 5 + 1 = 6.
  auto len = CompileExpression("LEN + 1");
  ASSERT_TRUE(len);
  EXPECT_EQ(EvaluateNumber(*len), 6);
}

TEST_F(BindTest, TreeReadsTheVariableAtEachEvaluationAndOutlivesItsScope) {
  int32_t count = 3;
  auto reference = MakeReference(&count, value_type::kLong, 4);
  PushScope();
  Bind("COUNT", *reference);
  // The compile must come before PopScope, since COUNT can be found only while its scope is open.
  // The finished tree no longer needs the name, and reads the variable itself each time: 3 * 2 =
  // 6, then 21 * 2 = 42.
  auto tree = CompileExpression("COUNT * 2");
  PopScope();
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), 6);
  count = 21;
  EXPECT_EQ(EvaluateNumber(*tree), 42);
}

TEST_F(BindTest, ReferencesGiveTheirClassAsExpressionType) {
  int32_t integer = 5;
  double real = 2.5;
  char fixed[8] = {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '};
  // The ten characters fill the array without a terminating zero; the reference takes its length
  // from the sizeof passed with it.
  char date_text[10] = {' ', '3', '/', '0', '5', '/', '1', '9', '9', '8'};
  auto integer_ref = MakeReference(&integer, value_type::kLong, 4);
  auto real_ref = MakeReference(&real, value_type::kReal, 8);
  auto fixed_ref = MakeReference(fixed, value_type::kString, sizeof fixed);
  auto date_ref = MakeReference(date_text, value_type::kString, sizeof date_text, "@d2");
  Bind("I", *integer_ref);
  Bind("R", *real_ref);
  Bind("S", *fixed_ref);
  Bind("D", *date_ref);
  struct Case {
    const char* text;
    ExprType type;
    const char* value;
  } cases[] = {
      {"I", ExprType::kInteger, "5"},
      {"R", ExprType::kReal, "2.5"},
      {"S", ExprType::kString, "ab      "},
      {"S[1:2]", ExprType::kString, "ab"},
      {"D", ExprType::kInteger, "72020"},  // a date picture string reads as its day number
      {"D = DATE(3, 5, 1998)", ExprType::kInteger, "1"},
  };
  for (const Case& c : cases) {
    auto tree = CompileExpression(c.text);
    ASSERT_TRUE(tree) << c.text;
    EXPECT_EQ(tree->Type(), c.type) << c.text;
    EXPECT_EQ(ToText(Evaluate(*tree)), c.value) << c.text;
  }
}

// Bind without a name argument takes the name from the string stack and removes it. "Total$ and
// more" is cut at the blank, so the variable is bound as Total$ and 9 + 1 gives 10.
TEST_F(BindTest, NameFromTheStringStackIsCutAtItsFirstForeignCharacter) {
  int32_t value = 9;
  auto reference = MakeReference(&value, value_type::kLong, 4);
  PushCopy("Total$ and more");
  Bind(*reference);
  EXPECT_EQ(StringStackDepth(), 0u);
  auto tree = CompileExpression("TOTAL$ + 1");
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateNumber(*tree), 10);

  // A # or a double quote ends a name but stays as its last character, so the C after A:B# is
  // lost. Names are limited to 99 characters, and a leading blank leaves nothing.
  EXPECT_EQ(BindableName("A:B#C"), "A:B#");
  EXPECT_EQ(BindableName("Q\"x"), "Q\"");
  EXPECT_EQ(BindableName(std::string(120, 'X')).size(), 99u);
  EXPECT_EQ(BindableName(" lead"), "");
  PushCopy("  ");
  Bind(*reference);  // an empty name binds nothing
  EXPECT_EQ(StringStackDepth(), 0u);
}

// The statement runs in a child process, so popping every saved scope there leaves this process as
// it was. The loop first uses up the saved scopes, which makes the next PopScope the unmatched
// one; it must end the process with code 2.
TEST_F(BindTest, PopScopeWithoutSavedScopeIsFatal802) {
  EXPECT_EXIT(
      {
        while (SavedScopeCount() > 0) PopScope();
        PopScope();
      },
      ::testing::ExitedWithCode(2), "Mismatched POPSCOPE");
}

}  // namespace
}  // namespace cantaro::values
