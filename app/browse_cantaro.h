// BrowseCantaro: the song browse. One page of songs in a list, in one of four key orders
// chosen by the sheet's tabs, with Add, Copy, Change, Delete and Close buttons that call
// the song form (UpdateCantaro) on this thread. Started from the frame's menu on a thread
// of its own (kBrowseStack); several may run at once, each with its own instance of the
// song file, its own view and its own page. Returns when its window has closed.
//
// The window is KRD95 "BROWSECANTARO$QUICKWINDOW" (resources/windows/krd002.rsc); its
// logic lives in BrowseLogic (browse_logic.h).
#pragma once

#include <string>

namespace cantaro::app {

void BrowseCantaro(const std::string& argument);

}  // namespace cantaro::app
