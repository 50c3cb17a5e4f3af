// The container: header bytes, write-back and reopening, the cache refresh rule, unit
// classes, interrupted write-backs and damaged files.
#include "vdb/storage/vdb_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "values/fatal.h"
#include "vdb/storage/page_codec.h"
#include "vdb/storage/units.h"
#include "vdb_test_util.h"

namespace cantaro::vdb {
namespace {

using testing::Contents;
using testing::kCreate;
using testing::Key;
using testing::kReadOnly;
using testing::kReadWrite;
using testing::Model;
using testing::OpenOrDie;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Applies random inserts and deletes to the file and the model.
void Churn(VdbFile& f, Model& model, std::mt19937& rng, int steps, uint32_t key_range = 4000) {
  for (int i = 0; i < steps; ++i) {
    std::string h = Key(rng() % key_range);
    if (rng() % 4 != 0) {
      if (model.count(h)) continue;
      std::string data(rng() % 400, static_cast<char>(rng() % 3));  // runs: compressible
      ASSERT_TRUE(f.tree().Insert(Record(h, data)).ok());
      model[h] = data;
    } else {
      auto it = model.lower_bound(h);
      if (it == model.end()) continue;
      ASSERT_TRUE(*f.tree().Delete(it->first));
      model.erase(it);
    }
  }
}

// An emptied page's units are given back by moving the last page of its class into them,
// and the page moved is found again by its first header. Deleting the last record under
// an index page empties the leaf and then that index page, which stays in the tree until
// the walk up removes it: when it was the page to move, it had no header to be found by
// (internal error 204, met by a full rebuild of keys whose every entry was stale).
TEST(VdbFileWriteBack, DeletingTheLastRecordUnderAnIndexPageMovesNoEmptiedPage) {
  TempDir dir;
  auto f = OpenOrDie(dir.File("lone.VDB"), kCreate);
  Model model;
  for (uint32_t n = 0; n < 9000; ++n) {
    std::string h = Key(n);
    for (size_t i = h.size(); i < 60; ++i) h.push_back(static_cast<char>('a' + (n * 7 + i) % 26));
    ASSERT_TRUE(f->tree().Insert(Record(h, "d")).ok());
    model[h] = "d";
  }
  ASSERT_TRUE(f->WriteBack().ok());
  // An index page P of the level above the leaves, and its leaves.
  Page* root = *f->GetPage(f->RootNumber());
  ASSERT_EQ(root->level(), 2);
  Page* p = *f->GetPage(root->ChildAt(root->Next(root->First())));
  std::vector<std::vector<std::string>> leaves;
  std::vector<int32_t> children;
  p->CollectChildren(&children);
  ASSERT_GE(children.size(), 3u);
  for (int32_t number : children) {
    Page* leaf = *f->GetPage(number);
    leaves.emplace_back();
    for (Page::Node n = leaf->First(); n != Page::kNil; n = leaf->Next(n))
      leaves.back().emplace_back(leaf->HeaderAt(n));
  }
  auto remove = [&](const std::string& h) {
    Result<bool> gone = f->tree().Delete(h);
    ASSERT_TRUE(gone.ok()) << gone.status().ToString();
    ASSERT_TRUE(*gone);
    model.erase(h);
  };
  // The last leaf keeps its first record alone and goes to the smallest class; then the
  // other leaves go, and P, left with that leaf, follows it there as the class's last page.
  for (size_t i = 1; i < leaves.back().size(); ++i) remove(leaves.back()[i]);
  ASSERT_TRUE(f->WriteBack().ok());
  for (size_t l = 0; l + 1 < leaves.size(); ++l)
    for (const std::string& h : leaves[l]) remove(h);
  ASSERT_TRUE(f->WriteBack().ok());
  remove(leaves.back()[0]);
  ASSERT_TRUE(f->WriteBack().ok());
  ASSERT_TRUE(f->CheckAll().ok());
  EXPECT_EQ(Contents(*f), model);
}

TEST(VdbFileHeader, NewFileGetsSignatureCountersAndClasses) {
  TempDir dir;
  std::string path = dir.File("new.VDB");
  {
    auto f = OpenOrDie(path, kCreate);
    EXPECT_FALSE(f->HasRoot());
    EXPECT_EQ(*f->NextId(), 1u);
    ASSERT_TRUE(f->tree().Insert(Record(Key(1), "abc")).ok());
    ASSERT_TRUE(f->WriteBack().ok());
  }
  std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 768u);
  EXPECT_EQ(Get32(bytes.data()), 0u);
  EXPECT_EQ(Get16(bytes.data() + 4), 512u);
  EXPECT_EQ(bytes.substr(14, 4), "vAnT");
  EXPECT_EQ(Get32(bytes.data() + 6), 768u);                    // one page of class 1
  EXPECT_EQ(Get32(bytes.data() + 10), 768u);                   // no write in progress
  EXPECT_EQ(bytes.substr(20, 4), std::string("\0\0\0\1", 4));  // id counter, BE
  EXPECT_EQ(Get32(bytes.data() + 24), 1u);                     // change counter
  EXPECT_EQ(Get32(bytes.data() + 28), 0u);                     // root page 0
  EXPECT_EQ(Get32(bytes.data() + 32 + 4), 0u);                 // class 1 start
  EXPECT_EQ(Get32(bytes.data() + 272 + 4), 1u);                // class 1 end
  // The page: own position 512, the empty record first.
  EXPECT_EQ(Get32(bytes.data() + 512), 512u);
  EXPECT_EQ(bytes.substr(512 + 13, 5), std::string("\xC0\0\0\0\0", 5));
  // After truncation the file ends at the logical length.
  auto f = OpenOrDie(path, kReadWrite);
  ASSERT_TRUE(f->Truncate().ok());
  EXPECT_EQ(ReadBytes(path).size(), 768u);
}

TEST(VdbFileWriteBack, ManyWriteBacksReopenToTheSameTree) {
  TempDir dir;
  std::string path = dir.File("churn.VDB");
  std::mt19937 rng(5);
  Model model;
  {
    auto f = OpenOrDie(path, kCreate);
    for (int round = 0; round < 30; ++round) {
      Churn(*f, model, rng, 300);
      ASSERT_TRUE(f->WriteBack().ok());
      if (round % 10 == 9) {
        ASSERT_TRUE(f->CheckAll().ok());
        EXPECT_EQ(Contents(*f), model);
      }
    }
  }
  auto f = OpenOrDie(path, kReadOnly);
  uint64_t count = 0;
  ASSERT_TRUE(f->CheckAll(&count).ok());
  EXPECT_EQ(count, model.size() + 1);
  EXPECT_EQ(Contents(*f), model);
  const FileHeader& h = f->header();
  EXPECT_EQ(h.file_length, h.shadow_end);
  EXPECT_EQ(h.change_counter, 30u);
  EXPECT_TRUE(h.classes.Valid());
}

TEST(VdbFileWriteBack, UnchangedCounterKeepsTheCacheAndAChangeDropsIt) {
  TempDir dir;
  std::string path = dir.File("shared.VDB");
  auto writer = OpenOrDie(path, kCreate);
  for (uint32_t i = 0; i < 500; ++i)
    ASSERT_TRUE(writer->tree().Insert(Record(Key(i), std::string(100, 'r'))).ok());
  ASSERT_TRUE(writer->EndAccess().ok());
  auto reader = OpenOrDie(path, kReadOnly);
  EXPECT_EQ(Contents(*reader).size(), 500u);
  ASSERT_TRUE(reader->EndAccess().ok());
  size_t cached = reader->CachedPageCount();
  ASSERT_GT(cached, 0u);
  ASSERT_TRUE(reader->BeginAccess().ok());
  EXPECT_EQ(reader->CachedPageCount(), cached);  // only the header was read
  ASSERT_TRUE(reader->EndAccess().ok());
  ASSERT_TRUE(writer->EnterWriteMode().ok());
  ASSERT_TRUE(*writer->tree().Delete(Key(7)));
  ASSERT_TRUE(writer->EndAccess().ok());
  ASSERT_TRUE(reader->BeginAccess().ok());
  EXPECT_EQ(reader->CachedPageCount(), 0u);  // the change counter rose
  Record r;
  EXPECT_FALSE(*reader->tree().Find(Key(7), &r));
  EXPECT_TRUE(*reader->tree().Find(Key(8), &r));
  ASSERT_TRUE(reader->EndAccess().ok());
}

TEST(VdbFileAccess, ReadersShareAndAWriterWaitsForThem) {
  TempDir dir;
  std::string path = dir.File("locks.VDB");
  auto writer = OpenOrDie(path, kCreate);
  ASSERT_TRUE(writer->tree().Insert(Record("a", "1")).ok());
  ASSERT_TRUE(writer->EndAccess().ok());
  auto reader1 = OpenOrDie(path, kReadOnly);
  auto reader2 = OpenOrDie(path, kReadOnly);
  Record r;
  ASSERT_TRUE(*reader1->tree().Find("a", &r));  // both hold a reader slot now
  ASSERT_TRUE(*reader2->tree().Find("a", &r));
  EXPECT_TRUE(reader1->AccessHeld() && reader2->AccessHeld());
  std::atomic<bool> written{false};
  std::thread station([&] {
    ASSERT_TRUE(writer->EnterWriteMode().ok());
    ASSERT_TRUE(writer->tree().Insert(Record("b", "2")).ok());  // waits for the writer lock
    written = true;
    ASSERT_TRUE(writer->EndAccess().ok());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written);
  ASSERT_TRUE(reader1->EndAccess().ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written);
  ASSERT_TRUE(reader2->EndAccess().ok());
  station.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(*reader1->tree().Find("b", &r));
  ASSERT_TRUE(reader1->EndAccess().ok());
  // Id locks: refused to another station, granted again after the release.
  EXPECT_TRUE(writer->LockId(256));
  EXPECT_FALSE(reader1->LockId(256));
  writer->UnlockId(256);
  EXPECT_TRUE(reader1->LockId(256));
  // A change in read mode is refused.
  EXPECT_EQ(reader1->tree().Insert(Record("c", "3")), Status::Internal(kCheckReadOnlyChange));
}

TEST(VdbFileWriteBack, ReadOnlyFileRefusesChanges) {
  TempDir dir;
  std::string path = dir.File("ro.VDB");
  {
    auto f = OpenOrDie(path, kCreate);
    ASSERT_TRUE(f->tree().Insert(Record("a", "1")).ok());
    ASSERT_TRUE(f->WriteBack().ok());
  }
  auto f = OpenOrDie(path, kReadOnly);
  EXPECT_EQ(f->tree().Insert(Record("b", "2")), Status::Internal(kCheckReadOnlyChange));
}

// Class ranges: a layout with a mover that records the moves.
struct Moves {
  std::vector<std::pair<uint32_t, uint32_t>> list;
  PageMover Mover() {
    return [this](uint32_t from, uint32_t to) {
      list.emplace_back(from, to);
      return Status::Ok();
    };
  }
};

TEST(Units, GiveBackMovesTheLastPageIntoTheHole) {
  ClassLayout layout;
  for (int i = 0; i < kClassCount; ++i) layout.start[i] = layout.end[i] = 0;
  Moves moves;
  UnitAllocator units(&layout, moves.Mover());
  // Three pages of class 2.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(units.Take(2).ok());
  EXPECT_EQ(layout.Pages(2), 3u);
  ASSERT_TRUE(layout.Valid());
  moves.list.clear();
  uint32_t first = layout.start[2];
  ASSERT_TRUE(units.GiveBack(2, first).ok());
  ASSERT_EQ(moves.list.size(), 1u);
  EXPECT_EQ(moves.list[0], std::make_pair(first + 4, first));
  EXPECT_EQ(layout.Pages(2), 2u);
}

TEST(Units, LonePageSlidesDownAtCompactionAndClassesStayOrdered) {
  ClassLayout layout;
  Moves moves;
  UnitAllocator units(&layout, moves.Mover());
  ASSERT_TRUE(units.Take(1).ok());
  ASSERT_TRUE(units.Take(1).ok());
  auto five = units.Take(5);
  ASSERT_TRUE(five.ok());
  auto three = units.Take(3);
  ASSERT_TRUE(three.ok());
  ASSERT_TRUE(layout.Valid());
  // Free one class-1 page: class 1 shrinks, leaving a gap below class 3.
  ASSERT_TRUE(units.GiveBack(1, 1).ok());
  moves.list.clear();
  ASSERT_TRUE(units.Compact().ok());
  ASSERT_TRUE(layout.Valid());
  EXPECT_EQ(layout.start[3], layout.end[1]);  // touches class 1 again
  EXPECT_EQ(layout.start[5], layout.end[3]);
  EXPECT_EQ(layout.LogicalLength(), 512u + 256 * (1 + 3 + 5));
  EXPECT_EQ(moves.list.size(), 2u);
}

TEST(Units, RandomTakesAndGiveBacksKeepTheLayoutValid) {
  ClassLayout layout;
  std::mt19937 rng(9);
  std::map<uint32_t, int> pages;  // unit -> class
  PageMover mover = [&](uint32_t from, uint32_t to) {
    EXPECT_TRUE(pages.count(from));
    int c = pages[from];
    pages.erase(from);
    EXPECT_FALSE(pages.count(to));
    pages[to] = c;
    return Status::Ok();
  };
  UnitAllocator units(&layout, mover);
  for (int step = 0; step < 3000; ++step) {
    if (pages.empty() || rng() % 3 != 0) {
      int c = 1 + static_cast<int>(rng() % 12);
      auto u = units.Take(c);
      ASSERT_TRUE(u.ok());
      ASSERT_FALSE(pages.count(*u));
      pages[*u] = c;
    } else {
      auto it = std::next(pages.begin(), static_cast<long>(rng() % pages.size()));
      int c = it->second;
      uint32_t u = it->first;
      pages.erase(it);
      ASSERT_TRUE(units.GiveBack(c, u).ok());
    }
    if (step % 100 == 0) {
      ASSERT_TRUE(units.Compact().ok());
    }
    ASSERT_TRUE(layout.Valid());
  }
  for (const auto& [u, c] : pages) EXPECT_EQ(layout.ClassOf(u), c);
}

// The write-back is stopped after k bytes, for k spread over its whole length; the next
// open must show the old or the new state, and a clean file.
TEST(VdbFileCrash, WriteStoppedAfterAnyByteLeavesOldOrNewState) {
  TempDir dir;
  std::string base = dir.File("base.VDB");
  std::mt19937 rng(21);
  Model before;
  {
    auto f = OpenOrDie(base, kCreate);
    Churn(*f, before, rng, 1500);
    ASSERT_TRUE(f->WriteBack().ok());
  }
  std::string base_bytes = ReadBytes(base);
  // The change whose write-back is interrupted.
  auto change = [&](VdbFile& f, Model& m) {
    std::mt19937 r(99);
    Churn(f, m, r, 400, 6000);
  };
  Model after = before;
  {
    std::string path = dir.File("measure.VDB");
    WriteBytes(path, base_bytes);
    auto f = OpenOrDie(path, kReadWrite);
    change(*f, after);
  }
  // Stop the write at every 997th byte until one write-back gets through.
  int old_seen = 0, new_seen = 0;
  std::string path = dir.File("cut.VDB");
  for (int64_t k = 0;; k += 997) {
    WriteBytes(path, base_bytes);
    bool finished;
    {
      auto f = OpenOrDie(path, kReadWrite);
      Model m = before;
      change(*f, m);
      platform::File::SetWriteLimitForTesting(k);
      finished = f->WriteBack().ok();
      platform::File::SetWriteLimitForTesting(-1);
      if (!finished) {
        // The same station goes on: its next access reloads the header from the file.
        Model now = Contents(*f);
        ASSERT_TRUE(now == before || now == after) << "k=" << k;
      }
    }
    auto f = OpenOrDie(path, kReadWrite);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->CheckAll().ok()) << "k=" << k;
    Model seen = Contents(*f);
    bool is_old = seen == before, is_new = seen == after;
    ASSERT_TRUE(is_old || is_new) << "k=" << k;
    EXPECT_EQ(f->header().file_length, f->header().shadow_end);
    old_seen += is_old;
    new_seen += is_new;
    if (finished) {
      EXPECT_TRUE(is_new);
      break;
    }
  }
  EXPECT_GT(old_seen, 3);
  EXPECT_GT(new_seen, 0);
}

// Churn with the changed pages but `keep` leaving the cache as images every 50 steps, so
// that later steps take many of them back, change them and let them go again.
void ChurnKeepingImages(VdbFile& f, Model& model, std::mt19937& rng, int steps, size_t keep,
                        uint32_t key_range = 4000) {
  for (int done = 0; done < steps; done += 50) {
    Churn(f, model, rng, 50, key_range);
    ASSERT_TRUE(f.KeepChangesAsImages(keep).ok());
    ASSERT_LE(f.DirtyPageCount(), keep + 2);  // the root, pinned or empty pages stay
  }
}

TEST(VdbFileImages, ChangesKeptAsImagesAreWrittenAndReadAsTheirPages) {
  TempDir dir;
  std::string path = dir.File("images.VDB");
  std::mt19937 rng(8);
  Model model;
  {
    auto f = OpenOrDie(path, kCreate);
    // New pages (provisional numbers) kept as images, then pages of a file on disk that
    // change class, move and are freed while kept so.
    for (int round = 0; round < 6; ++round) {
      ChurnKeepingImages(*f, model, rng, 800, 2);
      EXPECT_GT(f->ImagePageCount(), 5u) << round;
      EXPECT_EQ(Contents(*f), model);  // takes every image back
      ChurnKeepingImages(*f, model, rng, 400, 1);
      ASSERT_TRUE(f->WriteBack().ok()) << round;
      EXPECT_EQ(f->ImagePageCount(), 0u);
      ASSERT_TRUE(f->CheckAll().ok());
      EXPECT_EQ(Contents(*f), model);
    }
    // Discarded changes take their images with them.
    Model discarded = model;
    ChurnKeepingImages(*f, discarded, rng, 600, 2);
    f->DiscardChanges();
    EXPECT_EQ(f->ImagePageCount(), 0u);
    EXPECT_EQ(Contents(*f), model);
  }
  auto f = OpenOrDie(path, kReadOnly);
  ASSERT_TRUE(f->CheckAll().ok());
  EXPECT_EQ(Contents(*f), model);
  EXPECT_TRUE(f->header().classes.Valid());
}

TEST(VdbFileImages, IndexPagesKeptAsImagesArePlacedAtWriteBack) {
  // A tree of three levels whose new index pages, too, wait as images: placing the pages
  // at the write-back reads the index pages above them.
  TempDir dir;
  std::string path = dir.File("deep.VDB");
  std::mt19937 rng(31);
  Model model;
  {
    auto f = OpenOrDie(path, kCreate);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 6000; ++i) {
        std::string h = Key(rng() % 1000000);
        if (model.count(h)) continue;
        std::string data(300, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(f->tree().Insert(Record(h, data)).ok());
        model[h] = data;
        if (i % 100 == 99) ASSERT_TRUE(f->KeepChangesAsImages(1).ok());
      }
      ASSERT_TRUE(f->WriteBack().ok()) << round;
      ASSERT_TRUE(f->CheckAll().ok());
      EXPECT_EQ(Contents(*f), model);
    }
  }
  auto f = OpenOrDie(path, kReadOnly);
  ASSERT_TRUE(f->CheckAll().ok());
  EXPECT_EQ(Contents(*f), model);
}

TEST(VdbFileImages, WriteBackOfImagesStoppedAfterAnyByteLeavesOldOrNewState) {
  TempDir dir;
  std::string base = dir.File("base.VDB");
  std::mt19937 rng(22);
  Model before;
  {
    auto f = OpenOrDie(base, kCreate);
    Churn(*f, before, rng, 1500);
    ASSERT_TRUE(f->WriteBack().ok());
  }
  std::string base_bytes = ReadBytes(base);
  auto change = [&](VdbFile& f, Model& m) {
    std::mt19937 r(98);
    ChurnKeepingImages(f, m, r, 400, 1, 6000);
    ASSERT_GT(f.ImagePageCount(), 3u);
  };
  Model after = before;
  {
    std::string path = dir.File("measure.VDB");
    WriteBytes(path, base_bytes);
    auto f = OpenOrDie(path, kReadWrite);
    change(*f, after);
  }
  int old_seen = 0, new_seen = 0;
  std::string path = dir.File("cut.VDB");
  for (int64_t k = 0;; k += 1499) {
    WriteBytes(path, base_bytes);
    bool finished;
    {
      auto f = OpenOrDie(path, kReadWrite);
      Model m = before;
      change(*f, m);
      platform::File::SetWriteLimitForTesting(k);
      finished = f->WriteBack().ok();
      platform::File::SetWriteLimitForTesting(-1);
    }
    auto f = OpenOrDie(path, kReadWrite);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->CheckAll().ok()) << "k=" << k;
    Model seen = Contents(*f);
    bool is_old = seen == before, is_new = seen == after;
    ASSERT_TRUE(is_old || is_new) << "k=" << k;
    old_seen += is_old;
    new_seen += is_new;
    if (finished) {
      EXPECT_TRUE(is_new);
      break;
    }
  }
  EXPECT_GT(old_seen, 3);
  EXPECT_GT(new_seen, 0);
}

std::string MarkerData(uint32_t id, const std::string& path) {
  std::string d;
  Append32(&d, id);
  d += path;
  d.push_back('\0');
  return d;
}

TEST(VdbFileCrash, AnnouncedWriteBackIsCompletedUnlessItsCommitIsUndecided) {
  TempDir dir;
  std::string path = dir.File("txn.VDB");
  Model before;
  {
    auto f = OpenOrDie(path, kCreate);
    for (uint32_t i = 0; i < 300; ++i) {
      ASSERT_TRUE(f->tree().Insert(Record(Key(i), std::string(50, 'o'))).ok());
      before[Key(i)] = std::string(50, 'o');
    }
    ASSERT_TRUE(f->WriteBack().ok());
  }
  std::string old_bytes = ReadBytes(path);
  Model after = before;
  {
    auto f = OpenOrDie(path, kReadWrite);
    for (uint32_t i = 0; i < 300; i += 3) {
      ASSERT_TRUE(*f->tree().Delete(Key(i)));
      after.erase(Key(i));
    }
    std::string marker(1, '\xFF');
    ASSERT_TRUE(f->tree().Insert(Record(marker, MarkerData(77, "/tmp/ctl.tcf"))).ok());
    after[marker] = MarkerData(77, "/tmp/ctl.tcf");
    ASSERT_TRUE(f->WriteBackPhase1().ok());  // the process "dies" before phase 2
  }
  std::string announced = ReadBytes(path);
  EXPECT_NE(Get32(announced.data() + 6), Get32(announced.data() + 10));
  // A reader sees the new state through the shadow images and changes nothing; once a
  // writer has completed the write-back it reads the pages at home again.
  {
    auto first = OpenOrDie(path, kReadOnly);
    EXPECT_EQ(Contents(*first), after);
    ASSERT_TRUE(first->EndAccess().ok());
    EXPECT_EQ(ReadBytes(path), announced);
    auto f = OpenOrDie(path, kReadOnly);  // reads nothing yet
    {
      auto w = OpenOrDie(path, kReadWrite);  // completes it
      ASSERT_TRUE(w->EndAccess().ok());
    }
    std::string done = ReadBytes(path);
    // Scribble over the old shadow area: a reader still using it would now fail.
    for (size_t i = Get32(done.data() + 6); i < done.size(); ++i) done[i] = '\x5A';
    WriteBytes(path, done);
    EXPECT_EQ(Contents(*f), after);
    ASSERT_TRUE(f->CheckAll().ok());
    ASSERT_TRUE(f->EndAccess().ok());
    WriteBytes(path, announced);
  }
  // Undecided: abandoned.
  uint32_t asked_id = 0;
  std::string asked_path;
  {
    auto f = OpenOrDie(path, kReadWrite, [&](uint32_t id, const std::string& p) {
      asked_id = id;
      asked_path = p;
      return true;
    });
    EXPECT_EQ(Contents(*f), before);
    EXPECT_EQ(f->header().file_length, f->header().shadow_end);
  }
  EXPECT_EQ(asked_id, 77u);
  EXPECT_EQ(asked_path, "/tmp/ctl.tcf");
  // Decided: completed.
  WriteBytes(path, announced);
  {
    auto f = OpenOrDie(path, kReadWrite, [](uint32_t, const std::string&) { return false; });
    EXPECT_EQ(Contents(*f), after);
  }
  auto f = OpenOrDie(path, kReadOnly);
  EXPECT_EQ(Contents(*f), after);
  EXPECT_EQ(f->header().file_length, f->header().shadow_end);
  ASSERT_TRUE(f->CheckAll().ok());
}

TEST(VdbFileBadInput, NonVdbAndShortFilesAreRefusedWith36) {
  TempDir dir;
  std::string path = dir.File("bad.VDB");
  for (const std::string& content :
       {std::string("hello, not a data file"), std::string(511, '\0'), std::string(600, 'x')}) {
    WriteBytes(path, content);
    auto f = VdbFile::Open(path, kReadWrite);
    EXPECT_EQ(f.status(), Status::Error(36));
  }
  auto missing = VdbFile::Open(dir.File("missing.VDB"), kReadWrite);
  EXPECT_EQ(missing.status(), Status::System(2));
  WriteBytes(path, "");
  EXPECT_EQ(VdbFile::Open(path, kReadWrite, "secret").status(), Status::Error(36));
}

TEST(VdbFileBadInput, DamagedPagesGiveInternalErrorsNotCrashes) {
  TempDir dir;
  std::string path = dir.File("dmg.VDB");
  std::mt19937 rng(13);
  Model model;
  {
    auto f = OpenOrDie(path, kCreate);
    Churn(*f, model, rng, 800);
    ASSERT_TRUE(f->WriteBack().ok());
  }
  std::string good = ReadBytes(path);
  int refused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string bad = good;
    size_t at = 512 + rng() % (bad.size() - 512);
    bad[at] = static_cast<char>(rng());
    if (trial % 10 == 0) bad.resize(512 + rng() % (good.size() - 512));  // truncated
    WriteBytes(path, bad);
    auto f = VdbFile::Open(path, kReadOnly);
    if (!f.ok()) {
      ++refused;
      continue;
    }
    Status st = (*f)->CheckAll();
    if (!st.ok()) {
      EXPECT_TRUE(st.IsInternal() || st == Status::Error(36)) << st.ToString();
      ++refused;
    }
  }
  EXPECT_GT(refused, 100);
}

TEST(InternalError, IsReportedThroughTheFatalStopWithItsCheckNumber) {
  std::string caption, text;
  values::SetShutdownUnderway(true);  // so that the fatal stop returns
  values::SetStopBoxHandler([&](std::string_view c, std::string_view t) {
    caption = c;
    text = t;
  });
  ReportInternalError(Status::Internal(kCheckPageFill));
  values::SetStopBoxHandler({});
  values::SetShutdownUnderway(false);
  EXPECT_EQ(caption, "Runtime error");
  EXPECT_EQ(text, "Internal error : vdbbt line 104");
}

}  // namespace
}  // namespace cantaro::vdb
