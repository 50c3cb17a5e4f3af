// A song report of 10,000 songs (CANTARO_BENCH_REPORT_SONGS for another number), 15 to a
// page: 667 pages written to page files, as the preview has them made.
//
//   BM_ReportEngine          the report engine alone: the songs printed one after the
//                            other as fast as it takes them. engine_pages_per_s is its
//                            pace; ms_per_tick what 25 songs (one timer event of the
//                            report's progress window) cost it, tick_share that against
//                            the hundredth of a second between two events.
//   BM_SongReportInItsWindow the report by artist as the Reports menu runs it, on a song
//                            file of as many songs: its progress window's timer prints 25
//                            songs every hundredth of a second, read through the report's
//                            view. pages_per_s from the start to the preview showing;
//                            pace_share that against the pace the timer allows (2,500
//                            songs a second, 166.7 pages).
//
// Both give the process's resident memory after a tenth of the pages (rss_tenth_MiB),
// after all of them (rss_all_MiB; in the window, after nine tenths, before the preview
// takes memory of its own) and its peak until then (peak_MiB), so that memory that grows
// with the pages shows. Runs on the offscreen platform as the program's first
// procedure; the song file is made once, by vdbtool's import, in
// $TMPDIR/cantaro_bench_report_N and reused; page files go to a folder of their own there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/page_queue.h"
#include "app/report_preview.h"
#include "app/song_file.h"
#include "app/song_reports.h"
#include "platform/gui/draw.h"
#include "platform/gui/gui_thread.h"
#include "platform/thread.h"
#include "report/output_device.h"
#include "report/report.h"
#include "resources/program_resources.h"
#include "tests/reports_app/null_page.h"
#include "tools/vdbtool/command.h"
#include "values/messages.h"
#include "window/definitions/event_codes.h"
#include "window/engine/engine.h"

namespace cantaro::tools {
CommandResult RunImport(const CommandArgs& args);
}  // namespace cantaro::tools

namespace {

namespace gui = cantaro::platform::gui;
namespace w = cantaro::window;
using Clock = std::chrono::steady_clock;

constexpr int kSongsPerTick = 25;
constexpr double kTickSeconds = 0.01;
constexpr int kSongsPerPage = 15;  // 7,281 units of detail area, 458 a song

int Songs() {
  const char* n = std::getenv("CANTARO_BENCH_REPORT_SONGS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 10000;
}
int ExpectedPages() { return (Songs() + kSongsPerPage - 1) / kSongsPerPage; }

// Taken once: the runs point TMPDIR at the page folder.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/cantaro_bench_report_" + std::to_string(Songs());
  }();
  return folder;
}
// Where the page files go (the report makes them in the temporary folder).
std::string PageFolder() { return Folder() + "/pages"; }

// Resident memory now and at its peak, in MiB (from /proc/self/status).
double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n + 1) / 1024.0;
  return 0;
}
double RssMiB() { return StatusMiB("VmRSS"); }
double PeakMiB() { return StatusMiB("VmHWM"); }
// Starts the peak afresh from the present resident memory.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The songs: about 3,000 artists, names with accented letters among them.
struct SongText {
  std::string artist, title, album, media, file_number;
  int32_t release_date;
};
SongText MakeSong(int i) {
  static const char* const kNames[] = {"\xc4rzte",      "Bj\xf6rk",       "Sigur R\xf3s",
                                       "Mot\xf6rhead",  "Caf\xe9 Tacvba", "Ange",
                                       "Hopp\xedpolla", "Zo\xe9"};
  const int artist = (i * 7919) % 3000;
  SongText s;
  s.artist = std::string(kNames[artist % 8]) + " " + std::to_string(artist);
  s.title = std::string(kNames[(i / 8) % 8]) + " song " + std::to_string(i);
  s.album = "Album " + std::to_string(i % 900) + " " + kNames[i % 8];
  s.media = i % 3 ? "CD" : "Vinyl";
  s.file_number = "F" + std::to_string(i);
  s.release_date = 60000 + (i * 37) % 40000;
  return s;
}

void Store(char* field, size_t size, const std::string& text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

// The song file of Songs() songs, made once.
bool MakeSongFile() {
  static const bool made = [] {
    const std::string dir = Folder();
    if (std::filesystem::exists(dir + "/krd.VDB")) return true;
    std::filesystem::create_directories(dir);
    const std::string csv = dir + "/songs.csv";
    {
      std::ofstream out(csv, std::ios::binary);
      out << "Artist,Title,Album,Media,File Number,Release Date,Notes\r\n";
      auto utf8 = [](const std::string& ansi) {
        std::string u;
        for (unsigned char c : ansi) {
          if (c < 0x80) {
            u += static_cast<char>(c);
          } else {
            u += static_cast<char>(0xC0 | c >> 6);
            u += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        return u;
      };
      for (int i = 0; i < Songs(); ++i) {
        const SongText s = MakeSong(i);
        out << utf8(s.artist) << "," << utf8(s.title) << "," << utf8(s.album) << "," << s.media
            << "," << s.file_number << "," << s.release_date << ",Notes of song " << i << "\r\n";
      }
    }
    cantaro::tools::MutableOptions().quiet = true;
    const cantaro::tools::CommandResult r =
        cantaro::tools::RunImport({dir + "/krd", csv, "--songs"});
    if (r.exit_code != 0) std::fprintf(stderr, "import failed: %s\n", r.error.c_str());
    return r.exit_code == 0;
  }();
  return made;
}

using cantaro::testing::NullPage;

// A printer at 600 pixels per inch on A4 with a sixth of an inch unprintable all round,
// as a laser printer is.
class NullPrinter final : public cantaro::report::OutputDevice {
 public:
  cantaro::report::DeviceCaps Caps() const override { return {600, 600, 4760, 6816, 100, 100}; }
  bool StartJob(std::string_view) override { return true; }
  gui::DrawContext* StartPage() override { return &page_; }
  void EndPage() override {}
  void EndJob() override {}

 private:
  NullPage page_;
};

// Page files made so far in the page folder.
int PageFiles() {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PageFolder(), ec))
    if (entry.path().filename().string().rfind("ORV", 0) == 0) ++n;
  return n;
}

void UsePageFolder() {
  std::filesystem::create_directories(PageFolder());
  setenv("TMPDIR", PageFolder().c_str(), 1);
}

void Memory(benchmark::State& state, double tenth, double all, double peak) {
  state.counters["rss_tenth_MiB"] = tenth;
  state.counters["rss_all_MiB"] = all;
  state.counters["peak_MiB"] = peak;
}

void BM_ReportEngine(benchmark::State& state) {
  const std::string tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  UsePageFolder();
  cantaro::app::SongRecord song{};
  void* variables[] = {song.artist,      song.title,         song.album, song.media,
                       song.file_number, &song.release_date, nullptr};
  // The songs' texts are made before the clock runs: the report's work only is timed.
  std::vector<SongText> songs;
  for (int i = 0; i < Songs(); ++i) songs.push_back(MakeSong(i));
  const size_t tenth = static_cast<size_t>(ExpectedPages() / 10);
  double seconds = 0, rss_tenth = 0, rss_all = 0, peak = 0;
  size_t pages = 0;
  for (auto _ : state) {
    auto report =
        cantaro::report::Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", variables);
    report->UseDevice(std::make_unique<NullPrinter>());
    cantaro::app::PageQueue queue;
    if (!report->Open()) {
      state.SkipWithError("the report does not open");
      break;
    }
    report->SetPreviewList(queue.decl());
    ResetPeak();
    const Clock::time_point start = Clock::now();
    for (const SongText& s : songs) {
      Store(song.artist, sizeof song.artist, s.artist);
      Store(song.title, sizeof song.title, s.title);
      Store(song.album, sizeof song.album, s.album);
      Store(song.media, sizeof song.media, s.media);
      Store(song.file_number, sizeof song.file_number, s.file_number);
      song.release_date = s.release_date;
      report->Print();
      if (rss_tenth == 0 && report->PageFiles().size() >= tenth) rss_tenth = RssMiB();
    }
    report->EndPage();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rss_all = RssMiB();
    peak = PeakMiB();
    pages = report->PageFiles().size();
    report->Close();
  }
  if (tmpdir.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", tmpdir.c_str(), 1);
  const double per_tick = seconds / Songs() * kSongsPerTick;
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["engine_pages_per_s"] = seconds > 0 ? static_cast<double>(pages) / seconds : 0;
  state.counters["ms_per_tick"] = per_tick * 1000;
  state.counters["tick_share"] = per_tick / kTickSeconds;
  Memory(state, rss_tenth, rss_all, peak);
}
BENCHMARK(BM_ReportEngine)->Unit(benchmark::kMillisecond)->Iterations(1);

bool WindowShown(const std::string& title) {
  return gui::detail::OnGui([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == title) return true;
    return false;
  });
}

// Waits `ms` with the run lock released, so that the report's thread runs.
void Pause(int ms) {
  cantaro::platform::RunLock().unlock();
  cantaro::platform::SleepMs(ms);
  cantaro::platform::RunLock().lock();
}

void BM_SongReportInItsWindow(benchmark::State& state) {
  if (!MakeSongFile()) {
    state.SkipWithError("the song file could not be made");
    return;
  }
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  const std::string tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  std::filesystem::current_path(Folder());  // the song file is the folder's krd.VDB
  UsePageFolder();
  cantaro::app::SetReportDeviceMaker([] { return std::make_unique<NullPrinter>(); });
  const int tenth = ExpectedPages() / 10;
  double seconds = 0, rss_tenth = 0, rss_all = 0, peak = 0;
  int pages = 0;
  for (auto _ : state) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    ResetPeak();
    rss_tenth = rss_all = 0;
    const Clock::time_point start = Clock::now();
    const int thread = w::Start(
        [done](const std::string& argument) {
          cantaro::app::PrintSongsByArtist(argument);
          *done = true;
        },
        64 * 1024);
    // Until the preview shows: the pages are all made then. The memory is taken as nine
    // tenths of the pages are there: the report's thread lets this one run only while it
    // waits for its timer, and after the last page it sets the preview up first, which
    // takes memory of its own.
    const int most = ExpectedPages() * 9 / 10;
    while (!WindowShown("Report Preview") && !done->load()) {
      Pause(2);
      if (rss_all != 0) continue;
      const int now = PageFiles();
      if (rss_tenth == 0 && now >= tenth) rss_tenth = RssMiB();
      if (now >= most) {
        rss_all = RssMiB();
        peak = PeakMiB();
      }
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pages = PageFiles();
    w::Post(w::kEventAccepted, cantaro::app::kPreviewExit, thread);
    while (!done->load()) Pause(5);
  }
  cantaro::app::SetReportDeviceMaker({});
  std::filesystem::current_path(old_cwd);
  if (tmpdir.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", tmpdir.c_str(), 1);
  const double pages_per_s = seconds > 0 ? pages / seconds : 0;
  const double allowed = kSongsPerTick / kTickSeconds / kSongsPerPage;
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages_per_s;
  state.counters["pace_share"] = pages_per_s / allowed;
  Memory(state, rss_tenth, rss_all, peak);
}
BENCHMARK(BM_SongReportInItsWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Folder();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string runtime_dir;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    // Qt wants a runtime folder of the user's own: one for the run, removed after it.
    runtime_dir = "/tmp/cantaro-bench-report-" + std::to_string(getpid());
    std::filesystem::create_directories(runtime_dir);
    std::filesystem::permissions(runtime_dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
  }
  cantaro::resources::RegisterProgramResources();
  cantaro::values::RegisterMessageTexts();
  const int status = w::RunProgram(argc, argv, [] {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  });
  std::error_code ignored;
  if (!runtime_dir.empty()) std::filesystem::remove_all(runtime_dir, ignored);
  return status;
}
