/*
 * Maps a sheet choice to a sort order and an order to its key and key fields, and turns the page's
 * rows into list cells. FirstKeyField picks the field that FirstKeyValue reads and
 * SetFirstKeyField overwrites, both at the width from FirstKeyWidth. An order other than 1 to 3 is
 * treated as artist order throughout.
 */
#include "app/browse_page.h"

#include <cstring>

namespace cantaro::app {
namespace {

constexpr int kOrderTitle = 1;
constexpr int kOrderAlbum = 2;
constexpr int kOrderMedia = 3;

// The explicit size keeps trailing blanks and needs no terminating zero.
std::string FieldText(const char* field, size_t size) { return std::string(field, size); }

}  // namespace

int OrderForTab(int sheet_choice) {
  switch (sheet_choice) {
    case 2: return kOrderTitle;
    case 3: return kOrderAlbum;
    case 4: return kOrderMedia;
    default: return 4;
  }
}

int OrderKeyIndex(int order) {
  switch (order) {
    case kOrderTitle: return 1;
    case kOrderAlbum: return 2;
    case kOrderMedia: return 3;
    default: return 0;
  }
}

const char* FirstKeyField(int order, const SongRecord& song) {
  switch (order) {
    case kOrderTitle: return song.title;
    case kOrderAlbum: return song.album;
    case kOrderMedia: return song.media;
    default: return song.artist;
  }
}

char* FirstKeyField(int order, SongRecord& song) {
  // The cast is sound because the caller's song is not const; it keeps the choice of field in one
  // switch.
  return const_cast<char*>(FirstKeyField(order, static_cast<const SongRecord&>(song)));
}

// The 30 must stay equal to the sizes of title, album and artist, while media follows its
// declaration.
size_t FirstKeyWidth(int order) { return order == kOrderMedia ? sizeof(SongRecord::media) : 30; }

std::string FirstKeyValue(int order, const SongRecord& song) {
  return FieldText(FirstKeyField(order, song), FirstKeyWidth(order));
}

void StoreField(char* field, size_t size, std::string_view value) {
  // A longer value is cut; 3 characters in a 20-byte field leave 17 blanks.
  const size_t n = value.size() < size ? value.size() : size;
  std::memcpy(field, value.data(), n);
  std::memset(field + n, ' ', size - n);
}

void SetFirstKeyField(int order, SongRecord& song, std::string_view value) {
  StoreField(FirstKeyField(order, song), FirstKeyWidth(order), value);
}

void ClearOtherKeyFields(int order, SongRecord& song) {
  // Taking the array by reference makes sizeof give the whole field, not a pointer's size.
  auto blank = [](auto& field) { std::memset(field, ' ', sizeof field); };
  switch (order) {
    case kOrderTitle: blank(song.artist); break;
    case kOrderAlbum:
      blank(song.artist);
      blank(song.title);
      break;
    case kOrderMedia:
      blank(song.file_number);
      blank(song.title);
      break;
    default: blank(song.title); break;
  }
}

void BrowsePage::Remove(int n) {
  if (n < 1 || n > size()) return;
  rows_.erase(rows_.begin() + (n - 1));
}

window::CellValue BrowsePage::Cell(int row, int field) const {
  // Rows count from 0 here, but from 1 in Row and Remove.
  if (row < 0 || row >= size()) return std::string();
  const SongRecord& s = rows_[static_cast<size_t>(row)].song;
  switch (field) {
    case 1: return FieldText(s.artist, sizeof s.artist);
    case 2: return FieldText(s.title, sizeof s.title);
    case 3: return FieldText(s.album, sizeof s.album);
    case 4: return FieldText(s.media, sizeof s.media);
    case 5: return FieldText(s.file_number, sizeof s.file_number);
    case 6: return s.release_date;
    default: return std::string();
  }
}

}  // namespace cantaro::app
