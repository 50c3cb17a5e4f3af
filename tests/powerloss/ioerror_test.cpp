// I/O errors at every read, write, flush and truncate of each scenario, and calls that are
// interrupted or come back short: the operation that meets an error reports it as the
// system error it is, nothing is reported done that was not, and once the fault clears the
// next operation works and the files hold whole states.
//
// A failed flush also loses what it could not write (the file layer puts the file back to
// what was last flushed), as a disk that drops the pages of a failed flush does: an
// engine that trusts its cache after the failure then writes on top of pages that are
// not there.
//
// The quick run tries a spread of fault positions; CANTARO_IOERROR_ALL=1 tries every one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "platform/file.h"
#include "tests/powerloss/catalogue.h"
#include "tests/powerloss/sim_disk.h"

namespace cantaro::testing {
namespace {

// The files of the folder, by name, to start each run from the same state.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[entry.path().string()] = s.str();
  }
  return files;
}

void Reset(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    std::filesystem::remove(entry.path());
  SimDisk::Restore(files);
}

// What a fault is posted as.
int ExpectedError(IoOp op, int error) {
  if (error == ENOSPC) return 339;       // "Handle Disk Full"
  return op == IoOp::kRead ? 330 : 329;  // "Read Fault", "Write Fault"
}

const char* OpName(IoOp op) {
  switch (op) {
    case IoOp::kRead: return "read";
    case IoOp::kWrite: return "write";
    case IoOp::kFlush: return "flush";
    case IoOp::kTruncate: return "truncate";
  }
  return "?";
}

struct Figures {
  int runs = 0;
  int faults = 0;
};

// Runs the steps of `s` with the fault set up by `arm`; answers what went wrong ("" when
// all is well).
std::string RunWithFault(const Scenario& s, Catalogue& c, const std::vector<Songs>& states,
                         const std::function<void(SimDisk&)>& arm, int expected,
                         FatalCatcher& fatal, Figures* figures) {
  SimDisk disk;
  if (int e = c.Open()) return "open before the fault: " + std::to_string(e);
  disk.ResetFaults();
  arm(disk);
  Songs songs = states[0];
  size_t done = 0;
  int error = 0;
  for (const auto& step : s.steps) {
    error = step(c, &songs);
    if (error) break;
    ++done;
  }
  figures->faults += static_cast<int>(disk.FaultsInjected());
  disk.ResetFaults();
  std::string problem = fatal.Take();
  // A fault while a LOGOUT joins the files is posted as the failed LOGOUT (48).
  if (error != 0 && error != expected && error != 48)
    problem += "posted " + std::to_string(error) + " instead of " + std::to_string(expected) + "; ";
  // The next operation after the fault works.
  Songs after_states[2] = {states[done],
                           done + 1 < states.size() ? states[done + 1] : states[done]};
  int next = c.Add(0, "After the fault", "\xC4rzte", "Next", nullptr);
  if (next != 0) problem += "the next operation failed with " + std::to_string(next) + "; ";
  for (Songs& a : after_states) a[Catalogue::Name(0, "After the fault")] = "\xC4rzte|Next";
  c.Close();
  if (int e = c.Open()) {
    c.Close();
    return problem + "reopen failed with " + std::to_string(e) + " " + fatal.Take();
  }
  Songs got = c.Read(&problem, s.keys_may_lag);
  if (s.keys_may_lag && problem.empty()) {
    // A build that failed halfway is finished by building again.
    access::CallFile(vdb::kOpBuildKeys, c.file(0));
    if (Catalogue::Error()) problem += "build again: error " + std::to_string(Catalogue::Error());
    (void)c.Read(&problem);
  }
  c.Close();
  problem += fatal.Take();
  if (got != after_states[0] && got != after_states[1])
    problem += std::to_string(done) + " steps reported done, but the files hold " +
               std::to_string(got.size()) + " songs, as after none of them; ";
  ++figures->runs;
  return problem;
}

// System errors reach the user as 300 + their number with the system error's own text,
// never as a file error of the same number or as an unknown error.
TEST(SystemErrors, ArePostedWithTheirOwnTexts) {
  struct Case {
    IoOp op;
    int error;
    int code;
    const char* text;
  };
  const Case cases[] = {{IoOp::kWrite, ENOSPC, 339, "Handle Disk Full"},
                        {IoOp::kWrite, EIO, 329, "Write Fault"},
                        {IoOp::kFlush, EIO, 329, "Write Fault"},
                        {IoOp::kFlush, EDQUOT, 339, "Handle Disk Full"},
                        {IoOp::kRead, EIO, 330, "Read Fault"}};
  for (const Case& k : cases) {
    Catalogue c(1);
    c.Create();
    ASSERT_EQ(c.Open(), 0);
    Songs songs;
    for (int n = 0; n < 30; ++n) ASSERT_EQ(c.Add(0, Title(n), "Bj\xF6rk", "Post", &songs), 0);
    c.Close();
    SimDisk disk;
    ASSERT_EQ(c.Open(), 0);
    disk.ResetFaults();
    disk.FailAt(k.op, 1, k.error, true);
    EXPECT_EQ(c.Add(0, "One more", "Sigur R\xF3s", "Post", nullptr), k.code);
    std::string text = values::GetErrorText();
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), k.text) << k.code;
    disk.ResetFaults();
    c.Close();
  }
}

class IoErrors : public ::testing::TestWithParam<int> {};

TEST_P(IoErrors, EveryFaultIsReportedAndTheFileStaysWhole) {
  const Scenario s = Scenarios()[static_cast<size_t>(GetParam())];
  const bool all = EnvInt("CANTARO_IOERROR_ALL", 0) != 0;
  Catalogue c(s.files);
  c.SetMode(s.mode);
  c.Create();
  ASSERT_EQ(c.Open(), 0);
  std::vector<Songs> states(1);
  s.setup(c, &states[0]);
  c.Close();
  const auto start = Snapshot(c.dir());
  // A clean run counts the calls and gives the songs after each step.
  int64_t calls[4] = {};
  {
    SimDisk disk;
    ASSERT_EQ(c.Open(), 0);
    disk.ResetFaults();
    Songs songs = states[0];
    for (const auto& step : s.steps) {
      ASSERT_EQ(step(c, &songs), 0);
      states.push_back(songs);
    }
    for (int op = 0; op < 4; ++op) calls[op] = disk.Calls(static_cast<IoOp>(op));
    c.Close();
  }
  FatalCatcher fatal;
  Figures figures;
  int failures = 0;
  for (IoOp op : {IoOp::kRead, IoOp::kWrite, IoOp::kFlush, IoOp::kTruncate}) {
    const int64_t count = calls[static_cast<int>(op)];
    const int64_t stride = all ? 1 : std::max<int64_t>(1, count * s.state_share / 10);
    for (int error : {EIO, ENOSPC}) {
      if (op == IoOp::kRead && error == ENOSPC) continue;
      for (int64_t n = 1; n <= count; n += stride) {
        // A failed flush loses its pages, or (flushes only) writes them later after all.
        for (bool keeps : {false, true}) {
          if (keeps && op != IoOp::kFlush) continue;
          Reset(c.dir(), start);
          std::string problem = RunWithFault(
              s, c, states,
              [&](SimDisk& d) {
                d.SetFailedFlushKeepsPages(keeps);
                d.FailAt(op, n, error);
              },
              ExpectedError(op, error), fatal, &figures);
          if (!problem.empty() && ++failures <= 5)
            ADD_FAILURE() << s.name << ": " << (error == EIO ? "EIO" : "ENOSPC") << " at "
                          << OpName(op) << " " << n << " of " << count
                          << (keeps ? " (pages kept)" : "") << ": " << problem;
        }
      }
    }
  }
  // Faults found by earlier runs, tried whatever the spread above: a pack whose build went
  // on after a read fault inside a key's insert (internal error 204), and a two-file
  // commit whose failed announcement was written later after all (a split commit).
  struct Found {
    const char* scenario;
    IoOp op;
    int64_t n;
    int error;
    bool keeps;
  };
  const Found found[] = {{"Pack", IoOp::kRead, 44, EIO, false},
                         {"TwoFileCommits", IoOp::kFlush, 25, EIO, true},
                         {"TwoFileCommits", IoOp::kFlush, 57, ENOSPC, true}};
  for (const Found& f : found) {
    if (std::string(f.scenario) != s.name || f.n > calls[static_cast<int>(f.op)]) continue;
    Reset(c.dir(), start);
    std::string problem = RunWithFault(
        s, c, states,
        [&](SimDisk& d) {
          d.SetFailedFlushKeepsPages(f.keeps);
          d.FailAt(f.op, f.n, f.error);
        },
        ExpectedError(f.op, f.error), fatal, &figures);
    if (!problem.empty() && ++failures <= 5)
      ADD_FAILURE() << s.name << ": found fault " << OpName(f.op) << " " << f.n << ": " << problem;
  }
  // Every call interrupted or cut short at random: retried, never taken as done.
  for (uint32_t seed = 1; seed <= (all ? 20u : 3u); ++seed) {
    Reset(c.dir(), start);
    std::string problem = RunWithFault(
        s, c, states, [&](SimDisk& d) { d.SetFlaky(seed); }, 0, fatal, &figures);
    if (!problem.empty() && ++failures <= 5)
      ADD_FAILURE() << s.name << ": interrupted and short calls, seed " << seed << ": " << problem;
  }
  std::cout << s.name << ": " << figures.runs << " runs, " << figures.faults
            << " faults injected (calls: " << calls[0] << " reads, " << calls[1] << " writes, "
            << calls[2] << " flushes, " << calls[3] << " truncates)\n";
}

// A write-back whose announcement could not be flushed reports the error, and stays
// undone even when the failed flush writes the announcement later after all.
TEST(IoErrorsOnOneFile, AWriteBackReportedFailedIsNotCompletedLater) {
  char pattern[] = "/tmp/cantaro_announce_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/f.VDB";
  const unsigned mode = platform::kAccessReadWrite | platform::kShareDenyNone;
  auto key = [](uint32_t n) { return std::string(1, 'k') + std::to_string(1000 + n); };
  {
    auto f = vdb::VdbFile::Open(path, mode | platform::kOpenCreate);
    ASSERT_TRUE(f.ok());
    for (uint32_t n = 0; n < 200; ++n)
      ASSERT_TRUE((*f)->tree().Insert(vdb::Record(key(n), std::string(60, 'o'))).ok());
    ASSERT_TRUE((*f)->WriteBack().ok());
  }
  for (bool keeps : {false, true}) {
    SimDisk disk;
    auto f = vdb::VdbFile::Open(path, mode);
    ASSERT_TRUE(f.ok());
    for (uint32_t n = 0; n < 200; n += 2) ASSERT_TRUE(*(*f)->tree().Delete(key(n)));
    disk.ResetFaults();
    disk.SetFailedFlushKeepsPages(keeps);
    disk.FailAt(IoOp::kFlush, 2, EIO);  // the flush after the announcement
    EXPECT_EQ((*f)->WriteBack(), vdb::Status::System(platform::kErrWriteFault));
    disk.ResetFaults();
    f = vdb::VdbFile::Open(path, mode);
    ASSERT_TRUE(f.ok());
    vdb::Record r;
    auto found = (*f)->tree().Find(key(0), &r);
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found) << (keeps ? "pages kept" : "pages lost");
    EXPECT_TRUE((*f)->CheckAll().ok());
  }
  std::filesystem::remove_all(pattern);
}

// One of two files goes away at a flush of a commit (its failed flush still writes its
// pages later, but nothing written after it arrives): even when its announcement cannot be
// taken back, the commit stays undecided and is abandoned in both files.
TEST(IoErrorsOnOneFile, ADiskThatGoesAwayMidCommitNeverSplitsIt) {
  const Scenario s = Scenarios()[2];
  ASSERT_EQ(std::string(s.name), "TwoFileCommits");
  Catalogue c(s.files);
  c.Create();
  ASSERT_EQ(c.Open(), 0);
  std::vector<Songs> states(1);
  s.setup(c, &states[0]);
  c.Close();
  const auto start = Snapshot(c.dir());
  {
    ASSERT_EQ(c.Open(), 0);
    Songs songs = states[0];
    for (const auto& step : s.steps) {
      ASSERT_EQ(step(c, &songs), 0);
      states.push_back(songs);
    }
    c.Close();
  }
  FatalCatcher fatal;
  Figures figures;
  for (int64_t n = 1;; ++n) {
    Reset(c.dir(), start);
    const int faults_before = figures.faults;
    std::string problem = RunWithFault(
        s, c, states,
        [&](SimDisk& d) {
          d.SetFailedFlushKeepsPages(true);
          d.SetDiskGoneAfterFlushFault(true);
          d.FailAt(IoOp::kFlush, n, EIO, false, "/second.VDB");
        },
        329, fatal, &figures);
    EXPECT_EQ(problem, "") << "flush " << n << " of the second file";
    if (figures.faults == faults_before || n > 60) break;
  }
  EXPECT_GT(figures.runs, 10);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, IoErrors, ::testing::Range(0, 5), [](const auto& info) {
  return std::string(Scenarios()[static_cast<size_t>(info.param)].name);
});

}  // namespace
}  // namespace cantaro::testing
