/*
 * Translates the GUI layer's plain values into their Qt counterparts and back: both ways for text
 * and pictures, one way for fonts, cursors, pen styles, keys and buttons. The functions keep no
 * state between calls. Unusable input gives a neutral result instead of an error: a null image, an
 * 8-point font, an arrow cursor, a solid pen or key code 0. A font request passes through
 * SubstituteFace on its way to a QFont, and MetricsOf then measures that font for one particular
 * device.
 */
#include "platform/gui/qt_convert.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <cstring>

#include "platform/charset.h"

namespace cantaro::platform::gui::detail {

// Goes by way of UTF-8 because QString::fromStdString reads its bytes as UTF-8; ANSI bytes above
// 0x7F passed directly would be misread.
QString ToQt(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

std::string FromQt(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

QString StripMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Skipping the "&" and then appending the next character unseen is what keeps one "&" of a pair:
  // "Save && E&xit" becomes "Save & Exit".
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;  // "&x" -> "x", "&&" -> "&"
    else if (text[i] == u'&') continue;               // a trailing "&" shows nothing
    out += text[i];
  }
  return out;
}

QString SubstituteFace(std::string_view face) {
  // The program's dialog faces are screen faces of another desktop whose widths follow
  // those of "Arial" closely (at 8 points about 5 pixels a character on average, 13 high):
  // the metric-compatible face for "Arial" keeps the definitions' texts within the
  // rectangles drawn for them, which a wider sans-serif face would overrun.
  static constexpr const char* kSansFaces[] = {"ms sans serif",  "helv",  "system", "ms shell dlg",
                                               "ms shell dlg 2", "arial", ""};
  // The comparison is on the whole name without regard to case, so entries in the table must be
  // lower case. "ARIAL" is replaced, while "Arial Narrow" matches nothing and passes through
  // unchanged.
  std::string lower;
  for (char c : face) lower += static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  for (const char* sans : kSansFaces) {
    if (lower == sans) return QStringLiteral("Liberation Sans");
  }
  if (lower == "times new roman") return QStringLiteral("Liberation Serif");
  if (lower == "courier new" || lower == "courier") return QStringLiteral("Liberation Mono");
  return ToQt(face);
}

QFont ToQt(const FontSpec& spec) {
  QFont font(SubstituteFace(spec.face));
  font.setStyleHint(QFont::SansSerif);
  if (spec.points > 0) font.setPointSizeF(spec.points);
  else font.setPointSizeF(8.0);
  // A weight of 0 or less means normal (400); others are held within 100 to 900, so 50 becomes 100
  // and 950 becomes 900.
  int weight = spec.weight <= 0 ? 400 : spec.weight;
  if (weight < 100) weight = 100;
  if (weight > 900) weight = 900;
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  return font;
}

QImage ToQt(const Picture& picture) {
  // The copy below trusts width and height, so a pixel buffer shorter than they promise is refused
  // here, before memcpy could read past its end. The cast makes the product a size_t, where two
  // large ints could overflow.
  if (picture.Empty() ||
      picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height) {
    return QImage();
  }
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  // Copied row by row, since QImage decides where its scan lines start while the picture's rows
  // follow one another without gaps. A pixel is four bytes on both sides.
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                static_cast<size_t>(picture.width) * 4);
  }
  return image;
}

Picture FromQt(const QImage& source) {
  Picture picture;
  if (source.isNull()) return picture;
  // Brings any source format to four bytes a pixel first; the row copy below would misread a
  // palette or 24-bit image.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  picture.width = image.width();
  picture.height = image.height();
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                image.constScanLine(y), static_cast<size_t>(picture.width) * 4);
  }
  return picture;
}

Qt::CursorShape ToQt(CursorShape shape) {
  switch (shape) {
    case CursorShape::kArrow: return Qt::ArrowCursor;
    case CursorShape::kIBeam: return Qt::IBeamCursor;
    case CursorShape::kWait: return Qt::WaitCursor;
    case CursorShape::kCross: return Qt::CrossCursor;
    case CursorShape::kUpArrow: return Qt::UpArrowCursor;
    case CursorShape::kSizeAll: return Qt::SizeAllCursor;
    case CursorShape::kSizeNwSe: return Qt::SizeFDiagCursor;
    case CursorShape::kSizeNeSw: return Qt::SizeBDiagCursor;
    case CursorShape::kSizeWe: return Qt::SizeHorCursor;
    case CursorShape::kSizeNs: return Qt::SizeVerCursor;
    case CursorShape::kNo: return Qt::ForbiddenCursor;
    case CursorShape::kHand: return Qt::PointingHandCursor;
    case CursorShape::kAppStarting: return Qt::BusyCursor;
    case CursorShape::kHelp: return Qt::WhatsThisCursor;
    case CursorShape::kBlank: return Qt::BlankCursor;
  }
  // Reached only by a value outside the enumeration. With no default label in the switch, a
  // compiler can warn when a new shape is left out.
  return Qt::ArrowCursor;
}

int VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // Off the keypad, digits have the same code in both systems. On it they count from kVkNumpad0,
  // so keypad 5 gives kVkNumpad0 + 5.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? kVkNumpad0 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // the same codes
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; the key is still Tab, and the shift shows in
    // ModifiersFromQt.
    case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkMenu;
    case Qt::Key_Pause: return kVkPause;
    case Qt::Key_CapsLock: return kVkCapital;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_Help: return kVkHelp;
    case Qt::Key_NumLock: return kVkNumLock;
    case Qt::Key_ScrollLock: return kVkScroll;
    case Qt::Key_Asterisk: return keypad ? kVkMultiply : 0;
    // Off the keypad, plus gives the same code as Key_Equal below.
    case Qt::Key_Plus: return keypad ? kVkAdd : 0xBB;
    case Qt::Key_Minus: return keypad ? kVkSubtract : 0xBD;
    case Qt::Key_Period: return keypad ? kVkDecimal : 0xBE;
    case Qt::Key_Slash: return keypad ? kVkDivide : 0xBF;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    default: return 0;
  }
}

// Modifiers other than these three, such as Meta and the keypad flag, are dropped.
std::uint32_t ModifiersFromQt(Qt::KeyboardModifiers modifiers) {
  std::uint32_t bits = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) bits |= kModShift;
  if (modifiers.testFlag(Qt::ControlModifier)) bits |= kModControl;
  if (modifiers.testFlag(Qt::AltModifier)) bits |= kModAlt;
  return bits;
}

std::uint32_t ButtonsFromQt(Qt::MouseButtons buttons) {
  std::uint32_t bits = 0;
  if (buttons.testFlag(Qt::LeftButton)) bits |= kButtonLeft;
  if (buttons.testFlag(Qt::RightButton)) bits |= kButtonRight;
  if (buttons.testFlag(Qt::MiddleButton)) bits |= kButtonMiddle;
  return bits;
}

FontMetrics MetricsOf(const QFont& font, QPaintDevice* device) {
  // Binding the font to the device makes its point size follow that device's resolution: 8 points
  // are about 11 pixels at 96 per inch but about 67 at 600.
  const QFont realised(font, device);
  const QFontMetrics fm(realised, device);
  FontMetrics m;
  m.height = fm.height();
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  // A font may report negative leading; it counts as none.
  m.external_leading = std::max(0, fm.leading());
  m.average_width = fm.averageCharWidth();
  m.max_width = fm.maxWidth();
  m.face = FromQt(QFontInfo(realised).family());
  return m;
}

Qt::PenStyle ToQt(PenStyle style) {
  switch (style) {
    case PenStyle::kSolid: return Qt::SolidLine;
    case PenStyle::kDash: return Qt::DashLine;
    case PenStyle::kDot: return Qt::DotLine;
    case PenStyle::kDashDot: return Qt::DashDotLine;
    case PenStyle::kNone: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

}  // namespace cantaro::platform::gui::detail
