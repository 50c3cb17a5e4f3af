// A decoded window definition: plain structs, no Qt.
//
// Every record of a definition (window, report, band, control, menu bar, menu, item,
// tool bar) decodes into one Record. Only the members its type uses are set; the others
// keep their defaults. Optional members are absent when the stored offset was 0.
// Coordinates stay in the definition's units, format::kNotGiven where not given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window/definitions/definition_format.h"

namespace cantaro::window {

struct Rect {
  int32_t x = format::kNotGiven;
  int32_t y = format::kNotGiven;
  int32_t width = format::kNotGiven;
  int32_t height = format::kNotGiven;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct UseDescriptor {
  uint8_t type = 0;
  uint32_t size = 0;
  friend bool operator==(const UseDescriptor&, const UseDescriptor&) = default;
};

// A font record; parts left open (face absent, points 0, colour -1, weight -1) inherit.
struct FontRecord {
  std::optional<std::string> face;
  int32_t points = 0;
  int32_t colour = -1;
  int32_t weight = -1;
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

struct PenRecord {
  int32_t line = -1;
  int32_t fill = -1;
  friend bool operator==(const PenRecord&, const PenRecord&) = default;
};

// An image, icon or cursor name: a file name, or a built-in (kind, stored number).
struct ImageName {
  std::string file;
  bool builtin = false;
  uint8_t kind = 0;
  uint16_t number = 0;  // identifier + 1
  friend bool operator==(const ImageName&, const ImageName&) = default;
};

struct Record {
  uint8_t type = 0;
  uint32_t offset = 0;  // buffer offset of the record
  uint32_t attributes = 0;
  int32_t field = 0;  // field number (0 = none); windows and reports: 0
  // Window: x, y, width, height; report: detail area; band: position and size;
  // tool bar: width and height; controls: their rectangle.
  Rect rect;

  std::optional<UseDescriptor> use;     // bound variable
  std::optional<UseDescriptor> source;  // list source
  std::optional<UseDescriptor> reads;   // report variable string: variable a total reads
  std::optional<std::string> label;     // window/report structure label
  std::optional<std::string> text;      // window title, control text, tab text
  std::optional<std::string> message;
  std::optional<std::string> tooltip;
  std::optional<std::string> picture;  // without the leading marker
  std::optional<std::string> format;   // list format
  std::optional<std::string> caption;  // group, option box
  std::optional<std::string> value;    // radio value
  std::optional<std::string> help;     // window help keyword
  std::optional<ImageName> image;      // image name, button icon, window icon
  std::optional<ImageName> cursor;     // window cursor
  std::optional<FontRecord> font;
  std::optional<PenRecord> pen;

  int32_t action = 0;    // standard action
  uint8_t flags = 0;     // button flag byte
  uint8_t drop = 0;      // list drop count
  int32_t colour = 0;    // list colour word
  uint8_t computed = 0;  // report variable string: computed kind
  int16_t bevel[3] = {0, 0, 0};
  double low = 0, high = 0, step = 0;  // spin box / progress bar
  uint32_t frame = 0;                  // window frame attributes
  int32_t timer = 0;                   // window timer, hundredths of a second
  std::vector<int32_t> chain;          // window status zones; report string band list
  int32_t with_prior = 0, with_next = 0, page_before = 0, page_after = 0;  // detail band
  int32_t reserve[4] = {0, 0, -1, -1};                                     // detail band

  // Nested records in order: window controls, report bands, band controls, menus of a
  // menu bar, items of a menu, tabs of a sheet, children of a tab, group, option box or
  // tool bar.
  std::vector<Record> children;
  std::vector<Record> menubar;  // window: zero or one menu bar
  std::vector<Record> toolbar;  // window: zero or one tool bar
};

// The top-level records of one module, in chain order.
struct Definition {
  std::vector<Record> records;
};

}  // namespace cantaro::window
