// The song browse without its window: the page, the refresh and locate modes, the scroll
// events of the immediate list, new selections with the right-button pop-up, the alert
// keys, the marks and the buttons. BrowseCantaro (browse_cantaro.h) feeds it the events
// of its window; tests feed it from a fake reader and a fake host.
//
// Only one page is ever read or held: a line scroll within the page reads nothing, one
// beyond it reads the edge row again (to take up its place) and one record; a page move
// at most one page more; the thumb needs no reading (it compares with the marks, rebuilt
// only after an order change, a pending refresh or a form).
//
// Refresh modes (the rebuild's starting point): 1 on position (the record a locate
// found), 2 on page (the page's own first row), 3 on top, 4 on bottom (the last page of
// the order), 5 on current. Locate modes: 1 on position (treated as 3), 2 on value (the
// first song not lower than the record buffer's key value), 3 on edit (the record last
// written, by its position). Both return to 0 within the event that set them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/browse_page.h"
#include "app/browse_reader.h"
#include "app/marks.h"
#include "app/song_find.h"

namespace cantaro::app {

// Controls of the browse window.
inline constexpr int32_t kBrowseList = 1;
inline constexpr int32_t kBrowseSheet = 3;
inline constexpr int32_t kBrowseAdd = 4;
inline constexpr int32_t kBrowseChange = 5;
inline constexpr int32_t kBrowseCopy = 6;
inline constexpr int32_t kBrowseDelete = 7;
inline constexpr int32_t kBrowseClose = 8;

inline constexpr char kPopupWithRows[] = "&Add|&Change|&Delete";
inline constexpr char kPopupEmpty[] = "&Add|~&Change|~&Delete";

// The popup text for a page with or without rows.
std::string_view BrowsePopupText(bool rows_loaded);

// What the browse needs from its window and its thread.
class BrowseHost {
 public:
  virtual ~BrowseHost() = default;
  virtual int Items() = 0;       // rows the list shows
  virtual int ListChoice() = 0;  // the list's selected row (1-based, 0 none)
  virtual void SetListChoice(int row) = 0;
  virtual int Thumb() = 0;  // the list's scroll position
  virtual void SetThumb(int thumb) = 0;
  virtual bool ScrollBarShown() = 0;
  virtual void ShowScrollBar(bool shown) = 0;
  virtual void EnableChangeAndDelete(bool enabled) = 0;
  virtual int SheetChoice() = 0;
  virtual bool AcceptingAll() = 0;
  virtual void Redisplay() = 0;
  virtual void WaitCursor(bool on) = 0;
  virtual int PendingKeyCode() = 0;
  virtual int Popup(std::string_view text) = 0;       // the item chosen, 0 none
  virtual void Post(int event, int32_t control) = 0;  // control 0: a window event
  virtual void SelectList() = 0;
  virtual void Warn(int kind, std::string_view a) = 0;
  // Calls the song form with ThreadRequest = `request`; returns ThreadResponse.
  virtual int RunForm(int request) = 0;
  // Asked now and then while a find passes over songs that do not match: false (the
  // user pressed Escape) stops it.
  virtual bool KeepReading() { return true; }
  // Shows what the list holds: the find's text and its count of songs (-1 while not
  // counted), or the whole catalogue (`text` empty).
  virtual void ShowFind(std::string_view text, long count) {
    (void)text;
    (void)count;
  }
};

class BrowseLogic {
 public:
  BrowseLogic(BrowseReader& reader, BrowseHost& host) : reader_(reader), host_(host) {}

  // The refresh step: nothing while the window accepts all fields; otherwise selects
  // the sort order, shows the thumb, redisplays, clears the refresh-pending flag.
  void Refresh();
  void SetRefreshPending() { refresh_pending_ = true; }
  bool refresh_pending() const { return refresh_pending_; }

  // A scroll event of the list (EVENT:ScrollUp ... ScrollBottom, ScrollDrag).
  void OnScroll(int event);
  // EVENT:NewSelection of the list.
  void OnNewSelection();
  // EVENT:AlertKey of the list: the key code and the character it types (0 none).
  void OnAlertKey(int key_code, char key_char);
  // EVENT:Accepted of a button (4 Add ... 8 Close; Close posts close-window).
  void OnButton(int32_t control);

  // Find (browse_find.cpp): from now on the list holds only the songs whose `fields`
  // (kFind...) contain `text`, in the current order, from the first of them; the rest of
  // the browse (tabs, scrolls, the thumb, the form) works on them as on the whole file,
  // and the find holds until ShowAll. An empty text is ShowAll; a text longer than every
  // field looked in shows an empty list at once. The songs are then counted by CountStep,
  // a slice at a time, so that the browse answers the user meanwhile.
  void Find(std::string_view text, unsigned fields);
  // Counts on for about `budget_ms` milliseconds; false once the count is done (the host
  // was shown it) or there is none to make. A tab change or a form starts it over.
  bool CountStep(int budget_ms);
  bool counting() const { return counting_; }
  // Back to the whole catalogue, with the highlighted song (or, when the find showed
  // nothing, the song highlighted before it) highlighted. Nothing without a find.
  void ShowAll();
  // After each event: a find whose reading was stopped (KeepReading false) ends, as
  // ShowAll. True when it did.
  bool EndStoppedFind();
  const SongFind* find() const { return find_.get(); }
  long find_count() const { return find_count_; }

  // State, for the window and for tests.
  const BrowsePage& page() const { return page_; }
  int order() const { return order_; }
  int current_row() const { return current_row_; }
  int thumb() const { return thumb_; }
  const Marks& marks(int order) const { return marks_[static_cast<size_t>(order)]; }
  const std::string& low_value(int order) const { return low_[static_cast<size_t>(order)]; }
  const std::string& high_value(int order) const { return high_[static_cast<size_t>(order)]; }
  const std::string& popup_text() const { return popup_text_; }
  bool window_closing() const { return closing_; }
  BrowsePage& page_source() { return page_; }

 private:
  void SelectSortOrder();
  void CurrentSong();
  void ResetView();
  bool Fill();
  void Rebuild(int mode);
  void Locate(int mode);
  void ComputeOrderMarks();
  void CallForm(int request);
  void PostNewSelection();
  void CopyRowToRecord(int row);
  PageEntry RowFromRecord();
  bool ReadFailed(int error);
  bool KeepReading();
  void EndScan();
  void ShowEmptyPage();
  void StartCount();

  BrowseReader& reader_;
  BrowseHost& host_;
  BrowsePage page_;
  int order_ = 0;
  int current_row_ = 0;
  int rows_to_fill_ = 0;
  bool fill_forward_ = true;
  bool add_rows_ = true;
  int refresh_mode_ = 0;
  int locate_mode_ = 0;
  std::string highlighted_;
  int current_event_ = 0;
  bool new_selection_posted_ = false;
  bool refresh_pending_ = false;
  bool closing_ = false;
  int thumb_ = 0;
  std::array<std::string, kOrderCount + 1> low_{}, high_{};
  std::array<Marks, kOrderCount + 1> marks_{};
  std::string popup_text_;
  // The find: what it looks for (null: none), the songs counted (-1 not yet), the
  // position of the song highlighted when it began, and whether a scan of it shows the
  // busy cursor.
  std::shared_ptr<const SongFind> find_;
  long find_count_ = -1;
  std::string before_find_;
  bool scan_cursor_ = false;
  bool user_stopped_ = false;  // the user stopped a reading of the find (Escape)
  // The count under way: songs counted so far, where it goes on (the position of the
  // last song counted, or of the song a slice stopped at), the order it runs in and
  // when the slice ends.
  bool counting_ = false;
  long counted_ = 0;
  std::string count_resume_;
  bool resume_counted_ = false;
  int count_order_ = 0;
  std::chrono::steady_clock::time_point slice_end_{};
  bool in_slice_ = false;  // CountStep is reading
};

}  // namespace cantaro::app
