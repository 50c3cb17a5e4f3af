#include "app/song_report_logic.h"

#include <algorithm>

#include "values/picture.h"

namespace cantaro::app {

bool ReportProgress::SongProcessed() {
  ++songs_processed_;
  if (percentage_ >= 100) return false;
  // 64-bit so that a large file cannot overflow; a count of 0 (songs added after an
  // empty count) is complete at once rather than a division by zero.
  const int64_t percent =
      songs_to_process_ > 0 ? int64_t{songs_processed_} * 100 / songs_to_process_ : 100;
  percentage_ = static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100));
  if (percentage_ == progress_value_) return false;
  progress_value_ = percentage_;
  return true;
}

std::string ReportProgress::Text() const {
  static const values::Picture picture = values::CompilePicture("@N3");
  return values::FormatValue(int32_t{percentage_}, picture) + "% Completed";
}

void SongReportRun::ReadSong() {
  const int error = host_.ReadNextSong();
  if (error != 0) {
    if (error != kEndOfOrder) {
      host_.Warn(35);
      failed_ = true;
    }
    response_ = kCancelled;
    return;
  }
  response_ = kCompleted;
  if (progress_.SongProcessed()) host_.ShowProgress(progress_.progress_value(), progress_.Text());
}

void SongReportRun::OnOpenWindow() {
  host_.StartView();
  ReadSong();
  if (response_ == kCancelled) {
    finished_ = true;
    host_.PostClose();
    return;
  }
  if (!host_.OpenReport()) {
    failed_ = true;
    finished_ = true;
    response_ = kCancelled;
    host_.PostClose();
    return;
  }
  report_opened_ = true;
}

void SongReportRun::OnTimer() {
  if (finished_ || !report_opened_) return;
  for (int i = 0; i < kSongsPerTick; ++i) {
    host_.PrintDetail();
    ReadSong();
    if (response_ == kCancelled) {
      // The data has ended (or a read failed, which failed_ remembers: nothing is then
      // previewed, although the response reads completed).
      response_ = kCompleted;
      break;
    }
    response_ = kCancelled;  // reset for the next song's check
  }
  if (response_ == kCompleted) {
    finished_ = true;
    host_.PostClose();
  }
}

void SongReportRun::OnCancel() {
  response_ = kCancelled;
  finished_ = true;
  host_.PostClose();
}

}  // namespace cantaro::app
