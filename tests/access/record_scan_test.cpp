// The scan in record-number order and the set of records that limits the reads in key
// order, over the song file: the records and their memos as stored, chunk by chunk; the
// reads step over the records outside the set (at most a few hundred a read) and fetch
// every record again once the file has changed since the set was made.
#include "vdb/driver/record_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "access/call.h"
#include "access/open_files.h"
#include "access/transaction.h"
#include "app/song_file.h"
#include "values/error.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

class RecordScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_scan_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    FileDecl* song = app::SongFile();
    CallFile(vdb::kOpCreateTable, song);
    CallFile(vdb::kOpOpenFile, song, {0x42});
    ASSERT_EQ(values::GetErrorCode(), 0);
    // The n-th song added has the artist "A<300 - n>": the artist order is the reverse
    // of the records'. Every tenth has notes.
    Logout(1, {song});
    for (int n = 1; n <= 300; ++n) Add(n, "");
    Commit();
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  void TearDown() override {
    CloseAllFiles();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void Add(int n, const char* prefix) {
    FileDecl* song = app::SongFile();
    app::SongRecord* r = app::SongRecordOf(song);
    std::memset(r, ' ', sizeof *r);
    char text[32];
    std::snprintf(text, sizeof text, "%sA%03d", prefix, 300 - n);
    std::memcpy(r->artist, text, std::strlen(text));
    char* notes = app::SongNotesOf(song);
    std::memset(notes, ' ', app::kSongNotesSize);
    if (n % 10 == 0) {
      const std::string text = "Bj\xF6rk " + std::to_string(n);
      std::memcpy(notes, text.data(), text.size());
    }
    CallFile(vdb::kOpAddRecord, song);
  }
  static uint32_t Current() {
    return static_cast<uint32_t>(CallFile(vdb::kOpGetPointer, app::SongFile()));
  }
  std::filesystem::path dir_, old_;
};

TEST_F(RecordScanTest, VisitsEveryRecordInNumberOrderWithItsMemoLeavingTheTableAlone) {
  CallKey(vdb::kOpSetKeyStart, app::SongsByArtist());
  CallFile(vdb::kOpReadNext, app::SongFile());
  const uint32_t last = Current();  // the last record, the first in the artist order
  std::vector<uint32_t> numbers;
  std::vector<std::string> notes;
  uint32_t next = 1, stamp = 0;
  int chunks = 0;
  while (next != 0) {
    ASSERT_EQ(vdb::ScanRecords(app::SongFile(), &next, 128, &stamp,
                               [&](vdb::ScannedRecord& r) {
                                 numbers.push_back(r.number());
                                 const std::string_view memo = r.Memo(0);
                                 if (!memo.empty()) notes.emplace_back(memo);
                               }),
              0);
    ++chunks;
  }
  EXPECT_EQ(chunks, 3);
  ASSERT_EQ(numbers.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(numbers[i], last - 299 + i);
  ASSERT_EQ(notes.size(), 30u);
  EXPECT_EQ(notes[0], "Bj\xF6rk 10");  // in the program's character set, unpadded
  // The table's current record and sequence are as they were.
  EXPECT_EQ(Current(), last);
  CallFile(vdb::kOpReadNext, app::SongFile());
  EXPECT_EQ(Current(), last - 1);
}

TEST_F(RecordScanTest, KeyOrderReadsStepOverTheRecordsOutsideTheSetWhileTheFileIsUnchanged) {
  // The records are numbered from 2 (the table's own id comes first), 301 heads the
  // artist order.
  auto set = std::make_shared<vdb::RecordSet>();
  int error = 0;
  ASSERT_TRUE(vdb::FileStamp(app::SongFile(), &set->stamp, &error));
  set->Add(290);
  set->Add(5);
  auto reads = [&] {
    std::vector<uint32_t> out;
    CallKey(vdb::kOpSetKeyStart, app::SongsByArtist());
    for (int i = 0; i < 400; ++i) {
      CallFile(vdb::kOpReadNext, app::SongFile());
      if (values::GetErrorCode() != 0) break;
      out.push_back(Current());
    }
    EXPECT_EQ(values::GetErrorCode(), 33);
    return out;
  };
  vdb::SetFetchOnly(app::SongFile(), set);
  // 301 down to 2; after 256 entries stepped over a read fetches the one it stands at.
  EXPECT_EQ(reads(), (std::vector<uint32_t>{290, 33, 5}));
  // Another change of the file: the set no longer holds, every record is fetched.
  Add(301, "Z");
  ASSERT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(reads().size(), 301u);
  vdb::SetFetchOnly(app::SongFile(), nullptr);
}

}  // namespace
}  // namespace cantaro::access
