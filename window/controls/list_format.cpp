/*
 * Reads a list's column text in one pass from left to right and turns the resulting columns into
 * pixel positions. The parser has a single cursor and a single field counter, shared by columns
 * inside and outside groups, so the order of the text decides the field numbers. A routine that
 * accepts something leaves the cursor just past it; a false result ends the whole parse, and the
 * partly filled format is dropped. Layout, hit testing and resizing then work on placed columns
 * that run parallel to the format's columns, so an index means the same column in both.
 */
#include "window/controls/list_format.h"

#include <algorithm>
#include <cctype>

namespace cantaro::window {
namespace {

namespace cf = column_flag;

// Good for one parse, since neither the cursor nor the counter is reset. It holds only a view, so
// the text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Parse(ListFormat& out) {
    // Column fails on a first character that is neither a digit nor a minus sign, so a stray
    // character ends the loop instead of holding the cursor in place.
    while (!AtEnd()) {
      if (Peek() == '[') {
        if (!Group(out)) return false;
      } else if (!Column(out, -1)) {
        return false;
      }
    }
    return !out.columns.empty();
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  char Upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(Peek()))); }

  bool Number(int& value) {
    size_t start = pos_;
    long v = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      // Capping after each digit keeps a long run of digits from overflowing, while the cursor
      // still passes over the whole run.
      v = std::min<long>(v * 10 + (Peek() - '0'), 1000000);
      ++pos_;
    }
    value = static_cast<int>(v);
    return pos_ > start;
  }

  // "(" number ")"
  bool Parenthesised(int& value) {
    if (Peek() != '(') return false;
    ++pos_;
    if (!Number(value) || Peek() != ')') return false;
    ++pos_;
    return true;
  }

  static bool JustifyOf(char c, Justify& j) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'L': j = Justify::kLeft; return true;
      case 'R': j = Justify::kRight; return true;
      case 'C': j = Justify::kCentre; return true;
      case 'D': j = Justify::kDecimal; return true;
      default: return false;
    }
  }

  // "~" text "~" [justification ["(" indent ")"]]; false when not closed or malformed.
  bool Header(std::string& header, Justify& justify, int& indent, bool& own_justify) {
    ++pos_;  // "~"
    size_t close = text_.find('~', pos_);
    if (close == std::string_view::npos) return false;
    header.assign(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    Justify j;
    // L, R, C and D begin no attribute of a column or group, so one of them right after the
    // closing "~" can only be the header's own justification.
    if (!AtEnd() && JustifyOf(Peek(), j)) {
      ++pos_;
      justify = j;
      own_justify = true;
      // A header with its own justification does not keep the cell's indent: "50R(4)~Name~L" gives
      // a left-justified header with indent 0, while "50R(4)~Name~" keeps right and 4.
      indent = 0;
      if (Peek() == '(' && !Parenthesised(indent)) return false;
    }
    return true;
  }

  bool Column(ListFormat& out, int group) {
    ListColumn c;
    c.group = group;
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (!Number(c.width)) return false;
    // The sign survives in the format; LayoutColumns places such a column with width 0.
    if (negative) c.width = -c.width;
    if (AtEnd() || !JustifyOf(Peek(), c.justify)) return false;
    ++pos_;
    if (Peek() == '(' && !Parenthesised(c.indent)) return false;
    c.header_justify = c.justify;
    c.header_indent = c.indent;
    bool header_own = false;
    int explicit_field = 0;
    bool done = false;
    // Attributes have no end mark. In "20L|M30R" the digit 3 matches no case, so it ends the first
    // column and is left unread for the next one.
    while (!AtEnd() && !done) {
      switch (Upper()) {
        case '@': {
          size_t close = text_.find('@', pos_ + 1);
          if (close == std::string_view::npos) return false;
          // A later picture is still stepped over, but it must not replace the first. The size
          // test below leaves the kind at 0 for "@@", which has nothing between its marks.
          if (c.picture.empty()) {
            c.picture.assign(text_.substr(pos_, close - pos_ + 1));
            if (c.picture.size() > 2)
              c.picture_kind =
                  static_cast<char>(std::toupper(static_cast<unsigned char>(c.picture[1])));
          }
          pos_ = close + 1;
          break;
        }
        case '#': {
          ++pos_;
          if (!Number(explicit_field) || Peek() != '#') return false;
          // Refusing 0 here lets explicit_field == 0 mean "none given" when the field is chosen
          // below.
          if (explicit_field < 1 || explicit_field > 255) return false;
          ++pos_;
          break;
        }
        case '~': {
          if (!Header(c.header, c.header_justify, c.header_indent, header_own)) return false;
          break;
        }
        case '|':
          c.flags |= cf::kRightBorder;
          ++pos_;
          break;
        case '_':
          c.flags |= cf::kUnderline;
          ++pos_;
          break;
        case 'M':
          c.flags |= cf::kResizable;
          ++pos_;
          break;
        case 'F':
          c.flags |= cf::kFixed;
          ++pos_;
          break;
        case '?':
          c.flags |= cf::kLocator;
          ++pos_;
          break;
        case '*':
          c.flags |= cf::kColours;
          ++pos_;
          break;
        case 'I':
          c.flags |= cf::kIcon;
          ++pos_;
          break;
        case '/':
          c.flags |= cf::kLineBreak;
          ++pos_;
          break;
        case 'S':
          c.flags |= cf::kScroll;
          ++pos_;
          if (Peek() == '(' && !Parenthesised(c.scroll_width)) return false;
          break;
        case 'H':
          ++pos_;
          if (!Parenthesised(c.h_value)) return false;
          break;
        case 'T': {
          c.flags |= cf::kTree;
          ++pos_;
          if (Peek() == '(') {
            size_t close = text_.find(')', pos_);
            if (close == std::string_view::npos) return false;
            c.tree_options.assign(text_.substr(pos_ + 1, close - pos_ - 1));
            for (char letter : c.tree_options)
              if (std::string_view("L1RBIlrbi").find(letter) == std::string_view::npos)
                return false;
            pos_ = close + 1;
          }
          break;
        }
        default: done = true;  // the next column, a group, or a character that begins nothing
      }
    }
    // Fields are numbered only after the attribute loop, because the flags may come in any order
    // but the extra fields follow in a fixed one: colours, icon, tree. With "20L*I30L" the first
    // column shows field 1, takes its colours from 2 to 5 and its icon from 6, and the second
    // column shows 7. An explicit field also moves the counter: after "20L#5#" the next column
    // shows 6.
    c.field = explicit_field != 0 ? explicit_field : counter_;
    int next = c.field + 1;
    if (c.flags & cf::kColours) {
      c.colour_field = next;
      next += 4;
    }
    if (c.flags & cf::kIcon) c.icon_field = next++;
    if (c.flags & cf::kTree) c.tree_field = next++;
    counter_ = next;
    // The first locator wins. The size is this column's index only because the column is appended
    // further down.
    if (c.flags & cf::kLocator && out.locator < 0)
      out.locator = static_cast<int>(out.columns.size());
    if (c.flags & cf::kFixed) ++out.fixed_columns;
    if (c.flags & cf::kScroll) out.any_scroll = true;
    out.columns.push_back(std::move(c));
    return true;
  }

  bool Group(ListFormat& out) {
    ++pos_;  // "["
    ListGroup g;
    // Both indexes are taken before anything is appended, so they name the first column and the
    // group about to be added. Groups cannot nest: Column refuses a "[".
    g.first = out.columns.size();
    int index = static_cast<int>(out.groups.size());
    while (!AtEnd() && Peek() != ']') {
      if (!Column(out, index)) return false;
    }
    // Also keeps g.last, which is inclusive, from falling below g.first.
    if (AtEnd() || out.columns.size() == g.first) return false;
    ++pos_;  // "]"
    g.last = out.columns.size() - 1;
    if (Peek() == '(' && !Parenthesised(g.width)) return false;
    bool own = false;
    for (bool done = false; !AtEnd() && !done;) {
      switch (Upper()) {
        case 'M':
          g.flags |= cf::kResizable;
          ++pos_;
          break;
        case 'F':
          g.flags |= cf::kFixed;
          ++pos_;
          break;
        case '|':
          g.flags |= cf::kRightBorder;
          ++pos_;
          break;
        case '_':
          g.flags |= cf::kUnderline;
          ++pos_;
          break;
        case 'S': {
          g.flags |= cf::kScroll;
          ++pos_;
          // ListGroup has no member for this width, nor for the "H" number below; both are read to
          // check their form and move the cursor.
          int width = 0;
          if (Peek() == '(' && !Parenthesised(width)) return false;
          break;
        }
        case 'H': {
          ++pos_;
          int value = 0;
          if (!Parenthesised(value)) return false;
          break;
        }
        case '~':
          if (!Header(g.header, g.header_justify, g.header_indent, own)) return false;
          break;
        default: done = true;
      }
    }
    out.groups.push_back(std::move(g));
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int counter_ = 1;
};

// Multiplying first keeps the fraction until the end: 5 units at character width 6 give 30 / 4 = 7
// pixels, where 6 / 4 first would give 5.
int Pixels(int dialog_units, int char_width) { return dialog_units * char_width / 4; }

}  // namespace

std::optional<ListFormat> ParseListFormat(std::string_view text) {
  ListFormat out;
  Parser parser(text);
  if (!parser.Parse(out)) return std::nullopt;
  return out;
}

ListFormat DefaultListFormat(int fields, int client_width_du) {
  ListFormat out;
  // At least one field, which also avoids a division by zero. The minimum width can make the
  // columns wider than the client area: 100 units over 8 fields give 20 each, 160 in all.
  fields = std::max(fields, 1);
  int width = std::max(client_width_du / fields, 20);
  for (int i = 0; i < fields; ++i) {
    ListColumn c;
    c.width = width;
    c.field = i + 1;
    out.columns.push_back(c);
  }
  return out;
}

std::vector<PlacedColumn> LayoutColumns(const ListFormat& format, int char_width) {
  std::vector<PlacedColumn> placed;
  placed.reserve(format.columns.size());
  int x = 0, line = 0;
  bool previous_resizable = false;
  for (const ListColumn& c : format.columns) {
    PlacedColumn p;
    p.width = std::max(0, Pixels(c.width, char_width));
    p.indent = Pixels(c.indent, char_width);
    p.header_indent = Pixels(c.header_indent, char_width);
    p.scroll_width = Pixels(c.scroll_width, char_width);
    // At character width 6, "20L30R" gives widths 30 and 45, so the columns cover 0 to 29 and 30
    // to 74; right is inclusive.
    p.left = x;
    p.right = x + p.width - 1;  // width 0: right = left - 1
    p.line = line;
    p.left_moves = previous_resizable;
    placed.push_back(p);
    x += p.width;
    previous_resizable = (c.flags & column_flag::kResizable) != 0;
    if (c.flags & column_flag::kLineBreak) {
      x = 0;
      ++line;
      // The first column of a line has no column to its left whose divider could move it.
      previous_resizable = false;
    }
  }
  return placed;
}

int CellTextX(const PlacedColumn& cell, Justify justify, int indent, int text_width,
              int before_point) {
  // The + 1 terms turn the inclusive right edge into an exclusive one. For a cell from 10 to 59,
  // indent 4 and text 20 wide, text starts at 14 (left), 36 (right) or 29 (centre). Decimal with
  // 12 pixels before the point starts at 44, which puts the point at 56 whatever the length of the
  // fraction.
  int cell_width = cell.right - cell.left + 1;
  switch (justify) {
    case Justify::kLeft: return cell.left + indent;
    case Justify::kRight: return cell.right + 1 - indent - text_width;
    case Justify::kCentre: return cell.left + (cell_width - text_width) / 2 + indent;
    case Justify::kDecimal: return cell.right + 1 - indent - before_point;
  }
  return cell.left;
}

int DividerAt(const std::vector<PlacedColumn>& placed, const ListFormat& format, int x, int line,
              int grip) {
  // Where the grips of narrow columns overlap, the leftmost column wins.
  for (size_t i = 0; i < placed.size() && i < format.columns.size(); ++i) {
    if (placed[i].line != line || !(format.columns[i].flags & column_flag::kResizable)) continue;
    int divider = placed[i].right + 1;
    if (x >= divider - grip && x <= divider + grip) return static_cast<int>(i);
  }
  return -1;
}

void ResizeColumn(std::vector<PlacedColumn>& placed, size_t index, int new_width) {
  if (index >= placed.size()) return;
  new_width = std::max(0, new_width);
  // The difference must be taken before the old width is overwritten, as the following columns
  // shift by it. Only the placed columns change; the widths in the format stay as parsed.
  int delta = new_width - placed[index].width;
  placed[index].width = new_width;
  placed[index].right = placed[index].left + new_width - 1;
  for (size_t i = index + 1; i < placed.size() && placed[i].line == placed[index].line; ++i) {
    placed[i].left += delta;
    placed[i].right += delta;
  }
}

}  // namespace cantaro::window
