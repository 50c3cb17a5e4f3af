// The browse's find over a real song file through the view (SongViewReader and the
// view's match): exactly the songs a plain scan of the file finds, page moves that read at
// most a page through the view, notes, a single match kept once through refreshes, and
// Show All.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "access/transaction.h"
#include "app/browse_view_reader.h"
#include "app/ensure_file_open.h"
#include "fake_browse.h"
#include "tests/app/open_fixture.h"
#include "window/definitions/event_codes.h"

namespace cantaro::app::testing {
namespace {

namespace w = window;

class RealFindTest : public SongFolderTest {
 protected:
  void SetUp() override {
    SongFolderTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EnsureFileOpen(SongFile());
    // 60 songs; every seventh has "Love" in its title, every eleventh "gift" in its notes,
    // and one has brackets and a percent sign.
    for (int i = 1; i <= 60; ++i) {
      char artist[16], title[32];
      std::snprintf(artist, sizeof artist, "A%02d", i);
      std::snprintf(title, sizeof title, i % 7 == 0 ? "Love %02d" : "Song %02d", i);
      if (i == 30) std::snprintf(title, sizeof title, "It's 100%% [live] & more");
      Add(artist, title, i % 11 == 0 ? "A gift for Bj\xF6rk" : "");
    }
    reader_ = std::make_unique<SongViewReader>();
    logic_ = std::make_unique<BrowseLogic>(*reader_, host_);
  }
  void TearDown() override {
    logic_.reset();
    reader_.reset();
    access::CallFile(vdb::kOpCloseFile, SongFile());
    std::filesystem::current_path(old_cwd_);
    SongFolderTest::TearDown();
  }
  void Add(const char* artist, const char* title, const char* notes) {
    *SongRecordOf(SongFile()) = MakeSong(artist, title, "Album", "CD");
    char* memo = SongNotesOf(SongFile());
    ASSERT_NE(memo, nullptr);
    StoreField(memo, kSongNotesSize, notes);
    access::CallFile(vdb::kOpAddRecord, SongFile());
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  // A plain scan of the file in the artist order, outside the browse.
  std::vector<std::string> Scan(const std::string& text, bool notes) {
    std::vector<std::string> out;
    access::CallKey(vdb::kOpSetKeyStart, SongsByArtist());
    for (;;) {
      access::CallFile(vdb::kOpReadNext, SongFile());
      if (values::GetErrorCode() != 0) break;
      const SongRecord& s = *SongRecordOf(SongFile());
      std::string all =
          std::string(s.artist, 30) + std::string(s.title, 30) + std::string(s.album, 30);
      if (notes) all += std::string(SongNotesOf(SongFile()), kSongNotesSize);
      std::transform(all.begin(), all.end(), all.begin(), ::toupper);
      std::string upper = text;
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      if (all.find(upper) != std::string::npos) out.push_back(ArtistOf(s));
    }
    values::ClearError();
    return out;
  }
  // Songs that match nothing, more than a read passes over before it scans the file for
  // the matches (so that the page reads go by the scan's matches), and a last "Love".
  void AddManyPlain(int count = 600) {
    access::Logout(1, {SongFile()});
    for (int i = 0; i < count; ++i) {
      char artist[16];
      std::snprintf(artist, sizeof artist, "B%04d", i);
      Add(artist, "Plain", "");
    }
    Add("Z01", "Love at last", "");
    access::Commit();
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  // Another station adds a song and retitles the song of `artist`.
  void OtherStation(const char* add_artist, const char* add_title, const char* artist,
                    const char* title) {
    auto other = access::CopyDeclaration(*SongFile(), dir_ + "/krd", 0x10);
    access::FileDecl* file = &other->file;
    access::CallFile(vdb::kOpOpenFile, file, {0x42});
    auto* song = reinterpret_cast<SongRecord*>(file->record);
    *song = MakeSong(add_artist, add_title, "Album", "CD");
    access::CallFile(vdb::kOpAddRecord, file);
    EXPECT_EQ(values::GetErrorCode(), 0);
    *song = MakeSong(artist, "", "", "");
    access::CallKey(vdb::kOpSetKeyAtValue, other->Key(0));
    access::CallFile(vdb::kOpReadNext, file);
    EXPECT_EQ(ArtistOf(*song), artist);
    StoreField(song->title, 30, title);
    access::CallFile(vdb::kOpPutRecord, file);
    EXPECT_EQ(values::GetErrorCode(), 0);
    access::CallFile(vdb::kOpCloseFile, file);
  }
  std::vector<std::string> Artists() const {
    std::vector<std::string> out;
    for (int i = 1; i <= logic_->page().size(); ++i)
      out.push_back(ArtistOf(logic_->page().Row(i).song));
    return out;
  }
  void Click(int row) {
    host_.choice = row;
    logic_->OnNewSelection();
  }
  long Reads(const std::function<void()>& action) {
    const long before = reader_->reads();
    action();
    return reader_->reads() - before;
  }
  void Count() {
    while (logic_->CountStep(1000)) {
    }
  }

  std::filesystem::path old_cwd_;
  FakeHost host_;
  std::unique_ptr<SongViewReader> reader_;
  std::unique_ptr<BrowseLogic> logic_;
};

TEST_F(RealFindTest, ShowsWhatAPlainScanFindsAndPagesReadAPage) {
  logic_->Refresh();
  logic_->Find("love", kFindEverywhere);
  Count();
  const std::vector<std::string> love = Scan("love", true);
  ASSERT_EQ(love.size(), 8u);
  EXPECT_EQ(host_.find_count, 8);
  EXPECT_EQ(Artists(), std::vector<std::string>(love.begin(), love.begin() + 5));
  Click(5);
  EXPECT_LE(Reads([&] { logic_->OnScroll(w::kEventPageDown); }), 1 + 5);
  EXPECT_EQ(Artists(), std::vector<std::string>(love.end() - 5, love.end()));
  EXPECT_LE(Reads([&] { logic_->OnScroll(w::kEventPageUp); }), 1 + 5);
  EXPECT_EQ(Artists(), std::vector<std::string>(love.begin(), love.begin() + 5));
  // The notes, and characters special to expressions taken as they are.
  logic_->Find("GIFT FOR BJ\xF6RK", kFindNotes);
  Count();
  EXPECT_EQ(host_.find_count, static_cast<long>(Scan("gift for bj\xF6rk", true).size()));
  logic_->Find("GIFT", kFindArtist | kFindTitle | kFindAlbum);
  Count();
  EXPECT_EQ(host_.find_count, 0);
  logic_->Find("'s 100% [live] &", kFindEverywhere);
  EXPECT_EQ(Artists(), std::vector<std::string>{"A30"});
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(RealFindTest, ASingleMatchStaysSingleThroughRefreshesAndShowAllKeepsIt) {
  host_.items = 14;
  logic_->Refresh();
  logic_->Find("love", kFindEverywhere);
  Click(3);
  logic_->ShowAll();
  logic_->SetRefreshPending();
  logic_->Refresh();
  logic_->Find("100%", kFindEverywhere);
  logic_->OnNewSelection();
  EXPECT_EQ(Artists(), std::vector<std::string>{"A30"});
  for (int i = 0; i < 2; ++i) {  // the gain-focus refresh that follows the dialog
    logic_->SetRefreshPending();
    logic_->Refresh();
    EXPECT_EQ(Artists(), std::vector<std::string>{"A30"});
  }
  host_.tab = 2;
  logic_->Refresh();
  EXPECT_EQ(Artists(), std::vector<std::string>{"A30"});
  logic_->ShowAll();
  EXPECT_EQ(logic_->page().size(), 14);
  EXPECT_EQ(ArtistOf(logic_->page().Row(logic_->current_row()).song), "A30");
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(RealFindTest, TheScannedMatchesFollowAnotherStationsChanges) {
  AddManyPlain();
  logic_->Refresh();
  logic_->Find("love", kFindEverywhere);
  Count();
  std::vector<std::string> love = Scan("love", true);
  ASSERT_EQ(love.size(), 9u);
  EXPECT_EQ(host_.find_count, 9);
  Click(5);
  logic_->OnScroll(w::kEventPageDown);  // over the plain songs to the last "Love"
  EXPECT_EQ(Artists(), std::vector<std::string>(love.end() - 5, love.end()));
  // A new song that matches appears, a changed one that no longer matches leaves.
  OtherStation("C01", "Love again", "A56", "Song 56");
  logic_->SetRefreshPending();
  logic_->Refresh();
  love = Scan("love", true);
  ASSERT_EQ(love.size(), 9u);
  EXPECT_EQ(Artists(), std::vector<std::string>(love.end() - 5, love.end()));
  logic_->Find("love", kFindEverywhere);
  Count();
  EXPECT_EQ(host_.find_count, 9);
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(RealFindTest, AFindOfNothingSeesTheFirstMatchAnotherStationAdds) {
  AddManyPlain();
  logic_->Refresh();
  logic_->Find("zzqx", kFindEverywhere);
  Count();
  EXPECT_EQ(host_.find_count, 0);
  EXPECT_EQ(logic_->page().size(), 0);
  OtherStation("B300x", "The zzqx song", "Z01", "Love at last");
  logic_->SetRefreshPending();
  logic_->Refresh();
  EXPECT_EQ(Artists(), std::vector<std::string>{"B300x"});
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(RealFindTest, StoppingTheScanForTheMatchesEndsTheFind) {
  AddManyPlain(5000);  // enough that the scan asks whether to go on
  logic_->Refresh();
  Click(2);  // A02
  int asked = 0;
  host_.keep_reading = [&] { return ++asked > 1; };  // Escape at the first question
  logic_->Find("zzqx", kFindEverywhere);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(logic_->find(), nullptr);
  EXPECT_GE(host_.wait_cursors, 1);
  EXPECT_EQ(ArtistOf(logic_->page().Row(logic_->current_row()).song), "A02");
  EXPECT_TRUE(host_.warnings.empty());
}

}  // namespace
}  // namespace cantaro::app::testing
