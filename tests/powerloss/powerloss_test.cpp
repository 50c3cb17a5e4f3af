// Power cuts and I/O errors under every kind of change the catalogue makes.
//
// Each scenario runs once on the recording file layer; the files are then rebuilt as a
// power cut would have left them at every flush boundary and at random instants, with
// random subsets of the unflushed sectors kept (in any order, the last one torn), and
// each state is opened again: recovery must bring it to the songs after the last operation
// that was reported done, or after the one under way, whole; every page must decode, the
// tree verify and every key give the same songs.
//
// The number of random cuts per scenario is CANTARO_POWERLOSS_STATES (a few hundred in
// the quick run, thousands in the long one), the seed CANTARO_POWERLOSS_SEED; a failure
// names the seed and the instant, and the same seed reproduces it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>

#include "tests/powerloss/catalogue.h"
#include "tests/powerloss/sim_disk.h"

namespace cantaro::testing {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

namespace {
const char* const kArtists[] = {"\xC4rzte", "Bj\xF6rk", "Sigur R\xF3s", "ABBA", "Queen"};

}  // namespace

std::string Title(int n) { return "Song " + std::to_string(n); }

int ImportInTransaction(Catalogue& c, Songs* songs, int first, int count) {
  Songs after = *songs;
  access::Logout(1, {c.file(0)});
  if (Catalogue::Error()) return Catalogue::Error();
  for (int n = first; n < first + count; ++n) {
    if (int e = c.Add(0, Title(n), kArtists[n % 5], "Album " + std::to_string(n / 7), &after)) {
      access::Rollback();
      return e;
    }
  }
  access::Commit();
  if (Catalogue::Error()) return Catalogue::Error();
  *songs = after;
  return 0;
}

void AddMany(Catalogue& c, Songs* songs, int first, int count) {
  for (int n = first; n < first + count; ++n)
    ASSERT_EQ(c.Add(0, Title(n), kArtists[n % 5], "Album " + std::to_string(n / 7), songs), 0);
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  {
    Scenario s{"ImportsInTransactions", 1, [](Catalogue&, Songs*) {}, {}};
    for (int t = 0; t < 6; ++t)
      s.steps.push_back(
          [t](Catalogue& c, Songs* songs) { return ImportInTransaction(c, songs, t * 40, 40); });
    all.push_back(std::move(s));
  }
  {
    Scenario s{"SingleAddsChangesDeletes",
               1,
               [](Catalogue& c, Songs* songs) { AddMany(c, songs, 0, 60); },
               {}};
    for (int n = 0; n < 8; ++n) {
      s.steps.push_back([n](Catalogue& c, Songs* songs) {
        return c.Add(0, Title(100 + n), kArtists[n % 5], "Added", songs);
      });
      s.steps.push_back([n](Catalogue& c, Songs* songs) {
        return c.Change(0, Title(n * 7), "Changed" + std::string(static_cast<size_t>(n) * 3, 'x'),
                        songs);
      });
      s.steps.push_back(
          [n](Catalogue& c, Songs* songs) { return c.Delete(0, Title(n * 7 + 3), songs); });
    }
    all.push_back(std::move(s));
  }
  {
    Scenario s{"TwoFileCommits",
               2,
               [](Catalogue& c, Songs* songs) {
                 for (int i = 0; i < 2; ++i)
                   for (int n = 0; n < 20; ++n)
                     ASSERT_EQ(c.Add(i, Title(n), kArtists[n % 5], "First", songs), 0);
               },
               {}};
    for (int t = 0; t < 5; ++t) {
      s.steps.push_back([t](Catalogue& c, Songs* songs) {
        Songs after = *songs;
        access::Logout(1, {c.file(0), c.file(1)});
        if (Catalogue::Error()) return Catalogue::Error();
        int e = 0;
        for (int i = 0; i < 2 && e == 0; ++i) {
          for (int n = 0; n < 10 && e == 0; ++n)
            e = c.Add(i, Title(100 + t * 10 + n), kArtists[n % 5], "Txn " + std::to_string(t),
                      &after);
          if (e == 0) e = c.Change(i, Title(t), "Changed in " + std::to_string(t), &after);
          if (e == 0) e = c.Delete(i, Title(10 + t), &after);
        }
        if (e) {
          access::Rollback();
          return e;
        }
        access::Commit();
        if (Catalogue::Error()) return Catalogue::Error();
        *songs = after;
        return 0;
      });
    }
    all.push_back(std::move(s));
  }
  {
    // Every key built again from the records (FULLBUILD), written back as it goes.
    const int songs_in_file = EnvInt("CANTARO_POWERLOSS_BUILD_SONGS", 600);
    Scenario s{"KeyBuildWithBuildPoints",
               1,
               [songs_in_file](Catalogue& c, Songs* songs) {
                 ASSERT_EQ(ImportInTransaction(c, songs, 0, songs_in_file), 0);
               },
               {},
               true,
               0x12,
               4};
    s.steps.push_back([](Catalogue& c, Songs*) {
      c.SetOption("FULLBUILD=ON");
      access::CallFile(vdb::kOpBuildKeys, c.file(0));
      return Catalogue::Error();
    });
    all.push_back(std::move(s));
  }
  {
    Scenario s{"Pack",
               1,
               [](Catalogue& c, Songs* songs) {
                 ASSERT_EQ(ImportInTransaction(c, songs, 0, 400), 0);
                 for (int n = 0; n < 400; n += 3) ASSERT_EQ(c.Delete(0, Title(n), songs), 0);
               },
               {},
               true,
               0x12,
               2};
    s.steps.push_back([](Catalogue& c, Songs*) {
      c.SetOption("FULLBUILD=ON");
      access::CallFile(vdb::kOpPackFile, c.file(0));
      return Catalogue::Error();
    });
    all.push_back(std::move(s));
  }
  return all;
}

namespace {

// A recorded run of a scenario: the songs after each step and the instant each step was
// reported done.
struct Recording {
  std::vector<Songs> songs;  // [0] before the first step
  std::vector<size_t> done_at;
  std::unique_ptr<SimDisk> disk;
};

void Record(const Scenario& s, Catalogue& c, Recording* r) {
  c.SetMode(s.mode);
  c.Create();
  ASSERT_EQ(c.Open(), 0);
  Songs songs;
  s.setup(c, &songs);
  c.Close();
  r->disk = std::make_unique<SimDisk>();
  ASSERT_EQ(c.Open(), 0);
  r->songs.push_back(songs);
  for (const auto& step : s.steps) {
    ASSERT_EQ(step(c, &songs), 0);
    r->done_at.push_back(r->disk->EventCount());
    r->songs.push_back(songs);
  }
  c.Close();
  r->disk->StopRecording();
}

// Opens the files as they stand and compares them with the songs after step `done` or
// after the step under way; "" when sound.
std::string Verify(const Scenario& s, Catalogue& c, const Recording& r, size_t done,
                   FatalCatcher& fatal) {
  std::string problem;
  if (int e = c.Open()) {
    c.Close();
    return "open failed with " + std::to_string(e) + " " + fatal.Take();
  }
  Songs got = c.Read(&problem, s.keys_may_lag);
  if (s.keys_may_lag && problem.empty()) {
    // The build stopped halfway is finished by building again, and then every key agrees.
    access::CallFile(vdb::kOpBuildKeys, c.file(0));
    if (Catalogue::Error()) problem += "build again: error " + std::to_string(Catalogue::Error());
    (void)c.Read(&problem);
  }
  c.Close();
  problem += fatal.Take();
  if (!problem.empty()) return problem;
  if (got == r.songs[done]) return "";
  if (done + 1 < r.songs.size() && got == r.songs[done + 1]) return "";
  return "the songs are neither those after step " + std::to_string(done) +
         " nor after the next (" + std::to_string(got.size()) + " songs)";
}

struct CutFigures {
  int states = 0;
  int boundaries = 0;
};

void CutEverywhere(const Scenario& s, uint32_t seed, int random_cuts, CutFigures* figures) {
  Catalogue c(s.files);
  Recording r;
  Record(s, c, &r);
  if (::testing::Test::HasFatalFailure()) return;
  FatalCatcher fatal;
  std::mt19937 rng(seed);
  const size_t events = r.disk->EventCount();
  if (EnvInt("CANTARO_POWERLOSS_TRACE", 0)) {
    for (size_t i = 0; i < events; ++i) {
      const auto& e = r.disk->Events()[i];
      std::cout << i << ": file " << e.file << " op " << static_cast<int>(e.op) << " at "
                << e.offset << " bytes " << e.bytes.size() << "\n";
    }
  }
  // Every flush boundary (nothing after it kept, and everything), then random instants.
  std::vector<std::pair<size_t, double>> cuts;
  // Just before a flush the most writes are in doubt: every one of them kept, and random
  // halves and quarters of their sectors in any order with a torn last one.
  for (size_t b : r.disk->FlushBoundaries()) {
    cuts.emplace_back(b, 0.0);
    cuts.emplace_back(b - 1, 1.0);
    for (double keep : {0.25, 0.5, 0.75}) cuts.emplace_back(b - 1, keep);
  }
  figures->boundaries += static_cast<int>(cuts.size());
  const double keeps[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (int i = 0; i < random_cuts; ++i)
    cuts.emplace_back(std::uniform_int_distribution<size_t>(0, events)(rng), keeps[rng() % 5]);
  int failures = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const auto [instant, keep] = cuts[i];
    std::mt19937 state_rng(seed * 7919u + static_cast<uint32_t>(i));
    SimDisk::Restore(r.disk->CutAt(instant, state_rng, keep, keep > 0 && keep < 1));
    size_t done = 0;
    while (done < r.done_at.size() && r.done_at[done] <= instant) ++done;
    std::string problem = Verify(s, c, r, done, fatal);
    ++figures->states;
    if (!problem.empty() && ++failures <= 5)
      ADD_FAILURE() << s.name << ": seed " << seed << ", cut " << i << " at event " << instant
                    << " of " << events << " (keep " << keep << "): " << problem;
  }
}

class PowerLoss : public ::testing::TestWithParam<int> {};

TEST_P(PowerLoss, EveryCutReopensToALastReportedStateWhole) {
  const Scenario s = Scenarios()[static_cast<size_t>(GetParam())];
  const auto seed = static_cast<uint32_t>(EnvInt("CANTARO_POWERLOSS_SEED", 20261219));
  CutFigures figures;
  CutEverywhere(s, seed, EnvInt("CANTARO_POWERLOSS_STATES", 150) / s.state_share, &figures);
  std::cout << s.name << ": " << figures.states << " states (" << figures.boundaries
            << " at flush boundaries)\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerLoss, ::testing::Range(0, 5), [](const auto& info) {
  return std::string(Scenarios()[static_cast<size_t>(info.param)].name);
});

}  // namespace
}  // namespace cantaro::testing
