// Byte layout of a compiled window definition (resource type "DABDUMP").
//
// Shared by the resource compiler (tools/rsc), the decoder
// (window/definitions/definition_decoder.h) and the window engine. Nothing here allocates or
// depends on Qt.
//
// Container
//   A resource holds all definitions of one source module:
//     source reference   NUL-terminated "<module>$<stem>", e.g. "KRD95$krd002"
//     body               everything after the NUL
//   Offsets inside the body count from two bytes before its first byte: the loader copies
//   the body behind two leading bytes (the first 0) and every stored offset then indexes
//   that buffer directly. Offset 0 means "absent".
//
//   buffer offset  size  field
//   0              2     leading bytes (not stored in the resource)
//   2              4     offset of the first top-level record (window or report)
//   6              ...   strings, use descriptors, font/pen records, zone chains and records
//
//   Integers are 32-bit little-endian and signed unless stated. Strings are NUL-terminated
//   8-bit text, each placed before the first record that refers to it. A coordinate of
//   kNotGiven (0x80000000) means "not given".
//
// Record header (every record)
//   +0x00  1  record type (RecordType)
//   +0x01  4  next sibling record, 0 for the last
//   +0x05  4  attribute bits
//   +0x09  4  reserved, 0
//   +0x0d  4  field number (window: x; report: detail-area x; menu bar: first menu)
//   +0x11  4  reserved, 0 (window: y; report: detail-area y)
//
// Per-type offsets are the constants below; every record length is k<Type>Size.
//
// Use descriptor (9 bytes)   +0 type byte, +1 size (u32), +5 zero (u32)
// Font record (16 bytes)     +0 face string, +4 size in points, +8 colour, +12 weight
//                            (0 / 0 / -1 / -1 = inherit from the enclosing font)
// Pen record (12 bytes)      +0 zero, +4 line colour, +8 fill colour (-1 = default)
// Chained entry (8 bytes)    +0 value, +4 next entry (status zones, report band lists)
// Built-in image name        0xFF, kind byte, u16 number (identifier + 1), NUL
#pragma once

#include <cstddef>
#include <cstdint>

namespace cantaro::window::format {

inline constexpr char kResourceType[] = "DABDUMP";
inline constexpr char kResourceSuffix[] = "_RSC";
inline constexpr int32_t kNotGiven = static_cast<int32_t>(0x80000000u);
inline constexpr size_t kLeadingBytes = 2;   // bytes in front of the body in a loaded buffer
inline constexpr size_t kFirstRecordAt = 2;  // buffer offset of the first-record word

enum RecordType : uint8_t {
  kVariableString = 0x01,
  kTextString = 0x02,
  kImage = 0x03,
  kLine = 0x05,
  kBox = 0x06,
  kEntry = 0x08,
  kButton = 0x09,
  kPrompt = 0x0a,
  kOption = 0x0b,
  kGroup = 0x0d,
  kList = 0x0e,
  kSpin = 0x10,
  kText = 0x11,
  kMenu = 0x13,
  kItem = 0x14,
  kRadio = 0x15,
  kMenuBar = 0x16,
  kToolBar = 0x17,
  kWindow = 0x19,
  kReport = 0x1a,
  kPageHeader = 0x1b,
  kPageFooter = 0x1c,
  kBreakBand = 0x1d,
  kFormBand = 0x1e,
  kDetailBand = 0x1f,
  kProgress = 0x23,
  kSheet = 0x25,
  kTab = 0x26,
  kPanel = 0x27,
};

// ---- record header -------------------------------------------------------------------
inline constexpr size_t kType = 0x00;
inline constexpr size_t kNext = 0x01;
inline constexpr size_t kAttributes = 0x05;
inline constexpr size_t kReserved09 = 0x09;
inline constexpr size_t kField = 0x0d;
inline constexpr size_t kReserved11 = 0x11;
inline constexpr size_t kHeaderSize = 0x15;

// ---- window record (0x19), 109 bytes -----------------------------------------------------
namespace window {
inline constexpr size_t kX = 0x0d, kY = 0x11, kWidth = 0x15, kHeight = 0x19;
inline constexpr size_t kFirstControl = 0x1d, kLabel = 0x21, kFont = 0x25, kTitle = 0x29;
inline constexpr size_t kIcon = 0x39, kControlName = 0x3d, kHelp = 0x45, kOpenList = 0x4d;
inline constexpr size_t kFrame = 0x51, kDescription = 0x55, kTimer = 0x59, kMenuBar = 0x5d;
inline constexpr size_t kToolBar = 0x61, kCursor = 0x65, kStatusBar = 0x69;
inline constexpr size_t kSize = 109;
}  // namespace window

// Window attribute bits (+0x05 of a window or report).
inline constexpr uint32_t kUnitMask = 0x300;
inline constexpr uint32_t kUnitDialog = 0x000, kUnit25th = 0x100, kUnit1000th = 0x200,
                          kUnitPixel = 0x300;  // points for a report
inline constexpr uint32_t kWinCentre = 0x10, kWinImmediate = 0x800, kWinHScroll = 0x1,
                          kWinVScroll = 0x2;

// Frame attribute bits (window +0x51).
inline constexpr uint32_t kFrameSystemMenu = 0x1000, kFrameMaximizeBox = 0x0800,
                          kFrameMaximized = 0x4000, kFrameMinimized = 0x8000,
                          kFrameBorderMask = 0x0060, kFrameSingle = 0x00, kFrameResizable = 0x20,
                          kFrameDouble = 0x40, kFrameNone = 0x60, kFrameModal = 0x0008,
                          kFrameDialogBackground = 0x2000;

// ---- report record (0x1a), 57 bytes ---------------------------------------------------------
namespace report {
inline constexpr size_t kX = 0x0d, kY = 0x11, kWidth = 0x15, kHeight = 0x19;
inline constexpr size_t kFirstBand = 0x1d, kLabel = 0x21, kFont = 0x25, kTitle = 0x29;
inline constexpr size_t kPaper = 0x2d, kPreviewUse = 0x31, kColour = 0x35;
inline constexpr size_t kSize = 57;
}  // namespace report

// ---- bands: header/footer/form/break 69 bytes, detail 81 bytes --------------------------
namespace band {
inline constexpr size_t kFirstControl = 0x15, kFont = 0x19, kX = 0x1d, kY = 0x21;
inline constexpr size_t kWidth = 0x25, kHeight = 0x29, kColour = 0x2d;
inline constexpr size_t kWithPrior = 0x31, kWithNext = 0x35, kPageBefore = 0x39, kPageAfter = 0x3d,
                        kDetailReserved = 0x41;  // four words
inline constexpr size_t kSize = 69, kDetailSize = 81;
}  // namespace band

// ---- controls ---------------------------------------------------------------------------
// A rectangle is four words: x, y, width, height.
inline constexpr size_t kRectAt = 0x15;       // controls without a use descriptor
inline constexpr size_t kUseAt = 0x15;        // controls with one
inline constexpr size_t kBoundRectAt = 0x19;  // ... carry the rectangle here

namespace text_string {  // 0x02
inline constexpr size_t kUse = 0x25, kText = 0x29, kFont = 0x2d, kSize = 0x31;
}
namespace variable_string {  // 0x01 (report fields follow the picture)
inline constexpr size_t kPicture = 0x2d, kFont = 0x31, kComputed = 0x35, kReadUse = 0x3a,
                        kBands = 0x46, kSize = 0x4a;
}
namespace prompt {  // 0x0a
inline constexpr size_t kText = 0x29, kSize = 0x2d;
}
namespace entry {  // 0x08
inline constexpr size_t kPicture = 0x49, kSize = 0x4d;
}
namespace text {  // 0x11
inline constexpr size_t kSize = 0x29;
}
namespace button {  // 0x09
inline constexpr size_t kMessage = 0x25, kTooltip = 0x29, kText = 0x45, kIcon = 0x49,
                        kAction = 0x51, kFlags = 0x55, kSize = 0x56;
inline constexpr uint8_t kDefaultButton = 0x1;
}  // namespace button
namespace image {  // 0x03
inline constexpr size_t kName = 0x25, kSize = 0x29;
}
namespace panel {  // 0x27: three signed 16-bit words
inline constexpr size_t kOuterBevel = 0x2d, kInnerBevel = 0x2f, kBevelStyle = 0x31, kSize = 51;
}
namespace shape {  // 0x05 line, 0x06 box
inline constexpr size_t kPen = 0x25, kSize = 0x29;
}
namespace group {  // 0x0d
inline constexpr size_t kCaption = 0x45, kFirstChild = 0x49, kSize = 0x4d;
}
namespace option {  // 0x0b
inline constexpr size_t kCaption = 0x49, kFirstRadio = 0x4d, kSize = 0x51;
}
namespace radio {  // 0x15
inline constexpr size_t kText = 0x45, kValue = 0x4d, kSize = 0x51;
}
namespace spin {  // 0x10: reals are IEEE doubles, little-endian
inline constexpr size_t kMessage = 0x29, kPicture = 0x49, kLow = 0x55, kHigh = 0x5d, kStep = 0x65,
                        kSize = 0x6d;
}
namespace list {  // 0x0e
inline constexpr size_t kFormat = 0x19, kRect = 0x1d, kMessage = 0x2d, kDrop = 0x4d, kSource = 0x52,
                        kColour = 0x67, kSize = 0x6b;
}
namespace progress {  // 0x23: range as IEEE doubles
inline constexpr size_t kLow = 0x55, kHigh = 0x5d, kSize = 0x65;
}
namespace sheet {  // 0x25
inline constexpr size_t kFirstTab = 0x4d, kSize = 0x51;
}
namespace tab {  // 0x26 (words not four-byte aligned)
inline constexpr size_t kText = 0x32, kFirstChild = 0x3a, kSize = 0x3e;
}

// ---- menus and the tool bar ------------------------------------------------------------
namespace menubar {  // 0x16
inline constexpr size_t kFirstMenu = 0x0d, kSize = 0x15;
}
namespace menu {  // 0x13 menu, 0x14 item
inline constexpr size_t kUse = 0x15, kText = 0x19, kMessage = 0x1d, kAction = 0x31,
                        kFirstItem = 0x35, kMenuSize = 0x39, kItemSize = 0x35;
}
inline constexpr uint32_t kItemCheck = 0x01, kItemRight = 0x08, kItemSeparator = 0x10,
                          kItemDisabled = 0x40;
namespace toolbar {  // 0x17
inline constexpr size_t kWidth = 0x15, kHeight = 0x19, kFirstControl = 0x3d, kSize = 0x41;
}

// ---- blocks ------------------------------------------------------------------------------
namespace use {
inline constexpr size_t kType = 0, kSizeField = 1, kZero = 5, kSize = 9;
}
namespace font {
inline constexpr size_t kFace = 0, kPoints = 4, kColour = 8, kWeight = 12, kSize = 16;
}
namespace pen {
inline constexpr size_t kZero = 0, kLine = 4, kFill = 8, kSize = 12;
}
namespace chain {
inline constexpr size_t kValue = 0, kNextEntry = 4, kSize = 8;
}

// Use descriptor types met in definitions.
inline constexpr uint8_t kUseByte = 0x01, kUseLong = 0x06, kUseString = 0x12, kUseMemo = 0x15,
                         kUseRefused = 0x18, kUseChoices = 0x19, kUseQueue = 0x1a;

// Built-in image names.
inline constexpr uint8_t kBuiltinMarker = 0xFF, kBuiltinSystem = 0x01, kBuiltinProgram = 0x02;

// Standard actions (menus, items, buttons).
enum StandardAction : int32_t {
  kActionNone = 0,
  kActionWindowList = 1,
  kActionTile = 2,
  kActionCascade = 3,
  kActionArrange = 4,
  kActionHelpContents = 5,
  kActionHelpOnHelp = 6,
  kActionHelpSearch = 7,
  kActionHelpKeyword = 8,
  kActionCut = 0x0a,
  kActionCopy = 0x0b,
  kActionPaste = 0x0c,
  kActionClear = 0x0d,
  kActionUndo = 0x0e,
  kActionClose = 0x0f,
  kActionPrintSetup = 0x10,
  kActionTileHorizontal = 0x11,
  kActionTileVertical = 0x12,
};

// Record size of a type, 0 when the type is not one this format defines.
constexpr size_t RecordSize(uint8_t type) {
  switch (type) {
    case kVariableString: return variable_string::kSize;
    case kTextString: return text_string::kSize;
    case kImage: return image::kSize;
    case kLine:
    case kBox: return shape::kSize;
    case kEntry: return entry::kSize;
    case kButton: return button::kSize;
    case kPrompt: return prompt::kSize;
    case kOption: return option::kSize;
    case kGroup: return group::kSize;
    case kList: return list::kSize;
    case kSpin: return spin::kSize;
    case kText: return text::kSize;
    case kMenu: return menu::kMenuSize;
    case kItem: return menu::kItemSize;
    case kRadio: return radio::kSize;
    case kMenuBar: return menubar::kSize;
    case kToolBar: return toolbar::kSize;
    case kWindow: return window::kSize;
    case kReport: return report::kSize;
    case kPageHeader:
    case kPageFooter:
    case kBreakBand:
    case kFormBand: return band::kSize;
    case kDetailBand: return band::kDetailSize;
    case kProgress: return progress::kSize;
    case kSheet: return sheet::kSize;
    case kTab: return tab::kSize;
    case kPanel: return panel::kSize;
    default: return 0;
  }
}

}  // namespace cantaro::window::format
