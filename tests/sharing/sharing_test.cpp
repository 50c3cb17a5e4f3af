// Several stations (processes) on one song file: holds, watch, change detection by the
// header's change counter, table locks, interrupted two-file commits and stream mode.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/file.h"
#include "tests/driver/song_fixture.h"
#include "tests/sharing/station.h"
#include "vdb/storage/file_header.h"
#include "vdb/storage/format.h"
#include "vdb/storage/vdb_file.h"

namespace cantaro::testing {
namespace {

using namespace vdb;
using Clock = std::chrono::steady_clock;

int Err() { return values::GetErrorCode(); }

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class SharingTest : public SongFileTest {
 protected:
  std::string SongPath() const { return dir_ + "/songs.VDB"; }
  // A declaration of the song file (or `name`) for a station of its own.
  std::unique_ptr<access::OwnedDeclaration> Decl(const std::string& name = "songs") {
    return access::CopyDeclaration(*app::SongFile(), dir_ + "/" + name, 0x10);
  }
  VdbFile& FileOf(access::FileDecl* file) {
    return *static_cast<VdbTable*>(file->driver_object)->file;
  }
  // A song file with one song "old"; closed again. Answers its record number.
  int32_t OneSong() {
    CreateAndOpen();
    Add("a", "old");
    int32_t number = Call(kOpGetPointer);
    Call(kOpCloseFile);
    return number;
  }
  static std::string TitleOf(access::FileDecl* file) {
    std::string t(reinterpret_cast<app::SongRecord*>(file->record)->title, 30);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  static void SetTitle(access::FileDecl* file, const std::string& title) {
    Put(reinterpret_cast<app::SongRecord*>(file->record)->title, 30, title);
  }
};

// The header at the start of `path` as it stands on disk; nullopt when it does not decode.
std::optional<FileHeader> ReadDiskHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kHeaderSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  auto header = DecodeHeader(bytes);
  if (!header.ok()) return std::nullopt;
  return *header;
}

FileHeader DiskHeader(const std::string& path) {
  std::optional<FileHeader> header = ReadDiskHeader(path);
  EXPECT_TRUE(header) << path;
  return header.value_or(FileHeader{});
}

// A held record blocks another station's hold: HoldNextFor gives 43 once its seconds
// have passed, HoldNext waits until the record is released. The holder releases it by
// closing its table while another table keeps the operating-system file open.
TEST_F(SharingTest, HoldBlocksAnotherStationsHoldUntilReleasedAtClose) {
  const int32_t number = OneSong();
  Station other([&](Station& s) {
    auto holder = Decl(), keeper = Decl();
    access::CallFile(kOpOpenFile, &keeper->file, {0x42});
    access::CallFile(kOpOpenFile, &holder->file, {0x42});
    access::CallFile(kOpHoldNext, &holder->file);
    access::CallFile(kOpGetByPointer, &holder->file, {number});
    s.Report(Err() == 0 ? 'y' : 'n');
    s.Await();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    access::CallFile(kOpCloseFile, &holder->file);
    s.Report(Err() == 0 ? 'c' : 'n');
    s.Await();
    // Held by the first station now: this one's change of it is refused.
    access::CallFile(kOpGetByPointer, &keeper->file, {number});
    access::CallFile(kOpPutRecord, &keeper->file);
    s.Report(Err() == 5 ? '5' : 'n');
    s.Await();
    return 0;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Wait(), 'y');
  Call(kOpOpenFile, {0x42});
  ASSERT_EQ(Err(), 0);

  Call(kOpHoldNextFor, {1});
  auto start = Clock::now();
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Err(), 43);
  EXPECT_GE(Since(start).count(), 990);
  EXPECT_LT(Since(start).count(), 3000);
  Call(kOpGetByPointer, {number});  // the request was one-shot: a plain read goes through
  EXPECT_EQ(Err(), 0);

  other.Go();  // closes the holding table in 300 ms
  Call(kOpHoldNext);
  start = Clock::now();
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Err(), 0);
  EXPECT_GE(Since(start).count(), 250);
  EXPECT_EQ(other.Wait(), 'c');
  other.Go();
  EXPECT_EQ(other.Wait(), '5');
  other.Go();
  EXPECT_EQ(other.Join(), 0);
}

// A hold by key that waited for another station, which changed the record's key
// meanwhile, does not answer with a record that no longer has the key searched.
TEST_F(SharingTest, HoldByKeyAfterWaitingSearchesAgain) {
  const int32_t number = OneSong();  // artist "a", title "old"
  Station other([&](Station& s) {
    auto decl = Decl();
    access::CallFile(kOpOpenFile, &decl->file, {0x42});
    access::CallFile(kOpHoldNext, &decl->file);
    access::CallFile(kOpGetByPointer, &decl->file, {number});
    s.Report(Err() == 0 ? 'y' : 'n');
    s.Await();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Put(reinterpret_cast<app::SongRecord*>(decl->file.record)->artist, 30, "z");
    access::CallFile(kOpPutRecord, &decl->file);  // writes and releases the hold
    s.Report(Err() == 0 ? 'p' : 'n');
    s.Await();
    return 0;
  });
  ASSERT_EQ(other.Wait(), 'y');
  Call(kOpOpenFile, {0x42});
  Fill("a", "old");
  other.Go();
  Call(kOpHoldNext);
  CallKey(kOpGetByKey, 0);
  EXPECT_EQ(Err(), 35);
  EXPECT_EQ(other.Wait(), 'p');
  Fill("z", "old");
  Call(kOpHoldNext);
  CallKey(kOpGetByKey, 0);
  EXPECT_EQ(Err(), 0);
  EXPECT_EQ(Call(kOpGetPointer), number);
  other.Go();
  EXPECT_EQ(other.Join(), 0);
}

// Between operations, from the open on, a station holds no access lock: an idle station
// never stops the others.
TEST_F(SharingTest, AnIdleStationHoldsNoAccessLock) {
  const int32_t number = OneSong();
  platform::File probe;
  ASSERT_TRUE(probe.Open(SongPath(), platform::kAccessRead | platform::kShareDenyNone));
  for (int mode : {0x42, 0x40}) {
    Call(kOpOpenFile, {mode});
    ASSERT_EQ(Err(), 0);
    EXPECT_FALSE(probe.IsLockedByOther(kLockBase, kWriterLockLength)) << "after the open";
    Call(kOpGetByPointer, {number});
    EXPECT_FALSE(probe.IsLockedByOther(kLockBase, kWriterLockLength)) << "after a read";
    Call(kOpCloseFile);
  }
}

// A held record's lock byte lies at 0x80000401 plus its number's header bytes read as a
// little-endian number, past 4 GB for some; the next fetch moves the hold.
TEST_F(SharingTest, HeldRecordsLockTheirBytesInTheIdArea) {
  CreateAndOpen();
  Call(kOpBeginStream);
  for (int i = 0; i < 260; ++i) Add("a", "song " + std::to_string(i));
  ASSERT_EQ(Err(), 0);
  Call(kOpFlushFile);
  platform::File probe;
  ASSERT_TRUE(probe.Open(SongPath(), platform::kAccessRead | platform::kShareDenyNone));
  struct {
    int32_t record;
    uint64_t byte;
  } cases[] = {{255, 0x17F000401}, {256, 0x80010401}, {257, 0x81010401}};
  uint64_t previous = 0;
  for (const auto& c : cases) {
    Call(kOpHoldNext);
    Call(kOpGetByPointer, {c.record});
    ASSERT_EQ(Err(), 0) << c.record;
    EXPECT_TRUE(probe.IsLockedByOther(c.byte, 1)) << c.record;
    EXPECT_FALSE(probe.IsLockedByOther(c.byte - 1, 1)) << c.record;
    EXPECT_FALSE(probe.IsLockedByOther(c.byte + 1, 1)) << c.record;
    if (previous) {
      EXPECT_FALSE(probe.IsLockedByOther(previous, 1)) << c.record;
    }
    previous = c.byte;
  }
  Call(kOpReleaseHeld);
  EXPECT_FALSE(probe.IsLockedByOther(previous, 1));
  // No access lock is left behind between operations.
  EXPECT_FALSE(probe.IsLockedByOther(kLockBase, kWriterLockLength));
}

// After WatchNext and a read, PutRecord refuses (89) when another station changed the
// record meanwhile, and writes nothing; a change that restored the same bytes, or a read
// without watch, lets it write.
TEST_F(SharingTest, WatchDetectsAnotherStationsChange) {
  struct Case {
    bool watch;
    bool restore;
    int error;
    const char* stored_after;
  } cases[] = {
      {true, false, 89, "other"},
      {true, true, 0, "mine"},
      {false, false, 0, "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "watch " << c.watch << " restore " << c.restore);
    std::filesystem::remove(SongPath());
    const int32_t number = OneSong();
    Station other([&](Station& s) {
      auto decl = Decl();
      access::CallFile(kOpOpenFile, &decl->file, {0x42});
      s.Await();
      access::CallFile(kOpGetByPointer, &decl->file, {number});
      SetTitle(&decl->file, "other");
      access::CallFile(kOpPutRecord, &decl->file);
      int error = Err();
      if (c.restore) {
        SetTitle(&decl->file, "old");
        access::CallFile(kOpPutRecord, &decl->file);
        error += Err();
      }
      s.Report(error == 0 ? 'y' : 'n');
      s.Await();
      return 0;
    });
    Call(kOpOpenFile, {0x42});
    if (c.watch) Call(kOpWatchNext);
    Call(kOpGetByPointer, {number});
    ASSERT_EQ(Err(), 0);
    other.Go();
    ASSERT_EQ(other.Wait(), 'y');
    Fill("a", "mine");
    Call(kOpPutRecord);
    EXPECT_EQ(Err(), c.error);
    Call(kOpGetByPointer, {number});
    EXPECT_EQ(Title(), c.stored_after);
    Call(kOpCloseFile);
    other.Go();
    EXPECT_EQ(other.Join(), 0);
  }
}

// NoMemoNext: the next read leaves the memo buffer alone, and PutRecord of that record
// leaves the stored memo as it was.
TEST_F(SharingTest, NoMemoNextSkipsTheMemoOnReadAndWrite) {
  CreateAndOpen();
  Fill("a", "old");
  std::strcpy(Notes(), "stored notes");
  Call(kOpAddRecord);
  const int32_t number = Call(kOpGetPointer);
  std::strcpy(Notes(), "scratch");
  Call(kOpNoMemoNext);
  Call(kOpGetByPointer, {number});
  ASSERT_EQ(Err(), 0);
  EXPECT_STREQ(Notes(), "scratch");
  Put(Song().title, 30, "changed");
  Call(kOpPutRecord);
  EXPECT_EQ(Err(), 0);
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Title(), "changed");
  EXPECT_STREQ(Notes(), "stored notes");
}

// A station sees a change another station committed at its next read (the change counter
// rose, its cache is dropped); without a change it reads nothing but the header.
TEST_F(SharingTest, ReaderSeesCommittedChangeAndReadsOnlyTheHeaderOtherwise) {
  const int32_t number = OneSong();
  Station other([&](Station& s) {
    auto decl = Decl();
    access::CallFile(kOpOpenFile, &decl->file, {0x42});
    s.Await();
    access::CallFile(kOpGetByPointer, &decl->file, {number});
    SetTitle(&decl->file, "new");
    access::CallFile(kOpPutRecord, &decl->file);
    s.Report(Err() == 0 ? 'y' : 'n');
    s.Await();
    return 0;
  });
  Call(kOpOpenFile, {0x42});
  Call(kOpGetByPointer, {number});
  ASSERT_EQ(Title(), "old");
  VdbFile& file = FileOf(file_);
  const uint64_t reads = file.PageReads();
  for (int i = 0; i < 3; ++i) {
    Call(kOpGetByPointer, {number});
    EXPECT_EQ(Err(), 0);
    EXPECT_EQ(Call(kOpCountRecords), 1);
  }
  EXPECT_EQ(file.PageReads(), reads) << "pages read although nothing changed";
  EXPECT_GT(file.CachedPageCount(), 0u);

  other.Go();
  ASSERT_EQ(other.Wait(), 'y');
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Err(), 0);
  EXPECT_EQ(Title(), "new");
  EXPECT_GT(file.PageReads(), reads);
  other.Go();
  EXPECT_EQ(other.Join(), 0);
}

// Setting a sequence and asking for positions read no page, so they do not wait for
// another station's writer lock; the read that follows does wait, and sees the change
// committed meanwhile although the sequence was set before it.
TEST_F(SharingTest, SequenceSettingsNeedNoAccessLockButTheReadSeesTheChange) {
  OneSong();
  // The writer needs nothing more from this station once it has begun, so that a failed
  // check here can never leave it waiting.
  Station writer([&](Station& s) {
    auto decl = Decl();
    access::CallFile(kOpOpenFile, &decl->file, {0x42});
    s.Await();
    access::Logout(1, {&decl->file});
    std::memset(decl->file.record, ' ', decl->file.record_length);
    SetTitle(&decl->file, "second");
    access::CallFile(kOpAddRecord, &decl->file);  // the writer lock is held from here
    s.Report(Err() == 0 ? 'y' : 'n');
    std::this_thread::sleep_for(std::chrono::seconds(2));
    access::Commit();
    s.Report(Err() == 0 ? 'y' : 'n');
    return 0;
  });
  Call(kOpOpenFile, {0x42});  // before the writer's lock: opening reads pages
  EXPECT_EQ(Err(), 0);
  writer.Go();
  ASSERT_EQ(writer.Wait(), 'y');
  platform::File probe;
  ASSERT_TRUE(probe.Open(SongPath(), platform::kAccessRead | platform::kShareDenyNone));
  ASSERT_TRUE(probe.IsLockedByOther(kLockBase, kWriterLockLength));
  const Clock::time_point start = Clock::now();
  CallKey(kOpSetKeyStart, 1);
  Call(kOpGetPointer);
  Call(kOpGetCurrentKeyNumber);
  Call(kOpNoMemoNext);
  Call(kOpSetFileStart);
  CallKey(kOpSetKeyStart, 1);
  EXPECT_EQ(Err(), 0);
  EXPECT_LT(Since(start).count(), 1000) << "a sequence setting waited for the writer";
  EXPECT_TRUE(probe.IsLockedByOther(kLockBase, kWriterLockLength));
  EXPECT_EQ(Walk(kOpReadNext), "old,second");  // waits for the commit
  EXPECT_EQ(writer.Wait(), 'y');
  EXPECT_EQ(writer.Join(), 0);
}

// Reads in stream mode keep this station's reader slot from one operation to the next
// (and need not read the header again meanwhile): another station's change waits for
// FlushFile, and the first read after it sees the change.
TEST_F(SharingTest, StreamModeReadsKeepTheSlotUntilFlushAndThenSeeTheChange) {
  const int32_t number = OneSong();
  Station writer([&](Station& s) {
    auto decl = Decl();
    access::CallFile(kOpOpenFile, &decl->file, {0x42});
    access::CallFile(kOpGetByPointer, &decl->file, {number});
    s.Await();
    SetTitle(&decl->file, "new");
    access::CallFile(kOpPutRecord, &decl->file);  // waits for the reader's slot
    s.Report(Err() == 0 ? 'y' : 'n');
    return 0;
  });
  Call(kOpOpenFile, {0x42});
  Call(kOpBeginStream);
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Err(), 0);
  const Clock::time_point start = Clock::now();
  writer.Go();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Call(kOpGetByPointer, {number});
    EXPECT_EQ(Err(), 0);
    EXPECT_EQ(Title(), "old");
  }
  Call(kOpFlushFile);
  ASSERT_EQ(Err(), 0);
  ASSERT_EQ(writer.Wait(), 'y');
  EXPECT_GE(Since(start).count(), 300) << "the change did not wait for the reader";
  Call(kOpGetByPointer, {number});
  EXPECT_EQ(Err(), 0);
  EXPECT_EQ(Title(), "new");
  EXPECT_EQ(writer.Join(), 0);
}

// LockTableFor gives 32 once its seconds have passed; LockTable waits until the other
// station unlocks.
TEST_F(SharingTest, TableLockWithAndWithoutLimit) {
  const int32_t number = OneSong();
  Station other([&](Station& s) {
    auto decl = Decl();
    access::CallFile(kOpOpenFile, &decl->file, {0x42});
    access::CallFile(kOpLockTable, &decl->file);
    s.Report(Err() == 0 ? 'y' : 'n');
    s.Await();
    // The usual use of a table lock: change the table, then unlock it. The write must
    // not wait for the station that is waiting for the table lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::memset(decl->file.record, ' ', decl->file.record_length);
    access::CallFile(kOpAddRecord, &decl->file);
    if (Err()) s.Report('w');
    access::CallFile(kOpUnlockTable, &decl->file);
    s.Report(Err() == 0 ? 'u' : 'n');
    s.Await();
    return 0;
  });
  ASSERT_EQ(other.Wait(), 'y');
  Call(kOpOpenFile, {0x42});
  auto start = Clock::now();
  Call(kOpLockTableFor, {1});
  EXPECT_EQ(Err(), 32);
  EXPECT_GE(Since(start).count(), 990);
  EXPECT_LT(Since(start).count(), 3000);
  Call(kOpGetByPointer, {number});  // reading is not affected by a table lock
  EXPECT_EQ(Err(), 0);

  other.Go();
  start = Clock::now();
  alarm(30);  // a deadlock ends the test program instead of hanging it
  Call(kOpLockTable);
  alarm(0);
  EXPECT_EQ(Err(), 0);
  EXPECT_GE(Since(start).count(), 250);
  EXPECT_EQ(other.Wait(), 'u');
  EXPECT_EQ(Call(kOpCountRecords), 2);
  Call(kOpUnlockTable);
  EXPECT_EQ(Err(), 0);
  other.Go();
  EXPECT_EQ(other.Join(), 0);
}

// Transactions over two song files through the control file.
class Transactions : public SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    SetControlFile(dir_ + "/control.tcf");
  }
  void TearDown() override {
    SharingTest::TearDown();
    SetControlFile("c:\\vantor.tcf");
  }
  void SetControlFile(const std::string& path) {
    values::PushCopy("TCF=" + path);
    Call(kOpSendOption);
    values::Drop();
  }
  std::string SecondPath() const { return dir_ + "/second.VDB"; }
  std::string ControlPath() const { return dir_ + "/control.tcf"; }

  struct Outcome {
    int commit_error = -1;     // as the committing station saw it
    bool announced = false;    // a file was left with an interrupted write-back
    bool id_recorded = false;  // the control file still records the commit
    // A header at 0 left half old and half new. A killed process never leaves half a
    // write behind (the test's write limit can), and a 512-byte header at offset 0 is one
    // sector, which storage writes whole: such points are not interruptions of a station.
    bool torn_header = false;
  };
  // Two empty song files; another station adds a song to each in one transaction and
  // commits, its writes stopping for good after `limit` bytes (as if it were killed
  // there: nothing it does afterwards reaches the disk), and ends without closing.
  Outcome Run(int64_t limit) {
    std::filesystem::remove(SongPath());
    std::filesystem::remove(SecondPath());
    std::filesystem::remove(ControlPath());
    auto second = Decl("second");
    Call(kOpCreateTable);
    access::CallFile(kOpCreateTable, &second->file);
    Outcome out;
    Station committer([&](Station&) {
      auto a = Decl(), b = Decl("second");
      access::CallFile(kOpOpenFile, &a->file, {0x42});
      access::CallFile(kOpOpenFile, &b->file, {0x42});
      access::Logout(1, {&a->file, &b->file});
      if (Err()) return 100;
      for (access::FileDecl* f : {&a->file, &b->file}) {
        std::memset(f->record, ' ', f->record_length);
        SetTitle(f, "committed");
        access::CallFile(kOpAddRecord, f);
        if (Err()) return 101;
      }
      platform::File::SetWriteLimitForTesting(limit);
      access::Commit();
      return Err() > 99 ? 99 : Err();
    });
    out.commit_error = committer.Join();
    for (const std::string& path : {SongPath(), SecondPath()}) {
      std::optional<FileHeader> h = ReadDiskHeader(path);
      if (!h) out.torn_header = true;
      if (h && h->file_length != h->shadow_end) out.announced = true;
    }
    if (std::filesystem::exists(ControlPath()) && std::filesystem::file_size(ControlPath()) > 0) {
      auto tcf = VdbFile::Open(ControlPath(), platform::kAccessRead | platform::kShareDenyNone);
      if (!tcf.ok()) {
        out.torn_header = true;
        EXPECT_FALSE(ReadDiskHeader(ControlPath())) << tcf.status().ToString();
      } else {
        Record r;
        auto found = (*tcf)->tree().NextAfter(std::string(), &r);
        out.id_recorded = found.ok() && *found;
      }
    }
    return out;
  }
  // Opens both files (recovering them) and answers their song counts.
  std::pair<int32_t, int32_t> Counts() {
    auto second = Decl("second");
    Call(kOpOpenFile, {0x42});
    EXPECT_EQ(Err(), 0);
    access::CallFile(kOpOpenFile, &second->file, {0x42});
    EXPECT_EQ(Err(), 0);
    std::pair<int32_t, int32_t> n{Call(kOpCountRecords),
                                  access::CallFile(kOpCountRecords, &second->file)};
    Call(kOpCloseFile);
    access::CallFile(kOpCloseFile, &second->file);
    return n;
  }
};

TEST_F(Transactions, EveryInterruptionRecoversToAllOrNothing) {
  int abandoned = 0, completed = 0, before = 0, after = 0, torn = 0;
  bool finished = false;
  for (int64_t limit = 0; limit < 400000 && !finished; limit += 192) {
    Outcome o = Run(limit);
    ASSERT_LT(o.commit_error, 100) << "limit " << limit;
    finished = o.commit_error == 0;
    if (o.torn_header) {
      ++torn;
      continue;
    }
    auto [first, second] = Counts();
    ASSERT_EQ(first, second) << "limit " << limit;
    ASSERT_LE(first, 1);
    // An interrupted write-back whose commit the control file still records is
    // abandoned; one it no longer records is completed.
    if (o.announced && o.id_recorded) {
      EXPECT_EQ(first, 0) << "limit " << limit;
      ++abandoned;
    } else if (o.announced) {
      EXPECT_EQ(first, 1) << "limit " << limit;
      ++completed;
    } else {
      ++(first ? after : before);
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(abandoned, 0);
  EXPECT_GT(completed, 0);
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  RecordProperty("torn_header_points_skipped", torn);
}

TEST_F(Transactions, OneChangedFileCommitsWithoutTheControlFile) {
  auto second = Decl("second");
  CreateAndOpen();
  access::CallFile(kOpCreateTable, &second->file);
  access::CallFile(kOpOpenFile, &second->file, {0x42});
  access::Logout(1, {file_, &second->file});
  ASSERT_EQ(Err(), 0);
  Call(kOpJoinLogout);
  EXPECT_EQ(Err(), 56);  // joined already
  Add("a", "only here");
  access::Commit();
  EXPECT_EQ(Err(), 0);
  EXPECT_FALSE(std::filesystem::exists(ControlPath()));
  EXPECT_EQ(Call(kOpCountRecords), 1);
  access::CallFile(kOpCloseFile, &second->file);
}

// A rollback drops every participant's changes and releases every writer lock the
// transaction took, so that other stations can go on at once.
TEST_F(Transactions, RollbackDropsTheChangesAndReleasesEveryWriterLock) {
  auto second = Decl("second");
  CreateAndOpen();
  access::CallFile(kOpCreateTable, &second->file);
  access::CallFile(kOpOpenFile, &second->file, {0x42});
  platform::File probe_first, probe_second;
  ASSERT_TRUE(probe_first.Open(SongPath(), platform::kAccessRead | platform::kShareDenyNone));
  ASSERT_TRUE(probe_second.Open(SecondPath(), platform::kAccessRead | platform::kShareDenyNone));
  access::Logout(1, {file_, &second->file});
  ASSERT_EQ(Err(), 0);
  Add("a", "dropped");
  std::memcpy(second->file.record, file_->record, file_->record_length);
  access::CallFile(kOpAddRecord, &second->file);
  ASSERT_EQ(Err(), 0);
  EXPECT_TRUE(probe_first.IsLockedByOther(kLockBase, kWriterLockLength));
  EXPECT_TRUE(probe_second.IsLockedByOther(kLockBase, kWriterLockLength));
  // The driver's rollback on one table rolls back every participant.
  Call(kOpRollbackFile);
  EXPECT_EQ(Err(), 0);
  EXPECT_FALSE(probe_first.IsLockedByOther(kLockBase, kWriterLockLength));
  EXPECT_FALSE(probe_second.IsLockedByOther(kLockBase, kWriterLockLength));
  access::Rollback();  // the record access layer's part: the table locks
  EXPECT_EQ(Err(), 0);
  EXPECT_EQ(Call(kOpCountRecords), 0);
  EXPECT_EQ(access::CallFile(kOpCountRecords, &second->file), 0);
  access::CallFile(kOpCloseFile, &second->file);
}

// A commit of two changed files while another station holds the control file fails
// with 5 and leaves both files as they were.
TEST_F(Transactions, CommitFailsWhileAnotherStationHoldsTheControlFile) {
  {
    auto second = Decl("second");
    Call(kOpCreateTable);
    access::CallFile(kOpCreateTable, &second->file);
  }
  { std::ofstream(ControlPath()).flush(); }  // an empty control file is a new one
  Station holder([&](Station& s) {
    platform::File tcf;
    bool opened = tcf.Open(ControlPath(), platform::kAccessReadWrite | platform::kShareDenyAll);
    s.Report(opened ? 'y' : 'n');
    s.Await();
    return 0;
  });
  ASSERT_EQ(holder.Wait(), 'y');
  auto second = Decl("second");
  Call(kOpOpenFile, {0x42});
  access::CallFile(kOpOpenFile, &second->file, {0x42});
  access::Logout(1, {file_, &second->file});
  ASSERT_EQ(Err(), 0);
  Add("a", "first file");
  std::memcpy(second->file.record, file_->record, file_->record_length);
  access::CallFile(kOpAddRecord, &second->file);
  access::Commit();
  EXPECT_EQ(Err(), 5);
  EXPECT_EQ(Call(kOpCountRecords), 0);
  EXPECT_EQ(access::CallFile(kOpCountRecords, &second->file), 0);
  Call(kOpCloseFile);
  access::CallFile(kOpCloseFile, &second->file);
  holder.Go();
  EXPECT_EQ(holder.Join(), 0);
  EXPECT_EQ(Counts(), std::make_pair(0, 0));
}

// While another station holds the control file, an interrupted commit cannot be decided:
// the open fails with 5 and leaves the file as it is; once released, it is recovered.
TEST_F(Transactions, HeldControlFileLeavesTheCommitUndecided) {
  Outcome o;
  for (int64_t limit = 0; limit < 400000; limit += 192) {
    o = Run(limit);
    if ((o.announced && o.id_recorded) || o.commit_error == 0) break;
  }
  ASSERT_TRUE(o.announced && o.id_recorded);
  Station holder([&](Station& s) {
    platform::File tcf;
    bool opened = tcf.Open(ControlPath(), platform::kAccessReadWrite | platform::kShareDenyAll);
    s.Report(opened ? 'y' : 'n');
    s.Await();
    return 0;
  });
  ASSERT_EQ(holder.Wait(), 'y');
  // The first file of the commit is the one left with its write-back announced.
  const FileHeader before_song = DiskHeader(SongPath());
  auto start = Clock::now();
  Call(kOpOpenFile, {0x42});
  EXPECT_EQ(Err(), 5);
  EXPECT_GE(Since(start).count(), 1900);
  FileHeader song = DiskHeader(SongPath());
  EXPECT_EQ(song.file_length, before_song.file_length);
  EXPECT_EQ(song.shadow_end, before_song.shadow_end);
  EXPECT_NE(song.file_length, song.shadow_end);
  holder.Go();
  EXPECT_EQ(holder.Join(), 0);
  EXPECT_EQ(Counts(), std::make_pair(0, 0));
}

// In stream mode the writer lock stays held and nothing is written until an operation
// leaves 40 or more pages dirty; FlushFile writes the rest and ends the access.
TEST_F(SharingTest, StreamModeWritesBackAtFortyDirtyPages) {
  CreateAndOpen();
  Call(kOpBeginStream);
  ASSERT_EQ(Err(), 0);
  VdbFile& file = FileOf(file_);
  platform::File probe;
  ASSERT_TRUE(probe.Open(SongPath(), platform::kAccessRead | platform::kShareDenyNone));
  uint32_t counter = DiskHeader(SongPath()).change_counter;
  size_t dirty = 0;
  int write_backs = 0;
  for (int i = 0; i < 4000 && write_backs < 2; ++i) {
    Add("artist " + std::to_string(i * 7919 % 4000), "title " + std::to_string(i));
    ASSERT_EQ(Err(), 0);
    size_t now = file.DirtyPageCount();
    uint32_t on_disk = DiskHeader(SongPath()).change_counter;
    ASSERT_LT(now, 40u);
    if (now < dirty) {
      // Written back by this operation: it had reached 40 dirty pages.
      EXPECT_EQ(now, 0u) << i;
      EXPECT_EQ(on_disk, counter + 1) << i;
      ++write_backs;
    } else {
      EXPECT_EQ(on_disk, counter) << "written back with " << now << " dirty pages, add " << i;
      EXPECT_TRUE(probe.IsLockedByOther(kLockBase, kWriterLockLength)) << i;
    }
    counter = on_disk;
    dirty = now;
  }
  EXPECT_EQ(write_backs, 2);
  Add("last", "song");
  ASSERT_GT(file.DirtyPageCount(), 0u);
  Call(kOpFlushFile);
  EXPECT_EQ(Err(), 0);
  EXPECT_EQ(file.DirtyPageCount(), 0u);
  EXPECT_EQ(DiskHeader(SongPath()).change_counter, counter + 1);
  EXPECT_FALSE(probe.IsLockedByOther(kLockBase, kWriterLockLength));
}

}  // namespace
}  // namespace cantaro::testing
