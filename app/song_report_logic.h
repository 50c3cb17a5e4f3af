// The song reports' decisions without a display: the progress counter and the run of a
// report through its progress window (positioning, the songs printed per timer event,
// Cancel, and whether the pages go to the preview). PRINTSNG (song_reports.h) wires a
// window, a view and a report to it.
#pragma once

#include <cstdint>
#include <string>

namespace cantaro::app {

inline constexpr int kSongsPerTick = 25;
inline constexpr int kEndOfOrder = 33;  // the read error that ends the data

// How far the report has got: the percentage of the songs counted before printing that
// have been read, truncated, never above 100.
class ReportProgress {
 public:
  explicit ReportProgress(int32_t songs_to_process) : songs_to_process_(songs_to_process) {}

  // One more song read. True when the whole-number percentage changed, so that the
  // progress bar, its text and the window are redisplayed (and only then). Songs added by
  // another thread after the count (or a count of 0) make it reach 100 early.
  bool SongProcessed();

  int32_t songs_processed() const { return songs_processed_; }
  uint8_t percentage() const { return percentage_; }
  // The progress bar's value: the percentage last shown.
  uint8_t progress_value() const { return progress_value_; }
  // The text under the bar: the percentage through the picture "N3" and "% Completed".
  std::string Text() const;
  // The text before the first song: "0% Completed".
  static std::string InitialText() { return "0% Completed"; }

 private:
  int32_t songs_to_process_;
  int32_t songs_processed_ = 0;
  uint8_t percentage_ = 0;
  uint8_t progress_value_ = 0;
};

// What the run asks of its surroundings.
class SongReportHost {
 public:
  virtual ~SongReportHost() = default;
  // Positions the report's key at its start and opens the view (showing warning 36 itself
  // when that fails; the run then goes on with whatever the view yields).
  virtual void StartView() = 0;
  // Reads the next song into the record buffer: 0, kEndOfOrder or another error code.
  virtual int ReadNextSong() = 0;
  // Shows the file warning `kind` with the file's label.
  virtual void Warn(int kind) = 0;
  // Opens the report with the page queue as its preview destination; false when it
  // cannot be opened (the error is posted; the run then ends with nothing to preview).
  virtual bool OpenReport() = 0;
  // Prints the detail band for the song in the record buffer.
  virtual void PrintDetail() = 0;
  // Shows the progress value and text and redisplays the window.
  virtual void ShowProgress(uint8_t value, const std::string& text) = 0;
  // Posts close-window to the progress window.
  virtual void PostClose() = 0;
};

class SongReportRun {
 public:
  SongReportRun(SongReportHost& host, int32_t songs_to_process)
      : host_(host), progress_(songs_to_process) {}

  // The progress window's open-window event: the first song is read; an empty file or an
  // error closes the window, otherwise the report is opened.
  void OnOpenWindow();
  // A timer event: up to 25 songs printed; the window is closed when the data ends.
  void OnTimer();
  // The Cancel button.
  void OnCancel();

  // True when every song was printed and the pages are to be previewed: the data ended
  // without an error and without Cancel.
  bool completed() const { return response_ == kCompleted && !failed_; }
  bool report_opened() const { return report_opened_; }
  const ReportProgress& progress() const { return progress_; }

 private:
  static constexpr int kCompleted = 1;
  static constexpr int kCancelled = 2;

  // Reads the next song; the response says whether there was one.
  void ReadSong();

  SongReportHost& host_;
  ReportProgress progress_;
  int response_ = kCancelled;
  bool failed_ = false;    // a read failed with an error other than the end of the data
  bool finished_ = false;  // close-window posted: later timer events print nothing
  bool report_opened_ = false;
};

}  // namespace cantaro::app
