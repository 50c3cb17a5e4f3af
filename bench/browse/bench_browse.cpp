// The song browse over a large song file: the engine time from one user action to the
// refilled page, that is to the window's redisplay, with the browse's logic driven by a
// host that stands in for the window and delivers the events the logic posts to itself
// (a new selection after a scroll, scroll top or bottom after a thumb drag) the way the
// event loop would.
//
// The song file holds 1,000,000 songs (CANTARO_BENCH_SONGS=n for another count, e.g. a
// reduced run under valgrind). It is kept in $TMPDIR/cantaro_bench_1m (cantaro_bench_<n>
// for other counts) and reused when its record count is right; otherwise it is built
// once through the driver, in LOGOUT transactions of 5000 adds, from a fixed-seed
// generator. A build that passes five minutes (CANTARO_BENCH_BUILD_SECONDS=s for another
// bound) stops at the last whole transaction and the run measures that size (printed);
// the next run goes on adding from there. The list shows kItems rows.
//
// Actions (milliseconds per action, manual time around the action and its events only):
//   OpenBrowse      a new reader and browse, the first refresh through the first page
//   OpenBrowseAndFile  the same, opening the thread's instance of the song file first
//   TabChange/N     from another tab to tab N (1 artist, 2 title, 3 album, 4 media)
//   LineDown        scroll down on the last row: the page shifts by one song
//   PageDown        one page forward
//   ThumbDrag50     the thumb dragged to 50 (located at mark 50 of the order)
//   LocateLetter    an alert key typing a letter (A..Z in turn) in the artist order
//   Find/N          Find of a text in all four fields (the notes included) in the artist
//                   order, to the redisplay of its first page; N 0 dense ("remastered",
//                   in every song's notes), 1 sparse ("velvet harbour", a few hundred
//                   titles), 2 none ("zzqx"). The count that follows is the counter
//                   count_ms, the songs found the counter matches.
//                   3 none in the artist, title and album only (the notes not read).
//   FindPageDown/N  one page forward in such a find (dense and sparse)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/transaction.h"
#include "app/browse_logic.h"
#include "app/browse_view_reader.h"
#include "app/ensure_file_open.h"
#include "app/song_file.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"

namespace {

namespace app = cantaro::app;
namespace access = cantaro::access;
namespace vdb = cantaro::vdb;
namespace w = cantaro::window;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultSongs = 1000000;
constexpr int kBatch = 5000;
constexpr int kItems = 15;
constexpr double kDefaultBuildSeconds = 300;

// CANTARO_BENCH_BUILD_SECONDS=s bounds the build by s seconds instead.
double BuildSeconds() {
  const char* text = std::getenv("CANTARO_BENCH_BUILD_SECONDS");
  const double s = text ? std::atof(text) : 0;
  return s > 0 ? s : kDefaultBuildSeconds;
}

int TargetSongs() {
  static const int count = [] {
    const char* text = std::getenv("CANTARO_BENCH_SONGS");
    const int n = text ? std::atoi(text) : 0;
    return n >= kBatch && n % kBatch == 0 ? n : kDefaultSongs;
  }();
  return count;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_browse: %s failed (error %d)\n", what,
                 cantaro::values::GetErrorCode());
    std::exit(1);
  }
}

// ---- The generated catalogue ---------------------------------------------------------------

// Names built from real-sounding parts: about 25,000 artists (people and bands), titles
// of one to four words, about 60,000 albums, media of a few kinds with file numbers.
class SongGenerator {
 public:
  SongGenerator() : rng_(20261218) {
    for (int i = 0; i < 25000; ++i) artists_.push_back(MakeArtist());
    for (int i = 0; i < 60000; ++i) albums_.push_back(MakeAlbum());
  }

  void Next(app::SongRecord& song, char* notes, int number) {
    const std::string& artist = artists_[Pick(artists_.size())];
    app::StoreField(song.artist, sizeof song.artist, artist);
    app::StoreField(song.title, sizeof song.title, MakeTitle());
    app::StoreField(song.album, sizeof song.album, albums_[Pick(albums_.size())]);
    static const char* kMedia[] = {"CD",  "Vinyl LP", "Vinyl Single", "Cassette",
                                   "MP3", "FLAC",     "DAT",          "MiniDisc"};
    const char* media = kMedia[Pick(std::size(kMedia))];
    app::StoreField(song.media, sizeof song.media, media);
    char file_number[16];
    std::snprintf(file_number, sizeof file_number, "%c%06d", media[0], number % 1000000);
    app::StoreField(song.file_number, sizeof song.file_number, file_number);
    // 1 January 1950 .. 31 December 2025 as day numbers (4 is 1 January 1801).
    song.release_date = 54425 + static_cast<int32_t>(Pick(27759));
    // Made also when not stored, so that the songs that follow are the same either way.
    std::string text = "Recorded at " + Word(kPlaces) + " with " + Word(kFirst) + " " +
                       Word(kLast) + " producing; " + Word(kAdjectives) + " take, " +
                       std::to_string(2 + Pick(7)) + " minutes, remastered for this issue.";
    text.resize(100, ' ');
    if (notes) app::StoreField(notes, app::kSongNotesSize, text);
  }

 private:
  static constexpr const char* kFirst[] = {
      "John",   "Mary",   "Paul",   "Linda",   "George", "Nina", "Ella",    "Miles",
      "Aretha", "Bob",    "Joni",   "Marvin",  "Patsy",  "Ray",  "Billie",  "Frank",
      "Etta",   "Louis",  "Carole", "Stevie",  "Janis",  "Otis", "Dolly",   "Chet",
      "Sarah",  "Hank",   "Dusty",  "Willie",  "Tina",   "Neil", "Roberta", "Van",
      "Joan",   "Curtis", "Grace",  "Lou",     "Bonnie", "Sam",  "Emmylou", "Tom",
      "Diana",  "Elvis",  "Kate",   "Leonard", "Annie",  "Al",   "Dinah",   "Buddy"};
  static constexpr const char* kLast[] = {
      "Smith",    "Johnson", "Williams", "Brown",   "Jones",    "Miller",  "Davis",  "Wilson",
      "Anderson", "Taylor",  "Thomas",   "Moore",   "Jackson",  "Martin",  "Lee",    "Harris",
      "Clark",    "Lewis",   "Walker",   "Hall",    "Young",    "King",    "Wright", "Hill",
      "Green",    "Baker",   "Nelson",   "Carter",  "Mitchell", "Roberts", "Turner", "Phillips",
      "Campbell", "Parker",  "Evans",    "Edwards", "Collins",  "Stewart", "Morris", "Reed",
      "Cook",     "Morgan",  "Bell",     "Murphy",  "Bailey",   "Cooper",  "Howard", "Ward",
      "Cox",      "Diaz",    "Gray",     "James"};
  static constexpr const char* kNouns[] = {
      "Heart",  "Night",    "Road",     "River",  "Rain",    "Fire",   "Moon",    "Sun",
      "Dream",  "Love",     "Train",    "City",   "Blues",   "Song",   "Light",   "Shadow",
      "Wind",   "Ocean",    "Star",     "Home",   "Highway", "Angel",  "Morning", "Summer",
      "Winter", "Garden",   "Mountain", "Time",   "Soul",    "Memory", "Window",  "Bridge",
      "Dance",  "Storm",    "Sky",      "Rose",   "Stone",   "Door",   "Letter",  "Kiss",
      "Tears",  "Midnight", "Harbour",  "Valley", "Echo",    "Flame",  "Wheel"};
  static constexpr const char* kAdjectives[] = {
      "Blue",   "Golden",  "Lonely", "Wild",     "Sweet",    "Broken", "Silver",
      "Little", "Last",    "Crazy",  "Electric", "Quiet",    "Long",   "Red",
      "Dark",   "Bright",  "Lost",   "Endless",  "Restless", "Gentle", "Velvet",
      "Hollow", "Burning", "Secret", "Empty",    "Tender"};
  static constexpr const char* kVerbs[] = {"Running", "Waiting", "Falling", "Dancing", "Dreaming",
                                           "Walking", "Crying",  "Flying",  "Holding", "Leaving",
                                           "Calling", "Burning", "Shining", "Singing", "Drifting"};
  static constexpr const char* kPlaces[] = {"Abbey Lane",    "Sunset Sound",    "Muscle Bay",
                                            "Studio B",      "the Hit Factory", "Rockfield",
                                            "Electric Lady", "Capitol Tower",   "Ocean Way",
                                            "Sound City",    "Criteria",        "Record Plant"};
  static constexpr const char* kBands[] = {"Band",  "Brothers",   "Sisters",    "Quartet",
                                           "Trio",  "Orchestra",  "Singers",    "Ramblers",
                                           "Kings", "Travellers", "Experience", "Project"};

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  template <size_t N>
  std::string Word(const char* const (&words)[N]) {
    return words[Pick(N)];
  }
  std::string MakeArtist() {
    switch (Pick(5)) {
      case 0: return "The " + Word(kAdjectives) + " " + Word(kNouns) + "s";
      case 1: return Word(kLast) + " " + Word(kBands);
      default: return Word(kFirst) + " " + Word(kLast);
    }
  }
  std::string MakeTitle() {
    switch (Pick(6)) {
      case 0: return Word(kNouns);
      case 1: return Word(kAdjectives) + " " + Word(kNouns);
      case 2: return Word(kVerbs) + " in the " + Word(kNouns);
      case 3: return "My " + Word(kAdjectives) + " " + Word(kNouns);
      case 4: return Word(kNouns) + " of " + Word(kNouns);
      default: return Word(kVerbs) + " " + Word(kAdjectives) + " " + Word(kNouns);
    }
  }
  std::string MakeAlbum() {
    switch (Pick(4)) {
      case 0: return Word(kAdjectives) + " " + Word(kNouns) + "s";
      case 1: return "Songs of the " + Word(kNouns);
      case 2: return Word(kNouns) + " " + std::to_string(1 + Pick(9));
      default: return "The " + Word(kAdjectives) + " " + Word(kNouns);
    }
  }

  std::mt19937 rng_;
  std::vector<std::string> artists_, albums_;
};

std::filesystem::path FileDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path dir = tmp && *tmp ? tmp : "/tmp";
  return dir / (TargetSongs() == kDefaultSongs ? std::string("cantaro_bench_1m")
                                               : "cantaro_bench_" + std::to_string(TargetSongs()));
}

int32_t StoredSongs() {
  cantaro::values::ClearError();
  const int32_t count = access::CallFile(vdb::kOpCountRecords, app::SongFile());
  return cantaro::values::GetErrorCode() == 0 ? count : -1;
}

// A build stopped by the time bound leaves its song count here.
constexpr char kBoundedName[] = "bounded_build_count";

int BoundedBuildCount(const std::filesystem::path& dir) {
  int count = -1;
  if (FILE* f = std::fopen((dir / kBoundedName).c_str(), "r")) {
    if (std::fscanf(f, "%d", &count) != 1) count = -1;
    std::fclose(f);
  }
  return count;
}

// Opens (building when needed) the song file on this thread; returns the song count.
int PrepareSongFile() {
  const std::filesystem::path dir = FileDir();
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  int added = 0;
  if (std::filesystem::exists(dir / "krd.VDB")) {
    app::EnsureFileOpen(app::SongFile());
    const int32_t count = StoredSongs();
    if (count == TargetSongs()) {
      std::printf("bench_browse: reusing %s/krd.VDB with %d songs\n", dir.c_str(), count);
      return count;
    }
    if (count > 0 && count == BoundedBuildCount(dir)) {
      added = count;  // a build stopped by the time bound goes on where it stopped
    } else {
      access::CallFile(vdb::kOpCloseFile, app::SongFile());
      std::filesystem::remove(dir / "krd.VDB");
    }
  }
  if (added == 0) {
    std::filesystem::remove(dir / kBoundedName);
    app::EnsureFileOpen(app::SongFile());  // creates the file
  }
  SongGenerator generator;
  app::SongRecord* song = app::SongRecordOf(app::SongFile());
  for (int i = 0; i < added; ++i) {  // the songs already stored, generated again unstored
    app::SongRecord skipped;
    generator.Next(skipped, nullptr, i + 1);
  }
  const int first = added;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (added < TargetSongs() && elapsed() < BuildSeconds()) {
    access::Logout(1, {app::SongFile()});
    Check(cantaro::values::GetErrorCode() == 0, "logout");
    for (int j = 0; j < kBatch; ++j, ++added) {
      generator.Next(*song, app::SongNotesOf(app::SongFile()), added + 1);
      access::CallFile(vdb::kOpAddRecord, app::SongFile());
      Check(cantaro::values::GetErrorCode() == 0, "add");
    }
    access::Commit();
    Check(cantaro::values::GetErrorCode() == 0, "commit");
  }
  const double seconds = elapsed();
  std::printf("bench_browse: added songs %d..%d to %s/krd.VDB in %.1f s (%.0f songs/s)%s\n",
              first + 1, added, dir.c_str(), seconds, (added - first) / seconds,
              added < TargetSongs() ? " -- stopped at the time bound; measuring this size" : "");
  const int32_t count = StoredSongs();
  Check(count == added, "count after build");
  if (added < TargetSongs()) {
    // The next run goes on from here instead of starting over.
    if (FILE* f = std::fopen((dir / kBoundedName).c_str(), "w")) {
      std::fprintf(f, "%d\n", added);
      std::fclose(f);
    }
  } else {
    std::filesystem::remove(dir / kBoundedName);
  }
  return count;
}

// ---- The window stand-in ---------------------------------------------------------------------

class BenchHost : public app::BrowseHost {
 public:
  int Items() override { return kItems; }
  int ListChoice() override { return choice; }
  void SetListChoice(int row) override { choice = row; }
  int Thumb() override { return thumb; }
  void SetThumb(int t) override { shown_thumb = t; }
  bool ScrollBarShown() override { return scroll_bar; }
  void ShowScrollBar(bool shown) override { scroll_bar = shown; }
  void EnableChangeAndDelete(bool) override {}
  int SheetChoice() override { return tab; }
  bool AcceptingAll() override { return false; }
  void Redisplay() override {
    ++redisplays;
    if (first_redisplay == Clock::time_point{}) first_redisplay = Clock::now();
  }
  void WaitCursor(bool) override {}
  int PendingKeyCode() override { return 0; }
  int Popup(std::string_view) override { return 0; }
  void Post(int event, int32_t control) override { posted.push_back({event, control}); }
  void SelectList() override {}
  void Warn(int kind, std::string_view) override {
    std::fprintf(stderr, "bench_browse: warning kind %d\n", kind);
    std::exit(1);
  }
  int RunForm(int) override { return 2; }

  struct Event {
    int event;
    int32_t control;
  };
  int choice = 0;
  int thumb = 0;
  int shown_thumb = 0;
  bool scroll_bar = false;
  int tab = 1;
  long redisplays = 0;
  Clock::time_point first_redisplay{};  // the first since it was reset
  std::deque<Event> posted;
};

struct Browse {
  BenchHost host;
  std::unique_ptr<app::SongViewReader> reader;
  std::unique_ptr<app::BrowseLogic> logic;

  // Delivers what the logic posted to itself, as the window's event loop would.
  void Drain() {
    while (!host.posted.empty()) {
      const BenchHost::Event e = host.posted.front();
      host.posted.pop_front();
      if (e.control != app::kBrowseList) continue;
      if (e.event == w::kEventNewSelection) logic->OnNewSelection();
      else logic->OnScroll(e.event);
    }
  }
  void Open() {
    reader = std::make_unique<app::SongViewReader>();
    logic = std::make_unique<app::BrowseLogic>(*reader, host);
    logic->Refresh();
    Drain();
  }
  void Close() {
    logic.reset();
    reader.reset();
    host = BenchHost{};
  }
};

int& Songs() {
  static int songs = 0;
  return songs;
}

void Prepare() {
  if (Songs() == 0) Songs() = PrepareSongFile();
}

// Times `action` (with the events it posts) and checks that it ended in a redisplay of a
// full page.
template <typename F>
void Timed(benchmark::State& state, Browse& browse, F action) {
  const long before = browse.host.redisplays;
  const auto start = Clock::now();
  action();
  browse.Drain();
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  if (browse.host.redisplays == before || browse.logic->page().size() != kItems) {
    state.SkipWithError("the action did not end in a redisplayed full page");
  }
}

void Finish(benchmark::State& state) { state.counters["songs"] = Songs(); }

void BM_OpenBrowse(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Browse browse;
    Timed(state, browse, [&] { browse.Open(); });
    browse.Close();
  }
  Finish(state);
}

// The same with the thread's own instance of the song file opened first, as a browse
// started on a new thread does (the file is closed between the iterations, not timed).
void BM_OpenBrowseAndFile(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    access::CallFile(vdb::kOpCloseFile, app::SongFile());
    Browse browse;
    Timed(state, browse, [&] {
      app::EnsureFileOpen(app::SongFile());
      browse.Open();
    });
    browse.Close();
  }
  Finish(state);
}

void BM_TabChange(benchmark::State& state) {
  Prepare();
  const int tab = static_cast<int>(state.range(0));
  Browse browse;
  browse.host.tab = tab == 1 ? 2 : 1;
  browse.Open();
  std::mt19937 rng(7);
  for (auto _ : state) {
    // Start from another tab at a page somewhere in the order (not timed).
    browse.host.tab = tab == 1 ? 2 : 1;
    browse.logic->Refresh();
    browse.Drain();
    browse.host.thumb = 2 + static_cast<int>(rng() % 97);
    browse.logic->OnScroll(w::kEventScrollDrag);
    browse.Drain();
    browse.host.choice = 1 + static_cast<int>(rng() % kItems);
    browse.logic->OnNewSelection();
    browse.Drain();
    browse.host.tab = tab;
    Timed(state, browse, [&] { browse.logic->Refresh(); });
  }
  Finish(state);
}

void BM_LineDown(benchmark::State& state) {
  Prepare();
  Browse browse;
  browse.Open();
  browse.host.choice = kItems;
  browse.logic->OnNewSelection();
  for (auto _ : state) {
    Timed(state, browse, [&] { browse.logic->OnScroll(w::kEventScrollDown); });
    if (browse.logic->current_row() != kItems) state.SkipWithError("not on the last row");
  }
  Finish(state);
}

void BM_PageDown(benchmark::State& state) {
  Prepare();
  Browse browse;
  browse.Open();
  for (auto _ : state) {
    const std::string last = browse.logic->page().Last().position;
    Timed(state, browse, [&] { browse.logic->OnScroll(w::kEventPageDown); });
    if (browse.logic->page().Last().position == last) {
      browse.logic->OnScroll(w::kEventScrollTop);  // the end of the order: start over
      browse.Drain();
    }
  }
  Finish(state);
}

void BM_ThumbDrag50(benchmark::State& state) {
  Prepare();
  Browse browse;
  browse.Open();
  for (auto _ : state) {
    browse.logic->OnScroll(w::kEventScrollTop);  // from the top each time (not timed)
    browse.Drain();
    browse.host.thumb = 50;
    Timed(state, browse, [&] { browse.logic->OnScroll(w::kEventScrollDrag); });
  }
  Finish(state);
}

void BM_LocateLetter(benchmark::State& state) {
  Prepare();
  Browse browse;
  browse.Open();
  int letter = 0;
  for (auto _ : state) {
    const char c = static_cast<char>('A' + letter++ % 26);
    Timed(state, browse, [&] { browse.logic->OnAlertKey(c, c); });
  }
  Finish(state);
}

constexpr const char* kFindTexts[] = {"remastered", "velvet harbour", "zzqx", "zzqx"};
// The fields looked in: everywhere, but without the notes for the fourth.
unsigned FindFields(int64_t n) {
  return n == 3 ? app::kFindArtist | app::kFindTitle | app::kFindAlbum : app::kFindEverywhere;
}

void BM_Find(benchmark::State& state) {
  Prepare();
  const char* text = kFindTexts[state.range(0)];
  Browse browse;
  browse.Open();
  double count_ms = 0;
  long matches = 0;
  for (auto _ : state) {
    browse.logic->ShowAll();
    browse.Drain();
    browse.host.first_redisplay = {};
    const auto start = Clock::now();
    browse.logic->Find(text, FindFields(state.range(0)));
    browse.Drain();
    // The count, in the slices the window's timer gives it.
    while (browse.logic->CountStep(40)) {
    }
    const auto end = Clock::now();
    if (browse.host.first_redisplay == Clock::time_point{})
      state.SkipWithError("the find did not redisplay its first page");
    state.SetIterationTime(
        std::chrono::duration<double>(browse.host.first_redisplay - start).count());
    count_ms = std::chrono::duration<double, std::milli>(end - browse.host.first_redisplay).count();
    matches = browse.logic->find_count();
  }
  state.counters["count_ms"] = count_ms;
  state.counters["matches"] = static_cast<double>(matches);
  Finish(state);
}

void BM_FindPageDown(benchmark::State& state) {
  Prepare();
  const char* text = kFindTexts[state.range(0)];
  Browse browse;
  browse.Open();
  browse.logic->Find(text, app::kFindEverywhere);
  browse.Drain();
  for (auto _ : state) {
    const std::string last = browse.logic->page().Last().position;
    Timed(state, browse, [&] { browse.logic->OnScroll(w::kEventPageDown); });
    if (browse.logic->page().Last().position == last) {
      browse.logic->OnScroll(w::kEventScrollTop);  // the end of the find: start over
      browse.Drain();
    }
  }
  Finish(state);
}

BENCHMARK(BM_Find)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPageDown)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBrowse)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBrowseAndFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabChange)->DenseRange(1, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbDrag50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateLetter)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
