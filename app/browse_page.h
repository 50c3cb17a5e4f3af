// The song browse's page and sort orders.
//
// The page holds exactly the rows the list shows: one entry per song with its six
// fields, in the record's order, and the record's position as the view gave it, so that
// the song can be found again. It is the list control's source.
//
// Sort orders (the sheet's tab picks one; the fourth is the default):
//
//   order  tab choice     key                 first key field  mark width
//   1      2 By Title     SNG:SONGSBYTITLE    SNG:TITLE        30
//   2      3 By Album     SNG:SONGSBYALBUM    SNG:ALBUM        30
//   3      4 By Media     SNG:SONGSBYMEDIA    SNG:MEDIA        20
//   4      other          SNG:SONGSBYARTIST   SNG:ARTIST       30
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "app/song_file.h"
#include "window/controls/list_source.h"

namespace cantaro::app {

inline constexpr size_t kPositionSize = 512;
inline constexpr int kOrderCount = 4;

// One row: the song's fields and its record position (at most kPositionSize bytes,
// kept exactly as the view gave it).
struct PageEntry {
  SongRecord song{};
  std::string position;
};

// The order (1..4) for the sheet's choice.
int OrderForTab(int sheet_choice);
// The index of the order's key in the song file (SongKey): 1 title, 2 album, 3 media,
// 0 artist.
int OrderKeyIndex(int order);
// The order's first key field in `song`, and its width.
char* FirstKeyField(int order, SongRecord& song);
const char* FirstKeyField(int order, const SongRecord& song);
size_t FirstKeyWidth(int order);
std::string FirstKeyValue(int order, const SongRecord& song);
// Sets the first key field to `value` (blank-padded) and leaves the others.
void SetFirstKeyField(int order, SongRecord& song, std::string_view value);
// Blanks the key's components after the first: title order the artist; album order the
// artist and title; media order the file number and title; artist order the title.
void ClearOtherKeyFields(int order, SongRecord& song);

// A blank-padded copy of `value` in a fixed field of `size` bytes.
void StoreField(char* field, size_t size, std::string_view value);

class BrowsePage : public window::ListSource {
 public:
  int size() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  // Row `n` (1-based, 1 <= n <= size()).
  const PageEntry& Row(int n) const { return rows_[static_cast<size_t>(n - 1)]; }
  const PageEntry& First() const { return rows_.front(); }
  const PageEntry& Last() const { return rows_.back(); }

  void Clear() { rows_.clear(); }
  void Append(PageEntry entry) { rows_.push_back(std::move(entry)); }
  void Prepend(PageEntry entry) { rows_.push_front(std::move(entry)); }
  void RemoveFirst() { rows_.pop_front(); }
  void RemoveLast() { rows_.pop_back(); }
  // Removes row `n` (1-based); nothing when there is none.
  void Remove(int n);

  // ListSource: six fields, the strings as stored and the release date as a day number.
  int RowCount() const override { return size(); }
  int FieldCount() const override { return 6; }
  window::CellValue Cell(int row, int field) const override;

 private:
  std::deque<PageEntry> rows_;
};

}  // namespace cantaro::app
