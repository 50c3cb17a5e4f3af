// The browse's Find dialog (KRD95 "BROWSECANTARO:FIND$FINDWINDOW", resources/windows/
// krd_find.rsc): one entry for the text the songs must contain and the choice of where
// to look (all four fields, or the artist, title, album or notes alone), OK and Cancel.
// Enter is OK; Escape and the close box cancel.
#pragma once

#include <string>

namespace cantaro::app {

inline constexpr char kFindReference[] = "KRD95$krd_find";
inline constexpr char kFindLabel[] = "BROWSECANTARO:FIND$FINDWINDOW";
inline constexpr size_t kFindTextSize = 64;

// Runs the dialog on the calling thread, starting from `text` and `fields` (kFind...,
// song_find.h); on OK stores what the user chose there and returns true.
bool FindDialog(std::string& text, unsigned& fields);

}  // namespace cantaro::app
