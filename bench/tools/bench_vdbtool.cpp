// vdbtool's export of a song file to CSV, run in process as the command runs: in physical
// order, in the order of a key, and through a filter. The song file of CANTARO_BENCH_SONGS
// songs (default 200,000, each with a line of notes) is made once by vdbtool import in
// $TMPDIR/cantaro_bench_vdbtool and reused; the CSV goes to a file there (written under a
// temporary name and renamed, as --output does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/vdbtool/command.h"

namespace cantaro::tools {
CommandResult RunExport(const CommandArgs& args);
CommandResult RunImport(const CommandArgs& args);
}  // namespace cantaro::tools

namespace {

namespace tools = cantaro::tools;

long Songs() {
  const char* n = std::getenv("CANTARO_BENCH_SONGS");
  return n ? std::atol(n) : 200000;
}

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/cantaro_bench_vdbtool";
}

// The song file, made once for the number of songs asked for.
const std::string& SongFile() {
  static const std::string path = [] {
    const std::string dir = Folder();
    const std::string file = dir + "/songs_" + std::to_string(Songs());
    if (!std::filesystem::exists(file + ".VDB")) {
      std::filesystem::create_directories(dir);
      const std::string csv = dir + "/songs.csv";
      {
        std::ofstream out(csv, std::ios::binary);
        out << "Artist,Title,Album,Media,File Number,Release Date,Notes\r\n";
        for (long i = 0; i < Songs(); ++i)
          out << "Artist " << i % 5000 << ",Title " << i << ",Album " << i % 900 << ",CD,F" << i
              << "," << 60000 + i % 30000 << ",Notes of song " << i << "\r\n";
      }
      tools::CommandResult r =
          tools::RunImport({file, csv, "--songs", "--transaction-size", "10000"});
      if (r.exit_code != 0) std::fprintf(stderr, "import failed: %s\n", r.error.c_str());
    }
    return file;
  }();
  return path;
}

void Export(benchmark::State& state, tools::CommandArgs extra) {
  tools::MutableOptions().quiet = true;
  const std::string& file = SongFile();
  tools::CommandArgs args{file, "--output", Folder() + "/out.csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  for (auto _ : state) {
    tools::CommandResult r = tools::RunExport(args);
    if (r.exit_code != 0) state.SkipWithError(r.error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * Songs());
}

void BM_ExportPhysical(benchmark::State& state) { Export(state, {}); }
void BM_ExportByArtist(benchmark::State& state) { Export(state, {"--key", "SNG:SONGSBYARTIST"}); }
void BM_ExportFiltered(benchmark::State& state) { Export(state, {"--filter", "SNG:MEDIA = 'CD'"}); }

BENCHMARK(BM_ExportPhysical)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExportByArtist)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExportFiltered)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
