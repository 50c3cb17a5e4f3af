// The song reports' run through the progress window against a fake song source and
// report, and the progress counter.
#include "app/song_report_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_queue.h"

namespace cantaro::app {
namespace {

// A song file of `songs` records; read `fail_at` (1-based) fails with `error`.
class FakeReport : public SongReportHost {
 public:
  // A `fail_at` of 0 never matches, because the read counter is raised before it is compared, so
  // the defaults give a source that simply runs out.
  explicit FakeReport(int songs, int fail_at = 0, int error = 0)
      : songs_(songs), fail_at_(fail_at), error_(error) {}

  void StartView() override { ++views_started; }
  int ReadNextSong() override {
    // Raised first, so reads are numbered from 1. The failure is tested before the end, so
    // `fail_at` may also lie past the last song.
    ++reads_;
    if (reads_ == fail_at_) return error_;
    if (reads_ > songs_) return kEndOfOrder;
    current_ = reads_;
    return 0;
  }
  void Warn(int kind) override { warnings.push_back(kind); }
  bool OpenReport() override {
    ++reports_opened;
    return report_opens;
  }
  // Records the song of the last successful read; a failed read leaves `current_` alone, so
  // printing once too often would show up as a repeated number.
  void PrintDetail() override { printed.push_back(current_); }
  void ShowProgress(uint8_t value, const std::string& text) override {
    shown.push_back(value);
    last_text = text;
  }
  void PostClose() override { ++closes_posted; }

  bool report_opens = true;
  int views_started = 0;
  int reports_opened = 0;
  int closes_posted = 0;
  std::vector<int> warnings;
  std::vector<int> printed;  // the songs whose detail band was printed
  std::vector<int> shown;
  std::string last_text;

 private:
  int songs_, fail_at_, error_;
  int reads_ = 0;
  int current_ = 0;
};

// Both ends are included: Songs(1, 3) gives 1, 2, 3, and `to` below `from` gives an empty list.
std::vector<int> Songs(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST(SongReportRunTest, AnEmptyFileClosesAtOnceWithoutReportOrMessage) {
  FakeReport fake(0);
  SongReportRun run(fake, 0);
  run.OnOpenWindow();
  EXPECT_EQ(fake.views_started, 1);
  EXPECT_EQ(fake.closes_posted, 1);
  EXPECT_EQ(fake.reports_opened, 0);
  EXPECT_TRUE(fake.warnings.empty());
  EXPECT_FALSE(run.completed());
  run.OnTimer();  // a tick before the close is handled prints nothing
  EXPECT_TRUE(fake.printed.empty());
}

// The run has to read one song ahead: with 25 songs the close comes in the same event as the 25th
// song, so that event has already met the end. With 26, the first event prints 25 and the second
// prints the last one and closes.
TEST(SongReportRunTest, SongsPerTimerEvent) {
  struct Case {
    int songs;
    std::vector<size_t> printed_after_each_tick;
    int tick_that_closes;  // 1-based
  };
  const Case cases[] = {
      {1, {1}, 1},
      {25, {25}, 1},  // all at the first event, which also closes the window
      {26, {25, 26}, 2},
      {60, {25, 50, 60}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.songs);
    FakeReport fake(c.songs);
    SongReportRun run(fake, c.songs);
    run.OnOpenWindow();
    EXPECT_EQ(fake.reports_opened, 1);
    for (size_t tick = 0; tick < c.printed_after_each_tick.size(); ++tick) {
      run.OnTimer();
      EXPECT_EQ(fake.printed.size(), c.printed_after_each_tick[tick]);
      // The close must come at the given tick, not earlier, and only once: for 60 songs the counts
      // after the three ticks are 0, 0, 1.
      EXPECT_EQ(fake.closes_posted, static_cast<int>(tick) + 1 >= c.tick_that_closes ? 1 : 0);
    }
    EXPECT_EQ(fake.printed, Songs(1, c.songs));  // every song once, in order
    EXPECT_TRUE(run.completed());
    run.OnTimer();  // ticks after the close print nothing more
    EXPECT_EQ(fake.printed.size(), static_cast<size_t>(c.songs));
    EXPECT_EQ(fake.closes_posted, 1);
    EXPECT_EQ(fake.shown.back(), 100);
    EXPECT_TRUE(fake.warnings.empty());
  }
}

TEST(SongReportRunTest, CancelLeavesNothingToPreview) {
  FakeReport fake(60);
  SongReportRun run(fake, 60);
  run.OnOpenWindow();
  run.OnTimer();
  run.OnCancel();
  EXPECT_EQ(fake.closes_posted, 1);
  EXPECT_FALSE(run.completed());
  run.OnTimer();
  // The first event printed 25 of the 60; the tick after Cancel must add none although 35 are
  // left.
  EXPECT_EQ(fake.printed.size(), 25u);
}

TEST(SongReportRunTest, AReadErrorWarnsAndLeavesNothingToPreview) {
  // On the first read: the window closes with the warning.
  {
    // The first song is read before the report is opened, so a failure here leaves no report. The
    // warning is 35, not 5: Warn takes a kind of message, not the read's error code.
    FakeReport fake(10, 1, 5);
    SongReportRun run(fake, 10);
    run.OnOpenWindow();
    EXPECT_EQ(fake.warnings, std::vector<int>{35});
    EXPECT_EQ(fake.reports_opened, 0);
    EXPECT_EQ(fake.closes_posted, 1);
    EXPECT_FALSE(run.completed());
  }
  // In the middle: the report ends there, and the pages are not previewed although the
  // data "ended".
  {
    // The first event prints songs 1 to 25 and the second 26 to 29; then read 30 fails, which
    // brings the warning and the single close.
    FakeReport fake(40, 30, 5);
    SongReportRun run(fake, 40);
    run.OnOpenWindow();
    run.OnTimer();
    run.OnTimer();
    EXPECT_EQ(fake.printed, Songs(1, 29));
    EXPECT_EQ(fake.warnings, std::vector<int>{35});
    EXPECT_EQ(fake.closes_posted, 1);
    EXPECT_FALSE(run.completed());
  }
}

TEST(SongReportRunTest, AReportThatWillNotOpenClosesTheWindowWithNothingToPreview) {
  FakeReport fake(10);
  fake.report_opens = false;
  SongReportRun run(fake, 10);
  run.OnOpenWindow();
  EXPECT_EQ(fake.closes_posted, 1);
  run.OnTimer();
  EXPECT_TRUE(fake.printed.empty());
  EXPECT_FALSE(run.completed());
}

TEST(ReportProgressTest, PercentageIsTruncatedAndShownOnlyWhenItChanges) {
  struct Case {
    const char* name;
    int32_t to_process;
    int processed;
    std::vector<int> shown;  // the values shown, in order
  };
  // The value is songs done times 100 over the count, fraction dropped: 1 of 3 gives 33. For 200
  // songs the four values are 0, 1, 1, 2, and the opening 0 is no change, so only 1 and 2 are
  // shown.
  const Case cases[] = {
      {"three songs", 3, 3, {33, 66, 100}},
      {"two hundred songs: the first is still 0%", 200, 4, {1, 2}},
      {"songs added after the count stop at 100", 2, 5, {50, 100}},
      {"a count of 0", 0, 2, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportProgress progress(c.to_process);
    std::vector<int> shown;
    for (int i = 0; i < c.processed; ++i)
      if (progress.SongProcessed()) shown.push_back(progress.progress_value());
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(progress.songs_processed(), c.processed);
  }
  // The value moves once every ten songs, so 1000 songs cause 100 redisplays.
  ReportProgress big(1000);
  int redisplays = 0;
  for (int i = 0; i < 1000; ++i) redisplays += big.SongProcessed() ? 1 : 0;
  EXPECT_EQ(redisplays, 100);
}

TEST(ReportProgressTest, Texts) {
  EXPECT_EQ(ReportProgress::InitialText(), "0% Completed");
  ReportProgress progress(8);
  (void)progress.SongProcessed();  // 12%
  // The number is padded to three places, so 12 gets a blank in front; the initial text is not
  // padded.
  EXPECT_EQ(progress.Text(), " 12% Completed");
  for (int i = 0; i < 7; ++i) (void)progress.SongProcessed();
  EXPECT_EQ(progress.Text(), "100% Completed");
}

TEST(PageQueueTest, NamesInOrderCutAt80) {
  // Pages are numbered from 1, and a number outside the queue gives an empty string.
  PageQueue queue;
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.Name(1), "");
  queue.Add("/tmp/ORV1.TMP");
  queue.Add(std::string(90, 'x'));
  EXPECT_EQ(queue.Count(), 2);
  EXPECT_EQ(queue.Name(1), "/tmp/ORV1.TMP");
  EXPECT_EQ(queue.Name(2), std::string(80, 'x'));
  EXPECT_EQ(queue.Name(3), "");
  queue.Free();
  EXPECT_EQ(queue.Count(), 0);
}

}  // namespace
}  // namespace cantaro::app
