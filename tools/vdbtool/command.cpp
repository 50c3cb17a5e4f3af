/*
 * Gives the commands their shared helpers: text conversion to and from ANSI, checked parsing of
 * whole numbers, the one set of options, and results that pair a message or line with its exit
 * code.
 */
#include "tools/vdbtool/command.h"

#include <charconv>

#include "platform/charset.h"

namespace cantaro::tools {

std::string EngineText(const std::string& utf8) { return platform::Utf8ToAnsi(utf8); }

std::string ShownText(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

ToolOptions& MutableOptions() {
  static ToolOptions options;
  return options;
}

const ToolOptions& Options() { return MutableOptions(); }

bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t* value) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so "12x" leaves stop short of end and
  // is refused; a number past 64 bits sets ec.
  if (text.empty() || ec != std::errc() || stop != end || v < lo || v > hi) return false;
  *value = v;
  return true;
}

CommandResult Fail(std::string message) {
  return CommandResult{kExitUsage, std::string(), std::move(message)};
}

CommandResult Failure(std::string message) {
  return CommandResult{kExitDataError, std::string(), std::move(message)};
}

CommandResult Line(std::string line) {
  return CommandResult{kExitDone, std::move(line), std::string(), /*print_empty=*/true};
}

}  // namespace cantaro::tools
