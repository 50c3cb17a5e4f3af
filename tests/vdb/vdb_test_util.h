// Helpers shared by the VDB tests: a private temporary folder, file bytes, and a model of
// a tree's content to compare with.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/file.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::vdb::testing {

// A record header of the tests' trees: the number n in four big-endian bytes, so that
// headers sort as their numbers.
inline std::string Key(uint32_t n) {
  std::string h;
  Append32Be(&h, n);
  return h;
}

class TempDir {
 public:
  TempDir() {
    std::string base = std::filesystem::temp_directory_path() / "vdbtestXXXXXX";
    char* made = mkdtemp(base.data());
    if (made) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline constexpr unsigned kReadWrite = platform::kAccessReadWrite | platform::kShareDenyNone;
inline constexpr unsigned kCreate = kReadWrite | platform::kOpenCreate;
inline constexpr unsigned kReadOnly = platform::kAccessRead | platform::kShareDenyNone;

using Model = std::map<std::string, std::string>;

// Every record of the tree (the empty one excepted), in order; fails the test on error.
inline Model Contents(VdbFile& file) {
  Model m;
  std::string at;
  Record r;
  while (true) {
    auto found = file.tree().NextAfter(at, &r);
    EXPECT_TRUE(found.ok()) << found.status().ToString();
    if (!found.ok() || !*found) break;
    at = std::string(r.Header());
    m[at] = std::string(r.Data());
  }
  return m;
}

inline std::unique_ptr<VdbFile> OpenOrDie(const std::string& path, unsigned mode,
                                          CommitUndecided undecided = {}) {
  auto f = VdbFile::Open(path, mode, {}, std::move(undecided));
  EXPECT_TRUE(f.ok()) << f.status().ToString();
  return f.ok() ? std::move(*f) : nullptr;
}

}  // namespace cantaro::vdb::testing
