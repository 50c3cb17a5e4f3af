// Bound variables over variable references.
#include "values/bind.h"
#include "values/varref.h"

namespace cantaro::values {
namespace {

// Narrows the reference's comparison class to the three types an expression can hold, so decimals
// are read as reals. A picture does not settle the type by itself and is decided by its own class;
// text pictures and classes not listed here end up as strings.
ExprType ExpressionTypeOf(const VariableReference& reference) {
  switch (reference.ComparisonClass()) {
    case kCompareInteger: return ExprType::kInteger;
    case kCompareReal:
    case kCompareDecimal: return ExprType::kReal;
    case kComparePicture:
      switch (reference.GetPicture().Class()) {
        case PictureClass::kInteger: return ExprType::kInteger;
        case PictureClass::kReal:
        case PictureClass::kDecimal: return ExprType::kReal;
        case PictureClass::kText: break;
      }
      return ExprType::kString;
    default: return ExprType::kString;
  }
}

// Owns the reference that NewReference returns and fixes the type once, at construction, so that
// Type() and the kind of value Read() returns stay in agreement.
class ReferencedVariable final : public BoundVariable {
 public:
  explicit ReferencedVariable(const VariableReference& reference)
      : reference_(reference.NewReference()), type_(ExpressionTypeOf(reference)) {}

  ExprType Type() const override { return type_; }

  ExprValue Read() const override {
    switch (type_) {
      case ExprType::kInteger: return reference_->GetInteger();
      case ExprType::kReal: return reference_->GetReal();
      case ExprType::kString: break;
    }
    return reference_->GetText();
  }

 private:
  std::unique_ptr<VariableReference> reference_;
  ExprType type_;
};

}  // namespace

std::shared_ptr<const BoundVariable> MakeBoundVariable(const VariableReference& reference) {
  return std::make_shared<ReferencedVariable>(reference);
}

}  // namespace cantaro::values
