#include "tools/vdbtool/command.h"

#include "platform/charset.h"

namespace cantaro::tools {

std::string EngineText(const std::string& utf8) { return platform::Utf8ToAnsi(utf8); }

std::string ShownText(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

ToolOptions& MutableOptions() {
  static ToolOptions options;
  return options;
}

const ToolOptions& Options() { return MutableOptions(); }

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
