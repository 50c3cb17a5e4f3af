// Importing songs from a music folder of 10,000 tagged files (every format in turn, in
// folders of 100; CANTARO_BENCH_AUDIO_FILES=N for another number), made once in
// $TMPDIR/cantaro_bench_audio_N and reused:
//   BM_ReadTags     the tags of every file through TagLib (files per second)
//   BM_WriteSongs   the songs those tags give, added to a new song file in transactions
//                   of 100, with the duplicate checks (songs per second)
//   BM_ImportFolder the whole import into a new song file: the walk, the reads and the
//                   writes (files per second; the counters split its time between
//                   reading tags and writing songs)
// Rates are per second of wall-clock time: the commits wait for the disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "app/song_import.h"
#include "audio/tags.h"
#include "tests/audio/audio_samples.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace {

namespace fs = std::filesystem;
using cantaro::app::SongImporter;
using cantaro::audio::Format;

long FileCount() {
  const char* text = std::getenv("CANTARO_BENCH_AUDIO_FILES");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? n : 10000;
}

std::string TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// The folder of tagged files, written on first use (a marker says it is complete).
const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    const long count = FileCount();
    const fs::path dir = fs::path(TempDir()) / ("cantaro_bench_audio_" + std::to_string(count));
    const fs::path done = dir / ".complete";
    if (!fs::exists(done)) {
      fs::remove_all(dir);
      constexpr Format kFormats[] = {Format::kMp3, Format::kFlac, Format::kOggVorbis, Format::kOpus,
                                     Format::kMp4, Format::kWav,  Format::kAiff,      Format::kWma};
      for (long i = 0; i < count; ++i) {
        const Format format = kFormats[i % 8];
        const fs::path folder = dir / ("Album " + std::to_string(i / 100));
        fs::create_directories(folder);
        const std::string n = std::to_string(i);
        cantaro::test::WriteSample(
            (folder / ("Song " + n + cantaro::test::SampleExtension(format))).string(), format,
            {.artist = "Björk " + std::to_string(i % 97),
             .title = "Jóga " + n,
             .album = "Homogenic " + std::to_string(i / 100),
             .date = "1997-09-22",
             .comment = "Bench file " + n});
      }
      std::ofstream(done) << "done\n";
    }
    return cantaro::app::ScanFolders({dir.string()}).files;
  }();
  return files;
}

// A new, empty song file for each run.
class NewSongFile {
 public:
  NewSongFile() {
    path_ = TempDir() + "/cantaro_bench_import.VDB";
    fs::remove(path_);
    decl_ = cantaro::access::CopyDeclaration(*cantaro::app::SongFile(), path_,
                                             cantaro::vdb::kFileThread);
    cantaro::access::CallFile(cantaro::vdb::kOpCreateTable, &decl_->file);
    cantaro::access::CallFile(cantaro::vdb::kOpOpenFile, &decl_->file, {0x42});
    if (cantaro::values::GetErrorCode() != 0) std::abort();
  }
  ~NewSongFile() {
    cantaro::access::CallFile(cantaro::vdb::kOpCloseFile, &decl_->file);
    cantaro::access::CloseAllFiles();
    fs::remove(path_);
  }
  cantaro::access::FileDecl* file() { return &decl_->file; }

 private:
  std::string path_;
  std::unique_ptr<cantaro::access::OwnedDeclaration> decl_;
};

void BM_ReadTags(benchmark::State& state) {
  const auto& files = Files();
  for (auto _ : state) {
    long ok = 0;
    for (const std::string& path : files) ok += cantaro::audio::ReadTags(path).ok;
    if (ok != static_cast<long>(files.size())) state.SkipWithError("a file did not read");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_WriteSongs(benchmark::State& state) {
  std::vector<cantaro::app::ImportedSong> songs;
  for (const std::string& path : Files())
    songs.push_back(cantaro::app::SongFromTags(path, cantaro::audio::ReadTags(path).tags));
  for (auto _ : state) {
    state.PauseTiming();
    auto file = std::make_unique<NewSongFile>();
    state.ResumeTiming();
    SongImporter importer(file->file(), false);
    std::string error;
    for (const auto& song : songs)
      if (!importer.AddSong(song, &error)) state.SkipWithError(error.c_str());
    if (!importer.Finish(&error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(songs.size()));
}

void BM_ImportFolder(benchmark::State& state) {
  const std::string folder = fs::path(Files().front()).parent_path().parent_path().string();
  double reading = 0, writing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto file = std::make_unique<NewSongFile>();
    state.ResumeTiming();
    SongImporter importer(file->file(), false);
    std::string error;
    if (!importer.LoadPresent(&error)) state.SkipWithError(error.c_str());
    for (const std::string& path : cantaro::app::ScanFolders({folder}).files)
      if (!importer.ImportFile(path, &error)) state.SkipWithError(error.c_str());
    if (!importer.Finish(&error)) state.SkipWithError(error.c_str());
    if (importer.summary().added != static_cast<long>(Files().size()))
      state.SkipWithError("not every file was added");
    reading += std::chrono::duration<double>(importer.times().reading).count();
    writing += std::chrono::duration<double>(importer.times().writing).count();
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Files().size()));
  state.counters["read_s"] = benchmark::Counter(reading / static_cast<double>(state.iterations()));
  state.counters["write_s"] = benchmark::Counter(writing / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_WriteSongs)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
