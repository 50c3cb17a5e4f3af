#include "values/builtin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "values/builtin_calls.h"
#include "values/builtin_getini.h"
#include "values/builtin_text.h"
#include "values/expr_locale.h"
#include "values/locale.h"

namespace cantaro::values {
namespace {

constexpr ExprType kI = ExprType::kInteger;
constexpr ExprType kR = ExprType::kReal;
constexpr ExprType kS = ExprType::kString;

// Minimum counts are ours: a call without the arguments a function cannot do without
// (ROUND with one argument, DATE with two) is a syntax error rather than a guess.
constexpr BuiltinFunction kFunctions[] = {
    {"ABS", FunctionCode::kAbs, 1, 1, kR},
    {"ACOS", FunctionCode::kAcos, 1, 1, kR},
    {"AGE", FunctionCode::kAge, 1, 2, kS},
    {"ALL", FunctionCode::kAll, 1, 2, kS},
    {"ASIN", FunctionCode::kAsin, 1, 1, kR},
    {"ATAN", FunctionCode::kAtan, 1, 1, kR},
    {"BAND", FunctionCode::kBand, 2, 2, kI},
    {"BOR", FunctionCode::kBor, 2, 2, kI},
    {"BSHIFT", FunctionCode::kBshift, 2, 2, kI},
    {"BXOR", FunctionCode::kBxor, 2, 2, kI},
    {"CENTER", FunctionCode::kCenter, 1, 2, kS},
    {"CHOOSE", FunctionCode::kChoose, 2, 25, kS},
    {"CHR", FunctionCode::kChr, 1, 1, kS},
    {"CLIP", FunctionCode::kClip, 1, 1, kS},
    {"CLOCK", FunctionCode::kClock, 0, 0, kI},
    {"COS", FunctionCode::kCos, 1, 1, kR},
    {"DATE", FunctionCode::kDate, 3, 3, kI},
    {"DAY", FunctionCode::kDay, 1, 1, kI},
    {"DEFORMAT", FunctionCode::kDeformat, 1, 2, kS},
    {"FORMAT", FunctionCode::kFormat, 2, 2, kS},
    {"GETINI", FunctionCode::kGetini, 2, 4, kS},
    {"INLIST", FunctionCode::kInlist, 2, 25, kI},
    {"INRANGE", FunctionCode::kInrange, 3, 3, kI},
    {"INSTRING", FunctionCode::kInstring, 2, 4, kI},
    {"INT", FunctionCode::kInt, 1, 1, kI},
    {"LEFT", FunctionCode::kLeft, 1, 2, kS},
    {"LEN", FunctionCode::kLen, 1, 1, kI},
    {"LOG10", FunctionCode::kLog10, 1, 1, kR},
    {"LOGE", FunctionCode::kLoge, 1, 1, kR},
    {"LOWER", FunctionCode::kLower, 1, 1, kS},
    {"MEMORY", FunctionCode::kMemory, 0, 1, kI},
    {"MONTH", FunctionCode::kMonth, 1, 1, kI},
    {"NUMERIC", FunctionCode::kNumeric, 1, 1, kI},
    {"RANDOM", FunctionCode::kRandom, 2, 2, kI},
    {"RIGHT", FunctionCode::kRight, 1, 2, kS},
    {"ROUND", FunctionCode::kRound, 2, 2, kR},
    {"SIN", FunctionCode::kSin, 1, 1, kR},
    {"SQRT", FunctionCode::kSqrt, 1, 1, kR},
    {"SUB", FunctionCode::kSub, 2, 3, kS},
    {"TAN", FunctionCode::kTan, 1, 1, kR},
    {"TODAY", FunctionCode::kToday, 0, 0, kI},
    {"UPPER", FunctionCode::kUpper, 1, 1, kS},
    {"VAL", FunctionCode::kVal, 1, 1, kI},
    {"YEAR", FunctionCode::kYear, 1, 1, kI},
};

// The generator behind RANDOM: a linear congruential sequence whose 15 high bits of the
// low word are handed out.
struct RandomState {
  uint32_t seed = 0;
  bool seeded = false;
};
RandomState& Random() {
  static RandomState state;
  return state;
}

// Domain errors of the mathematical functions (a logarithm of 0, the root of a negative
// number) give 0, like division by zero: a NaN or an infinity would only spread through
// later comparisons of a filter.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

double Arg(std::span<const ExprValue> arguments, size_t i) { return ToReal(arguments[i]); }
int32_t IntArg(std::span<const ExprValue> arguments, size_t i, int32_t fallback) {
  return i < arguments.size() ? ToInteger(arguments[i]) : fallback;
}
std::string TextArg(std::span<const ExprValue> arguments, size_t i) {
  return i < arguments.size() ? ToText(arguments[i]) : std::string();
}

int32_t ShiftBits(int32_t value, int32_t count) {
  if (count >= 32 || count <= -32) return 0;
  uint32_t bits = static_cast<uint32_t>(value);
  bits = count >= 0 ? bits << count : bits >> -count;
  return static_cast<int32_t>(bits);
}

ExprValue Choose(std::span<const ExprValue> arguments) {
  int32_t selector = ToInteger(arguments[0]);
  int32_t count = static_cast<int32_t>(arguments.size()) - 1;
  size_t chosen =
      (selector >= 1 && selector <= count) ? static_cast<size_t>(selector) : arguments.size() - 1;
  return ToText(arguments[chosen]);
}

int32_t InRange(std::span<const ExprValue> arguments) {
  double value = Arg(arguments, 0);
  ExprValue v = value;
  return CompareValues(v, ExprValue{Arg(arguments, 1)}) >= 0 &&
                 CompareValues(v, ExprValue{Arg(arguments, 2)}) <= 0
             ? 1
             : 0;
}

}  // namespace

std::span<const BuiltinFunction> BuiltinFunctions() { return kFunctions; }

const BuiltinFunction& FunctionRow(FunctionCode code) {
  for (const auto& row : kFunctions)
    if (row.code == code) return row;
  return kFunctions[0];
}

void SeedRandom(uint32_t seed) {
  Random().seed = seed;
  Random().seeded = true;
}

int NextRandom15() {
  RandomState& state = Random();
  if (!state.seeded) {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    SeedRandom(static_cast<uint32_t>(ticks));
  }
  state.seed = state.seed * 214013u + 2531011u;
  return static_cast<int>((state.seed >> 16) & 0x7FFF);
}

int32_t RandomBetween(int32_t low, int32_t high) {
  if (low > high) std::swap(low, high);
  uint64_t draw = (uint64_t(NextRandom15()) << 30) | (uint64_t(NextRandom15()) << 15) |
                  uint64_t(NextRandom15());
  // The span as an unsigned number; for the full 32-bit range it wraps to 0, and then the
  // low 32 bits of the draw are the result (a modulo by 0 would be undefined).
  uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
  uint32_t offset = span == 0 ? static_cast<uint32_t>(draw) : static_cast<uint32_t>(draw % span);
  return static_cast<int32_t>(static_cast<uint32_t>(low) + offset);
}

double RoundToStep(double value, double step) {
  if (value == 0.0 || step == 0.0) return 0.0;
  if (step < 0.0 || !std::isfinite(step) || !std::isfinite(value)) return value;
  // log10 of the step is written with 14 significant digits and read back, so that 0.001
  // gives exactly -3 and not -2.9999999999999996.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", std::log10(step));
  int exponent = static_cast<int>(std::trunc(std::strtod(buffer, nullptr)));
  // For negative exponents the quotient is divided by a power of ten rather than multiplied
  // by its inverse (0.01 has no exact double), which gives the nearest double to the
  // rounded decimal value.
  double scale = std::pow(10.0, std::abs(exponent));
  if (std::isinf(scale)) return exponent > 0 ? 0.0 : value;  // a power beyond the doubles
  double quotient = exponent >= 0 ? value / scale : value * scale;
  // From 2^53 on a double has no fraction left to round away (and the quotient may even
  // have overflowed): the value is already as coarse as the step.
  if (!(std::fabs(quotient) < 9007199254740992.0)) return value;
  double whole = quotient < 0 ? std::trunc(quotient - 0.5) : std::trunc(quotient + 0.5);
  return exponent >= 0 ? whole * scale : whole / scale;
}

ExprValue CallBuiltin(FunctionCode code, std::span<const ExprValue> arguments) {
  switch (code) {
    case FunctionCode::kAbs: return std::fabs(Arg(arguments, 0));
    case FunctionCode::kAcos: return Finite(std::acos(Arg(arguments, 0)));
    case FunctionCode::kAsin: return Finite(std::asin(Arg(arguments, 0)));
    case FunctionCode::kAtan: return Finite(std::atan(Arg(arguments, 0)));
    case FunctionCode::kCos: return Finite(std::cos(Arg(arguments, 0)));
    case FunctionCode::kSin: return Finite(std::sin(Arg(arguments, 0)));
    case FunctionCode::kTan: return Finite(std::tan(Arg(arguments, 0)));
    case FunctionCode::kLog10: return Finite(std::log10(Arg(arguments, 0)));
    case FunctionCode::kLoge: return Finite(std::log(Arg(arguments, 0)));
    case FunctionCode::kSqrt: return Finite(std::sqrt(Arg(arguments, 0)));
    case FunctionCode::kAll: return RepeatText(TextArg(arguments, 0), IntArg(arguments, 1, 0));
    case FunctionCode::kBand: return ToInteger(arguments[0]) & ToInteger(arguments[1]);
    case FunctionCode::kBor: return ToInteger(arguments[0]) | ToInteger(arguments[1]);
    case FunctionCode::kBxor: return ToInteger(arguments[0]) ^ ToInteger(arguments[1]);
    case FunctionCode::kBshift: return ShiftBits(ToInteger(arguments[0]), ToInteger(arguments[1]));
    case FunctionCode::kCenter: return CenterText(TextArg(arguments, 0), IntArg(arguments, 1, -1));
    case FunctionCode::kLeft: return LeftText(TextArg(arguments, 0), IntArg(arguments, 1, -1));
    case FunctionCode::kRight: return RightText(TextArg(arguments, 0), IntArg(arguments, 1, -1));
    case FunctionCode::kChoose: return Choose(arguments);
    case FunctionCode::kChr:
      return std::string(1, static_cast<char>(ToInteger(arguments[0]) & 0xFF));
    case FunctionCode::kClip: return ClipText(TextArg(arguments, 0));
    case FunctionCode::kGetini:
      return GetProfileText(TextArg(arguments, 0), TextArg(arguments, 1), TextArg(arguments, 2),
                            TextArg(arguments, 3));
    case FunctionCode::kInlist: return ListPosition(arguments[0], arguments.subspan(1));
    case FunctionCode::kInrange: return InRange(arguments);
    case FunctionCode::kInstring:
      return SearchText(TextArg(arguments, 0), TextArg(arguments, 1), IntArg(arguments, 2, 1),
                        IntArg(arguments, 3, 1));
    case FunctionCode::kInt: return TruncateTolerant(Arg(arguments, 0));
    case FunctionCode::kLen:
      return static_cast<int32_t>(std::min<size_t>(TextArg(arguments, 0).size(), INT32_MAX));
    case FunctionCode::kLower: return LowerText(TextArg(arguments, 0));
    case FunctionCode::kUpper: return UpperText(TextArg(arguments, 0));
    case FunctionCode::kMemory: return int32_t{0};  // reserved: there is no memory figure to report
    case FunctionCode::kNumeric: return IsNumericText(TextArg(arguments, 0)) ? 1 : 0;
    case FunctionCode::kRandom:
      return RandomBetween(ToInteger(arguments[0]), ToInteger(arguments[1]));
    case FunctionCode::kRound: return RoundToStep(Arg(arguments, 0), Arg(arguments, 1));
    case FunctionCode::kSub:
      return SubText(TextArg(arguments, 0), ToInteger(arguments[1]), IntArg(arguments, 2, -1));
    case FunctionCode::kVal: {
      std::string text = TextArg(arguments, 0);
      return text.empty() ? 0 : int32_t{static_cast<unsigned char>(text[0])};
    }
    case FunctionCode::kAge:
    case FunctionCode::kClock:
    case FunctionCode::kDate:
    case FunctionCode::kDay:
    case FunctionCode::kMonth:
    case FunctionCode::kToday:
    case FunctionCode::kYear: return CallDateFunction(code, arguments);
    case FunctionCode::kFormat:
    case FunctionCode::kDeformat: return CallPictureFunction(code, arguments);
  }
  return int32_t{0};
}

}  // namespace cantaro::values
