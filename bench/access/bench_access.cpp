// Song records: the VDB engine through the record access layer against SQLite.
//
// Each workload runs once per side ("Ours" and "Sqlite") on the same generated songs: a
// bulk load of 100,000 songs in transactions of 1000, 1,000 durable single adds (SQLite
// with its rollback journal and synchronous=FULL, and with WAL), a full scan in each key
// order, 10,000 point reads by key value and 10,000 "browse page" reads (position a key at
// a random value and read 15 records forward). Scans and pages run as a program runs them,
// under one access of the file, and once more with an access per read. The read workloads
// count the fastest of three runs on either side. After the run the ratio ours/SQLite of
// each workload is printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "values/error.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/driver.h"

namespace {

using cantaro::access::CallFile;
using cantaro::access::CallKey;
using cantaro::access::OwnedDeclaration;
namespace vdb = cantaro::vdb;

// CANTARO_BENCH_SONGS=n runs every workload on n songs instead (a reduced run for
// profiling under valgrind); it must be a multiple of the batch size.
int SongCount() {
  static const int count = [] {
    const char* text = std::getenv("CANTARO_BENCH_SONGS");
    int n = text ? std::atoi(text) : 0;
    return n >= 1000 && n % 1000 == 0 ? n : 100000;
  }();
  return count;
}
const int kSongs = SongCount();
constexpr int kBatch = 1000;
constexpr int kDurableAdds = 1000;
constexpr int kReads = 10000;
constexpr int kPage = 15;

struct Song {
  std::string artist, title, album, media, file_number, notes;
  int32_t date;
};

std::string Word(std::mt19937& rng, int min, int max) {
  static const char* kSyllables[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "vi",
                                     "da", "ge", "an", "or", "el", "us", "ir", "po"};
  std::uniform_int_distribution<int> n(min, max), s(0, 15);
  std::string w;
  for (int i = n(rng); i > 0; --i) w += kSyllables[s(rng)];
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = [] {
    std::mt19937 rng(42);
    std::vector<std::string> artists;
    for (int i = 0; i < 3000; ++i) artists.push_back(Word(rng, 2, 4) + " " + Word(rng, 2, 3));
    std::uniform_int_distribution<int> a(0, 2999), m(0, 9), d(60000, 80000);
    std::vector<Song> out;
    for (int i = 0; i < kSongs; ++i) {
      Song s;
      s.artist = artists[a(rng)];
      s.title = Word(rng, 1, 3) + " " + Word(rng, 1, 3);
      s.album = Word(rng, 2, 4);
      s.media = "Media " + std::to_string(m(rng));
      s.file_number = std::to_string(i);
      s.date = d(rng);
      s.notes = "Recorded " + std::to_string(s.date) + ", " + Word(rng, 3, 5) + " " +
                Word(rng, 3, 5) + " and " + Word(rng, 3, 5) +
                "; remastered from the original tapes for this edition.";
      out.push_back(std::move(s));
    }
    return out;
  }();
  return songs;
}

std::string Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/cantaro_bench_access_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Record(benchmark::State& state, const std::string& side, const std::string& workload,
            double seconds) {
  Seconds()[workload + "/" + side] = seconds;
  state.SetIterationTime(seconds);
}

template <typename F>
double Time(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The read workloads change nothing, so each runs a few times on either side and counts
// its fastest run: on a shared machine a single run's time moves by a third and more.
// CANTARO_BENCH_READ_RUNS=n sets how many (1 for a profile).
int ReadRuns() {
  static const int runs = [] {
    const char* text = std::getenv("CANTARO_BENCH_READ_RUNS");
    int n = text ? std::atoi(text) : 0;
    return n >= 1 ? n : 5;
  }();
  return runs;
}

// The fastest of the runs of `run`, which returns its seconds.
template <typename F>
double Fastest(F run) {
  double best = run();
  for (int i = 1; i < ReadRuns(); ++i) best = std::min(best, run());
  return best;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed (error %d)\n", what, cantaro::values::GetErrorCode());
    std::exit(1);
  }
}

// --- Ours ---------------------------------------------------------------------------------

struct OurFile {
  std::unique_ptr<OwnedDeclaration> decl;
  cantaro::app::SongRecord* record() {
    return reinterpret_cast<cantaro::app::SongRecord*>(decl->file.record);
  }
  void Open(const std::string& name, bool create) {
    decl = cantaro::access::CopyDeclaration(*cantaro::app::SongFile(), name, vdb::kFileThread);
    if (create) {
      CallFile(vdb::kOpCreateTable, &decl->file);
      Check(cantaro::values::GetErrorCode() == 0, "create");
    }
    CallFile(vdb::kOpOpenFile, &decl->file, {0x42});
    Check(cantaro::values::GetErrorCode() == 0, "open");
  }
  void Close() { CallFile(vdb::kOpCloseFile, &decl->file); }
  static void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
  }
  void Fill(const Song& s) {
    auto* r = record();
    Put(r->artist, 30, s.artist);
    Put(r->title, 30, s.title);
    Put(r->album, 30, s.album);
    Put(r->media, 20, s.media);
    Put(r->file_number, 10, s.file_number);
    r->release_date = s.date;
    char* notes = decl->file.memos[0]->buffer;
    Put(notes, cantaro::app::kSongNotesSize, s.notes);
  }
  void Add(const Song& s) {
    Fill(s);
    CallFile(vdb::kOpAddRecord, &decl->file);
    Check(cantaro::values::GetErrorCode() == 0, "add");
  }
};

OurFile& OurSongs() {
  static OurFile file;
  return file;
}

// --- SQLite -------------------------------------------------------------------------------

struct Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close(db);
  }
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, error);
      std::exit(1);
    }
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
      std::exit(1);
    }
    return st;
  }
  void Open(const std::string& path, const char* journal) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    Exec((std::string("PRAGMA journal_mode=") + journal).c_str());
    Exec("PRAGMA synchronous=FULL");
    Exec(
        "CREATE TABLE IF NOT EXISTS songs(id INTEGER PRIMARY KEY, artist TEXT COLLATE NOCASE,"
        " title TEXT COLLATE NOCASE, album TEXT COLLATE NOCASE, media TEXT COLLATE NOCASE,"
        " filenumber TEXT COLLATE NOCASE, releasedate INTEGER, notes TEXT)");
    Exec("CREATE INDEX IF NOT EXISTS by_artist ON songs(artist, title)");
    Exec("CREATE INDEX IF NOT EXISTS by_title ON songs(title, artist)");
    Exec("CREATE INDEX IF NOT EXISTS by_album ON songs(album, artist, title)");
    Exec("CREATE INDEX IF NOT EXISTS by_media ON songs(media, filenumber, title)");
  }
  void Insert(sqlite3_stmt* st, const Song& s) {
    sqlite3_bind_text(st, 1, s.artist.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, s.title.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, s.album.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, s.media.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, s.file_number.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 6, s.date);
    sqlite3_bind_text(st, 7, s.notes.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(st);
  }
};

Db& SqliteSongs() {
  static Db db;
  return db;
}

constexpr const char* kInsert =
    "INSERT INTO songs(artist, title, album, media, filenumber, releasedate, notes)"
    " VALUES(?, ?, ?, ?, ?, ?, ?)";
const char* kOrders[4] = {"artist, title", "title, artist", "album, artist, title",
                          "media, filenumber, title"};

// --- Workloads ------------------------------------------------------------------------------

void BM_BulkLoad_Ours(benchmark::State& state) {
  for (auto _ : state) {
    OurFile& f = OurSongs();
    f.Open(Dir() + "/songs", true);
    Songs();  // made before the clock starts, as for SQLite's load
    double s = Time([&] {
      for (int i = 0; i < kSongs; i += kBatch) {
        cantaro::access::Logout(1, {&f.decl->file});
        for (int j = i; j < i + kBatch; ++j) f.Add(Songs()[j]);
        cantaro::access::Commit();
        Check(cantaro::values::GetErrorCode() == 0, "commit");
      }
    });
    Record(state, "ours", "bulk load 100k", s);
  }
}

void BM_BulkLoad_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    Db& db = SqliteSongs();
    db.Open(Dir() + "/songs.sqlite", "DELETE");
    Songs();
    sqlite3_stmt* st = db.Prepare(kInsert);
    double s = Time([&] {
      for (int i = 0; i < kSongs; i += kBatch) {
        db.Exec("BEGIN");
        for (int j = i; j < i + kBatch; ++j) db.Insert(st, Songs()[j]);
        db.Exec("COMMIT");
      }
    });
    sqlite3_finalize(st);
    Record(state, "sqlite", "bulk load 100k", s);
  }
}

void BM_DurableAdds_Ours(benchmark::State& state) {
  for (auto _ : state) {
    OurFile f;
    f.Open(Dir() + "/durable", true);
    double s = Time([&] {
      for (int i = 0; i < kDurableAdds; ++i) f.Add(Songs()[i]);
    });
    f.Close();
    Record(state, "ours", "1000 durable adds", s);
  }
}

void DurableSqlite(benchmark::State& state, const char* journal, const std::string& workload) {
  for (auto _ : state) {
    Db db;
    db.Open(Dir() + "/durable_" + journal + ".sqlite", journal);
    sqlite3_stmt* st = db.Prepare(kInsert);
    double s = Time([&] {
      for (int i = 0; i < kDurableAdds; ++i) db.Insert(st, Songs()[i]);
    });
    sqlite3_finalize(st);
    Record(state, "sqlite", workload, s);
  }
}
void BM_DurableAdds_SqliteRollbackJournal(benchmark::State& state) {
  DurableSqlite(state, "DELETE", "1000 durable adds");
}
void BM_DurableAdds_SqliteWal(benchmark::State& state) {
  DurableSqlite(state, "WAL", "1000 durable adds (WAL)");
}

// A program reads a scan's records under one access of the file (vdb/driver/access_bracket.h:
// given up and taken again every few hundred reads so that other stations' writers are
// not kept waiting), as the views and the browse's pages do. The variants "an access per
// read" measure each read as an access of its own instead (a lock, a look at the header
// and an unlock per read); they have no SQLite counterpart of their own.
const char* AccessSuffix(bool bracketed) { return bracketed ? "" : ", an access per read"; }

// The read workloads need the songs the bulk loads stored.
void NeedBulkLoad(bool loaded) {
  if (loaded) return;
  std::fprintf(stderr,
               "the read workloads read the bulk loads' songs: include BulkLoad in the"
               " filter\n");
  std::exit(1);
}
OurFile& LoadedOurs() {
  NeedBulkLoad(OurSongs().decl != nullptr);
  return OurSongs();
}
Db& LoadedSqlite() {
  NeedBulkLoad(SqliteSongs().db != nullptr);
  return SqliteSongs();
}

// One run of a read workload on one side; each returns its seconds.
double ScanOurs(int key, bool bracketed) {
  OurFile& f = LoadedOurs();
  int n = 0;
  double s = Time([&] {
    std::optional<vdb::AccessBracket> access;
    if (bracketed) access.emplace(&f.decl->file);
    CallKey(vdb::kOpSetKeyStart, f.decl->Key(key));
    for (;;) {
      CallFile(vdb::kOpReadNext, &f.decl->file);
      if (cantaro::values::GetErrorCode()) break;
      benchmark::DoNotOptimize(f.record()->title[0]);
      ++n;
    }
  });
  Check(n == kSongs, "scan count");
  return s;
}

double ScanSqlite(sqlite3_stmt* st) {
  int n = 0;
  double s = Time([&] {
    sqlite3_reset(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(st, 7));
      ++n;
    }
  });
  Check(n == kSongs, "sqlite scan count");
  return s;
}

std::vector<int> Picks() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, kSongs - 1);
  std::vector<int> picks;
  for (int i = 0; i < kReads; ++i) picks.push_back(pick(rng));
  return picks;
}

double PointReadsOurs(const std::vector<int>& picks) {
  OurFile& f = LoadedOurs();
  return Time([&] {
    for (int i : picks) {
      f.Fill(Songs()[i]);
      CallKey(vdb::kOpGetByKey, f.decl->Key(0));
      Check(cantaro::values::GetErrorCode() == 0, "get by key");
    }
  });
}

double PointReadsSqlite(sqlite3_stmt* st, const std::vector<int>& picks) {
  return Time([&] {
    for (int i : picks) {
      sqlite3_bind_text(st, 1, Songs()[i].artist.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, Songs()[i].title.c_str(), -1, SQLITE_STATIC);
      Check(sqlite3_step(st) == SQLITE_ROW, "sqlite point read");
      benchmark::DoNotOptimize(sqlite3_column_text(st, 7));
      sqlite3_reset(st);
    }
  });
}

double BrowseOurs(const std::vector<int>& picks, bool bracketed) {
  OurFile& f = LoadedOurs();
  return Time([&] {
    for (int i : picks) {
      std::optional<vdb::AccessBracket> access;
      if (bracketed) access.emplace(&f.decl->file);
      f.Fill(Songs()[i]);
      vdb::KeyDecl* key = f.decl->Key(0);
      CallKey(vdb::kOpSetKeyAtValue, key, {cantaro::access::KeyArg(key)});
      for (int r = 0; r < kPage; ++r) {
        CallFile(vdb::kOpReadNext, &f.decl->file);
        if (cantaro::values::GetErrorCode()) break;
      }
    }
  });
}

double BrowseSqlite(sqlite3_stmt* st, const std::vector<int>& picks) {
  return Time([&] {
    for (int i : picks) {
      sqlite3_bind_text(st, 1, Songs()[i].artist.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, Songs()[i].title.c_str(), -1, SQLITE_STATIC);
      while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 7));
      sqlite3_reset(st);
    }
  });
}

// The two sides of a read workload run in turn, each its number of runs, and each counts
// its fastest run: a slow spell of a shared machine then falls on both sides alike
// rather than on one of them.
template <typename Ours, typename Theirs>
void BothSides(benchmark::State& state, const std::string& workload, Ours ours, Theirs theirs) {
  double best_ours = 0, best_theirs = 0;
  for (int i = 0; i < ReadRuns(); ++i) {
    const double a = ours(), b = theirs();
    best_ours = i == 0 ? a : std::min(best_ours, a);
    best_theirs = i == 0 ? b : std::min(best_theirs, b);
  }
  // The benchmark's line shows our side's time (a run's times add up, so only one is set).
  Seconds()[workload + "/sqlite"] = best_theirs;
  Record(state, "ours", workload, best_ours);
}

// range(0): the key (0 to 3).
void BM_ScanByKey(benchmark::State& state) {
  const int key = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Db& db = LoadedSqlite();
    std::string sql = std::string("SELECT * FROM songs ORDER BY ") + kOrders[key];
    sqlite3_stmt* st = db.Prepare(sql.c_str());
    BothSides(
        state, "scan key " + std::to_string(key + 1), [&] { return ScanOurs(key, true); },
        [&] { return ScanSqlite(st); });
    sqlite3_finalize(st);
  }
}

void BM_ScanByKey_AccessPerRead(benchmark::State& state) {
  const int key = static_cast<int>(state.range(0));
  for (auto _ : state) {
    double s = Fastest([&] { return ScanOurs(key, false); });
    Record(state, "ours", "scan key " + std::to_string(key + 1) + AccessSuffix(false), s);
  }
}

void BM_PointReads(benchmark::State& state) {
  const std::vector<int> picks = Picks();
  for (auto _ : state) {
    sqlite3_stmt* st = LoadedSqlite().Prepare(
        "SELECT * FROM songs WHERE artist = ? AND title = ? ORDER BY artist, title LIMIT 1");
    BothSides(
        state, "10000 point reads", [&] { return PointReadsOurs(picks); },
        [&] { return PointReadsSqlite(st, picks); });
    sqlite3_finalize(st);
  }
}

void BM_BrowsePages(benchmark::State& state) {
  const std::vector<int> picks = Picks();
  for (auto _ : state) {
    sqlite3_stmt* st = LoadedSqlite().Prepare(
        "SELECT * FROM songs WHERE (artist, title) >= (?, ?) ORDER BY artist, title LIMIT 15");
    BothSides(
        state, "10000 browse pages", [&] { return BrowseOurs(picks, true); },
        [&] { return BrowseSqlite(st, picks); });
    sqlite3_finalize(st);
  }
}

void BM_BrowsePages_AccessPerRead(benchmark::State& state) {
  const std::vector<int> picks = Picks();
  for (auto _ : state) {
    double s = Fastest([&] { return BrowseOurs(picks, false); });
    Record(state, "ours", std::string("10000 browse pages") + AccessSuffix(false), s);
  }
}

BENCHMARK(BM_BulkLoad_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkLoad_Sqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableAdds_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableAdds_SqliteRollbackJournal)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableAdds_SqliteWal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanByKey)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanByKey_AccessPerRead)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointReads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowsePages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowsePages_AccessPerRead)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintRatios() {
  std::printf("\nratio ours/SQLite (below 1: ours is faster)\n");
  auto& s = Seconds();
  for (auto& [name, ours] : s) {
    if (name.size() < 5 || name.substr(name.size() - 5) != "/ours") continue;
    std::string workload = name.substr(0, name.size() - 5);
    // SQLite's side of a variant ("scan key 1, an access per read") is the plain workload.
    const std::string base = workload.substr(0, workload.find(", "));
    for (const std::string& other : {workload, workload + " (WAL)"}) {
      auto it = s.find((other == workload ? base : other) + "/sqlite");
      if (it != s.end())
        std::printf("  %-42s ours %9.1f ms  sqlite %9.1f ms  ratio %6.2f\n", other.c_str(),
                    ours * 1000, it->second * 1000, ours / it->second);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS %ld MB (both sides, songs in memory included)\n", usage.ru_maxrss / 1024);
  OurSongs().Close();
  for (const auto& entry : std::filesystem::directory_iterator(Dir()))
    if (entry.is_regular_file())
      std::printf("file %-24s %8.1f MB\n", entry.path().filename().c_str(),
                  static_cast<double>(entry.file_size()) / (1 << 20));
  std::filesystem::remove_all(Dir());
  benchmark::Shutdown();
  return 0;
}
