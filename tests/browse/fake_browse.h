// A fake song file seen through a view (FakeReader) and a fake window (FakeHost) for the
// browse's logic: songs kept in memory, sorted by the order's key as the driver sorts
// (components compared without case, duplicates in the order added), with the view's
// reading rules (a reset position is what the next read returns, the end of the order
// posts 33 and the read after it starts over) and a count of every read.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/browse_logic.h"
#include "values/locale.h"

namespace cantaro::app::testing {

inline SongRecord MakeSong(std::string_view artist, std::string_view title,
                           std::string_view album = "", std::string_view media = "",
                           std::string_view file_number = "", int32_t date = 0) {
  SongRecord s{};
  StoreField(s.artist, sizeof s.artist, artist);
  StoreField(s.title, sizeof s.title, title);
  StoreField(s.album, sizeof s.album, album);
  StoreField(s.media, sizeof s.media, media);
  StoreField(s.file_number, sizeof s.file_number, file_number);
  s.release_date = date;
  return s;
}

// The field is read by its size, not up to a terminator; an all-blank field gives an empty string.
inline std::string Trimmed(const char* field, size_t size) {
  std::string s(field, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline std::string ArtistOf(const SongRecord& s) { return Trimmed(s.artist, sizeof s.artist); }
inline std::string TitleOf(const SongRecord& s) { return Trimmed(s.title, sizeof s.title); }

// Two positions are kept apart. The PositionKey calls set an order and a starting point for the
// key, Open copies both to the view, and Read moves the view from there, so a new order shows in
// Read only after the next Open. Calls answer 0 for success, 33 at the end or with no current
// record, 35 for a song that is gone and 5 for the scripted failure.
class FakeReader : public BrowseReader {
 public:
  struct Stored {
    int id;
    SongRecord song;
  };

  // Ids start at 1 and are not reused after Erase, so 0 and -1 stay free to mean no song. The new
  // song becomes the one PositionKeyAtRecord starts from.
  int Add(const SongRecord& song) {
    songs_.push_back({++last_id_, song});
    current_id_ = last_id_;
    return last_id_;
  }
  // The song keeps its place in songs_, and so its rank among equal keys. It also becomes current,
  // so PositionKeyAtRecord finds it wherever its new key sorts.
  void Replace(int id, const SongRecord& song) {
    for (Stored& s : songs_)
      if (s.id == id) s.song = song;
    current_id_ = id;
  }
  void Erase(int id) {
    std::erase_if(songs_, [id](const Stored& s) { return s.id == id; });
  }
  static int IdOf(std::string_view position) { return std::stoi(std::string(position)); }

  SongRecord& Record() override { return record_; }
  void ClearRecord() override { record_ = MakeSong("", ""); }
  void ForgetCurrentRecord() override { current_id_ = 0; }
  void Close() override { open_ = false; }
  int Open() override {
    open_ = true;
    order_ = key_order_;
    cursor_ = -1;
    pending_ = key_pending_;
    return 0;
  }
  int PositionKeyAtStart(int order) override {
    key_order_ = order;
    // With nothing pending, the first Read after Open takes the first song going forward, or the
    // last going backward.
    key_pending_ = -1;
    return 0;
  }
  // Looks for the first song whose key is not below that of record_, so the caller fills Record()
  // first. With artists Abba and Cure, "B" starts at Cure, while "D" has nothing at or after it
  // and gives kPastEnd.
  int PositionKeyAtValue(int order) override {
    key_order_ = order;
    std::vector<Stored> sorted = Sorted(order);
    key_pending_ = -1;
    for (size_t i = 0; i < sorted.size(); ++i)
      if (!KeyLess(order, sorted[i].song, record_)) {
        key_pending_ = sorted[i].id;
        break;
      }
    if (key_pending_ < 0) key_pending_ = kPastEnd;
    return 0;
  }
  int PositionKeyAtRecord(int order) override {
    if (current_id_ == 0) return 33;
    key_order_ = order;
    key_pending_ = current_id_;
    return 0;
  }
  // The cursor is left alone. The next Read starts with this very song in either direction,
  // subject to the find, and the read after that steps to a neighbour.
  int ResetTo(std::string_view position) override {
    pending_ = IdOf(position);
    return 0;
  }
  int Read(bool forward) override {
    ++reads;
    // Leaves before the pending song or the cursor is touched. This read is already counted, so
    // fail_at = 1 fails the very first one.
    if (fail_at > 0 && reads >= fail_at) return 5;
    std::vector<Stored> sorted = Sorted(order_);
    int index = -1;
    // Must come before the pending_ > 0 test, which kPastEnd would also pass and then be looked up
    // as an id.
    if (pending_ == kPastEnd) {
      pending_ = -1;
      cursor_ = -1;
      return 33;
    }
    if (pending_ > 0) {
      for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].id == pending_) index = static_cast<int>(i);
      pending_ = -1;
      if (index < 0) return 35;
    } else if (cursor_ < 0) {
      index = forward ? 0 : static_cast<int>(sorted.size()) - 1;
    } else {
      int at = -1;
      for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].id == cursor_) at = static_cast<int>(i);
      index = at + (forward ? 1 : -1);
    }
    // A find passes over the songs it does not match, asking now and then whether to
    // go on, as the view does.
    stopped_ = false;
    long passed = 0;
    while (find_ && index >= 0 && index < static_cast<int>(sorted.size()) &&
           !find_->Matches(sorted[static_cast<size_t>(index)].song,
                           NotesOf(sorted[static_cast<size_t>(index)].id))) {
      ++scanned;
      // The count starts again with each read, so the question comes at the 4th, 8th and 12th song
      // passed over in one read; a match after three songs never asks.
      if (++passed % kPoll == 0 && keep_reading_ && !keep_reading_()) stopped_ = true;
      if (stopped_) {
        cursor_ = sorted[static_cast<size_t>(index)].id;  // where it stopped
        // The code is the same as at the end of the order; Stopped() tells the two apart. The
        // cursor kept above lets a later read go on from here.
        return 33;
      }
      index += forward ? 1 : -1;
    }
    if (index < 0 || index >= static_cast<int>(sorted.size())) {
      cursor_ = -1;  // the next read starts over
      return 33;
    }
    cursor_ = sorted[static_cast<size_t>(index)].id;
    current_id_ = cursor_;
    record_ = sorted[static_cast<size_t>(index)].song;
    return 0;
  }
  std::string Position() override { return std::to_string(cursor_); }
  // A null find lets every song through. The position is kept, and the mark of an earlier stopped
  // scan is cleared.
  void SetFind(std::shared_ptr<const SongFind> find, std::function<bool()> keep) override {
    find_ = std::move(find);
    keep_reading_ = std::move(keep);
    stopped_ = false;
  }
  bool Stopped() const override { return stopped_; }
  void SetNotes(int id, std::string_view notes) { notes_[id] = std::string(notes); }
  // The result points into the string held by the map, so it is good only until SetNotes changes
  // that id's notes.
  std::string_view NotesOf(int id) const {
    auto it = notes_.find(id);
    return it == notes_.end() ? std::string_view() : std::string_view(it->second);
  }
  // Goes by id alone, ignoring the find and leaving the cursor where it is, so the next Read
  // carries on undisturbed. It counts in rereads, not in reads.
  int RereadWatched(std::string_view position) override {
    ++rereads;
    for (const Stored& s : songs_)
      if (s.id == IdOf(position)) {
        record_ = s.song;
        current_id_ = s.id;
        return 0;
      }
    return 35;
  }

  std::vector<Stored> Sorted(int order) const {
    std::vector<Stored> sorted = songs_;
    std::stable_sort(sorted.begin(), sorted.end(), [order](const Stored& a, const Stored& b) {
      return KeyLess(order, a.song, b.song);
    });
    return sorted;
  }
  // The widths must fit the record's fields, as f copies that many bytes. Vectors compare
  // component by component, so in order 1 the artist matters only between equal titles. Characters
  // compare by byte value, which puts \xC4rzte after Zebra.
  static std::vector<std::string> Components(int order, const SongRecord& s) {
    auto f = [](const char* p, size_t n) { return values::UpperText(std::string(p, n)); };
    switch (order) {
      case 1: return {f(s.title, 30), f(s.artist, 30)};
      case 2: return {f(s.album, 30), f(s.artist, 30), f(s.title, 30)};
      case 3: return {f(s.media, 20), f(s.file_number, 10), f(s.title, 30)};
      default: return {f(s.artist, 30), f(s.title, 30)};
    }
  }
  static bool KeyLess(int order, const SongRecord& a, const SongRecord& b) {
    return Components(order, a) < Components(order, b);
  }

  long reads = 0;
  long rereads = 0;
  long fail_at = 0;                 // from this read on, every read fails with 5 (0: never)
  long scanned = 0;                 // songs a find passed over
  static constexpr long kPoll = 4;  // a find asks whether to go on every kPoll of them

 private:
  static constexpr int kPastEnd = 1 << 30;
  std::vector<Stored> songs_;
  SongRecord record_{};
  int last_id_ = 0;
  int current_id_ = 0;
  bool open_ = false;
  int key_order_ = 4;
  int key_pending_ = -1;
  int order_ = 4;
  int cursor_ = -1;
  int pending_ = -1;
  std::shared_ptr<const SongFind> find_;
  std::function<bool()> keep_reading_;
  bool stopped_ = false;
  std::map<int, std::string> notes_;
};

struct Posted {
  int event;
  int32_t control;
  friend bool operator==(const Posted&, const Posted&) = default;
};

class FakeHost : public BrowseHost {
 public:
  int Items() override { return items; }
  int ListChoice() override { return choice; }
  void SetListChoice(int row) override { choice = row; }
  int Thumb() override { return thumb; }
  // Kept apart from thumb, so what the browse shows does not alter the position that Thumb()
  // reports back to it.
  void SetThumb(int t) override { shown_thumb = t; }
  bool ScrollBarShown() override { return scroll_bar; }
  void ShowScrollBar(bool shown) override { scroll_bar = shown; }
  void EnableChangeAndDelete(bool enabled) override { change_delete_enabled = enabled; }
  int SheetChoice() override { return tab; }
  bool AcceptingAll() override { return accepting_all; }
  void Redisplay() override { ++redisplays; }
  void WaitCursor(bool on) override { wait_cursors += on ? 1 : 0; }
  int PendingKeyCode() override { return key_code; }
  int Popup(std::string_view text) override {
    popups.emplace_back(text);
    return popup_answer;
  }
  void Post(int event, int32_t control) override { posted.push_back({event, control}); }
  void SelectList() override {}
  void Warn(int kind, std::string_view) override { warnings.push_back(kind); }
  // The callback runs before the answer goes back, so a test can add or replace songs in the
  // reader there, as a user in the form would. Without a callback the answer is 2.
  int RunForm(int request) override {
    requests.push_back(request);
    return form ? form(request) : 2;
  }

  int items = 5;
  int choice = 0;
  int thumb = 0;
  int shown_thumb = -1;
  bool scroll_bar = false;
  bool change_delete_enabled = false;
  int tab = 1;
  bool accepting_all = false;
  int redisplays = 0;
  int wait_cursors = 0;  // times the wait cursor was shown
  int key_code = 0;
  int popup_answer = 0;
  std::vector<std::string> popups;
  std::vector<Posted> posted;
  std::vector<int> warnings;
  std::vector<int> requests;
  std::function<int(int)> form;
  bool KeepReading() override { return keep_reading ? keep_reading() : true; }
  void ShowFind(std::string_view text, long count) override {
    find_text = text;
    find_count = count;
  }
  std::function<bool()> keep_reading;
  std::string find_text;
  // Differs from both a real count and the -1 shown while counting, so -2 means ShowFind was not
  // called yet.
  long find_count = -2;
};

}  // namespace cantaro::app::testing
