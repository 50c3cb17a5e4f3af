// Benchmarks of the VDB container: B-tree inserts of 1,000,000 records of 40 to 200 bytes
// in key order and in random order (written back every 1000 inserts, as a stream of
// operations would be), finds and next-after scans over the result, bytes per record on
// disk, the peak resident memory of the random-order run, and page encode/decode
// throughput with and without compression.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"

namespace {

using namespace cantaro;
using vdb::Record;

// Keys run from 1 to this count. It is also the divisor of the bytes per record and the number of
// records the scan must meet.
constexpr uint32_t kRecords = 1000000;
// Divides kRecords evenly, so the last insert of a run also ends a batch: 1,000 batches in all.
constexpr uint32_t kBatch = 1000;

// The length 5 is passed because the literal begins with zero bytes; read as a C string it would
// be empty. The number follows with its high byte first, so that comparing headers byte by byte
// gives numeric order. A header is 9 bytes long.
std::string Header(uint32_t n) {
  std::string h("\0\0\0\1\xF3", 5);  // a data record of table 1
  vdb::Append32Be(&h, n);
  return h;
}

// Size and content depend on n alone, so a record is the same in every run and insert order. The
// product wraps at 32 bits. For n = 1 its remainder by 161 is 103, which gives 40 + 103 - 9 = 134
// bytes of data, 143 with the header.
std::string Data(uint32_t n) {
  uint32_t size = 40 + (n * 2654435761u) % 161 - 9;  // 40-200 bytes with the header
  std::string d(size, '\0');
  for (uint32_t i = 0; i < size; ++i) d[i] = static_cast<char>('A' + (n + i * 7) % 26);
  return d;
}

// An empty TMPDIR counts as unset. The insert runs and the runs that read their files meet only
// through this path, so both must use the same name.
std::string BenchPath(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/cantaro_bench_" + name + ".VDB";
}

// statm counts in pages and its second number is the resident set: with pages of 4,096 bytes,
// 1,000 pages give 4,000 KB. If the file can't be read, the result is 0.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, resident = 0;
  statm >> pages_total >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::unique_ptr<vdb::VdbFile> Create(const std::string& path) {
  // Records left by an earlier run would otherwise still be in the file. That there may be nothing
  // to remove does not matter.
  std::remove(path.c_str());
  auto f = vdb::VdbFile::Open(
      path, platform::kAccessReadWrite | platform::kShareDenyAll | platform::kOpenCreate);
  return f.ok() ? std::move(*f) : nullptr;
}

// The seed is fixed, so each call with random set gives the same order. The finds therefore ask
// for the records of the random file in the order in which they were inserted.
std::vector<uint32_t> Order(bool random) {
  std::vector<uint32_t> keys(kRecords);
  std::iota(keys.begin(), keys.end(), 1);
  if (random) std::shuffle(keys.begin(), keys.end(), std::mt19937(17));
  return keys;
}

// Inserts all records into a new file; reports records/s, bytes per record on disk and
// the peak resident memory seen during the run.
void InsertAll(benchmark::State& state, bool random, const char* name) {
  std::vector<uint32_t> keys = Order(random);
  std::string path = BenchPath(name);
  double bytes_per_record = 0;
  long peak_kb = 0, start_kb = 0;
  for (auto _ : state) {
    auto f = Create(path);
    if (!f) {
      state.SkipWithError("cannot create the file");
      return;
    }
    // Taken after the key list is made, so that its 4 MB count in the peak but not in the growth.
    start_kb = ResidentKb();
    peak_kb = start_kb;
    for (uint32_t i = 0; i < kRecords; ++i) {
      // Header and data are made inside the timed loop, so the rate includes the cost of making
      // them.
      if (!f->tree().Insert(Record(Header(keys[i]), Data(keys[i]))).ok()) {
        state.SkipWithError("insert failed");
        return;
      }
      if ((i + 1) % kBatch == 0) {
        if (!f->WriteBack().ok()) {
          state.SkipWithError("write-back failed");
          return;
        }
        // Memory is sampled every 20 batches, right after a write-back: 50 samples in a run of
        // 1,000,000 inserts.
        if ((i + 1) % (kBatch * 20) == 0) peak_kb = std::max(peak_kb, ResidentKb());
      }
    }
    if (!f->WriteBack().ok() || !f->Truncate().ok()) state.SkipWithError("write-back failed");
    // The size is read only after Truncate, so that it is the size of the file as cut.
    bytes_per_record = static_cast<double>(std::filesystem::file_size(path)) / kRecords;
  }
  // The library multiplies the value by the iterations and divides by the measured time: one
  // iteration of 4 seconds gives 250,000 records/s.
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["disk_bytes/record"] = bytes_per_record;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["rss_growth_MB"] = static_cast<double>(peak_kb - start_kb) / 1024.0;
}

void BM_InsertRandomOrder(benchmark::State& state) { InsertAll(state, true, "random"); }
void BM_InsertKeyOrder(benchmark::State& state) { InsertAll(state, false, "ordered"); }

// Finds every record of the file written by the insert run named `name`.
void FindAll(benchmark::State& state, const char* name) {
  auto f = vdb::VdbFile::Open(BenchPath(name), platform::kAccessRead | platform::kShareDenyNone);
  if (!f.ok()) {
    state.SkipWithError("run the insert benchmark first");
    return;
  }
  std::vector<uint32_t> keys = Order(true);
  Record r;
  for (auto _ : state) {
    for (uint32_t k : keys) {
      auto found = (*f)->tree().Find(Header(k), &r);
      // A find can succeed as a call and still report no record, so both answers are checked.
      if (!found.ok() || !*found) {
        state.SkipWithError("record missing");
        return;
      }
    }
  }
  state.counters["finds/s"] = benchmark::Counter(static_cast<double>(kRecords),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FindRandomAfterRandomInsert(benchmark::State& state) { FindAll(state, "random"); }
void BM_FindRandomAfterOrderedInsert(benchmark::State& state) { FindAll(state, "ordered"); }

void BM_NextAfterScan(benchmark::State& state) {
  auto f =
      vdb::VdbFile::Open(BenchPath("random"), platform::kAccessRead | platform::kShareDenyNone);
  if (!f.ok()) {
    state.SkipWithError("run the insert benchmark first");
    return;
  }
  uint64_t count = 0;
  for (auto _ : state) {
    // The scan starts from an empty header, which sorts before every other.
    std::string at;
    Record r;
    count = 0;
    while (true) {
      auto next = (*f)->tree().NextAfter(at, &r);
      // An error and the end of the tree both stop the scan here; the count checked after the loop
      // tells a full scan from one cut short.
      if (!next.ok() || !*next) break;
      // The header is copied out because r is filled again by the next call, which needs this one
      // as its starting point.
      at.assign(r.Header());
      ++count;
    }
  }
  if (count != kRecords) state.SkipWithError("scan did not see every record");
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// A full leaf of song-like records: keys with long shared prefixes and blank-padded text.
std::vector<Record> LeafRecords(bool compressible) {
  // The empty first record counts among the 80, so 79 records with data follow, numbered from 2.
  std::vector<Record> records{Record()};
  std::mt19937 rng(5);
  for (uint32_t i = 0; records.size() < 80; ++i) {
    std::string data(124, ' ');
    // The compressible kind has 12 random bytes and 112 blanks, the other 124 random bytes. Both
    // have the same length, so the two pages differ only in how well they compress.
    size_t used = compressible ? 12 : 124;
    for (size_t j = 0; j < used; ++j) data[j] = static_cast<char>(rng());
    records.emplace_back(Header(i + 2), data);
  }
  return records;
}

void PageCoding(benchmark::State& state, bool compressible, bool decode) {
  std::vector<Record> records = LeafRecords(compressible);
  std::vector<const Record*> pointers;
  uint32_t accounted = vdb::kAccountedBase;
  for (const Record& r : records) {
    // The pointers lead into the records vector, which must not grow or go away while they are in
    // use.
    pointers.push_back(&r);
    accounted += static_cast<uint32_t>(r.Length()) + vdb::kAccountedPerRecord;
  }
  std::string page;
  vdb::EncodedSizes sizes;
  // This untimed encoding makes the page that the decode runs read, and the sizes that the
  // counters of both directions need.
  if (!vdb::EncodePage(512, 0, static_cast<uint16_t>(accounted), pointers, {}, &page, &sizes)
           .ok()) {
    state.SkipWithError("encode failed");
    return;
  }
  vdb::PageImage image;
  for (auto _ : state) {
    if (decode) {
      if (!vdb::DecodePage(page, &image).ok()) state.SkipWithError("decode failed");
    } else {
      // A fresh string for each pass, so the encode time includes the growth of its buffer.
      std::string out;
      if (!vdb::EncodePage(512, 0, static_cast<uint16_t>(accounted), pointers, {}, &out).ok())
        state.SkipWithError("encode failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Throughput counts expanded bytes in both directions, so that the compressed and uncompressed
  // runs can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sizes.expanded);
  state.counters["stored/expanded"] = static_cast<double>(sizes.stored) / sizes.expanded;
}

void BM_PageEncodeCompressed(benchmark::State& s) { PageCoding(s, true, false); }
void BM_PageDecodeCompressed(benchmark::State& s) { PageCoding(s, true, true); }
void BM_PageEncodeUncompressed(benchmark::State& s) { PageCoding(s, false, false); }
void BM_PageDecodeUncompressed(benchmark::State& s) { PageCoding(s, false, true); }

// The random-order run comes first so that its peak memory is not another run's.
BENCHMARK(BM_InsertRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(1);
// Both insert runs are registered before the finds and the scan, which open the files they leave
// behind.
BENCHMARK(BM_InsertKeyOrder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindRandomAfterRandomInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindRandomAfterOrderedInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NextAfterScan)->Unit(benchmark::kMillisecond)->Iterations(1);
// The page runs fix no iteration count: a single pass is short, so the library chooses how many to
// time.
BENCHMARK(BM_PageEncodeCompressed);
BENCHMARK(BM_PageDecodeCompressed);
BENCHMARK(BM_PageEncodeUncompressed);
BENCHMARK(BM_PageDecodeUncompressed);

}  // namespace

BENCHMARK_MAIN();
