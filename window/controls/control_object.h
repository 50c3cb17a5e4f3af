// Control objects: one per control of an open window, binding its native window to its
// variable. The rules controls follow live in classes without a display (list_format.h,
// list_model.h, entry_check.h); a Control shows them through platform/gui.
//
// Used by the thread that owns the window, holding the run lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/events.h"
#include "platform/gui/types.h"
#include "values/picture.h"
#include "values/varref.h"
#include "window/controls/picture_scroll.h"
#include "window/definitions/window_layout.h"

namespace cantaro::window {

// An event a control asks its window to queue.
struct ControlEvent {
  int code = 0;
  int key_code = 0;
  int reject = 0;
  int value = 0;
  bool front = false;  // runs before the events already queued ("at once")
};

class Control {
 public:
  // `native` is the control's window (kNoWindow for controls without one).
  Control(const ControlLayout& layout, platform::gui::WindowHandle native);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int32_t field() const { return field_; }
  uint8_t type() const { return type_; }
  const Record& record() const { return *record_; }
  // A field can own field-specific events (flag 0x80); panels, lines, boxes, images and
  // plain strings cannot.
  bool is_field() const { return is_field_; }
  // Whether the events addressed to the control carry its number: a field's always; a
  // control that is not a field (an image, a box) once it alerts a key of its own, so
  // that a click on one of several pictures tells which of them was clicked, and an
  // event posted to it arrives.
  bool owns_events() const;
  bool engine_number() const { return engine_number_; }
  int parent_index() const { return parent_; }
  platform::gui::WindowHandle native() const { return native_; }
  int command() const { return command_; }
  const std::string& message_text() const { return message_; }
  void set_message_text(std::string text) { message_ = std::move(text); }
  std::vector<int>& alert_keys() { return alert_keys_; }

  // DISPLAY: shows the variable's value.
  virtual void Display();
  // UPDATE: stores the shown value into the variable. Returns the reject code (0: stored).
  virtual int Update();
  // Whether accept-all visits the control: it has a variable, is enabled and not hidden.
  virtual bool TakesAcceptAll() const;
  // CHOICE: the selected row (1-based) or tab; 0 when none.
  virtual int Choice() const;
  virtual void SetChoice(int choice);

  void Enable(bool enabled);
  void SetHidden(bool hidden);
  bool disabled() const { return disabled_; }
  bool hidden() const { return hidden_; }

  // Native input on the control: the events it produces (in order).
  virtual std::vector<ControlEvent> OnNative(const platform::gui::NativeEvent& event);

  // A property of the control: nullopt when the control does not know it (reads as an
  // empty value; a set is ignored).
  virtual std::optional<std::string> GetProperty(int property, int index) const;
  virtual bool SetProperty(int property, int index, const std::string& value);

  // Image controls: the picture shown (its natural size in pixels, nullopt when none is
  // loaded), loading another by name (0x7C00 on an image), and the size it is shown at
  // (pixels). Without attribute 0x2000 the control takes that size; with it the control
  // keeps its rectangle and the picture scrolls inside it (picture_scroll.h).
  std::optional<platform::gui::Size> PictureSize() const;
  void ShowPicture(const std::string& name);
  void SetShownSize(int width, int height);
  platform::gui::Size ShownSize() const;
  // The scrolled picture's position (images with attribute 0x2000).
  const PictureScroll& picture_scroll() const { return scroll_; }

  // Moves and sizes the control's native window (a rectangle in its parent) and shows it
  // again there.
  void Place(const platform::gui::Rect& rect);

  // DESTROY: the native window goes and the control no longer answers to its number
  // (the object stays so that the window's container indices stay valid).
  void Detach();

  // Radio buttons of an option box, found by the window after creation.
  void AddRadio(Control* radio) {
    radios_.push_back(radio);
    radio->option_ = this;
  }

  // An edit whose text the user has changed since it was last stored: DISPLAY leaves the
  // typed text as it is (a tab change, a redraw or a rejection never loses it), until it
  // is stored or the control is displayed after being stored.
  void set_edited(bool edited) { edited_ = edited; }
  bool edited() const { return edited_; }

 protected:
  // The variable's value as the control shows it (through the picture where there is
  // one), and the store of a shown text.
  std::string ShownValue() const;
  values::VariableReference* variable() const { return variable_.get(); }
  const values::Picture& picture() const { return picture_; }

  const Record* record_;
  int32_t field_;
  uint8_t type_;
  bool is_field_;
  bool engine_number_;
  int parent_;
  platform::gui::WindowHandle native_;
  int command_;
  std::string message_;
  std::unique_ptr<values::VariableReference> variable_;
  values::Picture picture_;
  bool disabled_ = false;
  bool hidden_ = false;
  bool paint_deferred_ = false;
  std::vector<int> alert_keys_;
  std::vector<Control*> radios_;
  Control* option_ = nullptr;  // a radio's option box
  bool edited_ = false;
  double progress_value_ = 0;
  std::optional<double> range_low_, range_high_;
  std::optional<platform::gui::Picture> image_;

 private:
  bool ScrollsPicture() const;
  // Images: the picture drawn to the control's size on its background.
  void PaintFittedPicture();
  // Scrolled pictures: the control's rectangle (within its parent's client area), the
  // scroll bars' ranges and the drawing.
  void LayOutScrolledPicture();
  void PaintScrolledPicture();
  void SetScrollBars();
  // Hidden, an image or box is drawn only once it is shown again (a preview page set up
  // with its picture, size and bars is then drawn once instead of at every change).
  bool PaintDeferred();
  void PaintNow();
  // Boxes whose colours were set at run time (0x7C61 fill, 0x7CFA frame).
  void PaintBox();

  bool attribute_2000_ = false;                     // 0x7C63; images: the picture scrolls
  bool hscroll_ = false, vscroll_ = false;          // images: 0x7C67, 0x7C8B
  std::optional<platform::gui::Size> shown_size_;   // scrolled: set by 0x7CAF / 0x7CB0
  std::optional<platform::gui::Rect> wanted_rect_;  // scrolled: the rectangle before clipping
  PictureScroll scroll_;
  std::optional<int32_t> image_fill_;            // images: the background colour (0x7C61)
  std::optional<int32_t> box_fill_, box_frame_;  // boxes: set at run time
};

// Creates the control object for a laid-out control (a ListControl for lists).
std::unique_ptr<Control> MakeControl(const ControlLayout& layout,
                                     platform::gui::WindowHandle native, int list_char_width);

}  // namespace cantaro::window
