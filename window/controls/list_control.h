// The list control: a window of our own drawing that shows the rows of its source in the
// columns of its format, with a header band, resizable dividers and its own scroll bar.
// Drop-down lists keep the platform's combo box and show each row's cells side by side.
//
// An immediate list (record attribute 0x800) does not move through its rows itself: keys
// and the scroll bar become events that run the window's body at once, for the
// application to refill its source.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/controls/control_object.h"
#include "window/controls/list_format.h"
#include "window/controls/list_model.h"
#include "window/controls/list_source.h"

namespace cantaro::window {

class ListControl : public Control {
 public:
  // Replaces the platform list box `native` by a window of the engine's drawing.
  ListControl(const ControlLayout& layout, platform::gui::WindowHandle native, int char_width);
  ~ListControl() override;

  void Display() override;
  int Update() override;
  bool TakesAcceptAll() const override { return false; }
  int Choice() const override;
  void SetChoice(int choice) override;
  std::vector<ControlEvent> OnNative(const platform::gui::NativeEvent& event) override;
  std::optional<std::string> GetProperty(int property, int index) const override;
  bool SetProperty(int property, int index, const std::string& value) override;

  const ListFormat& format() const { return format_; }
  const std::vector<PlacedColumn>& columns() const { return placed_; }
  bool immediate() const { return immediate_; }
  int VisibleRows() const;

 private:
  int RowCount() const;
  std::string CellText(int row, const ListColumn& column) const;
  void Refresh();  // rows, scroll range, drawing
  void Paint();
  int HeaderHeight() const;
  int RowHeight() const;
  int RowAt(int y) const;

  ListFormat format_;
  std::vector<PlacedColumn> placed_;
  std::vector<values::Picture> pictures_;
  bool immediate_ = false;
  bool drop_ = false;
  ListRows rows_;
  const ListSource* source_ = nullptr;
  const char* choices_ = nullptr;
  int char_width_ = 6;
  int line_height_ = 13;
  int dragging_ = -1;  // the column whose divider is being dragged
  int drag_start_x_ = 0, drag_start_width_ = 0;
  int thumb_ = 0;
  bool vbar_shown_ = true;  // the vertical bar, as property 0x7C8B last set it
  int x_offset_ = 0;        // how far the columns are scrolled to the left, in pixels
  int ColumnsWidth() const;
  void ScrollColumns(const platform::gui::NativeEvent& event);
};

}  // namespace cantaro::window
