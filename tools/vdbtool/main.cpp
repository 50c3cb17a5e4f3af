// vdbtool: inspect VDB files and try pictures, dates and expressions from the command line.
//
// Usage: vdbtool COMMAND ARGUMENTS...  Arguments are UTF-8 and converted to the program's
// ANSI text; the result is converted back. Exit code 0 on success, 2 on bad arguments
// (with a message on standard error).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "tools/vdbtool/command.h"
#include "vdb/page_cache.h"

namespace cantaro::tools {

// cmd_data.cpp: VDB files.
CommandResult RunInfo(const CommandArgs& args);
CommandResult RunCheck(const CommandArgs& args);
CommandResult RunExport(const CommandArgs& args);
CommandResult RunImport(const CommandArgs& args);
CommandResult RunDump(const CommandArgs& args);
CommandResult RunEval(const CommandArgs& args);  // cmd_eval.cpp: expressions

namespace {

// One row per command; a new command is one row here and a cmd_*.cpp file.
constexpr Command kCommands[] = {
    {"format", "PICTURE VALUE", 2, 2, RunFormat},
    {"deformat", "PICTURE TEXT", 2, 2, RunDeformat},
    {"day", "YEAR MONTH DAY", 3, 3, RunDay},
    {"date", "DAYNUMBER", 1, 1, RunDate},
    {"time", "HOURS MINUTES SECONDS HUNDREDTHS", 4, 4, RunTime},
    {"clock", "VALUE", 1, 1, RunClock},
    {"info", "FILE", 1, 1, RunInfo},
    {"check", "FILE", 1, 1, RunCheck},
    {"export", "FILE [--key LABEL | --physical] [--filter EXPR] [--order LIST]", 1, 6, RunExport},
    {"import", "FILE CSV [--songs] [--transaction-size N] [--memory MIB]", 2, 7, RunImport},
    {"dump", "FILE", 1, 1, RunDump},
    {"eval", "[--bind NAME=VALUE]... EXPRESSION", 1, -1, RunEval},
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vdbtool COMMAND ARGUMENTS...\n");
  for (const Command& command : kCommands) std::fprintf(to, "  vdbtool %s %s\n", command.name, command.usage);
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    const int count = argc - 2;
    if (count < command.min_args || (command.max_args >= 0 && count > command.max_args)) {
      std::fprintf(stderr, "vdbtool %s: expected %s\n", command.name, command.usage);
      return 2;
    }
    CommandArgs args;
    for (int i = 2; i < argc; ++i) args.push_back(platform::Utf8ToAnsi(argv[i]));
    const CommandResult result = command.run(args);
    if (result.exit_code != 0) {
      std::fprintf(stderr, "vdbtool %s: %s\n", command.name,
                   platform::AnsiToUtf8(result.error).c_str());
      return result.exit_code;
    }
    const std::string line = platform::AnsiToUtf8(result.line);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  std::fprintf(stderr, "vdbtool: unknown command \"%s\"\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}

}  // namespace

CommandResult Fail(std::string message) { return CommandResult{2, std::string(), std::move(message)}; }
CommandResult Line(std::string line) { return CommandResult{0, std::move(line), std::string()}; }

}  // namespace cantaro::tools

int main(int argc, char** argv) {
  // The process ends when the command is done: its pages need not be freed one by one.
  cantaro::vdb::PageCache::LeavePagesAtDestruction();
  return cantaro::tools::Run(argc, argv);
}
