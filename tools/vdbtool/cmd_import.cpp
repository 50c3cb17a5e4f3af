// vdbtool import: the rows of a CSV file (UTF-8) added to a table, in transactions of
// --transaction-size rows. Nothing is stored other than as given: a row with text the
// file cannot hold, a value that does not read or fit, stops the import with its row and
// column; the transaction it is in is rolled back, earlier ones stay. An import that
// made the table (or the file) and committed nothing removes it again, so that a refused
// CSV leaves nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/clear.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "platform/charset.h"
#include "platform/file.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/csv.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/fields.h"
#include "tools/vdbtool/output.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "vdb/storage/page_cache.h"

namespace cantaro::tools {

CommandResult RunImport(const CommandArgs& args);

namespace {

// The import's memory (--memory): without --transaction-size the changed pages of its
// transaction take up to seven sixteenths of it in the cache; beyond that pages leave the
// cache as their images, written to a temporary file (read from there again when
// needed; the commit copies them into the song file), until five sixteenths are left: first
// the full pages of records and notes, which nothing changes again, then the pages used
// least lately. What stays in memory of a page so kept is its first header and some
// bookkeeping. The transaction commits when that reaches a sixteenth of the memory, or
// when pages have come back from their images more than sixteen times as often as the
// cache holds changed pages: the keys' pages of a large file change at random, more of
// them than the cache holds, and each return costs a read, a decoding, an encoding and a
// write of the temporary file, which then grows dirty faster than the system writes it
// out (300,000 songs: 145 s without that bound, 39 s with it). A changed page in the
// cache takes about 10 KiB with its records and bookkeeping (measured: 26,730 pages of
// 100,000 songs in one transaction, 282 MiB); those pages are counted, not weighed, so
// the figure is an estimate.
constexpr long kImportMemoryMib = 44;
constexpr size_t kChangedPageMemory = 10 << 10;

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Reads the stored tables of `path` (none when the file does not exist).
bool ReadTables(const std::string& path, RawFile* raw, std::string* error) {
  *raw = RawFile{};
  if (!platform::FileExists(path)) return true;
  if (auto s = OpenRaw(path, kReadShared, raw); !s.ok()) {
    *error = path + ": " + Describe(s);
    return false;
  }
  raw->file.reset();
  return true;
}

}  // namespace

CommandResult RunImport(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  const std::string& csv_path = args[1];
  bool songs = false, replace = false;
  long batch = -1;  // as many rows as the memory allows
  long memory_mib = kImportMemoryMib;
  bool memory_given = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--songs") {
      songs = true;
    } else if (args[i] == "--replace") {
      replace = true;
    } else if (args[i] == "--transaction-size" && i + 1 < args.size()) {
      if (!ParseInteger(args[++i], 0, INT32_MAX, &batch))
        return Usage("--transaction-size needs a number of rows");
    } else if (args[i] == "--memory" && i + 1 < args.size()) {
      memory_given = true;
      if (!ParseInteger(args[++i], 4, INT32_MAX, &memory_mib))
        return Usage("--memory needs a number of MiB, at least 4");
    } else {
      return Usage("unknown option " + args[i]);
    }
  }
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  // A folder opens as a stream that reads nothing; say what it is.
  if (struct stat st{}; ::stat(csv_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Failure("cannot read " + csv_path + ": " + std::strerror(EISDIR));
  std::ifstream in(csv_path, std::ios::binary);
  if (!in) return Failure("cannot read " + csv_path + ": " + std::strerror(errno));
  const int64_t csv_size = SizeOf(csv_path);
  // An eighth of the memory keeps pages read again, seven sixteenths hold the changed
  // pages of a transaction in the cache, a sixteenth what is kept of those that left it;
  // the rest is the program's own and what the allocator cannot give back (with five
  // eighths and an eighth a million songs took 76 MiB, with these 57 MiB).
  // Transactions of a given size are not bounded by the memory, so without --memory they
  // keep the usual reserve: small transactions spread over a large file change pages read
  // shortly before (1000 rows a transaction: 1.6 times SQLite's time with an eighth of
  // 44 MiB, 1.1 times with the usual reserve).
  const size_t memory = static_cast<size_t>(memory_mib) << 20;
  if (batch < 0 || memory_given) vdb::PageCache::SetDefaultReserveBytes(memory / 8);
  const size_t cached_changes = memory * 7 / 16 / kChangedPageMemory;
  const size_t cached_after_images = memory * 5 / 16 / kChangedPageMemory;
  const size_t image_memory = memory / 16;
  const size_t most_taken_back = 16 * cached_changes;

  RawFile raw;
  const bool file_existed = platform::FileExists(target.path);
  if (!ReadTables(target.path, &raw, &error)) return Failure(error);
  // A file this import made and nothing was committed to goes again, whole; so does a
  // 0-byte file that a failed create left.
  bool created = false;
  auto remove_made = [&](DriverTable* table) {
    if (!created) return;
    if (table && table->declared.decl && table->declared.decl->file.driver_object) {
      access::CallFile(vdb::kOpCloseFile, table->file());
      access::CallFile(vdb::kOpRemoveTable, table->file());  // the file goes with its last table
    }
    // What a create that failed half-way left of a file that was not there before.
    if (!file_existed && SizeOf(target.path) >= 0) {
      RawFile left;
      std::string ignored;
      if (table == nullptr || SizeOf(target.path) == 0 ||
          (ReadTables(target.path, &left, &ignored) && left.tables.empty()))
        ::unlink(target.path.c_str());
    }
  };
  if (!raw.Find(target.table)) {
    if (!songs)
      return Failure("the file holds no table " + target.table + " (use --songs to create it)");
    created = true;
    auto song = access::CopyDeclaration(*app::SongFile(), target.name, vdb::kFileThread);
    access::CallFile(vdb::kOpCreateTable, &song->file);
    if (values::GetErrorCode() != 0) {
      std::string why = "creating " + target.path + " failed: " + PostedError();
      access::CallFile(vdb::kOpCloseFile, &song->file);  // discards the driver's state
      remove_made(nullptr);
      return Failure(why);
    }
    if (!ReadTables(target.path, &raw, &error)) return Failure(error);
  }
  const StoredTable* stored = raw.Find(target.table);
  if (!stored) return Failure("the table was not created");
  DriverTable table;
  if (!OpenThroughDriver(target, *stored, kWriteShared, &table, &error)) {
    remove_made(&table);
    return Failure(target.path + ": " + error);
  }
  access::FileDecl* file = table.file();
  vdb::VdbTable* t = table.table();
  const std::vector<Column> columns = Columns(*t, table.declared.song);
  const TextSet set = table.declared.oem ? TextSet::kOem : TextSet::kAnsi;

  auto refuse = [&](const std::string& why) {
    remove_made(&table);
    return Failure(why);
  };
  CsvReader reader(in);
  std::vector<std::string> header;
  if (!reader.Next(&header, &error))
    return refuse(error.empty() ? "the CSV has no header row" : "the header row: " + error);
  std::vector<int> column_of(header.size(), -1);
  for (size_t h = 0; h < header.size(); ++h) {
    std::string name;
    if (!TextFromUtf8(header[h], TextSet::kAnsi, false, &name, &error))
      return refuse("the header's column " + std::to_string(h + 1) + ": " + error);
    column_of[h] = ColumnNamed(columns, name);
    if (column_of[h] < 0 && name.find_first_not_of(' ') == std::string::npos)
      return refuse("the header's column " + std::to_string(h + 1) +
                    " is empty: it names no column (a comma too many?)");
    if (column_of[h] < 0) return refuse("the table has no column " + header[h]);
    for (size_t before = 0; before < h; ++before)
      if (column_of[before] == column_of[h])
        return refuse("the header names " + columns[column_of[h]].label + " twice (columns " +
                      std::to_string(before + 1) + " and " + std::to_string(h + 1) + ")");
  }
  long committed = 0, in_batch = 0, row = 0;
  auto fail_row = [&](const std::string& why) {
    if (access::TransactionActive()) access::Rollback();
    std::string text = "row " + std::to_string(row) + ": " + why + "; " +
                       std::to_string(committed) + " rows committed before it";
    if (committed == 0) remove_made(&table);
    return Failure(text);
  };
  // Every row starts from the cleared record: cleared once, copied for each row (the
  // clearing walks the field list, and bytes no field covers keep what they hold either
  // way).
  if (!access::ClearRecord(file->record, file->record_length,
                           table.declared.decl->field_list.data()))
    return refuse("the record cannot be cleared");
  const std::vector<uint8_t> cleared(file->record, file->record + file->record_length);
  Progress progress("import", "rows", 0);
  std::vector<std::string> fields;
  std::string text, why;
  for (;;) {
    error.clear();
    if (!reader.Next(&fields, &error)) {
      if (!error.empty()) {
        ++row;
        return fail_row(error);
      }
      break;
    }
    ++row;
    if (fields.size() != header.size())
      return fail_row(std::to_string(fields.size()) + " columns where the header has " +
                      std::to_string(header.size()));
    std::memcpy(file->record, cleared.data(), cleared.size());
    for (vdb::VdbMemo& m : t->memos) {
      std::fill(m.buffer.begin(), m.buffer.end(), m.Blob() ? '\0' : ' ');
      m.length = 0;
    }
    for (size_t h = 0; h < fields.size(); ++h) {
      const Column& col = columns[column_of[h]];
      if (!TextFromUtf8(fields[h], set, replace, &text, &why)) {
        // Spreadsheets often save CSV in their own 8-bit set; say what to do about it.
        if (why.find("invalid UTF-8") != std::string::npos)
          why += " (the CSV must be UTF-8: save it as \"CSV UTF-8\")";
        return fail_row("column " + col.label + ": " + why + kReplaceHint);
      }
      if (!SetColumn(*t, col, file->record, text, &why))
        return fail_row("column " + col.label + ": " + why);
    }
    if (batch != 0 && in_batch == 0) {
      access::Logout(1, {file});
      if (values::GetErrorCode() != 0) return fail_row("LOGOUT failed: " + PostedError());
    }
    access::CallFile(vdb::kOpAddRecord, file);
    if (values::GetErrorCode() != 0) return fail_row("adding the record failed: " + PostedError());
    ++in_batch;
    bool full = batch > 0 && in_batch == batch;
    if (batch < 0) {
      vdb::VdbFile* f = t->file;
      if (f->DirtyPageCount() >= cached_changes) {
        if (vdb::Status s = f->KeepChangesAsImages(cached_after_images); !s.ok())
          return fail_row("keeping the changes failed: " + Describe(s));
      }
      full = f->ImageBytes() >= image_memory || f->ImagesTakenBack() >= most_taken_back ||
             f->DirtyPageCount() >= cached_changes;  // none could leave
    }
    if (batch == 0 || full) {
      if (batch != 0) access::Commit();
      if (values::GetErrorCode() != 0) return fail_row("commit failed: " + PostedError());
      committed += in_batch;
      in_batch = 0;
    }
    progress.Update(static_cast<uint64_t>(row), reader.Consumed(),
                    csv_size > 0 ? static_cast<uint64_t>(csv_size) : 0);
  }
  if (in_batch > 0) {
    access::Commit();
    if (values::GetErrorCode() != 0) return fail_row("commit failed: " + PostedError());
    committed += in_batch;
  }
  progress.Finish();
  return Line(std::to_string(committed) + " rows imported");
}

}  // namespace cantaro::tools
