// MAIN: the application frame. Its menu starts every other procedure on a thread of its
// own and never waits for it; the standard actions (print setup, exit, clipboard, window
// arrangement) are the engine's.
#include "app/browse_cantaro.h"
#include "app/import_songs.h"
#include "app/procedures.h"
#include "app/song_reports.h"
#include "app/window_steps.h"
#include "window/definitions/event_codes.h"
#include "window/engine/accept_loop.h"
#include "window/engine/engine.h"
#include "window/engine/frame_placement.h"

namespace cantaro::app {
namespace {

namespace w = window;

// Menu items the procedure acts on.
constexpr int32_t kItemBrowse = -6;
constexpr int32_t kItemPrintByArtist = -8;
constexpr int32_t kItemPrintByTitle = -9;
constexpr int32_t kItemPrintByAlbum = -10;
constexpr int32_t kItemPrintByMedia = -11;
constexpr int32_t kItemAbout = -15;
constexpr int32_t kItemImportSongs = -16;

}  // namespace

void Main() {
  w::Window frame(w::WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr);
  Procedure procedure(Procedure::SongFileUse::kNone);
  ClearPendingRightClick();
  // The frame stands where the user left it; on a first run it is made large enough for
  // the program's largest MDI windows, the browse and the song form.
  w::KeepFramePlacement({{"KRD95$krd002", "BROWSECANTARO$QUICKWINDOW"},
                         {"KRD95$krd007", "UPDATECANTARO$QUICKWINDOW"}});
  if (!w::OpenWindow(frame)) return;
  procedure.WindowOpened([&frame] { w::CloseWindow(frame); });
  w::Start(Splash, kSplashStack);

  StandardWindowEvents standard(procedure, 1);
  for (w::AcceptLoop loop; loop.Next();) {
    if (standard.Handle()) continue;
    switch (w::Accepted()) {
      case kItemBrowse: w::Start(BrowseCantaro, kBrowseStack); break;
      case kItemPrintByArtist: w::Start(PrintSongsByArtist, kReportStack); break;
      case kItemPrintByTitle: w::Start(PrintSongsByTitle, kReportStack); break;
      case kItemPrintByAlbum: w::Start(PrintSongsByAlbum, kReportStack); break;
      case kItemPrintByMedia: w::Start(PrintSongsByMedia, kReportStack); break;
      case kItemAbout: w::Start(About, kAboutStack); break;
      case kItemImportSongs: w::Start(ImportSongs, kImportStack); break;
      default: continue;  // the standard actions need nothing from the procedure
    }
    RefreshWindow(procedure);
  }
}

}  // namespace cantaro::app
