/*
 * Draws and runs a list whose rows come from a queue source or from one string of choices split at
 * '|'. The constructor lays out the columns once; format_, placed_ and pictures_ then share one
 * index per column. OnNative and the property calls change the selection, top row, thumb or column
 * widths, then redraw through Refresh or Paint. Refresh counts the rows again and sets the scroll
 * bars before painting, while Paint alone relies on the count already in rows_. An immediate list
 * does not move its own rows: it hands keys and scrolling to its window as events that run first.
 */
#include "window/controls/list_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gui/accessible.h"
#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"

namespace cantaro::window {
namespace {

namespace f = format;
namespace gui = platform::gui;

// Source types the list can read rows from; with another type, or no source, both pointers stay
// null and the list has no rows.
constexpr uint8_t kSourceQueue = 0x1a;
constexpr uint8_t kSourceChoices = 0x19;
constexpr int kGripPixels = 3;

gui::FontSpec FontOf(const ControlLayout& layout) {
  gui::FontSpec spec;
  spec.face = layout.font.face;
  spec.points = layout.font.points;
  spec.weight = layout.font.weight;
  return spec;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The text of the choice at a 0-based index. For "Red|Green|Blue" and index 1 the loop drops
// "Red|" and the text up to the next bar is "Green". The last choice has no bar after it, so the
// rest is taken whole; an index past the end gives an empty text.
std::string ChoiceText(const char* choices, int index) {
  if (!choices) return {};
  std::string_view all(choices);
  for (int i = 0; i < index; ++i) {
    size_t bar = all.find('|');
    if (bar == std::string_view::npos) return {};
    all.remove_prefix(bar + 1);
  }
  return std::string(all.substr(0, all.find('|')));
}

// One more than the number of bars, so "A|B|" counts three rows, the last of them empty. An empty
// string has no rows rather than one.
int CountChoices(const char* choices) {
  if (!choices || !*choices) return 0;
  return static_cast<int>(std::count(choices, choices + std::strlen(choices), '|')) + 1;
}

}  // namespace

// The character width is kept at 1 or more because the default format below divides by it.
ListControl::ListControl(const ControlLayout& layout, gui::WindowHandle native, int char_width)
    : Control(layout, native), char_width_(std::max(1, char_width)) {
  const Record& r = *layout.record;
  immediate_ = (r.attributes & f::kWinImmediate) != 0;
  drop_ = r.drop != 0;
  if (r.source && layout.source) {
    // layout.source carries no type of its own, so the record's source type alone decides what it
    // is cast to. A layout must keep the two in step.
    if (r.source->type == kSourceQueue) source_ = static_cast<const ListSource*>(layout.source);
    if (r.source->type == kSourceChoices) choices_ = static_cast<const char*>(layout.source);
  }
  gui::FontSpec font = FontOf(layout);
  // One pixel is added between text lines, and the result is at least 1 because row and line
  // positions are found by dividing by it.
  line_height_ = std::max(1, gui::MeasureFont(font).height + 1);

  // The platform list box gives way to a window of our own drawing at the same place.
  if (!drop_ && native_ != gui::kNoWindow) {
    gui::WindowSpec spec;
    spec.kind = gui::WindowKind::kCustom;
    spec.class_name = layout.class_name;
    // The parent and rectangle are read from the platform's window, so that window has to exist
    // until the new one has been created.
    spec.parent = gui::ParentOf(native_);
    spec.rect = gui::GetRect(native_);
    spec.style = gui::kStyleVisible | gui::kStyleBorder | gui::kStyleVScroll;
    if (r.attributes & f::kWinHScroll) spec.style |= gui::kStyleHScroll;
    if (hidden_) spec.style &= ~uint32_t{gui::kStyleVisible};
    if (disabled_) spec.style |= gui::kStyleDisabled;
    gui::WindowHandle own = gui::CreateNativeWindow(spec);
    // If no window could be created, the platform's own stays in native_ and is not destroyed.
    if (own != gui::kNoWindow) {
      gui::DestroyNativeWindow(native_);
      native_ = own;
      gui::SetFont(native_, font);
    }
  }

  std::optional<ListFormat> parsed;
  if (r.format) parsed = ParseListFormat(*r.format);
  // A missing format and one that cannot be parsed are treated alike: columns are made up from the
  // source's field count and the width available.
  if (!parsed) {
    int fields = source_ ? source_->FieldCount() : 1;
    // The client width in dialog units, four to a character: 200 pixels at 8 pixels a character
    // make 100 units. Without a window 80 is assumed.
    int client_du =
        native_ != gui::kNoWindow ? gui::GetClientSize(native_).width * 4 / char_width_ : 80;
    parsed = DefaultListFormat(fields, client_du);
  }
  format_ = std::move(*parsed);
  placed_ = LayoutColumns(format_, char_width_);
  // Each column gets an entry, an empty Picture where its text has two characters or fewer,
  // because CellText finds the picture by the column's position. The last character of the text is
  // left out when it is compiled.
  for (const ListColumn& c : format_.columns)
    pictures_.push_back(
        c.picture.size() > 2
            ? values::CompilePicture(std::string_view(c.picture).substr(0, c.picture.size() - 1))
            : values::Picture{});
}

ListControl::~ListControl() = default;

int ListControl::RowCount() const {
  if (source_) return source_->RowCount();
  return CountChoices(choices_);
}

// The text of one cell, used alike for drawing, for matching and storing the variable, and for
// assistive tools.
std::string ListControl::CellText(int row, const ListColumn& column) const {
  // The index comes from the address, so `column` must be an element of format_.columns itself; a
  // copy would index outside pictures_.
  size_t index = static_cast<size_t>(&column - format_.columns.data());
  const values::Picture& pic = pictures_[index];
  // Choices have a single field, number 1; columns naming another field stay blank.
  if (choices_) return column.field == 1 ? ChoiceText(choices_, row) : std::string();
  if (!source_) return {};
  CellValue value = source_->Cell(row, column.field);
  // Without a picture a number takes the standard library's form, so a double of 2.5 reads
  // "2.500000".
  if (!pic.IsValid()) {
    if (auto* s = std::get_if<std::string>(&value)) return TrimRight(*s);
    if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    return std::to_string(std::get<double>(value));
  }
  std::string shown;
  if (auto* s = std::get_if<std::string>(&value))
    shown = values::FormatValue(std::string_view(*s), pic);
  else if (auto* i = std::get_if<int32_t>(&value)) shown = values::FormatValue(*i, pic);
  else shown = values::FormatValue(std::get<double>(value), pic);
  // Cells justify their text themselves: the picture's padding does not count.
  size_t first = shown.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : TrimRight(shown.substr(first));
}

// The column with the most header lines sets the height: two lines of 16 pixels give 2 * 16 + 2 =
// 34. If no column has a header the height is 0 and the rows start at the top edge.
int ListControl::HeaderHeight() const {
  int lines = 0;
  for (const ListColumn& c : format_.columns)
    if (!c.header.empty())
      lines =
          std::max(lines, static_cast<int>(std::count(c.header.begin(), c.header.end(), '\n')) + 1);
  return lines == 0 ? 0 : lines * line_height_ + 2;
}

int ListControl::RowHeight() const {
  // Only the last column's line is looked at, which relies on the columns being placed in line
  // order.
  int lines = placed_.empty() ? 1 : placed_.back().line + 1;
  return lines * line_height_;
}

// Counts whole rows only: 200 pixels less a header of 18, at 16 a row, give 11. It is at least 1,
// even in a window too low for one row.
int ListControl::VisibleRows() const {
  if (native_ == gui::kNoWindow) return 1;
  int height = gui::GetClientSize(native_).height - HeaderHeight();
  return std::max(1, height / RowHeight());
}

// The 0-based row at a height in the window, or -1 in the header and below the last row. With a
// header of 18, rows of 16 and top row 5, y = 60 gives 5 + 42 / 16 = 7.
int ListControl::RowAt(int y) const {
  int row_y = y - HeaderHeight();
  if (row_y < 0) return -1;
  int row = rows_.top() + row_y / RowHeight();
  return row < rows_.rows() ? row : -1;
}

// Brings the window in line with the source. Call it when rows may have been added or removed;
// Paint is enough when only the look has changed.
void ListControl::Refresh() {
  int rows = RowCount();
  // A drop list keeps the platform's window, so its rows are handed over as ready-made lines and
  // nothing is painted here.
  if (drop_) {
    std::vector<std::string> items;
    for (int r = 0; r < rows; ++r) {
      std::string line;
      for (const ListColumn& c : format_.columns) {
        if (!line.empty()) line += "  ";
        line += CellText(r, c);
      }
      items.push_back(line);
    }
    gui::SetItems(native_, items);
    gui::SetValue(native_, rows_.current());
    return;
  }
  int visible = VisibleRows();
  // The new count goes in first, since the thumb position and Paint below both read from rows_.
  rows_.SetRows(rows, visible);
  ScrollRange range = ListScrollRange(rows, visible, immediate_);
  // An immediate list with no rows at all has nothing to place a thumb for.
  if (immediate_ && rows == 0) range = {0, 0};
  gui::ScrollInfo info;
  info.minimum = range.minimum;
  info.maximum = range.maximum;
  info.page = 1;
  // Only the bar's position is clamped; thumb_ keeps the value it was given, so a range that grows
  // later can still show it.
  info.position = immediate_ ? std::clamp(thumb_, range.minimum, range.maximum) : rows_.top();
  gui::SetScrollInfo(native_, gui::ScrollBarId::kVertical, info, immediate_ && vbar_shown_);
  if (!vbar_shown_) gui::ShowScrollBar(native_, gui::ScrollBarId::kVertical, false);
  if (record_->attributes & f::kWinHScroll) {
    // The horizontal bar scrolls the columns wider than the list's client area (which
    // the vertical bar does not cover), so that every column can be brought into view.
    const int client = gui::GetClientSize(native_).width;
    gui::ScrollInfo columns;
    columns.maximum = std::max(0, ColumnsWidth() - client);
    columns.page = std::max(1, client);
    // Pulls the view back when the columns have become narrower or the window wider. Columns of
    // 500 pixels in a client area of 300 allow offsets from 0 to 200.
    x_offset_ = std::clamp(x_offset_, 0, columns.maximum);
    columns.position = x_offset_;
    gui::SetScrollInfo(native_, gui::ScrollBarId::kHorizontal, columns, true);
  }
  Paint();
}

// Takes the maximum because columns may sit on several lines, where the last one need not reach
// furthest. `right` is the column's last pixel, hence the + 1.
int ListControl::ColumnsWidth() const {
  int right = 0;
  for (const PlacedColumn& p : placed_) right = std::max(right, p.right + 1);
  return right;
}

// Moves the columns sideways without telling the window: no event comes of it. Steps may
// overshoot, as kBottom does on purpose, and the clamp after the switch cuts them to the last
// useful offset.
void ListControl::ScrollColumns(const gui::NativeEvent& event) {
  const int client = std::max(1, gui::GetClientSize(native_).width);
  const int step = std::max(1, char_width_ * 2);
  int x = x_offset_;
  switch (event.scroll_action) {
    case gui::ScrollAction::kLineUp: x -= step; break;
    case gui::ScrollAction::kLineDown: x += step; break;
    case gui::ScrollAction::kPageUp: x -= client; break;
    case gui::ScrollAction::kPageDown: x += client; break;
    case gui::ScrollAction::kTop: x = 0; break;
    case gui::ScrollAction::kBottom: x = ColumnsWidth(); break;
    // Other actions carry the thumb's position in the event.
    default: x = event.value; break;
  }
  x_offset_ = std::clamp(x, 0, std::max(0, ColumnsWidth() - client));
  gui::ScrollInfo columns = gui::GetScrollInfo(native_, gui::ScrollBarId::kHorizontal);
  columns.position = x_offset_;
  gui::SetScrollInfo(native_, gui::ScrollBarId::kHorizontal, columns, true);
  Paint();
}

// Redraws the whole window from the current state, then describes the same rows to assistive
// tools. When no painter is to be had, both are left out.
void ListControl::Paint() {
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  painter->FillRect({0, 0, size.width, size.height}, gui::SystemColor(gui::SystemColorId::kWindow));
  gui::Color text = gui::SystemColor(gui::SystemColorId::kWindowText);
  gui::Color grid = gui::SystemColor(gui::SystemColorId::kButtonShadow);
  int header = HeaderHeight();
  // The columns as they stand in the window: scrolled left by the horizontal bar.
  std::vector<PlacedColumn> shown = placed_;
  // Only this copy is shifted. placed_ keeps the unscrolled positions, which is why the mouse code
  // adds x_offset_ before looking for a divider.
  for (PlacedColumn& p : shown) {
    p.left -= x_offset_;
    p.right -= x_offset_;
  }
  if (header > 0) {
    painter->FillRect({0, 0, size.width, header},
                      gui::SystemColor(gui::SystemColorId::kButtonFace));
    painter->SetTextColor(gui::SystemColor(gui::SystemColorId::kButtonText));
    for (size_t i = 0; i < format_.columns.size(); ++i) {
      const ListColumn& c = format_.columns[i];
      const PlacedColumn& p = shown[i];
      if (p.right < p.left) continue;
      int line_y = 1 + p.line * line_height_;
      size_t start = 0;
      // Draws one header line per turn. The test allows start to equal the size, so "Name\n"
      // yields "Name" and then an empty part, and the loop leaves through the break.
      for (int n = 0; start <= c.header.size(); ++n) {
        size_t end = c.header.find('\n', start);
        std::string part =
            c.header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int w = painter->MeasureText(part).width;
        // The clip keeps a long header from running into the next column.
        painter->SetClip(gui::Rect{p.left, 0, p.right - p.left + 1, header});
        painter->DrawText(
            {CellTextX(p, c.header_justify, p.header_indent, w, w), line_y + n * line_height_},
            part);
        if (end == std::string::npos) break;
        start = end + 1;
      }
      painter->SetClip(std::nullopt);
      painter->SetPen(grid, 1, gui::PenStyle::kSolid);
      painter->DrawLine({p.right, 0}, {p.right, header - 1});
    }
    painter->SetPen(grid, 1, gui::PenStyle::kSolid);
    painter->DrawLine({0, header - 1}, {size.width, header - 1});
  }
  int row_height = RowHeight();
  // Runs until the bottom edge is reached, so a partly visible last row is drawn although
  // VisibleRows does not count it.
  for (int r = rows_.top(), y = header; r < rows_.rows() && y < size.height; ++r, y += row_height) {
    bool selected = r == rows_.current();
    if (selected) {
      painter->FillRect({0, y, size.width, row_height},
                        gui::SystemColor(gui::SystemColorId::kHighlight));
      painter->SetTextColor(gui::SystemColor(gui::SystemColorId::kHighlightText));
    } else {
      painter->SetTextColor(text);
    }
    for (size_t i = 0; i < format_.columns.size(); ++i) {
      const ListColumn& c = format_.columns[i];
      const PlacedColumn& p = shown[i];
      if (p.right < p.left) continue;  // a width of 0: no visible cell
      std::string cell = CellText(r, c);
      int w = painter->MeasureText(cell).width;
      // The width before the decimal point is passed along with the full width: for "12.50" it is
      // the width of "12". A cell without a point passes its full width for both.
      size_t point = cell.find('.');
      int before = point == std::string::npos
                       ? w
                       : painter->MeasureText(std::string_view(cell).substr(0, point)).width;
      int cell_y = y + p.line * line_height_;
      painter->SetClip(gui::Rect{p.left, cell_y, p.right - p.left + 1, line_height_});
      painter->DrawText({CellTextX(p, c.justify, p.indent, w, before), cell_y}, cell);
      // The clip is lifted before the border lines are drawn, and set anew for the next cell.
      painter->SetClip(std::nullopt);
      painter->SetPen(grid, 1, gui::PenStyle::kSolid);
      if (c.flags & column_flag::kRightBorder)
        painter->DrawLine({p.right, cell_y}, {p.right, cell_y + line_height_ - 1});
      if (c.flags & column_flag::kUnderline)
        painter->DrawLine({p.left, cell_y + line_height_ - 1},
                          {p.right, cell_y + line_height_ - 1});
    }
  }
  painter->Flush();
  // Assistive tools read the page as a table with exactly the texts drawn above.
  gui::AccessibleTable table;
  for (size_t i = 0; i < format_.columns.size(); ++i)
    table.columns.push_back({format_.columns[i].header, shown[i].left, shown[i].right});
  // Bounds and steps must stay the same as in the drawing loop above, or the table would describe
  // other rows than the screen shows.
  for (int r = rows_.top(), y = header; r < rows_.rows() && y < size.height; ++r, y += row_height) {
    gui::AccessibleRow row{{}, y, row_height};
    for (const ListColumn& c : format_.columns) row.cells.push_back(CellText(r, c));
    table.rows.push_back(std::move(row));
  }
  // The table counts from the first row shown: with top row 10, current row 12 becomes 2. A
  // current row scrolled out of view is reported as -1.
  const int selected = rows_.current() - rows_.top();
  table.selected = selected >= 0 && selected < static_cast<int>(table.rows.size()) ? selected : -1;
  gui::SetAccessibleTable(native_, table);
}

void ListControl::Display() {
  if (native_ == gui::kNoWindow) return;
  if (variable_ && !immediate_) {
    // A list bound to a variable shows the row whose first field equals it.
    std::string value = TrimRight(variable_->GetText());
    int rows = RowCount();
    // The comparison uses the text as shown, with the column's picture applied, and the first
    // match wins. If no row matches, the current row stays as it was.
    for (int r = 0; r < rows; ++r)
      if (!format_.columns.empty() && CellText(r, format_.columns.front()) == value) {
        // The count and page size are brought up to date before the row is selected.
        rows_.SetRows(rows, VisibleRows());
        rows_.Select(r);
        break;
      }
  }
  Refresh();
}

// Stores the first column of the current row as text, the counterpart of the search in Display.
// With no current row the variable keeps its value; a list never rejects.
int ListControl::Update() {
  if (!variable_ || rows_.current() < 0 || format_.columns.empty()) return 0;
  variable_->StoreText(CellText(rows_.current(), format_.columns.front()));
  return 0;
}

// rows_ counts from 0 and choices from 1: row 4 is choice 5, and no row (-1) is choice 0.
int ListControl::Choice() const { return rows_.current() + 1; }

// Selecting this way queues no event, unlike a selection made by the user. The rows are counted
// again first, so the choice is applied to the source as it now stands.
void ListControl::SetChoice(int choice) {
  rows_.SetRows(RowCount(), VisibleRows());
  rows_.Select(choice - 1);
  Refresh();
}

std::vector<ControlEvent> ListControl::OnNative(const gui::NativeEvent& event) {
  std::vector<ControlEvent> out;
  // Selects a clicked row, and repaints and reports it only when Select returns true. The rows are
  // not counted again.
  auto select = [&](int row) {
    if (rows_.Select(row)) {
      Paint();
      out.push_back({kEventNewSelection});
    }
  };
  switch (event.type) {
    case gui::NativeEventType::kKeyDown: {
      int key_code = KeyCodeFor(event.key, event.modifiers);
      // An immediate list leaves its selection alone here: the key becomes an event marked to run
      // before those already queued, and the break keeps Enter from also being handled below.
      if (immediate_) {
        if (int code = ImmediateKeyEvent(event.key, event.modifiers)) {
          out.push_back({code, key_code, 0, 0, true});
          break;
        }
      } else if (rows_.MoveForKey(event.key, event.modifiers)) {
        Refresh();
        out.push_back({kEventNewSelection, key_code});
        break;
      }
      if (event.key == gui::kVkReturn) out.push_back({kEventAccepted, key_code});
      break;
    }
    case gui::NativeEventType::kMouseDown: {
      // A divider can be taken anywhere along its line, in the header or in a row.
      int header = HeaderHeight();
      int line = event.point.y < header ? std::max(0, event.point.y - 1) / line_height_
                                        : ((event.point.y - header) % RowHeight()) / line_height_;
      int divider = DividerAt(placed_, format_, event.point.x + x_offset_, line, kGripPixels);
      // Taking hold of a divider ends the handling here, so the row under it is not selected.
      if (divider >= 0 && event.button == gui::kButtonLeft) {
        dragging_ = divider;
        drag_start_x_ = event.point.x;
        drag_start_width_ = placed_[divider].width;
        break;
      }
      int row = RowAt(event.point.y);
      if (row >= 0) select(row);
      // A right-button click is a request for the list's pop-up menu: the body hears
      // NewSelection (with the right button as the key) wherever the click lands among
      // the rows, on the current row or below the last one, even in an empty list.
      if (event.button == gui::kButtonRight && event.point.y >= HeaderHeight() &&
          (out.empty() || out.back().code != kEventNewSelection))
        out.push_back({kEventNewSelection});
      break;
    }
    case gui::NativeEventType::kMouseMove:
      if (dragging_ >= 0) {
        // Works from the width and position at the start of the drag, so rounding or limits do not
        // add up over many moves: a width of 60 taken at x = 100 is asked to be 75 at x = 115.
        ResizeColumn(placed_, static_cast<size_t>(dragging_),
                     drag_start_width_ + event.point.x - drag_start_x_);
        Paint();
      } else {
        bool near = DividerAt(placed_, format_, event.point.x + x_offset_, 0, kGripPixels) >= 0;
        gui::SetCursorShape(native_, near ? gui::CursorShape::kSizeWe : gui::CursorShape::kArrow);
      }
      break;
    case gui::NativeEventType::kMouseUp: dragging_ = -1; break;
    case gui::NativeEventType::kMouseDoubleClick: {
      int row = RowAt(event.point.y);
      // The row is selected first, so that NewSelection comes before Accepted.
      if (row >= 0) select(row);
      out.push_back({kEventAccepted, kKeyMouseLeft2});
      break;
    }
    case gui::NativeEventType::kMouseWheel: {
      if (immediate_) {
        out.push_back({event.value > 0 ? kEventScrollUp : kEventScrollDown, 0, 0, 0, true});
      } else {
        // An event value of 120 moves three rows up; a negative value moves down.
        rows_.ScrollTo(rows_.top() - event.value / 40);
        Refresh();
      }
      break;
    }
    case gui::NativeEventType::kScroll: {
      if (event.bar == gui::ScrollBarId::kHorizontal) {
        ScrollColumns(event);
        break;
      }
      if (event.bar != gui::ScrollBarId::kVertical) break;
      if (immediate_) {
        // A code of 0 means that the action has no event, and nothing is queued.
        int code = ImmediateScrollEvent(event.scroll_action);
        if (code == kEventScrollDrag) {
          // The thumb position is applied to the bar before the body hears of it.
          thumb_ = event.value;
          gui::ScrollInfo info = gui::GetScrollInfo(native_, gui::ScrollBarId::kVertical);
          info.position = thumb_;
          gui::SetScrollInfo(native_, gui::ScrollBarId::kVertical, info, true);
        }
        if (code) out.push_back({code, 0, 0, 0, true});
      } else {
        // The new top row is not clamped here: a line up from row 0 passes -1 and kBottom passes
        // the row count, so ScrollTo has to cope with both.
        int top = rows_.top();
        switch (event.scroll_action) {
          case gui::ScrollAction::kLineUp: --top; break;
          case gui::ScrollAction::kLineDown: ++top; break;
          case gui::ScrollAction::kPageUp: top -= rows_.visible(); break;
          case gui::ScrollAction::kPageDown: top += rows_.visible(); break;
          case gui::ScrollAction::kTop: top = 0; break;
          case gui::ScrollAction::kBottom: top = rows_.rows(); break;
          default: top = event.value; break;
        }
        rows_.ScrollTo(top);
        Refresh();
      }
      break;
    }
    case gui::NativeEventType::kSelectionChanged:
      // Only the platform's drop list reports its selection this way; the window drawn here
      // selects through its mouse and key events.
      if (drop_ && rows_.Select(event.value)) out.push_back({kEventNewSelection});
      break;
    case gui::NativeEventType::kRowActivated: out.push_back({kEventAccepted}); break;
    default: break;
  }
  return out;
}

std::optional<std::string> ListControl::GetProperty(int property, int index) const {
  switch (property) {
    // Answers with the number of rows that fit in the window, not the number in the source.
    case prop::kItems: return std::to_string(VisibleRows());
    case prop::kSelected: return std::to_string(Choice());
    case prop::kVScrollPos: return std::to_string(immediate_ ? thumb_ : rows_.top());
    case prop::kVScroll: return vbar_shown_ ? "1" : "0";
    case prop::kHScroll: return (record_->attributes & f::kWinHScroll) ? "1" : "0";
    default: return Control::GetProperty(property, index);
  }
}

bool ListControl::SetProperty(int property, int index, const std::string& value) {
  // Text that is not a number reads as 0, which for kSelected asks for no row.
  int v = std::atoi(value.c_str());
  switch (property) {
    case prop::kSelected: SetChoice(v); return true;
    case prop::kVScrollPos:
      if (immediate_) {
        // An immediate list moves only the thumb.
        thumb_ = v;
        // The bar gets the clamped value while thumb_ keeps the one set: with a range of 0 to 100,
        // setting 150 puts the thumb at 100 and reads back as 150.
        gui::ScrollInfo info = gui::GetScrollInfo(native_, gui::ScrollBarId::kVertical);
        info.position = std::clamp(v, info.minimum, info.maximum);
        gui::SetScrollInfo(native_, gui::ScrollBarId::kVertical, info, true);
      } else {
        rows_.ScrollTo(v);
        Refresh();
      }
      return true;
    case prop::kVScroll:
      // Remembered because Refresh sets the bar up again and must hide it once more.
      vbar_shown_ = v != 0;
      gui::ShowScrollBar(native_, gui::ScrollBarId::kVertical, vbar_shown_);
      return true;
    case prop::kHScroll:
      gui::ShowScrollBar(native_, gui::ScrollBarId::kHorizontal, v != 0);
      return true;
    default: return Control::SetProperty(property, index, value);
  }
}

}  // namespace cantaro::window
