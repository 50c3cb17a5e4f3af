// Test helper: compiles definition source text and registers it as one more module of
// the program (a resource table of its own).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "tools/rsc/encoder.h"

namespace cantaro::window::testing {

// Tables stay alive for the whole test program: the registry keeps spans on them.
inline void RegisterModule(const std::string& text, const char* module) {
  static std::deque<std::vector<uint8_t>> data;
  static std::deque<std::string> names;
  static std::deque<std::vector<platform::ResourceEntry>> tables;
  std::string name, error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(rsc::CompileModule(text, name, bytes, error)) << error;
  data.push_back(std::move(bytes));
  names.push_back(name);
  tables.push_back({platform::ResourceEntry{"DABDUMP", names.back().c_str(), data.back().data(),
                                            data.back().size(), module}});
  platform::RegisterResources(tables.back());
}

}  // namespace cantaro::window::testing
