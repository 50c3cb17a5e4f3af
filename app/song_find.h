// A find in the song browse: the songs whose chosen fields (artist, title, album, notes)
// contain a text.
//
// "Contain" ignores what the run-time's own case-insensitive comparison ignores: a
// lower-case letter counts as its case partner (the locale's case pairs), characters are
// compared by their weight in the collating sequence (so two characters that the
// collation weighs alike, an accented letter and its base letter where the collation
// says so, are the same), and a digraph counts as its two characters. Trailing blanks
// of the text and of the fields do not count.
//
// The text is matched here, in code; it is never made part of an expression, so that no
// character of it (quotes, brackets, "&", "%") can change what is matched.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/song_file.h"

namespace cantaro::app {

// Where a find looks, as a set of these.
inline constexpr unsigned kFindArtist = 1;
inline constexpr unsigned kFindTitle = 2;
inline constexpr unsigned kFindAlbum = 4;
inline constexpr unsigned kFindNotes = 8;
inline constexpr unsigned kFindEverywhere = kFindArtist | kFindTitle | kFindAlbum | kFindNotes;

class SongFind {
 public:
  // A find of `text` in `fields` (kFind...), with the locale's tables as they are now.
  SongFind(std::string_view text, unsigned fields);

  // The text as given, without its trailing blanks.
  const std::string& text() const { return text_; }
  unsigned fields() const { return fields_; }
  // No text: every song matches (a find of nothing is no find).
  bool empty() const { return pattern_.empty(); }
  // False when the text is longer than every field it is looked for in: nothing can
  // match, and nothing need be read to know it.
  bool CanMatch() const { return can_match_; }
  // Whether `song` (and `notes`, its memo, when the notes are looked in) contains it.
  bool Matches(const SongRecord& song, std::string_view notes) const;
  // The two halves of Matches, for a caller that reads the notes only when the fields
  // did not match: whether the chosen fixed fields contain it, whether the notes do
  // (false when they are not looked in).
  bool MatchesFields(const SongRecord& song) const;
  bool MatchesNotes(std::string_view notes) const;

 private:
  // Appends the folded form of `text` (trailing blanks dropped) to `out`.
  void Fold(std::string_view text, std::string& out) const;
  bool Contains(std::string_view field) const;

  std::string text_;
  unsigned fields_;
  std::array<char, 256> fold_{};
  bool has_digraphs_ = false;
  std::string pattern_;  // the folded text
  // The characters whose folded form is the text's first (when there are one or two):
  // a field is searched for them before anything is compared.
  char first_[2] = {};
  int first_count_ = 0;
  bool can_match_ = false;
  mutable std::string folded_;  // scratch: a field's folded form
};

}  // namespace cantaro::app
