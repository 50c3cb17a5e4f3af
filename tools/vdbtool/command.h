// The commands of vdbtool. Each command lives in a file of its own (cmd_*.cpp) and is
// listed once in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

namespace cantaro::tools {

// What a command prints: exactly one line of ANSI text (converted to UTF-8 on output).
// A command that fails sets `error` to a message for standard error and returns 2.
struct CommandResult {
  int exit_code = 0;
  std::string line;
  std::string error;
};

// The arguments after the command name, already converted from UTF-8 to ANSI.
using CommandArgs = std::vector<std::string>;

using CommandFunction = CommandResult (*)(const CommandArgs& args);

struct Command {
  const char* name;
  const char* usage;  // the arguments, for the help text
  int min_args;
  int max_args;       // -1: no limit
  CommandFunction run;
};

// A failed command's result: exit code 2 and the message.
CommandResult Fail(std::string message);
CommandResult Line(std::string line);

// cmd_values.cpp: pictures, dates and times.
CommandResult RunFormat(const CommandArgs& args);
CommandResult RunDeformat(const CommandArgs& args);
CommandResult RunDay(const CommandArgs& args);
CommandResult RunDate(const CommandArgs& args);
CommandResult RunTime(const CommandArgs& args);
CommandResult RunClock(const CommandArgs& args);

}  // namespace cantaro::tools
