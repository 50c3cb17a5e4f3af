// Writes the seed corpus of the VDB fuzz target: small valid files of several shapes.
// Usage: make_vdb_seeds FOLDER
#include <cstdio>
#include <string>

#include "platform/file.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"

namespace {

using namespace cantaro;

std::string Key(uint32_t n) {
  std::string h;
  vdb::Append32Be(&h, n);
  return h;
}

bool Make(const std::string& path, int records, int data_size, bool leave_announced) {
  std::remove(path.c_str());
  auto f = vdb::VdbFile::Open(
      path, platform::kAccessReadWrite | platform::kShareDenyNone | platform::kOpenCreate);
  if (!f.ok()) return false;
  vdb::VdbFile& file = **f;
  if (!file.NextId().ok()) return false;  // so that even an empty tree writes its header
  for (int i = 0; i < records; ++i) {
    std::string data(static_cast<size_t>(data_size), static_cast<char>('a' + i % 3));
    if (!file.tree().Insert(vdb::Record(Key(static_cast<uint32_t>(i)), data)).ok()) return false;
  }
  if (!file.WriteBack().ok()) return false;
  if (!leave_announced) return file.Truncate().ok();
  // One more change whose write-back stops between its phases.
  if (!file.tree().Delete(Key(1)).ok()) return false;
  if (!file.tree().Insert(vdb::Record(Key(1000), std::string(40, 'n'))).ok()) return false;
  return file.WriteBackPhase1().ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vdb_seeds FOLDER\n");
    return 1;
  }
  std::string dir = argv[1];
  bool ok =
      Make(dir + "/empty_tree.vdb", 0, 0, false) && Make(dir + "/one_leaf.vdb", 5, 6, false) &&
      Make(dir + "/compressed_leaf.vdb", 3, 600, false) &&
      Make(dir + "/two_levels.vdb", 40, 150, false) && Make(dir + "/announced.vdb", 30, 20, true);
  return ok ? 0 : 1;
}
