// Page I/O through platform::File: random 4 KiB reads and writes on a 64 MiB file, and
// the cost of flushing after one page is written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"

namespace cantaro::platform {
namespace {

// The three benchmarks share one file, which the first of them to run builds before its timed loop
// starts, so the fill is not measured. Each one checks ok() first and reports an error instead of
// timing a file that was not fully set up. Offsets come from generators with fixed seeds, so the
// sequence repeats from run to run. Writes land on whole pages inside the file, so they change its
// contents but never its size.
constexpr size_t kPageSize = 4096;
constexpr uint64_t kFileSize = uint64_t{64} << 20;
constexpr uint64_t kPages = kFileSize / kPageSize;

// One 64 MiB file in the temporary directory, filled once and deleted at exit.
class BenchFile {
 public:
  BenchFile() : path_(CreateTempFile("BENCH")) {
    if (path_.empty() || !file_.Open(path_, kAccessReadWrite | kShareDenyNone)) return;
    std::vector<char> page(kPageSize);
    for (uint64_t p = 0; p < kPages; ++p) {
      // Sets one byte in every 64 to the low byte of p + i: page 1 gets 1, 65, 129, 193 and then 1
      // again. Pages 256 apart are identical.
      for (size_t i = 0; i < kPageSize; i += 64) page[i] = static_cast<char>(p + i);
      if (!file_.WriteAt(p * kPageSize, page.data(), kPageSize)) return;
    }
    // Only a complete fill and a successful flush set ok_; the early returns above leave it false.
    ok_ = file_.Flush();
  }
  ~BenchFile() {
    file_.Close();
    if (!path_.empty()) DeleteFile(path_);
  }
  bool ok() const { return ok_; }
  File& file() { return file_; }

 private:
  std::string path_;
  File file_;
  bool ok_ = false;
};

BenchFile& TheFile() {
  static BenchFile file;
  return file;
}

void BM_FileRandomPageRead(benchmark::State& state) {
  BenchFile& bench = TheFile();
  if (!bench.ok()) return state.SkipWithError("cannot create the 64 MiB file");
  std::mt19937_64 random(42);
  std::vector<char> page(kPageSize);
  for (auto _ : state) {
    // kPages is 16384, so the last possible offset is 16383 * 4096 = 67104768, and that page ends
    // exactly at the end of the file.
    uint64_t offset = (random() % kPages) * kPageSize;
    if (bench.file().ReadAt(offset, page.data(), kPageSize) != kPageSize) {
      return state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(page.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageSize));
}
BENCHMARK(BM_FileRandomPageRead);

void BM_FileRandomPageWrite(benchmark::State& state) {
  BenchFile& bench = TheFile();
  if (!bench.ok()) return state.SkipWithError("cannot create the 64 MiB file");
  std::mt19937_64 random(7);
  std::vector<char> page(kPageSize, 'w');
  for (auto _ : state) {
    uint64_t offset = (random() % kPages) * kPageSize;
    page[0] = static_cast<char>(offset);
    if (!bench.file().WriteAt(offset, page.data(), kPageSize)) {
      return state.SkipWithError("write failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageSize));
}
BENCHMARK(BM_FileRandomPageWrite);

// Writing one page and flushing it to stable storage: what a commit of one page costs.
void BM_FileWritePageAndFlush(benchmark::State& state) {
  BenchFile& bench = TheFile();
  if (!bench.ok()) return state.SkipWithError("cannot create the 64 MiB file");
  std::mt19937_64 random(9);
  std::vector<char> page(kPageSize, 'f');
  for (auto _ : state) {
    uint64_t offset = (random() % kPages) * kPageSize;
    if (!bench.file().WriteAt(offset, page.data(), kPageSize) || !bench.file().Flush()) {
      return state.SkipWithError("write or flush failed");
    }
  }
}
// Wall time is used because a flush mostly waits for the device, which CPU time would leave out.
BENCHMARK(BM_FileWritePageAndFlush)->UseRealTime();

}  // namespace
}  // namespace cantaro::platform

BENCHMARK_MAIN();
