// REPORTPREVIEW: the pages a report generated, as a grid of thumbnails or one page
// enlarged, before anything is printed; and its two dialogs. Runs on the calling
// report's thread as a plain call.
#pragma once

#include <cstdint>

#include "app/page_queue.h"

namespace cantaro::app {

// The preview window's structure label and the dialogs' (source module KRD95, "krd_sf").
inline constexpr char kPreviewReference[] = "KRD95$krd_sf";
inline constexpr char kPreviewLabel[] = "REPORTPREVIEW$PREVIEW:WINDOW";
inline constexpr char kJumpLabel[] = "PREVIEW:JUMPTOPAGE$JUMPWINDOW";
inline constexpr char kSelectLabel[] = "PREVIEW:SELECTDISPLAY$SELECTWINDOW";

// The preview's controls and menu items.
inline constexpr int32_t kPreviewPrint = 2;
inline constexpr int32_t kPreviewExit = 3;
inline constexpr int32_t kPreviewViewMenu = 4;
inline constexpr int32_t kPreviewNext = 5;
inline constexpr int32_t kPreviewPrevious = 6;
inline constexpr int32_t kPreviewJump = 7;
inline constexpr int32_t kPreviewChangeDisplay = 8;
inline constexpr int32_t kPreviewNoZoom = 10;  // 10 .. 16: the zoom items
inline constexpr int32_t kPreviewPrintButton = 17;
inline constexpr int32_t kPreviewExitButton = 18;
inline constexpr int32_t kPreviewZoomButton = 19;
inline constexpr int32_t kPreviewPageBox = 20;
inline constexpr int32_t kPreviewAcrossBox = 21;
inline constexpr int32_t kPreviewDownBox = 22;
inline constexpr int32_t kPreviewProbe = 100;
inline constexpr int32_t kPreviewEnlarged = 102;
inline constexpr int32_t kPreviewFirstBox = 104;    // box of thumbnail k: 104 + k
inline constexpr int32_t kPreviewFirstImage = 204;  // image of thumbnail k: 204 + k

// Shows the pages named in `pages` (at least one entry). Sets ThreadResponse to 1 when
// the user chose Print, otherwise (Exit, closing the window) to 2. Requires the calling
// thread to be a procedure thread of the window engine.
void ReportPreview(PageQueue& pages);

// PREVIEW:JUMPTOPAGE: asks for a page from 1 to `pages`, starting at `current`; OK
// answers the page chosen, Cancel (or closing) `current`.
int32_t PreviewJumpToPage(int32_t current, int32_t pages);

// PREVIEW:SELECTDISPLAY: edits the thumbnails across and down (1 to 10) in place; its OK
// closes it.
void PreviewSelectDisplay(int32_t& across, int32_t& down);

}  // namespace cantaro::app
