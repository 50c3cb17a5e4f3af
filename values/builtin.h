// The built-in functions of the expression evaluator: their table (name, argument counts,
// result type, code) and their evaluation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "values/expr_value.h"

namespace cantaro::values {

enum class FunctionCode : uint8_t {
  kAbs,
  kAcos,
  kAge,
  kAll,
  kAsin,
  kAtan,
  kBand,
  kBor,
  kBshift,
  kBxor,
  kCenter,
  kChoose,
  kChr,
  kClip,
  kClock,
  kCos,
  kDate,
  kDay,
  kDeformat,
  kFormat,
  kGetini,
  kInlist,
  kInrange,
  kInstring,
  kInt,
  kLeft,
  kLen,
  kLog10,
  kLoge,
  kLower,
  kMemory,
  kMonth,
  kNumeric,
  kRandom,
  kRight,
  kRound,
  kSin,
  kSqrt,
  kSub,
  kTan,
  kToday,
  kUpper,
  kVal,
  kYear,
};

struct BuiltinFunction {
  std::string_view name;
  FunctionCode code;
  int min_arguments;  // fewer arguments make the expression invalid
  int max_arguments;
  ExprType result;
};

// Every built-in function, in name order.
std::span<const BuiltinFunction> BuiltinFunctions();

// The row of a function code.
const BuiltinFunction& FunctionRow(FunctionCode code);

// Calls a built-in function on evaluated arguments (their number within the row's limits)
// and returns its value, of the row's result type. Never throws and never stops the
// program: out-of-range arguments give the documented fallbacks.
ExprValue CallBuiltin(FunctionCode code, std::span<const ExprValue> arguments);

// Seeds the generator behind RANDOM (it is seeded from the clock on first use otherwise).
void SeedRandom(uint32_t seed);

// The next 15-bit value (0..32767) of the generator behind RANDOM.
int NextRandom15();

// RANDOM (low, high) from three 15-bit draws: (r1 * 2^30 + r2 * 2^15 + r3) modulo
// (high - low + 1) as an unsigned number, added to low. Bounds given the wrong way round
// are swapped; the full 32-bit range takes the low 32 bits of the draw.
int32_t RandomBetween(int32_t low, int32_t high);

// ROUND (value, step): rounds at the decimal power of the step, halves away from zero.
double RoundToStep(double value, double step);

}  // namespace cantaro::values
