#include "app/song_find.h"

#include <algorithm>
#include <cstring>

#include "values/locale.h"

namespace cantaro::app {
namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

}  // namespace

SongFind::SongFind(std::string_view text, unsigned fields)
    : text_(WithoutTrailingBlanks(text)), fields_(fields & kFindEverywhere) {
  const values::LocaleTables& locale = values::Locale();
  // One table from a character to its weight with the case folded, as the run-time's
  // case-insensitive comparison weighs it.
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<unsigned char>(c);
    const unsigned char partner = locale.case_partner[code];
    const unsigned char folded =
        locale.char_class[code] == values::kClassLower && partner != 0 ? partner : code;
    fold_[code] = static_cast<char>(locale.collating[folded]);
  }
  has_digraphs_ = !locale.digraphs.empty();
  Fold(text_, pattern_);
  if (!pattern_.empty() && !has_digraphs_) {
    for (int c = 0; c < 256; ++c) {
      if (fold_[static_cast<unsigned char>(c)] != pattern_[0]) continue;
      if (first_count_ < 2) first_[first_count_] = static_cast<char>(c);
      ++first_count_;
    }
  }
  // A digraph in a field makes its folded form at most twice as long.
  const size_t reach = has_digraphs_ ? 2 : 1;
  auto fits = [&](unsigned field, size_t width) {
    return (fields_ & field) != 0 && pattern_.size() <= width * reach;
  };
  can_match_ = !pattern_.empty() &&
               (fits(kFindArtist, sizeof SongRecord{}.artist) ||
                fits(kFindTitle, sizeof SongRecord{}.title) ||
                fits(kFindAlbum, sizeof SongRecord{}.album) || fits(kFindNotes, kSongNotesSize));
}

void SongFind::Fold(std::string_view text, std::string& out) const {
  const values::LocaleTables& locale = values::Locale();
  for (const char ch : WithoutTrailingBlanks(text)) {
    const auto c = static_cast<unsigned char>(ch);
    if (has_digraphs_) {
      // A character opens a digraph as it is or, when lower case, as its partner.
      const unsigned char partner =
          locale.char_class[c] == values::kClassLower ? locale.case_partner[c] : 0;
      const values::Digraph* found = nullptr;
      for (const unsigned char key : {c, partner}) {
        for (const values::Digraph& d : locale.digraphs)
          if (key != 0 && static_cast<unsigned char>(d.code) == key) {
            found = &d;
            break;
          }
        if (found != nullptr) break;
      }
      if (found != nullptr) {
        out.push_back(fold_[static_cast<unsigned char>(found->first)]);
        out.push_back(fold_[static_cast<unsigned char>(found->second)]);
        continue;
      }
    }
    out.push_back(fold_[c]);
  }
}

bool SongFind::Contains(std::string_view field) const {
  field = WithoutTrailingBlanks(field);
  if (!has_digraphs_) {
    // The common case needs no copy: the first character is looked for, then the rest
    // compared in place.
    const size_t m = pattern_.size();
    if (field.size() < m) return false;
    const char first = pattern_[0];
    auto rest_matches = [&](size_t i) {
      size_t j = 1;
      while (j < m && fold_[static_cast<unsigned char>(field[i + j])] == pattern_[j]) ++j;
      return j == m;
    };
    const size_t last = field.size() - m;  // the last place the text can begin
    if (first_count_ >= 1 && first_count_ <= 2) {
      // The places the first character can be are found by memchr, which looks at many
      // bytes at a time: a field without them is passed over at once.
      const char* data = field.data();
      constexpr size_t kNone = static_cast<size_t>(-1);
      size_t next[2] = {0, 0};  // where each first character is next (kNone: not again)
      bool known[2] = {false, false};
      for (size_t from = 0;;) {
        size_t i = kNone;
        for (int k = 0; k < first_count_; ++k) {
          if (!known[k] || (next[k] != kNone && next[k] < from)) {
            const void* at = std::memchr(data + from, first_[k], last + 1 - from);
            next[k] = at ? static_cast<size_t>(static_cast<const char*>(at) - data) : kNone;
            known[k] = true;
          }
          i = std::min(i, next[k]);
        }
        if (i == kNone) return false;
        if (rest_matches(i)) return true;
        if (i == last) return false;
        from = i + 1;
      }
    }
    for (size_t i = 0; i <= last; ++i)
      if (fold_[static_cast<unsigned char>(field[i])] == first && rest_matches(i)) return true;
    return false;
  }
  folded_.clear();
  Fold(field, folded_);
  return folded_.find(pattern_) != std::string::npos;
}

bool SongFind::MatchesFields(const SongRecord& song) const {
  if (pattern_.empty()) return true;
  if (!can_match_) return false;
  auto in = [&](unsigned field, const char* text, size_t size) {
    return (fields_ & field) != 0 && Contains(std::string_view(text, size));
  };
  return in(kFindArtist, song.artist, sizeof song.artist) ||
         in(kFindTitle, song.title, sizeof song.title) ||
         in(kFindAlbum, song.album, sizeof song.album);
}

bool SongFind::MatchesNotes(std::string_view notes) const {
  if (pattern_.empty()) return true;
  return can_match_ && (fields_ & kFindNotes) != 0 && Contains(notes);
}

bool SongFind::Matches(const SongRecord& song, std::string_view notes) const {
  return MatchesFields(song) || MatchesNotes(notes);
}

}  // namespace cantaro::app
