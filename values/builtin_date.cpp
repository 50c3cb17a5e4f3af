// The date and time functions of the evaluator, on the day numbers and time values of
// date.h. Arguments that are no date give what date.h gives for them (-1 from DATE, 0
// parts from DAY/MONTH/YEAR, a field of "*" from AGE).
#include "values/builtin_calls.h"
#include "values/date.h"

namespace cantaro::values {

ExprValue CallDateFunction(FunctionCode code, std::span<const ExprValue> arguments) {
  auto part = [&](auto member) -> int32_t {
    std::optional<CalendarDate> date = DayToDate(ToInteger(arguments[0]));
    return date ? (*date).*member : 0;
  };
  switch (code) {
    case FunctionCode::kAge:
      return arguments.size() > 1 ? Age(ToInteger(arguments[0]), ToInteger(arguments[1]))
                                  : Age(ToInteger(arguments[0]));
    case FunctionCode::kClock: return Clock();
    case FunctionCode::kToday: return Today();
    case FunctionCode::kDate:
      return DateWithCarries(ToInteger(arguments[0]), ToInteger(arguments[1]),
                             ToInteger(arguments[2]));
    case FunctionCode::kDay: return part(&CalendarDate::day);
    case FunctionCode::kMonth: return part(&CalendarDate::month);
    case FunctionCode::kYear: return part(&CalendarDate::year);
    default: return int32_t{0};
  }
}

}  // namespace cantaro::values
