// Built-in icons and cursors. The system set maps to the toolkit's standard icons and
// cursors. The program's own set (identifiers 32512-32533 and 32640-32646) is ours to
// choose: each identifier gets the standard picture closest to the command it stands
// for in this program (Add, Change, Copy, Delete, OK, Cancel, Print, Exit, Zoom, ...).
#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "platform/gui/gui_thread.h"
#include "platform/gui/picture.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

struct IconEntry {
  int identifier;
  QStyle::StandardPixmap pixmap;
};

constexpr IconEntry kSystemIcons[] = {
    {32512, QStyle::SP_DesktopIcon},            // application
    {32513, QStyle::SP_MessageBoxCritical},     // stop
    {32514, QStyle::SP_MessageBoxQuestion},     // question
    {32515, QStyle::SP_MessageBoxWarning},      // exclamation
    {32516, QStyle::SP_MessageBoxInformation},  // information
    {32517, QStyle::SP_DesktopIcon},            // the desktop's own logo: the application's
};

constexpr IconEntry kProgramIcons[] = {
    {32512, QStyle::SP_DesktopIcon},             // application
    {32513, QStyle::SP_MessageBoxCritical},      // hand / stop
    {32514, QStyle::SP_FileDialogContentsView},  // print: a page with lines
    {32515, QStyle::SP_MessageBoxWarning},       // exclamation
    {32516, QStyle::SP_FileDialogDetailedView},  // change
    {32517, QStyle::SP_FileIcon},                // add (a new sheet)
    {32518, QStyle::SP_DialogSaveButton},        // save
    {32519, QStyle::SP_TrashIcon},               // delete
    {32520, QStyle::SP_FileLinkIcon},            // copy
    {32521, QStyle::SP_DialogHelpButton},        // help
    {32522, QStyle::SP_DialogOpenButton},        // open
    {32523, QStyle::SP_DialogCloseButton},       // close
    {32524, QStyle::SP_BrowserStop},             // exit
    {32525, QStyle::SP_FileDialogInfoView},      // zoom
    {32526, QStyle::SP_ArrowRight},              // next
    {32527, QStyle::SP_ArrowLeft},               // previous
    {32528, QStyle::SP_DialogApplyButton},       // tick
    {32529, QStyle::SP_DialogDiscardButton},     // cross
    {32530, QStyle::SP_DialogOkButton},          // OK
    {32531, QStyle::SP_DialogCancelButton},      // cancel
    {32532, QStyle::SP_MediaSkipBackward},       // first
    {32533, QStyle::SP_MediaSkipForward},        // last
    {32640, QStyle::SP_DirIcon},                 // folder
    {32641, QStyle::SP_DirOpenIcon},             // open folder
    {32642, QStyle::SP_DriveHDIcon},             // disk
    {32643, QStyle::SP_DriveFDIcon},             // diskette
    {32644, QStyle::SP_DriveCDIcon},             // disc
    {32645, QStyle::SP_DriveNetIcon},            // network
    {32646, QStyle::SP_ComputerIcon},            // computer
};

template <size_t N>
const IconEntry* FindIcon(const IconEntry (&table)[N], int identifier) {
  for (const IconEntry& entry : table) {
    if (entry.identifier == identifier) return &entry;
  }
  return nullptr;
}

}  // namespace

Picture BuiltinIcon(int kind, int identifier) {
  const IconEntry* entry = nullptr;
  if (kind == kBuiltinSystemSet) entry = FindIcon(kSystemIcons, identifier);
  else if (kind == kBuiltinProgramSet) entry = FindIcon(kProgramIcons, identifier);
  if (entry == nullptr) return {};
  const QStyle::StandardPixmap which = entry->pixmap;
  return OnGui([which] {
    QStyle* style = QApplication::style();
    if (style == nullptr) return Picture{};
    const int size = style->pixelMetric(QStyle::PM_LargeIconSize);
    const QIcon icon = style->standardIcon(which);
    return FromQt(icon.pixmap(QSize(size, size)).toImage());
  });
}

CursorShape BuiltinCursor(int kind, int identifier) {
  if (kind != kBuiltinSystemSet && kind != kBuiltinProgramSet) return CursorShape::kArrow;
  switch (identifier) {
    case 32512: return CursorShape::kArrow;
    case 32513: return CursorShape::kIBeam;
    case 32514: return CursorShape::kWait;
    case 32515: return CursorShape::kCross;
    case 32516: return CursorShape::kUpArrow;
    case 32640: return CursorShape::kSizeAll;  // the old "size" cursor
    case 32641: return CursorShape::kArrow;    // the old "icon" cursor
    case 32642: return CursorShape::kSizeNwSe;
    case 32643: return CursorShape::kSizeNeSw;
    case 32644: return CursorShape::kSizeWe;
    case 32645: return CursorShape::kSizeNs;
    case 32646: return CursorShape::kSizeAll;
    case 32648: return kind == kBuiltinSystemSet ? CursorShape::kNo : CursorShape::kArrow;
    case 32649: return kind == kBuiltinSystemSet ? CursorShape::kHand : CursorShape::kArrow;
    case 32650: return kind == kBuiltinSystemSet ? CursorShape::kAppStarting : CursorShape::kArrow;
    case 32651: return kind == kBuiltinSystemSet ? CursorShape::kHelp : CursorShape::kArrow;
    default: break;
  }
  // The program's remaining cursor identifiers (32517-32533) have no shape of their own
  // in this program; they show the arrow.
  return CursorShape::kArrow;
}

}  // namespace cantaro::platform::gui
