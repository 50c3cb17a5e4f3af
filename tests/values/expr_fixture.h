// A binding scope of its own for each test, and simple bound variables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "values/bind.h"
#include "values/error.h"

namespace cantaro::values {

// A variable that holds its value itself.
class HeldVariable : public BoundVariable {
 public:
  explicit HeldVariable(ExprValue value) : value_(std::move(value)) {}
  ExprType Type() const override { return TypeOf(value_); }
  ExprValue Read() const override { return value_; }
  void Set(ExprValue value) { value_ = std::move(value); }

 private:
  ExprValue value_;
};

class ExprFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PushScope();
    ClearError();
  }
  void TearDown() override { PopScope(); }

  std::shared_ptr<HeldVariable> BindValue(std::string_view name, ExprValue value) {
    auto variable = std::make_shared<HeldVariable>(std::move(value));
    Bind(name, variable);
    return variable;
  }
  std::shared_ptr<HeldVariable> BindString(std::string_view name, std::string_view text) {
    return BindValue(name, std::string(text));
  }
};

}  // namespace cantaro::values
