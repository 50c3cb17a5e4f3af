// A writer process killed at random instants: every reopened file holds the state after
// some whole operation, decodes cleanly, and is never left between two operations.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "vdb/storage/page_codec.h"
#include "vdb/storage/vdb_file.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::Key;
using testing::kReadWrite;
using testing::Model;
using testing::OpenOrDie;
using testing::TempDir;

const std::string kStepHeader = "\xF0step";

// Operation `step` of the writer: several inserts and deletes and the step number, all in
// one write-back.
void ApplyStep(uint32_t step, Model& m, VdbFile* f) {
  std::mt19937 rng(step);
  for (int i = 0; i < 40; ++i) {
    std::string h = Key(rng() % 3000);
    bool insert = rng() % 3 != 0;
    if (insert && !m.count(h)) {
      std::string data(rng() % 600, static_cast<char>('a' + step % 20));
      if (f && !f->tree().Insert(Record(h, data)).ok()) _exit(3);
      m[h] = data;
    } else if (!insert && m.count(h)) {
      if (f && !*f->tree().Delete(h)) _exit(4);
      m.erase(h);
    }
  }
  std::string counter;
  Append32(&counter, step);
  if (f) {
    (void)f->tree().Delete(kStepHeader);
    if (!f->tree().Insert(Record(kStepHeader, counter)).ok()) _exit(5);
  }
  m[kStepHeader] = counter;
}

[[noreturn]] void RunWriter(const std::string& path, uint32_t first_step) {
  auto opened = VdbFile::Open(path, kReadWrite);
  if (!opened.ok()) _exit(2);
  VdbFile& f = **opened;
  Model m = Contents(f);
  for (uint32_t step = first_step;; ++step) {
    ApplyStep(step, m, &f);
    if (!f.WriteBack().ok()) _exit(6);
  }
}

uint32_t ChangeCounter(const std::string& path) {
  std::string raw = testing::ReadBytes(path);
  return raw.size() >= 28 ? Get32(raw.data() + 24) : 0;
}

TEST(VdbFileCrash, WriterKilledAtRandomInstants) {
  TempDir dir;
  std::string path = dir.File("killed.VDB");
  {
    auto f = OpenOrDie(path, kCreate);
    Model m;
    ApplyStep(0, m, f.get());
    ASSERT_TRUE(f->WriteBack().ok());
  }
  // The model after each step, built lazily.
  std::vector<Model> models(1);
  ApplyStep(0, models[0], nullptr);
  std::mt19937 rng(1234);
  uint32_t last_step = 0;
  int interrupted_between = 0;
  for (int trial = 0; trial < 30; ++trial) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunWriter(path, last_step + 1);
    // Let the writer finish at least one write-back (the change counter moves), then kill
    // it a random moment later, wherever it is.
    uint32_t counter = ChangeCounter(path);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ChangeCounter(path) == counter && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 6000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself: " << WEXITSTATUS(status);
    std::string raw = testing::ReadBytes(path);
    if (raw.size() >= 14 && Get32(raw.data() + 6) != Get32(raw.data() + 10)) ++interrupted_between;
    auto f = OpenOrDie(path, kReadWrite);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->CheckAll().ok());
    Model seen = Contents(*f);
    ASSERT_TRUE(seen.count(kStepHeader));
    uint32_t step = Get32(seen[kStepHeader].data());
    ASSERT_GT(step, last_step);
    while (models.size() <= step) {
      Model next = models.back();
      ApplyStep(static_cast<uint32_t>(models.size()), next, nullptr);
      models.push_back(std::move(next));
    }
    ASSERT_EQ(seen, models[step]) << "trial " << trial << " step " << step;
    EXPECT_EQ(f->header().file_length, f->header().shadow_end);
    last_step = step;
  }
  std::cout << "steps " << last_step << ", killed between phases " << interrupted_between << "\n";
}

}  // namespace
}  // namespace cantaro::vdb
