// Fuzz target: a VDB file of arbitrary bytes is opened (read-only, then read-write, so
// that recovery of an announced write-back runs too), every page is decoded, the tree is
// walked both ways, and a record is added and removed again. Anything but a clean refusal
// (error 36, an internal-error status) or success is a fault: a crash, a sanitizer report,
// a hang or a runaway allocation.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file.h"
#include "vdb/storage/vdb_file.h"

namespace {

using cantaro::vdb::Record;
using cantaro::vdb::VdbFile;

const std::string& ScratchPath() {
  static std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdbfuzzXXXXXX";
    int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    atexit([] { unlink(ScratchPath().c_str()); });
    return p;
  }();
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
  FILE* f = fopen(ScratchPath().c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

void Walk(VdbFile& file) {
  (void)file.CheckAll();
  std::string at;
  Record r;
  for (int i = 0; i < 100000; ++i) {
    auto next = file.tree().NextAfter(at, &r);
    if (!next.ok() || !*next) break;
    at = std::string(r.Header());
  }
  at = "\xFF\xFF\xFF\xFF";
  for (int i = 0; i < 1000; ++i) {
    auto prev = file.tree().PreviousBefore(at, &r);
    if (!prev.ok() || !*prev) break;
    at = std::string(r.Header());
  }
}

void Change(VdbFile& file) {
  if (!file.CheckAll().ok()) return;
  const std::string header =
      "\x7F"
      "fuzz";
  Record r;
  auto found = file.tree().Find(header, &r);
  if (!found.ok() || *found) return;
  if (!file.tree().Insert(Record(header, std::string(300, 'z'))).ok()) return;
  if (!file.WriteBack().ok()) return;
  auto gone = file.tree().Delete(header);
  if (!gone.ok()) return;
  (void)file.WriteBack();
  (void)file.CheckAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = cantaro::platform;
  if (!WriteScratch(data, size)) return 0;
  {
    auto file = VdbFile::Open(ScratchPath(), platform::kAccessRead | platform::kShareDenyNone);
    if (file.ok()) Walk(**file);
  }
  {
    auto file = VdbFile::Open(ScratchPath(), platform::kAccessReadWrite | platform::kShareDenyNone);
    if (file.ok()) {
      Walk(**file);
      Change(**file);
    }
  }
  return 0;
}
