// Golden files: each line of data/expr_*.txt is an expression and its expected value.
#include "values/expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/values/expr_fixture.h"
#include "values/locale.h"

namespace cantaro::values {
namespace {

struct GoldenCase {
  std::string file;
  int line = 0;
  std::string expression;
  std::string expected;  // "I 42", "R 2.5", "S 'text'" or "invalid"
};

std::vector<GoldenCase> ReadGoldenFiles() {
  std::vector<GoldenCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CANTARO_TEST_DATA)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("expr_", 0) == 0 && entry.path().extension() == ".txt")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream stream(path);
    std::string text;
    int line = 0;
    while (std::getline(stream, text)) {
      ++line;
      if (text.empty() || text[0] == '#') continue;
      size_t arrow = text.rfind(" -> ");
      if (arrow == std::string::npos) {
        ADD_FAILURE() << path << ":" << line << ": no \" -> \"";
        continue;
      }
      cases.push_back(
          {path.filename().string(), line, text.substr(0, arrow), text.substr(arrow + 4)});
    }
  }
  return cases;
}

// The value as the golden files write it.
std::string Describe(const std::unique_ptr<Expression>& tree) {
  if (!tree) return "invalid";
  ExprValue value = Evaluate(*tree);
  switch (TypeOf(value)) {
    case ExprType::kInteger: return "I " + ToText(value);
    case ExprType::kReal: return "R " + ToText(value);
    case ExprType::kString: break;
  }
  return "S '" + ToText(value) + "'";
}

class ExprGoldenTest : public ExprFixture {};

TEST_F(ExprGoldenTest, EveryLineOfTheGoldenFilesGivesItsValue) {
  const char* saved_today = std::getenv("CANTARO_TODAY");
  std::string saved = saved_today ? saved_today : "";
  setenv("CANTARO_TODAY", "72687", 1);  // 1 January 2000
  BindString("NAME", "Smith     ");
  BindValue("N", int32_t{42});
  BindValue("X", 2.5);
  std::vector<GoldenCase> cases = ReadGoldenFiles();
  ASSERT_GT(cases.size(), 100u);
  for (const GoldenCase& golden : cases) {
    std::unique_ptr<Expression> tree = CompileExpression(golden.expression);
    // A tree's type is the type of the value it gives.
    if (tree) {
      EXPECT_EQ(TypeOf(Evaluate(*tree)), tree->Type()) << golden.expression;
    }
    EXPECT_EQ(Describe(tree), golden.expected)
        << golden.file << ":" << golden.line << ": " << golden.expression;
  }
  if (saved_today) {
    setenv("CANTARO_TODAY", saved.c_str(), 1);
  } else {
    unsetenv("CANTARO_TODAY");
  }
}

// Strings compare by the collating sequence, not by their codes: a sequence that weighs
// each lower-case letter like its capital makes case not count.
TEST_F(ExprGoldenTest, StringComparisonsFollowTheCollatingSequence) {
  auto compare = [](const char* text) {
    auto tree = CompileExpression(text);
    return tree ? ToText(Evaluate(*tree)) : std::string("invalid");
  };
  EXPECT_EQ(compare("'abc' = 'ABC'"), "0");
  EXPECT_EQ(compare("'a' < 'B'"), "0");
  for (int c = 'a'; c <= 'z'; ++c) MutableLocale().collating[c] = static_cast<uint8_t>(c - 32);
  EXPECT_EQ(compare("'abc' = 'ABC  '"), "1");
  EXPECT_EQ(compare("'a' < 'B'"), "1");
  EXPECT_EQ(compare("INLIST('X', 'y', 'x')"), "2");
  ResetLocale();
}

}  // namespace
}  // namespace cantaro::values
