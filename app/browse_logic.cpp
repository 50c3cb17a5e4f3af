/*
 * Keeps one page of songs in step with a list control, reading rows through the view as the user
 * scrolls, types, switches tabs or comes back from the form. Rows enter the page in Fill, which is
 * steered by rows_to_fill_, fill_forward_ and add_rows_; Rebuild and Locate first set the view's
 * place and then call it. The reader's record buffer is shared state: it carries the highlighted
 * song, and locating by value starts from what it holds. Changes of page or highlight post a
 * new-selection event, whose handler updates the scroll bar and thumb and then refreshes.
 */
#include "app/browse_logic.h"

#include <algorithm>

#include "app/thread_data.h"
#include "app/warning_text.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"

namespace cantaro::app {
namespace {

namespace w = window;

// Read returns this when no row is left in the direction asked, and also when a find's read was
// stopped; ReadFailed does not count it as a failure.
constexpr int kEndOfOrder = 33;
constexpr char kFileLabel[] = "Cantaro";
constexpr int kCtrlEnter = w::kKeyCtrl | w::kKeyEnter;

// browse_find.cpp repeats the value 3 as a constant of its own, so the numbers must stay in step.
enum RefreshMode {
  kNone = 0,
  kOnPosition = 1,
  kOnPage = 2,
  kOnTop = 3,
  kOnBottom = 4,
  kOnCurrent = 5
};
enum LocateMode { kLocateOnPosition = 1, kLocateOnValue = 2, kLocateOnEdit = 3 };

}  // namespace

std::string_view BrowsePopupText(bool rows_loaded) {
  return rows_loaded ? std::string_view(kPopupWithRows) : std::string_view(kPopupEmpty);
}

// ---- The refresh step and the sort order -------------------------------------------------

void BrowseLogic::Refresh() {
  // Returning here leaves refresh_pending_ set, so the reload is put off, not lost.
  if (host_.AcceptingAll()) return;
  SelectSortOrder();
  host_.SetThumb(thumb_);
  host_.Redisplay();
  // Cleared last, because SelectSortOrder reads it to decide whether the page must be reloaded.
  refresh_pending_ = false;
}

void BrowseLogic::SelectSortOrder() {
  const int old_order = order_;
  order_ = OrderForTab(host_.SheetChoice());
  if (old_order == order_ && !refresh_pending_) {
    if (!page_.empty()) CopyRowToRecord(current_row_);
    return;
  }
  // Must come before Locate below, which finds its place from the values in the record buffer.
  CurrentSong();
  ResetView();
  if (old_order == 0) {
    page_.Clear();
    current_row_ = 0;
    Rebuild(kOnTop);
    PostNewSelection();
  } else {
    // The highlighted song (in the record buffer) becomes the top row in the new order.
    Locate(kLocateOnValue);
  }
  if (!page_.empty()) CopyRowToRecord(current_row_);
  ComputeOrderMarks();
}

void BrowseLogic::CurrentSong() {
  // Besides having no row to read, an empty page would give clamp an upper bound below its lower
  // one, which is undefined.
  if (page_.empty()) return;
  current_row_ = std::clamp(host_.ListChoice(), 1, page_.size());
  const PageEntry& row = page_.Row(current_row_);
  // The row's fields first, so that a song gone meanwhile still leaves its last values.
  reader_.Record() = row.song;
  (void)reader_.RereadWatched(row.position);
}

// Reopens the view at the start of the order. The first read after it returns the first song when
// reading forward and the last song when reading backward.
void BrowseLogic::ResetView() {
  reader_.Close();
  if (reader_.PositionKeyAtStart(order_) != 0) host_.Warn(kWarnViewOpen, {});
  if (reader_.Open() != 0) host_.Warn(kWarnViewOpen, {});
}

// ---- Filling and rebuilding the page ----------------------------------------------------

bool BrowseLogic::ReadFailed(int error) {
  if (error == 0 || error == kEndOfOrder) return false;
  host_.Warn(kWarnRecordRetrieval, kFileLabel);
  host_.Post(w::kEventCloseWindow, 0);
  closing_ = true;
  return true;
}

PageEntry BrowseLogic::RowFromRecord() {
  PageEntry entry;
  entry.song = reader_.Record();
  entry.position = reader_.Position();
  if (entry.position.size() > kPositionSize) entry.position.resize(kPositionSize);
  return entry;
}

// On return rows_to_fill_ holds how many rows were not found: 10 asked for and 4 read leaves 6.
// Callers use this to see that the order ended; the result is false only for a real read failure.
bool BrowseLogic::Fill() {
  // At least 1, since with 0 the loop that drops rows from a full page would never end.
  const int items = std::max(1, host_.Items());
  struct PageRead {
    BrowseReader& reader;
    explicit PageRead(BrowseReader& r) : reader(r) { reader.BeginPageRead(); }
    ~PageRead() { reader.EndPageRead(); }
  } page_read(reader_);
  bool ok = true;
  if (!page_.empty()) {
    // Take up the place of the row at the edge; the read returns that row itself.
    (void)reader_.ResetTo(fill_forward_ ? page_.Last().position : page_.First().position);
    ok = !ReadFailed(reader_.Read(fill_forward_));
  }
  while (ok && rows_to_fill_ > 0) {
    const int error = reader_.Read(fill_forward_);
    if (error == kEndOfOrder) break;
    if (ReadFailed(error)) {
      ok = false;
      break;
    }
    // With add_rows_ off the rows are only counted, which lets Locate test for a song without
    // touching the page.
    if (!add_rows_) {
      --rows_to_fill_;
      continue;
    }
    // A full page gives up the row at its far end (also when the list became shorter).
    while (page_.size() >= items) fill_forward_ ? page_.RemoveFirst() : page_.RemoveLast();
    if (fill_forward_) page_.Append(RowFromRecord());
    else page_.Prepend(RowFromRecord());
    --rows_to_fill_;
  }
  // Back to the default after every fill, so that a test by Locate cannot affect the next one.
  add_rows_ = true;
  EndScan();
  return ok;
}

// Reloads the page around a song to keep highlighted: the one the reader stands on (kOnPosition)
// or the current row of the old page. With kOnBottom or an empty page it starts from an end of the
// order instead.
void BrowseLogic::Rebuild(int mode) {
  host_.WaitCursor(true);
  bool highlight = false;
  if (mode == kOnPosition) {
    highlighted_ = reader_.Position();
    highlight = true;
    (void)reader_.ResetTo(highlighted_);
  } else if (mode != kOnBottom && !page_.empty()) {
    // The current row may lie past the end after a deletion: with row 10 of 10 removed, row 9 is
    // taken.
    const int row = current_row_ >= 1 && current_row_ <= page_.size() ? current_row_ : page_.size();
    highlighted_ = page_.Row(row).position;
    highlight = true;
    (void)reader_.ResetTo(page_.First().position);
  } else {
    highlighted_.clear();
    ResetView();
  }

  // Emptied only after the positions above were taken from it; Fill then reads from the place just
  // set instead of from an edge row.
  page_.Clear();
  rows_to_fill_ = std::max(1, host_.Items());
  fill_forward_ = mode != kOnBottom;
  bool ok = Fill();
  // In a list of 10 with 4 songs from the starting point on, 6 rows are still due; the second Fill
  // puts up to 6 earlier songs in front. A start from an end of the order needs no second pass.
  if (ok && highlight && rows_to_fill_ > 0) {
    // The order ended before the page was full: complete it the other way.
    if (page_.empty()) ResetView();
    fill_forward_ = !fill_forward_;
    ok = Fill();
  }

  if (!page_.empty()) {
    current_row_ = 0;
    if (highlight) {
      for (int i = 1; i <= page_.size() && current_row_ == 0; ++i)
        if (page_.Row(i).position == highlighted_) current_row_ = i;
      // The song is no longer among the rows read, so the last row stands in for it.
      if (current_row_ == 0) current_row_ = page_.size();
    } else {
      current_row_ = mode == kOnBottom ? page_.size() : 1;
    }
    host_.SetListChoice(current_row_);
    CopyRowToRecord(current_row_);
    host_.EnableChangeAndDelete(true);
  } else {
    reader_.ClearRecord();
    current_row_ = 0;
    host_.SetListChoice(0);
    host_.EnableChangeAndDelete(false);
  }
  host_.WaitCursor(false);
  refresh_mode_ = kNone;
}

// Moves the page to the record buffer's values (kLocateOnValue) or to the file's current record
// (kLocateOnEdit); the caller must have set these up. If nothing lies at or after that point, the
// last page is shown.
void BrowseLogic::Locate(int mode) {
  locate_mode_ = mode == kLocateOnPosition ? kLocateOnEdit : mode;
  reader_.Close();
  const int positioned = locate_mode_ == kLocateOnEdit ? reader_.PositionKeyAtRecord(order_)
                                                       : reader_.PositionKeyAtValue(order_);
  if (positioned != 0) host_.Warn(kWarnViewOpen, {});
  if (reader_.Open() != 0) host_.Warn(kWarnViewOpen, {});

  // Only test whether a record exists at or after the located point.
  page_.Clear();
  rows_to_fill_ = 1;
  fill_forward_ = true;
  add_rows_ = false;
  if (!Fill()) {
    locate_mode_ = 0;
    return;
  }
  // Still 1 means the test read found nothing. Otherwise the reader stands on the song found, and
  // Rebuild takes its position from there.
  refresh_mode_ = rows_to_fill_ == 1 ? kOnBottom : kOnPosition;
  Rebuild(refresh_mode_);
  PostNewSelection();
  locate_mode_ = 0;
}

// ---- Events of the list ------------------------------------------------------------------

void BrowseLogic::PostNewSelection() {
  // One event is outstanding at a time; OnNewSelection clears the flag, so several changes in a
  // row cost one update.
  if (new_selection_posted_) return;
  new_selection_posted_ = true;
  host_.Post(w::kEventNewSelection, kBrowseList);
}

void BrowseLogic::OnScroll(int event) {
  if (page_.empty()) return;
  current_event_ = event;
  const int items = std::max(1, host_.Items());
  current_row_ = std::clamp(current_row_, 1, page_.size());
  switch (event) {
    case w::kEventScrollUp:
    case w::kEventScrollDown: {
      const bool down = event == w::kEventScrollDown;
      if (!down && current_row_ > 1) {
        --current_row_;
      } else if (down && current_row_ < page_.size()) {
        ++current_row_;
      } else {
        // At the edge of the page the highlight stays on its row number while the songs move by
        // one: at row 10 of 10, scrolling down drops the first song and the new one becomes row
        // 10.
        rows_to_fill_ = 1;
        fill_forward_ = down;
        if (!Fill()) return;
      }
      break;
    }
    case w::kEventPageUp:
    case w::kEventPageDown: {
      const bool down = event == w::kEventPageDown;
      rows_to_fill_ = items;
      fill_forward_ = down;
      if (!Fill()) return;
      // A short read moves the highlight by the missing rows: 10 asked for and 3 found leaves 7,
      // so row 2 becomes row 9.
      if (rows_to_fill_ > 0)
        current_row_ = down ? std::min(page_.size(), current_row_ + rows_to_fill_)
                            : std::max(1, current_row_ - rows_to_fill_);
      break;
    }
    case w::kEventScrollTop:
    case w::kEventScrollBottom: {
      const bool top = event == w::kEventScrollTop;
      page_.Clear();
      ResetView();
      rows_to_fill_ = items;
      fill_forward_ = top;
      if (!Fill()) return;
      current_row_ = top ? (page_.empty() ? 0 : 1) : page_.size();
      if (page_.empty()) {
        reader_.ClearRecord();
        host_.EnableChangeAndDelete(false);
      }
      break;
    }
    case w::kEventScrollDrag: {
      const int p = host_.Thumb();
      // The two ends go to the real top and bottom of the order; a thumb between them uses the
      // mark at its number less one, so thumb 2 takes index 1.
      if (p <= 1) {
        host_.Post(w::kEventScrollTop, kBrowseList);
      } else if (p >= kMarkCount) {
        host_.Post(w::kEventScrollBottom, kBrowseList);
      } else {
        // The other key fields keep the highlighted song's values.
        SetFirstKeyField(order_, reader_.Record(),
                         marks_[static_cast<size_t>(order_)][static_cast<size_t>(p - 1)]);
        Locate(kLocateOnValue);
      }
      // Locate has already set the list's choice and posted the new selection.
      return;
    }
    default: return;
  }
  host_.SetListChoice(current_row_);
  PostNewSelection();
}

void BrowseLogic::OnNewSelection() {
  new_selection_posted_ = false;
  if (host_.PendingKeyCode() == w::kKeyMouseRight) {
    popup_text_ = std::string(BrowsePopupText(!page_.empty()));
    // The choices are posted as presses of the buttons, so they take the same path through
    // OnButton.
    switch (host_.Popup(popup_text_)) {
      case 1: host_.Post(w::kEventAccepted, kBrowseAdd); break;
      case 2: host_.Post(w::kEventAccepted, kBrowseChange); break;
      case 3: host_.Post(w::kEventAccepted, kBrowseDelete); break;
      default: break;
    }
    return;
  }
  if (!page_.empty()) {
    current_row_ = std::clamp(host_.ListChoice(), 1, page_.size());
    CopyRowToRecord(current_row_);
    // A page shorter than the list already shows every song, so there is nothing to scroll to.
    if (page_.size() >= host_.Items()) {
      if (!host_.ScrollBarShown()) host_.ShowScrollBar(true);
      thumb_ =
          ThumbFor(marks_[static_cast<size_t>(order_)], FirstKeyValue(order_, reader_.Record()));
    } else if (host_.ScrollBarShown()) {
      host_.ShowScrollBar(false);
    }
  } else if (host_.ScrollBarShown()) {
    host_.ShowScrollBar(false);
  }
  Refresh();
}

void BrowseLogic::OnAlertKey(int key_code, char key_char) {
  if (page_.empty()) {
    if (key_code == w::kKeyInsert) host_.Post(w::kEventAccepted, kBrowseAdd);
    PostNewSelection();
    return;
  }
  switch (key_code) {
    case w::kKeyMouseLeft2:
      host_.Post(w::kEventAccepted, kBrowseChange);
      CopyRowToRecord(current_row_);
      break;
    case w::kKeyInsert: host_.Post(w::kEventAccepted, kBrowseAdd); break;
    case w::kKeyDelete: host_.Post(w::kEventAccepted, kBrowseDelete); break;
    case kCtrlEnter: host_.Post(w::kEventAccepted, kBrowseChange); break;
    default:
      if (key_char != 0 && key_char != ' ') {
        SetFirstKeyField(order_, reader_.Record(), std::string_view(&key_char, 1));
        // Values left from the highlighted song would place the start past songs that share the
        // typed first field but have lower values in the rest.
        ClearOtherKeyFields(order_, reader_.Record());
        Locate(kLocateOnValue);
      }
      break;
  }
  PostNewSelection();
}

// ---- Marks --------------------------------------------------------------------------------

void BrowseLogic::ComputeOrderMarks() {
  const size_t o = static_cast<size_t>(order_);
  if (find_ && page_.size() < host_.Items()) {
    // A find whose songs all fit on the page: its ends are there, nothing need be read.
    if (page_.empty()) return;
    low_[o] = FirstKeyValue(order_, page_.First().song);
    high_[o] = FirstKeyValue(order_, page_.Last().song);
    marks_[o] = ComputeMarks(low_[o], high_[o], FirstKeyWidth(order_), UpperCaseAlphabet());
    return;
  }
  // The reads below pass through the record buffer; the highlighted song stays in it.
  const SongRecord kept = reader_.Record();
  ResetView();
  int error = reader_.Read(false);
  if (error == 0) {
    // Held aside until the second read succeeds, so that the low value, high value and marks
    // change together or not at all.
    std::string high = FirstKeyValue(order_, reader_.Record());
    ResetView();
    error = reader_.Read(true);
    if (error == 0) {
      low_[o] = FirstKeyValue(order_, reader_.Record());
      high_[o] = std::move(high);
      marks_[o] = ComputeMarks(low_[o], high_[o], FirstKeyWidth(order_), UpperCaseAlphabet());
    }
  }
  (void)ReadFailed(error);
  reader_.Record() = kept;
}

// ---- Buttons and the form -----------------------------------------------------------------

void BrowseLogic::OnButton(int32_t control) {
  switch (control) {
    case kBrowseAdd:
      reader_.ClearRecord();
      // Add must not start from the song that was highlighted.
      reader_.ForgetCurrentRecord();
      CallForm(kRequestInsert);
      break;
    case kBrowseChange:
      CurrentSong();
      CallForm(kRequestChange);
      break;
    case kBrowseDelete:
      CurrentSong();
      CallForm(kRequestDelete);
      break;
    case kBrowseCopy:
      // The view stays open; the next refresh with a refresh pending relocates the page.
      CurrentSong();
      (void)host_.RunForm(kRequestCopy);
      Refresh();
      break;
    case kBrowseClose:
      CurrentSong();
      host_.Post(w::kEventCloseWindow, 0);
      closing_ = true;
      break;
    default: break;
  }
}

void BrowseLogic::CallForm(int request) {
  // The view is closed while the form runs and reopened afterwards, before the page is reloaded.
  reader_.Close();
  const int response = host_.RunForm(request);
  ResetView();
  if (response == kResponseCompleted && (request == kRequestInsert || request == kRequestChange)) {
    Locate(kLocateOnEdit);
  } else {
    // Taken out first so that Rebuild starts from songs that still exist: after deleting row 3,
    // the former row 4 is row 3 and gets the highlight.
    if (response == kResponseCompleted && request == kRequestDelete) page_.Remove(current_row_);
    Rebuild(kOnPage);
  }
  ComputeOrderMarks();
  // A completed form may have changed which songs match, so the find's count starts again.
  if (find_ && response == kResponseCompleted) StartCount();
  PostNewSelection();
  host_.SelectList();
  Refresh();
}

void BrowseLogic::CopyRowToRecord(int row) {
  if (row < 1 || row > page_.size()) return;
  reader_.Record() = page_.Row(row).song;
}

}  // namespace cantaro::app
