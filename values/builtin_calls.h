// The groups of built-in functions that rest on other parts of the value library (dates,
// pictures, profile files). CallBuiltin dispatches to them; they take the evaluated
// arguments, already within the function's argument counts.
#pragma once

#include <span>

#include "values/builtin.h"

namespace cantaro::values {

// AGE, CLOCK, DATE, DAY, MONTH, TODAY, YEAR.
ExprValue CallDateFunction(FunctionCode code, std::span<const ExprValue> arguments);

// FORMAT and DEFORMAT.
ExprValue CallPictureFunction(FunctionCode code, std::span<const ExprValue> arguments);

}  // namespace cantaro::values
