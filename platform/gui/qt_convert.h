// Private: conversions between this layer's plain types and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QRect>
#include <QString>
#include <Qt>
#include <string>
#include <string_view>

#include "platform/gui/draw.h"
#include "platform/gui/picture.h"
#include "platform/gui/types.h"

namespace cantaro::platform::gui::detail {

// ANSI (Windows-1252) <-> Qt text.
QString ToQt(std::string_view ansi);
std::string FromQt(const QString& text);

// "&File" -> "File" ("&&" -> "&"), for widgets that do not interpret mnemonics.
QString StripMnemonic(const QString& text);

inline QRect ToQt(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
inline Rect FromQt(const QRect& r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }
inline QColor ToQt(Color c) { return QColor(c.red, c.green, c.blue); }
inline Color FromQt(const QColor& c) {
  return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// The face a FontSpec names after substitution ("Arial" -> "Liberation Sans", ...), and
// the realised QFont.
QString SubstituteFace(std::string_view face);
QFont ToQt(const FontSpec& font);

// What `font` measures once realised on `device` (the face is the family the system
// chose for it).
FontMetrics MetricsOf(const QFont& font, QPaintDevice* device);

// Pictures <-> images (the image is a deep copy; ARGB32).
QImage ToQt(const Picture& picture);
Picture FromQt(const QImage& image);

Qt::CursorShape ToQt(CursorShape shape);
Qt::PenStyle ToQt(PenStyle style);

// Key codes and modifier bits: Qt key -> virtual-key code (0 when it has none).
int VirtualKeyFromQt(int qt_key, Qt::KeyboardModifiers modifiers);
std::uint32_t ModifiersFromQt(Qt::KeyboardModifiers modifiers);
std::uint32_t ButtonsFromQt(Qt::MouseButtons buttons);

}  // namespace cantaro::platform::gui::detail
