// The table part of vdbtool check, shared with rebuild (which counts what it repairs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vdbtool/data_file.h"
#include "tools/vdbtool/output.h"

namespace cantaro::tools {

// Everything a check finds, one line each (the first thousand kept).
struct Problems {
  std::vector<std::string> lines;
  size_t total = 0;
  size_t key_problems = 0;
  bool keys = false;  // a problem that a rebuild of the keys repairs
  void Add(std::string line) {
    ++total;
    if (lines.size() < 1000) lines.push_back(std::move(line));
  }
  void AddKey(std::string line) {
    keys = true;
    ++key_problems;
    Add(std::move(line));
  }
};

// Checks one table of `file`: every data record's entries in every key (built again
// under the table's character set and collation), every key entry against its record,
// the counters and the build points. `examined` counts the records for `progress`.
void CheckTable(vdb::VdbFile& file, const StoredTable& stored, const std::string& path,
                Problems* problems, Progress* progress, uint64_t* examined);

}  // namespace cantaro::tools
