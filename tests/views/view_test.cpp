// Views over a song file: filter and order against a model, the end of the records,
// starting at order values, positions, counts and records deleted while a sort is read.
#include "access/view.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "access/transaction.h"
#include "access/view_sort.h"
#include "platform/file.h"
#include "tests/driver/song_fixture.h"
#include "values/bind.h"
#include "vdb/storage/format.h"

namespace cantaro::testing {
namespace {

using namespace vdb;

struct ModelSong {
  std::string artist, title, media;
  int32_t date;
};

// The song browse's description: fields 1 to 6.
const uint8_t kDescription[] = {0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0};

class ViewTest : public SongFileTest {
 protected:
  void SetUp() override {
    SongFileTest::SetUp();
    values::PushScope();
    files_[0] = file_;
    view_.driver = &access::ViewEntry;
    view_.description = kDescription;
    view_.files = files_;
    CreateAndOpen();
    const char* artists[] = {"Miles", "abba", "Zappa", "ABBA", "Bach"};
    const char* media[] = {"CD", "LP", "TAPE"};
    for (int i = 0; i < 40; ++i) {
      ModelSong s{artists[(i * 7) % 5], "T" + std::to_string(100 + i), media[(i * 5) % 3],
                  40000 + (i * 37) % 23};
      Add(s.artist, s.title, "", s.media, s.date);
      ASSERT_EQ(Error(), 0);
      model_.push_back(s);
    }
  }
  void TearDown() override {
    access::CallView(kOpCloseFile, &view_);
    values::PopScope();
    SongFileTest::TearDown();
  }

  int32_t View(int op, std::initializer_list<access::DriverArg> args = {}) {
    return access::CallView(op, &view_, args);
  }
  void Property(int32_t number, const std::string& value) {
    access::SetViewProperty(&view_, number, value);
  }
  // Reads the view in one direction until 33; the titles seen.
  std::vector<std::string> ReadAll(int op) {
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
      View(op);
      if (Error()) {
        EXPECT_EQ(Error(), 33);
        break;
      }
      out.push_back(Title());
    }
    return out;
  }
  // The titles of the driver's own walk of `key` from its start, kept by `keep`.
  std::vector<std::string> KeyWalk(int key, const std::function<bool(const ModelSong&)>& keep) {
    std::vector<std::string> out;
    CallKey(kOpSetKeyStart, key);
    while (Call(kOpReadNext), Error() == 0) {
      auto it = std::find_if(model_.begin(), model_.end(),
                             [&](const ModelSong& s) { return s.title == Title(); });
      if (keep(*it)) out.push_back(Title());
    }
    return out;
  }
  std::vector<std::string> ModelOrder(
      const std::function<bool(const ModelSong&)>& keep,
      const std::function<bool(const ModelSong&, const ModelSong&)>& less) {
    std::vector<ModelSong> kept;
    for (const ModelSong& s : model_)
      if (keep(s)) kept.push_back(s);
    std::stable_sort(kept.begin(), kept.end(), less);
    std::vector<std::string> out;
    for (const ModelSong& s : kept) out.push_back(s.title);
    return out;
  }

  access::FileDecl* files_[1] = {};
  access::ViewDecl view_;
  std::vector<ModelSong> model_;
};

TEST_F(ViewTest, FilterAndOrderDeliverWhatTheModelSays) {
  auto all = [](const ModelSong&) { return true; };
  auto cd = [](const ModelSong& s) { return s.media == "CD"; };
  auto cd_late = [](const ModelSong& s) { return s.media == "CD" && s.date > 40010; };
  auto by_date_desc = [](const ModelSong& a, const ModelSong& b) { return a.date > b.date; };
  auto by_media_then_date = [](const ModelSong& a, const ModelSong& b) {
    return a.media != b.media ? a.media < b.media : a.date < b.date;
  };
  struct Case {
    const char* name;
    int key;  // the key positioned at its start before the open
    std::string filter, order;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"key order", 0, "", "", KeyWalk(0, all)},
      {"filter on media", 1, "SNG:MEDIA = 'CD'", "", KeyWalk(1, cd)},
      {"and terms", 0, "SNG:MEDIA = 'CD' AND SNG:RELEASEDATE > 40010", "", KeyWalk(0, cd_late)},
      {"filter that does not compile", 1, "SNG:MEDIA = ", "", KeyWalk(1, all)},
      {"newest first whatever the key", 1, "", "-SNG:RELEASEDATE", ModelOrder(all, by_date_desc)},
      {"two items and a filter", 0, "SNG:RELEASEDATE > 40010", " +SNG:MEDIA ,\tSNG:RELEASEDATE",
       ModelOrder([](const ModelSong& s) { return s.date > 40010; }, by_media_then_date)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallKey(kOpSetKeyStart, c.key);
    View(kOpOpenFile, {0x42});
    Property(access::kViewFilter, c.filter);
    Property(access::kViewOrder, c.order);
    EXPECT_EQ(ReadAll(kOpReadNext), c.expected);
    // After 33 the view starts over; read backwards from there the records come reversed.
    std::vector<std::string> backwards = ReadAll(kOpReadPrevious);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, c.expected);
    View(kOpCloseFile);
  }
}

TEST_F(ViewTest, EndPosts33AndTheNextReadStartsOver) {
  CallKey(kOpSetKeyStart, 1);
  View(kOpOpenFile, {0x42});
  View(kOpReadNext);
  std::string first = Title();
  View(kOpReadPrevious);
  EXPECT_EQ(Error(), 33);  // previous at the first record
  View(kOpReadNext);
  EXPECT_EQ(Title(), first);
  EXPECT_EQ(ReadAll(kOpReadNext).size(), model_.size() - 1);
  View(kOpReadNext);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Title(), first);
  // Skipping stops at the first error.
  View(kOpSkipRecords, {100});
  EXPECT_EQ(Error(), 33);
  View(kOpReadNext);
  EXPECT_EQ(Title(), first);
}

TEST_F(ViewTest, ReadingTurnsRoundAtTheCurrentRecord) {
  for (const char* order : {"", "SNG:TITLE"}) {
    SCOPED_TRACE(order);
    CallKey(kOpSetKeyStart, 1);
    View(kOpOpenFile, {0x42});
    Property(access::kViewOrder, order);
    View(kOpSkipRecords, {3});  // T100 T101 T102
    View(kOpReadPrevious);
    EXPECT_EQ(Title(), "T101");
    View(kOpReadNext);
    EXPECT_EQ(Title(), "T102");
    View(kOpCloseFile);
  }
}

TEST_F(ViewTest, StartAtOrderValuesBeginsAtTheArtistInTheBuffer) {
  View(kOpOpenFile, {0x42});
  Property(access::kViewOrder, "SNG:ARTIST, SNG:TITLE");
  // Order values compare by the collating sequence, so the buffer's "Bach" finds Bach.
  Fill("Bach", "");
  View(access::kOpStartAtOrderValues, {1});
  View(kOpReadNext);
  ASSERT_EQ(Error(), 0);
  EXPECT_EQ(std::string(Song().artist, 4), "Bach");
  std::string first_bach = Title();
  View(kOpReadPrevious);
  EXPECT_NE(std::string(Song().artist, 4), "Bach");
  // Backwards from the values: the last record not above them, i.e. the last Bach.
  Fill("Bach", "");
  View(access::kOpStartAtOrderValues, {5});  // cut to the two items: artist and a blank title
  View(kOpReadNext);
  EXPECT_EQ(Title(), first_bach);
  Fill("Bach", "");
  View(access::kOpStartAtOrderValues, {1});
  View(kOpReadPrevious);
  EXPECT_EQ(std::string(Song().artist, 4), "Bach");
  View(kOpReadNext);
  EXPECT_NE(std::string(Song().artist, 4), "Bach");
}

TEST_F(ViewTest, PositionsResetAndReRead) {
  for (const char* order : {"", "-SNG:RELEASEDATE"}) {
    SCOPED_TRACE(order);
    CallKey(kOpSetKeyStart, 0);
    View(kOpOpenFile, {0x42});
    Property(access::kViewOrder, order);
    View(kOpSkipRecords, {5});
    View(kOpGetFilePosition);
    std::string position = PopText();
    std::string fifth = Title();
    View(kOpSkipRecords, {3});
    std::string eighth = Title();
    values::PushCopy(position);
    View(kOpResetFilePosition);
    EXPECT_EQ(Error(), 0);
    View(kOpReadNext);
    EXPECT_EQ(Title(), fifth);
    values::PushCopy(position);
    View(kOpResetFilePosition);
    View(kOpReadPrevious);
    EXPECT_EQ(Title(), fifth);  // either direction returns the record of the position
    View(kOpSkipRecords, {3});
    values::PushCopy(position);
    View(kOpGetAtFilePosition);
    EXPECT_EQ(Title(), fifth);
    View(kOpReadNext);  // the re-read does not move the view
    EXPECT_NE(Title(), eighth);
    View(kOpCloseFile);
  }
}

TEST_F(ViewTest, CountsAndOperationsAViewDoesNotServe) {
  CallKey(kOpSetKeyStart, 2);
  View(kOpOpenFile, {0x42});
  EXPECT_EQ(View(kOpCountRecords), static_cast<int32_t>(model_.size()));
  Property(access::kViewFilter, "SNG:MEDIA = 'LP'");
  EXPECT_EQ(View(kOpCountRecords), -1);
  Property(access::kViewFilter, "");
  Property(access::kViewOrder, "SNG:TITLE");
  EXPECT_EQ(View(kOpCountRecords), -1);
  View(kOpAddRecord);
  EXPECT_EQ(Error(), 80);
  View(kOpCloseFile);
  View(kOpReadNext);  // a view that is not open
  EXPECT_EQ(Error(), 37);
}

TEST_F(ViewTest, WritesPassThroughAndDeletedRecordsArePassedOver) {
  Fill(model_[0].artist, "T100");
  CallKey(kOpGetByKey, 1);
  std::memcpy(Notes(), "liner notes", 11);
  Call(kOpPutRecord);
  ASSERT_EQ(Error(), 0);
  View(kOpOpenFile, {0x42});
  Property(access::kViewOrder, "SNG:TITLE");
  View(kOpReadNext);
  EXPECT_EQ(Title(), "T100");
  EXPECT_EQ(std::string(Notes(), 11), "liner notes");  // the sorted record comes with its memo
  Put(Song().album, 30, "Changed");
  View(kOpPutRecord);
  ASSERT_EQ(Error(), 0);
  View(kOpReadNext);
  EXPECT_EQ(Title(), "T101");
  View(kOpDeleteRecord);  // deletes T101 through the view
  ASSERT_EQ(Error(), 0);
  // T102 is deleted behind the sorted view's back: it is passed over.
  Fill(model_[2].artist, "T102");
  CallKey(kOpGetByKey, 1);
  ASSERT_EQ(Error(), 0);
  Call(kOpDeleteRecord);
  ASSERT_EQ(Error(), 0);
  View(kOpReadNext);
  EXPECT_EQ(Title(), "T103");
  View(kOpReadPrevious);
  View(kOpReadPrevious);
  EXPECT_EQ(Title(), "T100");
  EXPECT_EQ(std::string(Song().album, 7), "Changed");
  EXPECT_EQ(Call(kOpCountRecords), static_cast<int32_t>(model_.size()) - 2);
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

// A filtered read passes over its records, and a sort reads all of them, under one access
// of the file (given up and taken again every few dozen operations): the results are
// those of reading one record at a time, and no access lock outlives the view operation.
TEST_F(ViewTest, ReadsUnderOneAccessReleaseTheLockWhenTheyEnd) {
  platform::File probe;
  ASSERT_TRUE(probe.Open(dir_ + "/songs.VDB", platform::kAccessRead | platform::kShareDenyNone));
  auto locked = [&] { return probe.IsLockedByOther(vdb::kLockBase, vdb::kWriterLockLength); };
  CallKey(kOpSetKeyStart, 1);
  View(kOpOpenFile, {0x42});
  Property(access::kViewFilter, "SNG:TITLE = 'T139' OR SNG:TITLE = 'T100'");
  EXPECT_EQ(ReadAll(kOpReadNext), (std::vector<std::string>{"T100", "T139"}));
  EXPECT_FALSE(locked());
  View(kOpSkipRecords, {2});
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "T139");
  EXPECT_FALSE(locked());

  Property(access::kViewFilter, "");
  Property(access::kViewOrder, "-SNG:TITLE");
  View(kOpReadNext);  // the sort reads all 40 records (and their pointers) first
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "T139");
  EXPECT_FALSE(locked());
  std::vector<std::string> rest = ReadAll(kOpReadNext);
  ASSERT_EQ(rest.size(), 39u);
  EXPECT_EQ(rest.back(), "T100");
  EXPECT_FALSE(locked());
  // A change after the reads is seen by the next one: no stale access is left behind.
  Fill("Zz", "T999");
  Call(kOpAddRecord);
  ASSERT_EQ(Error(), 0);
  Property(access::kViewOrder, "-SNG:TITLE");
  View(kOpReadNext);
  EXPECT_EQ(Title(), "T999");
  EXPECT_FALSE(locked());
}

TEST_F(ViewTest, SortSpillsToDiskWithATinyBudgetAndCleansUp) {
  std::string tmp = dir_ + "/tmp";
  std::filesystem::create_directory(tmp);
  const char* old_tmp = getenv("TMPDIR");
  std::string saved = old_tmp ? old_tmp : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  size_t old_budget = access::ViewSortMemory();
  access::SetViewSortMemory(1);  // one entry per run: more runs than one merge takes

  View(kOpOpenFile, {0x42});
  Property(access::kViewFilter, "SNG:MEDIA <> 'TAPE'");
  Property(access::kViewOrder, "-SNG:RELEASEDATE, SNG:TITLE");
  std::vector<std::string> got = ReadAll(kOpReadNext);
  EXPECT_GT(access::LastViewSortRuns(), access::kMergeFanIn);
  std::vector<std::string> expected =
      ModelOrder([](const ModelSong& s) { return s.media != "TAPE"; },
                 [](const ModelSong& a, const ModelSong& b) {
                   return a.date != b.date ? a.date > b.date : a.title < b.title;
                 });
  EXPECT_EQ(got, expected);
  std::vector<std::string> backwards = ReadAll(kOpReadPrevious);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, expected);
  View(kOpCloseFile);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));  // runs and the merged file are gone

  access::SetViewSortMemory(old_budget);
  if (old_tmp) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

// A view over a thread file: every thread has its own view object over its own instance.
TEST_F(ViewTest, EachThreadReadsItsOwnInstance) {
  Call(kOpCloseFile);
  auto threaded = access::CopyDeclaration(*app::SongFile(), dir_ + "/songs");  // keeps 0x10
  access::FileDecl* files[1] = {&threaded->file};
  access::ViewDecl view{&access::ViewEntry, kDescription, files, nullptr, nullptr};
  auto title = [&] {
    std::string t(app::SongRecordOf(&threaded->file)->title, 30);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  auto open_and_read = [&](int n) {
    access::CallFile(kOpOpenFile, &threaded->file, {0x42});
    EXPECT_EQ(Error(), 0);
    access::CallKey(kOpSetKeyStart, threaded->Key(1));
    access::CallView(kOpOpenFile, &view);
    access::SetViewProperty(&view, access::kViewOrder, "-SNG:TITLE");
    access::CallView(kOpSkipRecords, &view, {n});
    return title();
  };
  EXPECT_EQ(open_and_read(2), "T138");
  std::string other;
  std::thread([&] {
    other = open_and_read(1);
    access::CallView(kOpCloseFile, &view);
    access::CallFile(kOpCloseFile, &threaded->file);
  }).join();
  EXPECT_EQ(other, "T139");
  access::CallView(kOpReadNext, &view);  // this thread's view goes on where it was
  EXPECT_EQ(title(), "T137");
  access::CallView(kOpCloseFile, &view);
  access::CallFile(kOpCloseFile, &threaded->file);
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

TEST_F(ViewTest, PositionOutlivesAChangeOfOrder) {
  CallKey(kOpSetKeyStart, 0);
  View(kOpOpenFile, {0x42});
  View(kOpSkipRecords, {7});
  std::string seventh = Title();
  View(kOpGetFilePosition);
  std::string by_key = PopText() + std::string(20, ' ');  // stored blank-padded
  Property(access::kViewOrder, "SNG:RELEASEDATE");
  View(kOpReadNext);
  View(kOpGetFilePosition);
  std::string sorted = PopText();
  std::string first_sorted = Title();
  values::PushCopy(by_key);
  View(kOpResetFilePosition);
  EXPECT_EQ(Error(), 0);
  View(kOpReadNext);
  EXPECT_EQ(Title(), seventh);
  Property(access::kViewOrder, "");
  values::PushCopy(sorted);
  View(kOpResetFilePosition);
  View(kOpReadPrevious);
  EXPECT_EQ(Title(), first_sorted);
  values::PushCopy(std::string(10, ' '));
  View(kOpResetFilePosition);
  EXPECT_EQ(Error(), 35);
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

TEST_F(ViewTest, AnotherKeyPositionedAfterTheOpenIsFollowed) {
  std::vector<std::string> by_title = KeyWalk(1, [](const ModelSong&) { return true; });
  CallKey(kOpSetKeyStart, 0);
  View(kOpOpenFile, {0x42});
  View(kOpReadNext);
  CallKey(kOpSetKeyStart, 1);  // the application turns to the title order
  EXPECT_EQ(ReadAll(kOpReadNext), by_title);
  View(kOpReadNext);  // after the end it starts over in title order
  EXPECT_EQ(Title(), "T100");
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

int g_song_reads = 0;

int32_t CountingSongEntry(int32_t op, vdb::FileDecl* file, const vdb::DriverArg* args, int n) {
  if (op == vdb::kOpReadNext || op == vdb::kOpReadPrevious) ++g_song_reads;
  return vdb::VantorEntry(op, file, args, n);
}

// A filter naming the leading text field of the key with "=": the key's range is read,
// and the records are those the filter alone gives, whatever the letter case.
TEST_F(ViewTest, TextEqualityOnTheLeadingFieldReadsTheKeyRange) {
  file_->driver = &CountingSongEntry;
  struct Case {
    int key;
    const char* filter;
    const char* field;
    std::string value;
  } cases[] = {{0, "SNG:ARTIST = 'Bach'", "artist", "Bach"},
               {0, "'abba' = SNG:ARTIST", "artist", "abba"},
               {0, "SNG:ARTIST = 'ABBA' AND SNG:MEDIA = 'CD'", "artist", "ABBA"},
               {1, "SNG:TITLE = 'T105'", "title", "T105"},
               {0, "SNG:ARTIST = 'Nobody'", "artist", "Nobody"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    bool media = std::string(c.filter).find("MEDIA") != std::string::npos;
    std::vector<std::string> expected = KeyWalk(c.key, [&](const ModelSong& s) {
      const std::string& v = std::string(c.field) == "artist" ? s.artist : s.title;
      return values::CompareStrings(v, c.value) == 0 && (!media || s.media == "CD");
    });
    CallKey(kOpSetKeyStart, c.key);
    View(kOpOpenFile, {0x42});
    Property(access::kViewFilter, c.filter);
    g_song_reads = 0;
    EXPECT_EQ(ReadAll(kOpReadNext), expected);
    std::vector<std::string> backwards = ReadAll(kOpReadPrevious);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    // abba and ABBA share their key bytes: at most 16 entries in the range each way.
    EXPECT_LE(g_song_reads, 2 * 16 + 8);
    View(kOpCloseFile);
  }
  file_->driver = &vdb::VantorEntry;
}

}  // namespace
}  // namespace cantaro::testing

namespace cantaro::testing {
namespace {

// A match in code: the titles it is told, stopping a read at the first poll when asked.
class TitleMatch : public access::ViewMatch {
 public:
  TitleMatch(std::function<std::string()> title, std::function<bool(const std::string&)> keep)
      : title_(std::move(title)), keep_(std::move(keep)) {}
  bool Passes() override { return keep_(title_()); }
  bool NeedsMemos() const override { return false; }
  bool KeepReading() override {
    ++polls;
    return !stop;
  }
  bool stop = false;
  int polls = 0;

 private:
  std::function<std::string()> title_;
  std::function<bool(const std::string&)> keep_;
};

TEST_F(ViewTest, AMatchInCodeJoinsTheFilterAndAStoppedReadGoesOnWhereItStopped) {
  auto ends_in_5 = [](const std::string& t) { return !t.empty() && t.back() == '5'; };
  auto match = std::make_shared<TitleMatch>([this] { return Title(); }, ends_in_5);
  const std::vector<std::string> expected =
      KeyWalk(1, [&](const ModelSong& s) { return s.media == "CD" && ends_in_5(s.title); });
  ASSERT_FALSE(expected.empty());
  CallKey(kOpSetKeyStart, 1);
  View(kOpOpenFile, {0x42});
  Property(access::kViewFilter, "SNG:MEDIA = 'CD'");
  access::SetViewMatch(&view_, match);
  EXPECT_EQ(ReadAll(kOpReadNext), expected);
  EXPECT_EQ(View(kOpCountRecords), -1);  // not counted with a match
  EXPECT_EQ(match->polls, 0);            // fewer songs passed over than a poll needs

  // Enough songs that do not match for polls: a stop answers 33 at the song it stopped
  // at, whose position goes on from there to the one match after them.
  access::CallView(kOpCloseFile, &view_);
  access::Logout(1, {file_});
  ASSERT_EQ(Error(), 0);
  for (int i = 0; i < 2 * access::kViewMatchPoll + 10; ++i) Add("Zz", "X" + std::to_string(i));
  Add("Zzz", "Last 5");
  access::Commit();
  ASSERT_EQ(Error(), 0);
  auto last = std::make_shared<TitleMatch>([this] { return Title(); },
                                           [](const std::string& t) { return t == "Last 5"; });
  last->stop = true;
  CallKey(kOpSetKeyStart, 0);
  View(kOpOpenFile, {0x42});
  access::SetViewMatch(&view_, last);
  View(kOpReadNext);
  EXPECT_EQ(Error(), 33);
  EXPECT_EQ(last->polls, 1);
  View(kOpGetFilePosition);
  ASSERT_EQ(Error(), 0);  // the record it stopped at is current
  const std::string stopped_at = PopText();
  last->stop = false;
  values::PushCopy(stopped_at);
  View(kOpResetFilePosition);
  View(kOpReadNext);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Title(), "Last 5");
  EXPECT_EQ(last->polls, 2);  // from where it stopped: one poll more, not two
}

}  // namespace
}  // namespace cantaro::testing
