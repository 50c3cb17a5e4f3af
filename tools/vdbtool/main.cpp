// vdbtool: inspect, check, export, import, repair and pack VDB files, and try pictures,
// dates and expressions from the command line.
//
// Usage: vdbtool [--quiet] [--oem | --ansi] [--env FILE] COMMAND ARGUMENTS...  Arguments
// are UTF-8. Paths are used as given; texts for the engine (pictures, values,
// expressions, bound values, key labels) are converted to the program's ANSI text, and
// its results back (command.h).
// Exit codes: 0 done, 1 a data or file error, 2 a usage error (command.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/output.h"
#include "values/fatal.h"
#include "vdb/storage/page_cache.h"

namespace cantaro::tools {

// The data commands (cmd_info.cpp, cmd_check.cpp, cmd_export.cpp, cmd_import.cpp,
// cmd_repair.cpp) and expressions (cmd_eval.cpp).
CommandResult RunInfo(const CommandArgs& args);
// The runners named in kCommands get only the arguments after the command name. Run has already
// checked their number against the row's min_args and max_args, so a runner may count on at least
// min_args entries. It reports through its CommandResult, which Run turns into output and an exit
// code.
CommandResult RunCheck(const CommandArgs& args);
CommandResult RunExport(const CommandArgs& args);
CommandResult RunImport(const CommandArgs& args);
CommandResult RunDump(const CommandArgs& args);
CommandResult RunRebuild(const CommandArgs& args);
CommandResult RunPack(const CommandArgs& args);
// Run leaves the general options inside these arguments in place, because a word such as --quiet
// may belong to the expression. For eval they count as general options only before the command
// name.
CommandResult RunEval(const CommandArgs& args);
CommandResult RunImportAudio(const CommandArgs& args);  // cmd_import_audio.cpp

namespace {

// A reference, not a copy: TakeGeneralOption writes through it into the object MutableOptions
// returns. Run takes the options while it walks the arguments, so they are set before the command
// starts.
ToolOptions& options = MutableOptions();

// One row per command; a new command is one row here and a cmd_*.cpp file.
constexpr Command kCommands[] = {
    {"format", "PICTURE VALUE", 2, 2, RunFormat, "format a value through a display picture",
     nullptr, true},
    {"deformat", "PICTURE TEXT", 2, 2, RunDeformat, "read typed text back through a picture",
     nullptr, true},
    {"day", "YEAR MONTH DAY", 3, 3, RunDay, "the day number of a date", nullptr, true},
    {"date", "DAYNUMBER", 1, 1, RunDate, "the date of a day number", nullptr, true},
    {"time", "HOURS MINUTES SECONDS HUNDREDTHS", 4, 4, RunTime, "the time value of a time", nullptr,
     true},
    {"clock", "VALUE", 1, 1, RunClock, "the time of a time value", nullptr, true},
    {"info", "FILE", 1, 1, RunInfo, "the file's header, tables, fields, keys and memos"},
    {"check", "FILE", 1, 1, RunCheck, "check the file: header, pages, tree, records and keys",
     "Reads every page and record. Every key value is built again from its record under\n"
     "the file's character set and collation, so keys built under another set are found.\n"
     "Exit code 0 when the file is sound, 1 with one line per problem otherwise."},
    {"export",
     "FILE [--key LABEL | --physical] [--filter EXPR] [--order LIST]\n"
     "                      [--dates iso|day] [--output CSV]",
     1, 11, RunExport, "write a table as CSV (UTF-8)",
     "  --key LABEL      in the order of that key (default: physical order)\n"
     "  --filter EXPR    only the records the expression accepts\n"
     "  --order LIST     sorted by the fields listed (\"-\" before a field: descending)\n"
     "  --dates iso|day  a song file's release date as YYYY-MM-DD (default) or day number\n"
     "  --output CSV     write to CSV (a temporary file renamed when complete), not stdout\n"
     "A physical-order export that meets a damaged file, or finds fewer records than the\n"
     "table counts, says so and ends with exit code 1."},
    {"import", "FILE CSV [--songs] [--transaction-size N] [--memory MIB] [--replace]", 2, 8,
     RunImport, "add the rows of a CSV file (UTF-8) to a table",
     "  --songs               create the file (song table) when it is missing\n"
     "  --transaction-size N  commit every N rows (0: no transactions); without it, the\n"
     "                        import is one transaction while its changes fit --memory\n"
     "  --memory MIB          the memory the import may use (default 44, at least 4)\n"
     "  --replace             store \"?\" for a character the file cannot hold\n"
     "The header names the columns: field labels matched without case, with or without\n"
     "the prefix (\"SNG:ARTIST\", \"artist\"), or the song form's labels (\"File Number\").\n"
     "A song file's release date reads as a day number, YYYY-MM-DD or MM/DD/YYYY.\n"
     "A row that cannot be stored as given (bad UTF-8, a character outside the file's set,\n"
     "a text too long, a date out of range) stops the import with its row and column;\n"
     "its transaction is rolled back, earlier ones stay."},
    {"dump", "FILE", 1, 1, RunDump, "every record of the file's tree, decoded"},
    {"rebuild", "FILE", 1, 1, RunRebuild, "repair every key of every table from its records",
     "Rebuilds each key from the data records whatever its build point says (missing,\n"
     "stale and extra entries, wrong counters) and counts the records again. Needs the\n"
     "file to itself: no other program may have it open."},
    {"pack", "FILE", 1, 1, RunPack, "finish unfinished key builds and cut the file to its length"},
    {"eval", "[--bind NAME=VALUE]... EXPRESSION", 1, -1, RunEval, "evaluate an expression", nullptr,
     true},
    {"import-audio", "FILE DIR... [--songs] [--dry-run] [--replace]", 2, -1, RunImportAudio,
     "add a song for every audio file under the folders (tags read with TagLib)",
     "  --songs    create the song file when it is missing\n"
     "  --dry-run  read and report, write nothing\n"
     "  --replace  store \"?\" for a character the song file cannot hold\n"
     "MP3, FLAC, Ogg Vorbis, Opus, MP4/M4A, WAV, AIFF and WMA files are read; every file\n"
     "skipped is listed with its reason on standard error, among them a file whose tags or\n"
     "path hold a character the song file cannot store. A file already in the catalogue\n"
     "(by its path, or by artist, title and album) is skipped, so a second import adds nothing."},
};

// Shared by PrintUsage and PrintCommandHelp. It must end with a newline, since PrintUsage puts its
// closing sentence directly behind it.
constexpr const char* kGeneralOptions =
    "Options for every data command:\n"
    "  --quiet      no progress line on standard error\n"
    "  --oem        the file's texts are in the OEM character set\n"
    "  --ansi       the file's texts are in the ANSI character set\n"
    "               (default: the song file as the program declares it, OEM; other files ANSI)\n"
    "  --env FILE   the environment file whose collation the keys are built with\n"
    "               (default: cantaro.ENV beside vdbtool, when there is one)\n"
    "FILE is a VDB file (\".VDB\" is added when the name has none), optionally followed by\n"
    "\\!TABLE for one of its tables.\n"
    "Exit codes: 0 done, 1 a data or file error, 2 a usage error.\n";

// The caller chooses the stream: standard output when help was asked for, standard error when the
// command line was wrong, so that a usage error does not mix with redirected results.
void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vdbtool [OPTIONS] COMMAND ARGUMENTS...\n\nCommands:\n");
  for (const Command& command : kCommands)
    std::fprintf(to, "  %-9s %s\n", command.name, command.summary ? command.summary : "");
  std::fprintf(to, "\n%s\"vdbtool COMMAND --help\" describes a command.\n", kGeneralOptions);
}

// The details are optional: a row whose help is null prints its usage line, its summary and the
// general options.
void PrintCommandHelp(const Command& command) {
  std::printf("usage: vdbtool %s %s\n%s\n", command.name, command.usage,
              command.summary ? command.summary : "");
  if (command.help) std::printf("\n%s\n", command.help);
  std::printf("\n%s", kGeneralOptions);
}

// The fatal stop of the engine (a damaged file met while writing): the message on
// standard error, no temporary output left behind, exit code 1.
void StopOnFatal(std::string_view caption, std::string_view text) {
  // This must come before _Exit, which runs no destructors: ~Output would not get the chance to
  // unlink its temporary file.
  RemoveTemporaryOutput();
  // The two views need not end in a zero byte, so each is printed with an explicit length.
  std::fprintf(stderr, "vdbtool: %.*s: %.*s (the file is damaged: see \"vdbtool check\")\n",
               static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
  // _Exit ends the process at once, without destructors or atexit handlers, so nothing more of the
  // engine runs after the fatal stop. Control does not go back to the code that raised it.
  std::_Exit(kExitDataError);
}

// Takes the general option at argv[*at] (and its value); true with *at past it.
bool TakeGeneralOption(int argc, char** argv, int* at) {
  // Works on the index itself, so that an option with a value can take two places. With "--env" at
  // 3 and its file at 4, the index goes to 4 to read the file and leaves as 5. An "--env" that is
  // the last argument has no value and is not taken.
  const std::string a = argv[*at];
  if (a == "--quiet") {
    options.quiet = true;
  } else if (a == "--oem") {
    // --oem and --ansi set the same field, so the later one on the command line wins.
    options.charset = CharsetChoice::kOem;
  } else if (a == "--ansi") {
    options.charset = CharsetChoice::kAnsi;
  } else if (a == "--env" && *at + 1 < argc) {
    options.env_file = argv[++*at];
  } else {
    // The index is unchanged here, so the caller can still read the same argument as a command
    // name or as an argument of the command.
    return false;
  }
  ++*at;
  return true;
}

// Takes the leading options, answers a request for help, then looks the command up in kCommands,
// collects its arguments, runs it and prints its result. Its return value is the exit code of the
// process.
int Run(int argc, char** argv) {
  // Installed before any command runs, so that a fatal stop in a command ends in StopOnFatal.
  values::SetStopBoxHandler(StopOnFatal);
  int first = 1;
  // Options before the command.
  while (first < argc && TakeGeneralOption(argc, argv, &first)) {
  }
  // Nothing but options, or nothing at all, was given: that is a usage error, unlike an explicit
  // "help".
  if (first >= argc) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const char* name = argv[first];
  if (std::strcmp(name, "help") == 0 || std::strcmp(name, "--help") == 0 ||
      std::strcmp(name, "-h") == 0) {
    // "help export" prints the help of that row. A name that matches no row falls through to the
    // general usage and still ends with exit code 0.
    if (first + 1 < argc) {
      for (const Command& command : kCommands)
        if (std::strcmp(argv[first + 1], command.name) == 0) {
          PrintCommandHelp(command);
          return kExitDone;
        }
    }
    PrintUsage(stdout);
    return kExitDone;
  }
  // Every path through the body of a matching row returns, so the code behind the loop is reached
  // only when no name matched.
  for (const Command& command : kCommands) {
    if (std::strcmp(name, command.name) != 0) continue;
    CommandArgs args;
    const bool eval = std::strcmp(name, "eval") == 0;
    // The way back for the conversion of the arguments below: a row with engine_texts gets ANSI
    // arguments and gives ANSI results, which are turned into UTF-8 for printing. The texts of
    // other rows pass unchanged.
    const auto shown = [&](const std::string& text) {
      return command.engine_texts ? platform::AnsiToUtf8(text) : text;
    };
    for (int i = first + 1; i < argc; ++i) {
      std::string a = argv[i];
      // Tested before the arguments are counted, so "vdbtool export --help" works without the file
      // that export requires. This holds for eval too.
      if (a == "--help" || a == "-h") {
        PrintCommandHelp(command);
        return kExitDone;
      }
      // The general options may follow the command too (not inside an expression).
      if (!eval && TakeGeneralOption(argc, argv, &i)) {
        // TakeGeneralOption leaves the index on the next unread argument, and the loop adds one
        // more. With "--env" at 3 and its file at 4 it becomes 5, goes back to 4 here, and the
        // loop continues at 5.
        --i;  // the loop steps past it
        continue;
      }
      args.push_back(command.engine_texts ? platform::Utf8ToAnsi(a) : a);
    }
    const int count = static_cast<int>(args.size());
    // General options are not counted, and a negative max_args means no limit, as for eval with
    // its repeated --bind. The limits count words, not options: the 11 of export are FILE and five
    // options with a value each, the 8 of import are FILE, CSV, two options with a value and two
    // without. A new option needs its row's limit raised.
    if (count < command.min_args || (command.max_args >= 0 && count > command.max_args)) {
      std::fprintf(stderr, "vdbtool %s: expected %s\n", command.name, command.usage);
      return kExitUsage;
    }
    const CommandResult result = command.run(args);
    if (result.exit_code != 0) {
      // Standard output is buffered; flushing it first puts what the command already printed ahead
      // of the error message when both go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, "vdbtool %s: %s\n", command.name, shown(result.error).c_str());
      return result.exit_code;
    }
    // An empty line normally means there is nothing to print here. print_empty marks a result that
    // is itself an empty text, which is still shown as a blank line.
    if (!result.line.empty() || result.print_empty) {
      const std::string line = shown(result.line);
      // Written by length rather than as a C string, so a zero byte inside the result does not cut
      // it short.
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
    std::string error;
    // A full disk or a closed pipe may show only when the buffer is written out. Without this
    // check the command would end with exit code 0 although its output was lost.
    if (!FlushStandardOutput(&error)) {
      std::fprintf(stderr, "vdbtool %s: %s\n", command.name, error.c_str());
      return kExitDataError;
    }
    return kExitDone;
  }
  // Nothing has been converted at this point: the name is printed just as it was typed.
  std::fprintf(stderr, "vdbtool: unknown command \"%s\"\n", name);
  PrintUsage(stderr);
  return kExitUsage;
}

}  // namespace

}  // namespace cantaro::tools

// LeavePagesAtDestruction is called before Run, so the setting is in place before a command can
// use the page cache. The value Run returns becomes the exit status.
int main(int argc, char** argv) {
  // The process ends when the command is done: its pages need not be freed one by one.
  cantaro::vdb::PageCache::LeavePagesAtDestruction();
  return cantaro::tools::Run(argc, argv);
}
