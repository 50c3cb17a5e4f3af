// The browse's find: the view delivers only the songs the find matches (the reader's
// SetFind), and the page, the scrolls, the tabs and the form work on those as on the
// whole file. A page move therefore still reads at most a page through the view; the
// songs that do not match are passed over inside the view's reads.
//
// The thumb over a find: the marks are computed from what matches (the first and the
// last matching song of the order), not a thumb proportional to the row's rank among
// the matches. The rank would need the matches before the row counted at every move,
// that is a scan of the file where the browse reads a page; the marks need two reads
// when the order or the find changes (none when every match fits on the page), the
// thumb then costs no reading at all, and dragging it locates the first match at or
// after the mark through the same view.
#include <algorithm>
#include <chrono>

#include "app/browse_logic.h"

namespace cantaro::app {
namespace {

// The refresh and locate modes this file starts (browse_logic.h names them all).
constexpr int kRebuildOnTop = 3;
constexpr int kLocateOnValue = 2;
constexpr int kLocateOnEdit = 3;

}  // namespace

bool BrowseLogic::KeepReading() {
  // A count goes on in slices, without the busy cursor, and the browse answers the user
  // between them (Escape in the list then comes as an event of its own).
  if (in_slice_) return std::chrono::steady_clock::now() < slice_end_;
  if (!host_.KeepReading()) {
    user_stopped_ = true;
    return false;
  }
  // Otherwise this is asked only while a read passes over many songs that do not
  // match: that is when the user should see that the browse is busy.
  if (!scan_cursor_) {
    scan_cursor_ = true;
    host_.WaitCursor(true);
  }
  return true;
}

void BrowseLogic::EndScan() {
  if (!scan_cursor_) return;
  scan_cursor_ = false;
  host_.WaitCursor(false);
}

void BrowseLogic::ShowEmptyPage() {
  page_.Clear();
  reader_.ClearRecord();
  current_row_ = 0;
  host_.SetListChoice(0);
  host_.EnableChangeAndDelete(false);
}

void BrowseLogic::StartCount() {
  counting_ = find_ != nullptr;
  counted_ = 0;
  count_resume_.clear();
  resume_counted_ = false;
  count_order_ = order_;
  find_count_ = -1;
  if (find_) host_.ShowFind(find_->text(), -1);
}

bool BrowseLogic::CountStep(int budget_ms) {
  if (!find_ || !counting_) return false;
  if (count_order_ != order_) StartCount();  // positions of another order do not go on
  // Every match is read once; the record buffer keeps the highlighted song.
  const SongRecord kept = reader_.Record();
  slice_end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms);
  in_slice_ = true;
  if (const long found = reader_.CountFound(); found >= 0) {
    counting_ = false;
    find_count_ = found;
    host_.ShowFind(find_->text(), find_count_);
    in_slice_ = false;
    reader_.Record() = kept;
    return false;
  }
  if (count_resume_.empty()) {
    ResetView();
  } else {
    (void)reader_.ResetTo(count_resume_);
  }
  bool skip = resume_counted_;  // the first read returns the song counted last
  for (;;) {
    const int error = reader_.Read(true);
    if (error == 0) {
      if (skip) {
        skip = false;
        continue;
      }
      ++counted_;
      count_resume_ = reader_.Position();
      resume_counted_ = true;
      if (std::chrono::steady_clock::now() >= slice_end_) break;
      continue;
    }
    if (error == 33 && reader_.Stopped() && !user_stopped_) {
      // The slice is over amid songs that do not match: go on from the one it stopped at.
      count_resume_ = reader_.Position();
      resume_counted_ = false;
      if (!count_resume_.empty()) break;
    }
    counting_ = false;
    const bool failed = ReadFailed(error);
    find_count_ = failed || user_stopped_ ? -1 : counted_;
    if (!failed) host_.ShowFind(find_->text(), find_count_);
    break;
  }
  in_slice_ = false;
  reader_.Record() = kept;
  return counting_;
}

void BrowseLogic::Find(std::string_view text, unsigned fields) {
  auto find = std::make_shared<const SongFind>(text, fields);
  if (find->empty()) {
    ShowAll();
    return;
  }
  CurrentSong();
  if (!find_) before_find_ = page_.empty() ? std::string() : page_.Row(current_row_).position;
  find_ = std::move(find);
  find_count_ = -1;
  counting_ = false;
  user_stopped_ = false;
  reader_.SetFind(find_, [this] { return KeepReading(); });
  host_.ShowFind(find_->text(), -1);
  ResetView();
  page_.Clear();
  current_row_ = 0;
  if (find_->CanMatch()) {
    Rebuild(kRebuildOnTop);
  } else {
    ShowEmptyPage();
  }
  if (EndStoppedFind() || closing_) return;
  ComputeOrderMarks();
  if (EndStoppedFind() || closing_) return;
  PostNewSelection();
  host_.SelectList();
  Refresh();
  if (find_->CanMatch()) {
    StartCount();
  } else {
    find_count_ = 0;
    host_.ShowFind(find_->text(), 0);
  }
}

void BrowseLogic::ShowAll() {
  if (!find_) return;
  // The song to come back to: the highlighted one, read again so that the file's
  // current record is it (its position in the order is found from there), else the one
  // highlighted before the find.
  int found = 35;
  const bool rows = !page_.empty();
  if (rows) {
    current_row_ = std::clamp(host_.ListChoice(), 1, page_.size());
    const PageEntry& row = page_.Row(current_row_);
    reader_.Record() = row.song;
    found = reader_.RereadWatched(row.position);
  } else if (!before_find_.empty()) {
    found = reader_.RereadWatched(before_find_);
  }
  find_.reset();
  find_count_ = -1;
  counting_ = false;
  user_stopped_ = false;
  before_find_.clear();
  reader_.SetFind(nullptr);
  EndScan();
  host_.ShowFind({}, -1);
  if (found == 0) {
    Locate(kLocateOnEdit);
  } else if (rows) {
    // Gone meanwhile: its values still place the page.
    Locate(kLocateOnValue);
  } else {
    ResetView();
    page_.Clear();
    current_row_ = 0;
    Rebuild(kRebuildOnTop);
    PostNewSelection();
  }
  if (closing_) return;
  ComputeOrderMarks();
  PostNewSelection();
  host_.SelectList();
  Refresh();
}

bool BrowseLogic::EndStoppedFind() {
  if (!find_ || !user_stopped_) return false;
  ShowAll();
  return true;
}

}  // namespace cantaro::app
