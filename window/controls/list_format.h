// List formats: the column grammar of list controls, its syntax check, the default
// columns of a list without a (valid) format, and the column layout in pixels.
//
// A format is a sequence of columns and column groups without separators:
//   group   "[" column... "]" ["(" width ")"] group-attributes
//   column  width justification ["(" indent ")"] attributes
//   width   ["-"] digits                      (dialog units of the list's font)
//   justification  L left, R right, C centre, D decimal
//   attributes, any order and number:
//     "@" picture "@"   display picture (the first one counts)
//     "#" number "#"    queue field shown (1-255)
//     "~" text "~" [justification ["(" indent ")"]]   header; "\n" starts a header line
//     "|" right border, "_" underline, "M" resizable, "F" fixed, "S" ["(" width ")"]
//     scrolls (default 100), "H" "(" number ")", "?" locator, "*" colours from the
//     queue, "I" icon from the queue, "T" ["(" letters ")"] tree, "/" line break
//   Lower-case m, f, s, h, i, t mean the same as their capitals.
// Field numbering: a counter starts at 1; a column shows its explicit field or the
// counter, and the counter moves past the column's field, its four colour fields (*),
// its icon field (I) and its tree field (T).
//
// The "H" attribute, the tree option letters and the group attributes other than the
// header are kept as parsed; nothing draws them (this program's formats use none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::window {

enum class Justify : uint8_t { kLeft, kRight, kCentre, kDecimal };

namespace column_flag {
inline constexpr uint32_t kRightBorder = 0x001;
inline constexpr uint32_t kUnderline = 0x002;
inline constexpr uint32_t kResizable = 0x004;
inline constexpr uint32_t kFixed = 0x008;
inline constexpr uint32_t kScroll = 0x010;
inline constexpr uint32_t kIcon = 0x020;
inline constexpr uint32_t kTree = 0x040;
inline constexpr uint32_t kLocator = 0x080;
inline constexpr uint32_t kLineBreak = 0x100;  // the next column starts a new line
inline constexpr uint32_t kColours = 0x200;
}  // namespace column_flag

// One column as parsed; widths and indents in dialog units.
struct ListColumn {
  int width = 0;
  Justify justify = Justify::kLeft;
  int indent = 0;
  std::string header;  // empty: none
  Justify header_justify = Justify::kLeft;
  int header_indent = 0;
  std::string picture;    // "@s30@" kept whole, empty: none
  char picture_kind = 0;  // the letter after the marker, upper case
  int field = 0;          // 1-based queue field
  int colour_field = 0;   // first of four, 0: none
  int icon_field = 0;
  int tree_field = 0;
  std::string tree_options;
  int h_value = 0;
  uint32_t flags = 0;
  int scroll_width = 100;
  int group = -1;  // index into ListFormat::groups
};

struct ListGroup {
  size_t first = 0, last = 0;  // columns [first, last]
  int width = 0;               // 0: not given
  std::string header;
  Justify header_justify = Justify::kLeft;
  int header_indent = 0;
  uint32_t flags = 0;
};

struct ListFormat {
  std::vector<ListColumn> columns;
  std::vector<ListGroup> groups;
  int locator = -1;  // index of the "?" column, -1 none
  int fixed_columns = 0;
  bool any_scroll = false;
};

// Parses and checks `text`. nullopt when the text is malformed (a column without width
// or justification, an indent that is not a number in parentheses, "#", "@" or "~" not
// closed, an empty group, an unknown character where a column must begin) and for an
// empty text: the caller then uses DefaultListFormat.
std::optional<ListFormat> ParseListFormat(std::string_view text);

// The columns of a list without a usable format: one per queue field, fields 1, 2, ...,
// left-justified, each `client_width_du / fields` dialog units wide but at least 20.
ListFormat DefaultListFormat(int fields, int client_width_du);

// A column placed in pixels. `right` is `left - 1` for a column of width 0 or less.
struct PlacedColumn {
  int left = 0, right = -1, line = 0;
  int width = 0, indent = 0, header_indent = 0, scroll_width = 0;  // pixels
  bool left_moves = false;  // its left divider moves with the resizable column before it
};

// Places the columns left to right from x = 0; after a line break x returns to 0 and
// the line number grows. `char_width` is the list font's average character width:
// a dialog unit is a quarter of it (multiplied before dividing).
std::vector<PlacedColumn> LayoutColumns(const ListFormat& format, int char_width);

// Where text starts in a cell: `text_width` is the text's width, `before_point` the width
// of its part up to the decimal point (decimal justification; the whole text when it has
// no point).
int CellTextX(const PlacedColumn& cell, Justify justify, int indent, int text_width,
              int before_point);

// Resizing: the divider at the right of a resizable column. The column whose right
// divider lies within `grip` pixels of x, or -1.
int DividerAt(const std::vector<PlacedColumn>& placed, const ListFormat& format, int x, int line,
              int grip);

// Gives column `index` a new width (pixels, at least 0) and moves the columns after it
// on the same line.
void ResizeColumn(std::vector<PlacedColumn>& placed, size_t index, int new_width);

}  // namespace cantaro::window
