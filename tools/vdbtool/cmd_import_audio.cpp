// vdbtool import-audio FILE DIR... [--songs] [--dry-run] [--replace]: one song per audio file found
// under the folders (app/song_import.h says how a song is made and what is skipped).
//
// The songs are written through the program's own song declaration under FILE's name,
// so that texts are stored in the song file's OEM set exactly as the program stores
// them. With --songs a missing song file (or song table) is created first; --dry-run
// writes nothing and reports what an import would do. A file whose tags (or path) hold a
// character the song file cannot store is skipped, unless --replace stores "?" for it. Every
// skipped file is listed on standard error with its reason, progress goes there too when it is a
// terminal, and the summary line is the result. Exit code 1 when writing failed (whole transactions
// stay in the file), 2 for bad arguments or a file that cannot be opened.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "app/song_file.h"
#include "app/song_import.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/output.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace cantaro::tools {

CommandResult RunImportAudio(const CommandArgs& args);

namespace {

constexpr int kErrNotFound = 2;
constexpr int kErrNotVdb = 36;

std::string DriverError(const char* what) {
  std::string text = ShownText(values::GetErrorText());
  text.erase(text.find_last_not_of(' ') + 1);
  return std::string(what) + " failed: error " + std::to_string(values::GetErrorCode()) + ", " +
         text;
}

void ListSkipped(const app::SkippedFile& skipped, bool refused, Progress& progress) {
  progress.Finish();  // the line is drawn again by the next update
  std::fprintf(stderr, "vdbtool import-audio: skipped %s: %s%s\n", skipped.path.c_str(),
               skipped.reason.c_str(), refused ? kReplaceHint : "");
}

}  // namespace

CommandResult RunImportAudio(const CommandArgs& args) {
  const std::string& name = args[0];
  bool songs = false, dry_run = false, replace = false;
  std::vector<std::string> folders;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--songs") songs = true;
    else if (args[i] == "--dry-run") dry_run = true;
    else if (args[i] == "--replace") replace = true;
    else if (args[i].starts_with("--")) return Fail("unknown option " + args[i]);
    else folders.push_back(args[i]);
  }
  if (folders.empty()) return Fail("no folder to import from");

  // A 0-byte file (what a failed create leaves) is no VDB file here, as in every command,
  // and is not made into a new song file.
  if (Target target; ParseTarget(name, &target)) {
    struct stat st {};
    if (::stat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
      return Failure(target.path + ": " + Describe(vdb::Status::Error(kErrNotVdb)));
  }
  std::unique_ptr<access::OwnedDeclaration> decl =
      access::CopyDeclaration(*app::SongFile(), name, vdb::kFileThread);
  access::FileDecl* file = &decl->file;
  struct Closer {
    access::FileDecl* file;
    ~Closer() {
      if (file->driver_object) access::CallFile(vdb::kOpCloseFile, file);
    }
  } closer{file};
  access::CallFile(vdb::kOpOpenFile, file, {kWriteShared});
  bool opened = values::GetErrorCode() == 0;
  if (!opened && values::GetErrorCode() == kErrNotFound && songs && !dry_run) {
    access::CallFile(vdb::kOpCreateTable, file);
    if (values::GetErrorCode() != 0) return Failure(DriverError("creating the song file"));
    access::CallFile(vdb::kOpOpenFile, file, {kWriteShared});
    opened = values::GetErrorCode() == 0;
  }
  if (!opened && !(dry_run && values::GetErrorCode() == kErrNotFound)) {
    if (values::GetErrorCode() == kErrNotFound)
      return Failure(name + " holds no song file (use --songs to create it)");
    return Failure(DriverError("opening the song file"));
  }
  values::ClearError();

  app::SongImporter importer(file, dry_run, replace);
  std::string error;
  if (opened && !importer.LoadPresent(&error)) return Failure(error);
  const app::FolderScan scan = app::ScanFolders(folders);
  Progress progress("import-audio", "files", scan.files.size());
  for (const app::SkippedFile& skipped : scan.skipped) {
    importer.NoteSkipped(skipped);
    ListSkipped(skipped, false, progress);
  }
  size_t done = 0;
  bool written = true;
  for (const std::string& path : scan.files) {
    const size_t listed = importer.skipped().size();
    const long refused = importer.summary().refused;
    written = importer.ImportFile(path, &error);
    if (!written) break;
    if (importer.skipped().size() > listed)
      ListSkipped(importer.skipped().back(), importer.summary().refused > refused, progress);
    progress.Update(++done);
  }
  if (written) written = importer.Finish(&error);
  progress.Finish();
  const std::string summary = importer.summary().Line(dry_run);
  if (!written) return Failure(error + "; " + summary);
  return Line(summary);
}

}  // namespace cantaro::tools
