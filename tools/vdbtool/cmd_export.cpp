// vdbtool export: a table as CSV (UTF-8), in physical or key order, optionally through a
// view (filter, order). A header row of the column labels, then one row per record, each
// ending with CRLF.
#include <sys/stat.h>

#include <string>

#include "access/call.h"
#include "access/view_export.h"
#include "platform/charset.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/csv.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/fields.h"
#include "tools/vdbtool/output.h"
#include "tools/vdbtool/row_writer.h"
#include "values/error.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/driver.h"

namespace cantaro::tools {

CommandResult RunExport(const CommandArgs& args);

namespace {

// The number of records the read should meet: the table's count (physical order) or the
// key's (key order). -1 when it cannot be had.
int64_t ExpectedRows(access::FileDecl* file, access::KeyDecl* key) {
  values::ClearError();  // the counts leave an earlier error (the end of a walk) in place
  int32_t n = key ? access::CallKey(vdb::kOpCountKeyEntries, key)
                  : access::CallFile(vdb::kOpCountRecords, file);
  return values::GetErrorCode() == 0 ? n : -1;
}

// The records a physical-order walk of the table meets (without their memos), or -1 with
// the driver's error posted when the walk fails.
int64_t WalkRecords(access::FileDecl* file) {
  access::CallFile(vdb::kOpSetFileStart, file);
  vdb::AccessBracket bracket(file);
  for (int64_t n = 0;; ++n) {
    access::CallFile(vdb::kOpNoMemoNext, file);
    access::CallFile(vdb::kOpReadNext, file);
    if (values::GetErrorCode() == 33) return n;
    if (values::GetErrorCode() != 0) return -1;
  }
}

}  // namespace

CommandResult RunExport(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string key_label, filter, order, output_path, dates_option;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--key" && has_value) key_label = EngineText(args[++i]);
    else if (a == "--physical") key_label.clear();
    else if (a == "--filter" && has_value) filter = EngineText(args[++i]);
    else if (a == "--order" && has_value) order = EngineText(args[++i]);
    else if (a == "--output" && has_value) output_path = args[++i];
    else if (a == "--dates" && has_value) dates_option = args[++i];
    else return Usage("unknown option " + a);
  }
  if (!dates_option.empty() && dates_option != "iso" && dates_option != "day")
    return Usage("--dates takes iso or day");
  // The CSV is renamed over --output when complete: naming the file exported would replace
  // the catalogue with its own export.
  if (struct stat in{}, out{}; !output_path.empty() && ::stat(target.path.c_str(), &in) == 0 &&
                               ::stat(output_path.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
                               in.st_ino == out.st_ino)
    return Usage("--output " + output_path + " is the file being exported");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  RawFile raw;
  if (auto s = OpenRaw(target.path, kReadShared, &raw); !s.ok())
    return Failure(target.path + ": " + Describe(s));
  raw.file.reset();
  const StoredTable* stored = raw.Find(target.table);
  if (!stored) return Failure("the file holds no table " + target.table);
  DriverTable table;
  if (!OpenThroughDriver(target, *stored, kReadShared, &table, &error)) {
    // Keys whose build is unfinished do not matter to a physical-order export: the file
    // is read denying others write access instead, which the keys' check lets through.
    if (values::GetErrorCode() != 46 || !key_label.empty())
      return Failure(target.path + ": " + error);
    table.Close();
    std::string ignored;
    if (!OpenThroughDriver(target, *stored, kReadDenyWrite, &table, &ignored))
      return Failure(target.path + ": " + error);
  }
  access::FileDecl* file = table.file();
  vdb::VdbTable* t = table.table();
  const std::vector<Column> columns = Columns(*t, table.declared.song);
  const DateForm dates = dates_option == "day" ? DateForm::kDay : DateForm::kIso;
  access::KeyDecl* key = nullptr;
  if (key_label.empty()) {
    access::CallFile(vdb::kOpSetFileStart, file);
  } else {
    key = table.declared.decl->KeyNamed(key_label);
    if (!key) return Usage("no key " + ShownText(key_label));
    access::CallKey(vdb::kOpSetKeyStart, key);
  }
  const bool through_view = !filter.empty() || !order.empty();
  const int64_t expected = ExpectedRows(file, key);
  // With --filter or --order the records come through a view over the file.
  access::ViewReading reading(file);
  if (std::string why = reading.Open(filter, order); !why.empty()) return Usage(ShownText(why));
  Output out;
  if (!out.Open(output_path, &error)) return Failure(error);
  Progress progress("export", "rows", expected > 0 ? static_cast<uint64_t>(expected) : 0);
  std::string row;
  for (size_t c = 0; c < columns.size(); ++c)
    row += (c ? "," : "") + CsvField(platform::AnsiToUtf8(columns[c].label));
  row += "\r\n";
  out.Write(row);
  uint64_t rows = 0;
  int read_error = 0;
  ColumnScratch scratch;
  {
    // The rows become CSV on a thread of their own while the next records are read.
    RowWriter writer(out, columns.size());
    // The records are read as one access of the file, taken again every few hundred
    // reads so that a writer elsewhere never waits long.
    vdb::AccessBracket bracket(file);
    for (;;) {
      read_error = reading.ReadNext();
      if (read_error != 0) break;
      for (const Column& column : columns)
        writer.Field(ColumnView(*t, column, file->record, dates, &scratch));
      writer.EndRow();
      progress.Update(++rows);
    }
    writer.Finish();
  }
  progress.Finish();
  if (read_error != 33) {
    return Failure(target.path + ": reading record " + std::to_string(rows + 1) +
                   " failed: " + PostedError() + "; the export is incomplete");
  }
  // A damaged file can end a walk early without any error: a record whose header was
  // damaged no longer belongs to the table. The count shows it. A view's rows are fewer
  // by design, so behind a view the table is walked once more, in physical order, and
  // that walk is compared with the count.
  const int64_t met = through_view ? WalkRecords(file) : static_cast<int64_t>(rows);
  if (met < 0)
    return Failure(target.path + ": reading the table failed: " + PostedError() +
                   "; the export is incomplete");
  const int64_t counted = through_view ? ExpectedRows(file, nullptr) : expected;
  const int64_t after = through_view ? counted : ExpectedRows(file, key);
  if (counted >= 0 && after == counted && met != counted)
    return Failure(target.path + ": the table counts " + std::to_string(counted) +
                   (key && !through_view ? " key entries" : " records") + ", the export met " +
                   std::to_string(met) + ": the file is damaged (see \"vdbtool check\"); " +
                   "the export is incomplete");
  if (!out.Commit(&error)) return Failure(error);
  return Done();
}

}  // namespace cantaro::tools
