// vdbtool rebuild and pack.
//
// rebuild: every key of every table (or of the table named) is built again from the data
// records, whatever its build point says: with full build on, a build clears the key's
// entries and counts it anew, so missing, stale and extra entries and wrong counters are
// all repaired. Then the data records are counted again. The table is built while it is
// not open (the build opens it denying others write access for its duration), since an
// open through the driver refuses a key whose build is unfinished.
//
// pack: each table's unfinished builds are finished and the file is cut to its length.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "access/call.h"
#include "tools/vdbtool/check.h"
#include "tools/vdbtool/command.h"
#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/output.h"
#include "values/error.h"
#include "values/messages.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "vdb/records/repair.h"

namespace cantaro::tools {

CommandResult RunRebuild(const CommandArgs& args);
CommandResult RunPack(const CommandArgs& args);

namespace {

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The tables to work on: the one named, or all of them.
bool TablesOf(const Target& target, const std::string& given, RawFile* raw,
              std::vector<const StoredTable*>* out, std::string* error) {
  if (auto s = OpenRaw(target.path, kWriteShared, raw); !s.ok()) {
    *error = target.path + ": " + Describe(s);
    return false;
  }
  const bool named = given.find("\\!") != std::string::npos;
  for (const StoredTable& t : raw->tables)
    if (!named || t.name == target.table) out->push_back(&t);
  if (named && out->empty()) {
    *error = "the file holds no table " + target.table;
    return false;
  }
  return true;
}

// Key problems of the tables, as check finds them.
size_t KeyProblems(const Target& target, const std::vector<std::string>& names) {
  RawFile raw;
  if (!OpenRaw(target.path, kReadShared, &raw).ok()) return 0;
  Problems problems;
  Progress quiet("rebuild: checking", "records", 0);
  uint64_t examined = 0;
  for (const StoredTable& t : raw.tables)
    for (const std::string& n : names)
      if (t.name == n) CheckTable(*raw.file, t, target.path, &problems, &quiet, &examined);
  return problems.key_problems;
}

// The driver's table of `stored`, declared as vdbtool declares it and not open; false
// with `error` set when its definition does not decode.
bool DeclaredTable(const Target& target, const StoredTable& stored, DriverTable* out,
                   std::string* error) {
  Declared declared;
  if (!stored.definition_ok ||
      !DeclarationFor(stored.definition, target.WithTable(stored.name).name, &declared, error)) {
    *error = "table " + stored.name + ": " +
             (error->empty() ? "the definition does not decode" : *error);
    return false;
  }
  out->declared = std::move(declared);
  return true;
}

void SendOption(access::FileDecl* file, const std::string& option) {
  const size_t depth = values::StringStackDepth();
  values::PushCopy(option);
  access::CallFile(vdb::kOpSendOption, file);
  while (values::StringStackDepth() > depth) values::Drop();
}

}  // namespace

CommandResult RunRebuild(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  RawFile raw;
  std::vector<const StoredTable*> tables;
  if (!TablesOf(target, args[0], &raw, &tables, &error)) return Failure(error);
  raw.file.reset();
  std::vector<std::string> names;
  size_t key_total = 0;
  for (const StoredTable* t : tables) {
    names.push_back(t->name);
    key_total += t->definition.keys.size();
  }
  const size_t before = KeyProblems(target, names);
  Progress progress("rebuild", "keys", key_total);
  size_t keys_done = 0, records_total = 0, counters_fixed = 0;
  for (const StoredTable* stored : tables) {
    DriverTable table;
    if (!DeclaredTable(target, *stored, &table, &error)) return Failure(error);
    access::FileDecl* file = table.file();
    for (access::KeyDecl* key : table.declared.decl->key_list) {
      if (key->attributes & vdb::kKeyIndex) {
        ++keys_done;
        continue;
      }
      SendOption(file, "FULLBUILD=ON");
      access::CallKey(vdb::kOpBuildKey, key);
      if (values::GetErrorCode() != 0) {
        progress.Finish();
        std::string label = key->name.text ? std::string(key->name.text, key->name.length) : "?";
        return Failure("table " + stored->name + ", key " + label +
                       ": the rebuild failed: " + PostedError() +
                       (values::GetErrorCode() == values::kMsgDuplicateKey
                            ? ""
                            : " (no other program may have the file open during a rebuild)"));
      }
      progress.Update(++keys_done);
    }
    // The records counted again, with the keys now complete.
    access::CallFile(vdb::kOpOpenFile, file, {static_cast<access::DriverArg>(kWriteExclusive)});
    if (values::GetErrorCode() != 0) return Failure("table " + stored->name + ": " + PostedError());
    uint32_t counted_before = 0, counted = 0;
    if (auto s = vdb::RecountRecords(*table.table(), &counted_before, &counted); !s.ok())
      return Failure("table " + stored->name + ": counting the records failed: " + Describe(s));
    records_total += counted;
    if (counted_before != counted) ++counters_fixed;
  }
  progress.Finish();
  const size_t after = KeyProblems(target, names);
  std::string summary = "rebuilt " + std::to_string(key_total) + " keys of " +
                        std::to_string(tables.size()) +
                        (tables.size() == 1 ? " table" : " tables") + " from " +
                        std::to_string(records_total) + " records: ";
  size_t repaired = before > after ? before - after : 0;
  if (repaired == 0 && counters_fixed == 0) summary += "nothing needed repair";
  else summary += std::to_string(repaired + counters_fixed) + " problems repaired";
  if (after != 0)
    return Failure(summary + "; " + std::to_string(after) + " remain (see vdbtool check)");
  return Line(summary);
}

CommandResult RunPack(const CommandArgs& args) {
  Target target;
  if (!ParseTarget(args[0], &target)) return Usage("no file name");
  std::string error;
  if (!StartDataLocale(&error)) return Failure(error);
  RawFile raw;
  std::vector<const StoredTable*> tables;
  if (!TablesOf(target, args[0], &raw, &tables, &error)) return Failure(error);
  raw.file.reset();
  const int64_t size_before = SizeOf(target.path);
  Progress progress("pack", "tables", tables.size());
  size_t done = 0;
  for (const StoredTable* stored : tables) {
    DriverTable table;
    if (!DeclaredTable(target, *stored, &table, &error)) return Failure(error);
    access::CallFile(vdb::kOpPackFile, table.file());
    if (values::GetErrorCode() != 0)
      return Failure("table " + stored->name + ": packing failed: " + PostedError() +
                     " (no other program may have the file open while it is packed)");
    progress.Update(++done);
  }
  progress.Finish();
  return Line("packed " + std::to_string(tables.size()) +
              (tables.size() == 1 ? " table" : " tables") + ": " + std::to_string(size_before) +
              " bytes before, " + std::to_string(SizeOf(target.path)) + " bytes after");
}

}  // namespace cantaro::tools
