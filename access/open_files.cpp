/*
 * Keeps the process-wide list of open files and a table of driver capabilities keyed by entry
 * function. Registering a file looks its driver up in that table. Both containers are
 * function-local statics, built on first use, so static initializers elsewhere can already call
 * in.
 */
#include "access/open_files.h"

#include <algorithm>
#include <map>

#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

std::map<DriverEntry, DriverCapabilities>& CapabilityTable() {
  static std::map<DriverEntry, DriverCapabilities> table{
      {&vdb::VantorEntry, DriverCapabilities{true, true, true, true, true, true}}};
  return table;
}

}  // namespace

DriverCapabilities CapabilitiesOf(DriverEntry entry) {
  auto& table = CapabilityTable();
  auto it = table.find(entry);
  return it == table.end() ? DriverCapabilities{} : it->second;
}

void SetDriverCapabilities(DriverEntry entry, const DriverCapabilities& capabilities) {
  CapabilityTable()[entry] = capabilities;
}

std::vector<OpenFileEntry>& OpenFiles() {
  static std::vector<OpenFileEntry> entries;
  return entries;
}

// The pointer leads into the vector, so it holds only until an entry is added or removed.
OpenFileEntry* FindOpenFile(FileDecl* file) {
  for (OpenFileEntry& e : OpenFiles())
    if (e.file == file) return &e;
  return nullptr;
}

void RegisterOpenFile(FileDecl* file, int thread) {
  if (FindOpenFile(file)) return;
  // The capabilities are copied at open time; a later SetDriverCapabilities does not reach files
  // already open.
  OpenFiles().push_back({file, thread, false, CapabilitiesOf(file->driver)});
}

void UnregisterOpenFile(FileDecl* file) {
  auto& entries = OpenFiles();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [file](const OpenFileEntry& e) { return e.file == file; }),
                entries.end());
}

}  // namespace cantaro::access
