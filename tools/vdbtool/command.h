// The commands of vdbtool. Each command lives in a file of its own (cmd_*.cpp) and is
// listed once in the table of main.cpp.
//
// Exit codes: 0 the command did what it was asked; 1 a data or file error (a file that
// cannot be read or written, a damaged file, a CSV row that is refused, output that
// cannot be written); 2 a usage error (unknown command or option, a missing or malformed
// argument).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::tools {

inline constexpr int kExitDone = 0;
inline constexpr int kExitDataError = 1;
inline constexpr int kExitUsage = 2;

// What a command prints: `line` printed with a newline when the command succeeds and
// `line` is not empty or `print_empty` is set; a command that writes its own output
// (export) returns an empty line. A command that fails sets `error` to a message for
// standard error. Both are UTF-8, except for a command of engine texts (below), whose
// results are ANSI and converted on output.
struct CommandResult {
  int exit_code = kExitDone;
  std::string line;
  std::string error;
  bool print_empty = false;
};

// The arguments after the command name. A command of engine texts (pictures, values,
// expressions) gets them converted from UTF-8 to ANSI; the other commands get them as the
// shell gave them, so that a path keeps every character the file system allows, and
// convert the options that are texts for the engine themselves (EngineText).
using CommandArgs = std::vector<std::string>;

using CommandFunction = CommandResult (*)(const CommandArgs& args);

struct Command {
  const char* name;
  const char* usage;  // the arguments, for the help text
  int min_args;
  int max_args;  // -1: no limit
  CommandFunction run;
  const char* summary = nullptr;  // one line for "vdbtool --help"
  const char* help = nullptr;     // the options and what the command does, for COMMAND --help
  bool engine_texts = false;      // every argument and the result are texts of the engine
};

// An argument (UTF-8) as the engine's ANSI text.
std::string EngineText(const std::string& utf8);
// The engine's ANSI text as UTF-8, for a message or a result line.
std::string ShownText(const std::string& ansi);

// What a refused character's message adds in the commands that take --replace.
inline constexpr char kReplaceHint[] = " (--replace stores \"?\" instead)";

// A whole number: all of `text`, decimal digits after an optional '-', within lo..hi.
// False (and `value` untouched) for an empty text, spaces, any other character, or a
// number outside the range.
[[nodiscard]] bool ParseInteger(std::string_view text, int64_t lo, int64_t hi, int64_t* value);

// A usage error (exit code 2) with its message.
CommandResult Fail(std::string message);
inline CommandResult Usage(std::string message) { return Fail(std::move(message)); }
// A data or file error (exit code 1) with its message.
CommandResult Failure(std::string message);
CommandResult Line(std::string line);
// Success after the command wrote its own output.
inline CommandResult Done() { return CommandResult{}; }

// Options every data command takes; main.cpp takes them out of the arguments.
enum class CharsetChoice { kAuto, kOem, kAnsi };
struct ToolOptions {
  bool quiet = false;                            // --quiet: no progress line
  CharsetChoice charset = CharsetChoice::kAuto;  // --oem, --ansi
  std::string env_file;                          // --env FILE
};
const ToolOptions& Options();
// The options as main.cpp (or a benchmark) sets them.
ToolOptions& MutableOptions();

// cmd_values.cpp: pictures, dates and times.
CommandResult RunFormat(const CommandArgs& args);
CommandResult RunDeformat(const CommandArgs& args);
CommandResult RunDay(const CommandArgs& args);
CommandResult RunDate(const CommandArgs& args);
CommandResult RunTime(const CommandArgs& args);
CommandResult RunClock(const CommandArgs& args);

}  // namespace cantaro::tools
