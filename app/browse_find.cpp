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

#include "app/browse_logic.h"

namespace cantaro::app {
namespace {

// The refresh and locate modes this file starts (browse_logic.h names them all).
constexpr int kRebuildOnTop = 3;
constexpr int kLocateOnValue = 2;
constexpr int kLocateOnEdit = 3;

}  // namespace

bool BrowseLogic::KeepReading() {
  // Called only while a read passes over many songs that do not match: that is when
  // the user should see that the browse is busy.
  if (!scan_cursor_) {
    scan_cursor_ = true;
    host_.WaitCursor(true);
  }
  return host_.KeepReading();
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

void BrowseLogic::CountFind() {
  // Every match is read once; the record buffer keeps the highlighted song.
  const SongRecord kept = reader_.Record();
  ResetView();
  long count = 0;
  int error = 0;
  while ((error = reader_.Read(true)) == 0) ++count;
  EndScan();
  reader_.Record() = kept;
  find_count_ = ReadFailed(error) || reader_.Stopped() ? -1 : count;
  host_.ShowFind(find_->text(), find_count_);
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
    CountFind();
    if (EndStoppedFind()) return;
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
  if (!find_ || !reader_.Stopped()) return false;
  ShowAll();
  return true;
}

}  // namespace cantaro::app
