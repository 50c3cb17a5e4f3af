/*
 * Moves values between a form's variables and the native windows of its controls, and keeps the
 * state that can change at run time. The constructor copies that state from the definition record;
 * Display then writes the variable to the window through the picture, and Update checks what was
 * entered and stores it back. OnNative turns native events into events for the caller, or uses
 * them up itself when they scroll a picture. GetProperty and SetProperty reach the same state by
 * number. A control may have no native window, so native_ is tested before it is used.
 */
#include "window/controls/control_object.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "window/controls/entry_check.h"
#include "window/controls/list_control.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/image_lookup.h"
#include "window/definitions/property_numbers.h"

namespace cantaro::window {
namespace {

namespace f = format;
namespace gui = platform::gui;

constexpr uint8_t kMemoType = 0x15;
constexpr uint32_t kAttrScrolledPicture = 0x2000;

// Strips null characters as well as blanks, in any mixture, since fixed-length text can be padded
// with either. Text of nothing but padding becomes empty.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Fifteen significant digits keep binary rounding out of sight: 0.1 gives "0.1" and 10 gives "10",
// where seventeen digits would show 0.10000000000000001.
std::string NumberText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// Gives null when the layout has no variable or the record no use; the tests of variable_ in the
// methods below rely on that.
std::unique_ptr<values::VariableReference> ReferenceFor(const ControlLayout& layout) {
  const Record& r = *layout.record;
  if (!layout.variable || !r.use) return nullptr;
  uint8_t type = r.use->type;
  uint32_t size = r.use->size;
  // A memo is edited as the fixed text of its size.
  if (type == kMemoType) type = values::value_type::kString;
  return values::MakeReference(layout.variable, type, size);
}

// The value a radio button stands for: its own value string, else its text.
std::string RadioValue(const Record& r) { return r.value ? *r.value : r.text.value_or(""); }

}  // namespace

Control::Control(const ControlLayout& layout, gui::WindowHandle native)
    : record_(layout.record),
      field_(layout.field),
      type_(layout.record->type),
      is_field_(layout.kind && layout.kind->is_field),
      engine_number_(layout.engine_number),
      parent_(layout.parent),
      native_(native),
      command_(layout.command),
      message_(layout.record->message.value_or("")),
      variable_(ReferenceFor(layout)) {
  if (record_->picture) picture_ = values::CompilePicture("@" + *record_->picture);
  disabled_ = (record_->attributes & 0x40) != 0;
  hidden_ = (record_->attributes & 0x400) != 0;
  // Either bound may be absent. Update checks a spin's range only when both are there.
  if (type_ == f::kSpin || type_ == f::kProgress) {
    range_low_ = record_->low;
    range_high_ = record_->high;
  }
  if (type_ == f::kImage && record_->image) image_ = LoadNamedPicture(*record_->image);
  // Kept for every type, because the property reports it for every type; ScrollsPicture adds the
  // test for an image.
  attribute_2000_ = (record_->attributes & kAttrScrolledPicture) != 0;
  if (type_ == f::kImage) {
    hscroll_ = (record_->attributes & f::kWinHScroll) != 0;
    vscroll_ = (record_->attributes & f::kWinVScroll) != 0;
  }
  // An entry takes no more characters than its picture stores, so that nothing typed is
  // cut off unseen when the text is stored.
  if (type_ == f::kEntry && native_ != gui::kNoWindow && picture_.IsValid() &&
      (picture_.Kind() == values::PictureKind::kString ||
       picture_.Kind() == values::PictureKind::kKeyIn))
    gui::SetMaxLength(native_, picture_.width);
}

// A scrolled picture takes the rectangle as a wish that its layout may clip to the parent. Other
// controls get it as it is and are displayed again, which redraws a picture at the new size.
void Control::Place(const gui::Rect& rect) {
  if (native_ == gui::kNoWindow) return;
  if (ScrollsPicture()) {
    wanted_rect_ = rect;
    LayOutScrolledPicture();
    return;
  }
  gui::SetRect(native_, rect);
  Display();
}

// The picture's kind decides how the variable is read: dates and times as integers, scientific
// numbers as reals, other numbers as decimals, so that those do not pass through binary floating
// point.
std::string Control::ShownValue() const {
  if (!variable_) return {};
  if (!picture_.IsValid()) return TrimRight(variable_->GetText());
  std::string shown;
  switch (picture_.Kind()) {
    case values::PictureKind::kString:
    case values::PictureKind::kKeyIn:
      shown = values::FormatValue(variable_->GetText(), picture_);
      break;
    case values::PictureKind::kDate:
    case values::PictureKind::kTime:
      shown = values::FormatValue(variable_->GetInteger(), picture_);
      break;
    case values::PictureKind::kScientific:
      shown = values::FormatValue(variable_->GetReal(), picture_);
      break;
    default: shown = values::FormatValue(variable_->GetDecimal(), picture_); break;
  }
  // Leading blanks may belong to a string, so only its end is trimmed: "  AB  " stays "  AB".
  if (picture_.Kind() == values::PictureKind::kString) return TrimRight(shown);
  // Numbers and dates are shown without the picture's leading blanks in an edit.
  size_t first = shown.find_first_not_of(' ');
  // A number formatted as "   1,234" is shown as "1,234", and a value formatted as all blanks
  // gives an empty text.
  return first == std::string::npos ? std::string() : TrimRight(shown.substr(first));
}

void Control::Display() {
  if (native_ == gui::kNoWindow) return;
  switch (type_) {
    case f::kEntry:
    case f::kText:
      // Text marked as edited is left alone, or displaying the form again would wipe out what the
      // user has typed and not yet stored.
      if (variable_ && !edited_) gui::SetText(native_, ShownValue());
      break;
    case f::kVariableString:
      if (variable_) gui::SetText(native_, ShownValue());
      break;
    case f::kTextString:
      if (variable_) gui::SetText(native_, ShownValue());
      break;
    case f::kSpin:
      if (variable_ && !edited_) {
        // The number goes in first and the formatted text after it, so that the picture's form is
        // what stays in the box.
        gui::SetValue(native_, variable_->GetInteger());
        if (picture_.IsValid()) gui::SetText(native_, ShownValue());
      }
      break;
    case f::kProgress:
      gui::SetValue(native_,
                    variable_ ? variable_->GetInteger() : static_cast<int>(progress_value_));
      break;
    case f::kOption: {
      if (!variable_) break;
      // Both sides are trimmed before they are compared, so a variable holding "Y   " selects the
      // radio whose value is "Y". If no value matches, all the radios are turned off.
      std::string value = TrimRight(variable_->GetText());
      for (Control* radio : radios_)
        gui::SetValue(radio->native(), TrimRight(RadioValue(radio->record())) == value ? 1 : 0);
      break;
    }
    case f::kImage:
      // Drawn again once the window shows, at the size the control has then (a scrolled
      // picture also takes in a change of its parent's size).
      if (ScrollsPicture()) LayOutScrolledPicture();
      else if (image_) PaintFittedPicture();
      break;
    case f::kBox:
      // Without a colour set at run time there is nothing to repaint here.
      if (box_frame_ || box_fill_) PaintBox();
      break;
    case f::kSheet:
      if (variable_) {
        // Tabs count from 1 in the variable and from 0 in the window, so 3 selects native tab 2. A
        // value below 1 leaves the current tab.
        int tab = variable_->GetInteger();
        if (tab >= 1) gui::SetValue(native_, tab - 1);
      }
      break;
    default: break;
  }
}

// Returns 0 when the value was stored or there was nothing to store. Otherwise it returns the
// reject code of the entry check, and the variable keeps its old value.
int Control::Update() {
  if (!variable_ || native_ == gui::kNoWindow) return 0;
  switch (type_) {
    case f::kEntry: {
      EntryVerdict verdict = CheckEntryText(gui::GetText(native_), picture_);
      if (!verdict.ok()) return verdict.reject;
      variable_->StoreText(verdict.value);
      return 0;
    }
    case f::kSpin: {
      std::optional<EntryRange> range;
      if (range_low_ && range_high_) range = EntryRange{*range_low_, *range_high_};
      // The text the box shows: the user's arrows rewrite it, typing edits it, and PRESS
      // types into it.
      std::string text = gui::GetText(native_);
      // An emptied box counts as the number the spin still holds, not as an empty entry.
      if (text.empty()) text = std::to_string(gui::GetValue(native_));
      EntryVerdict verdict = CheckEntryText(text, picture_, range);
      if (!verdict.ok()) return verdict.reject;
      variable_->StoreText(verdict.value);
      // A typed text the box has not taken in yet becomes its value now, so that it does
      // not report the same value again when it loses the focus.
      if (gui::GetValue(native_) != variable_->GetInteger())
        gui::SetValue(native_, variable_->GetInteger());
      return 0;
    }
    case f::kText: variable_->StoreText(gui::GetText(native_)); return 0;
    // With no radio turned on, the variable keeps what it had.
    case f::kOption:
      for (Control* radio : radios_)
        if (gui::GetValue(radio->native()) == 1) variable_->StoreText(RadioValue(radio->record()));
      return 0;
    case f::kSheet: variable_->StoreInteger(Choice()); return 0;
    default: return 0;
  }
}

// A sheet is left out although Update can store its tab. Disabled and hidden controls are left out
// whatever their type.
bool Control::TakesAcceptAll() const {
  if (!variable_ || disabled_ || hidden_) return false;
  return type_ == f::kEntry || type_ == f::kSpin || type_ == f::kText || type_ == f::kOption;
}

// Counts from 1, with 0 for no choice: the second radio in radios_ gives 2, and native tab 0 gives
// 1.
int Control::Choice() const {
  if (native_ == gui::kNoWindow) return 0;
  if (type_ == f::kSheet) return gui::GetValue(native_) + 1;
  if (type_ == f::kOption) {
    for (size_t i = 0; i < radios_.size(); ++i)
      if (gui::GetValue(radios_[i]->native()) == 1) return static_cast<int>(i) + 1;
    return 0;
  }
  return 0;
}

// Takes the same numbers Choice returns. A choice below 1, or beyond the last radio, changes
// nothing; a valid one also turns the other radios off.
void Control::SetChoice(int choice) {
  if (native_ == gui::kNoWindow) return;
  if (type_ == f::kSheet && choice >= 1) gui::SetValue(native_, choice - 1);
  if (type_ == f::kOption && choice >= 1 && static_cast<size_t>(choice) <= radios_.size())
    for (size_t i = 0; i < radios_.size(); ++i)
      gui::SetValue(radios_[i]->native(), static_cast<int>(i) + 1 == choice ? 1 : 0);
}

// Zeros in alert_keys_ are empty places, so a control that is no field needs at least one nonzero
// key.
bool Control::owns_events() const {
  return is_field_ ||
         std::any_of(alert_keys_.begin(), alert_keys_.end(), [](int key) { return key != 0; });
}

// The object outlives its window: with no handle and no variable, later calls to Display and
// Update do nothing. The handle is cleared only after it has been used to destroy the window, and
// a second call finds none to destroy.
void Control::Detach() {
  if (native_ != gui::kNoWindow) gui::DestroyNativeWindow(native_);
  native_ = gui::kNoWindow;
  field_ = 0;
  is_field_ = false;
  variable_.reset();
}

// The state is recorded even without a window, since TakesAcceptAll and the disable property read
// it from here.
void Control::Enable(bool enabled) {
  disabled_ = !enabled;
  if (native_ != gui::kNoWindow) gui::Enable(native_, enabled);
}

void Control::SetHidden(bool hidden) {
  // Set before PaintNow, because the painters look at it to decide whether to defer. A box
  // recoloured while hidden is thus painted here with its new colour and then shown.
  hidden_ = hidden;
  if (native_ == gui::kNoWindow) return;
  // Drawn before it shows, so that it never shows what it held before.
  if (!hidden && paint_deferred_) PaintNow();
  gui::Show(native_, !hidden);
}

std::vector<ControlEvent> Control::OnNative(const gui::NativeEvent& event) {
  std::vector<ControlEvent> out;
  if (ScrollsPicture() && native_ != gui::kNoWindow &&
      (event.type == gui::NativeEventType::kScroll ||
       event.type == gui::NativeEventType::kMouseWheel)) {
    // The picture moves; the body hears nothing of it.
    const bool moved = event.type == gui::NativeEventType::kScroll
                           ? ((event.bar == gui::ScrollBarId::kHorizontal ? hscroll_ : vscroll_) &&
                              scroll_.Scroll(event.bar, event.scroll_action, event.value))
                           : vscroll_ && scroll_.Wheel(event.value);
    // A direction whose bar is off never reaches the scroll call, so its offset cannot change; the
    // wheel follows the vertical bar. The bars and the picture are brought up to date only after a
    // real move.
    if (moved) {
      SetScrollBars();
      PaintScrolledPicture();
    }
    return out;
  }
  switch (event.type) {
    case gui::NativeEventType::kCommand:
      if (type_ == f::kButton || type_ == f::kRadio || type_ == f::kSpin)
        out.push_back({kEventAccepted});
      break;
    case gui::NativeEventType::kValueChanged:
      // A radio the user chooses stores its value in its option box's variable at once,
      // so that the choice stays whatever is displayed again before the form is saved.
      if (type_ == f::kRadio && event.value == 1 && option_ != nullptr) (void)option_->Update();
      // Reported after the store above, so that whoever handles a radio's event finds the new
      // value in the variable.
      if (type_ == f::kRadio || type_ == f::kSpin) out.push_back({kEventAccepted});
      break;
    case gui::NativeEventType::kTabChanging:
      // The body sees TabChanging before the change; the default action applies it.
      if (type_ == f::kSheet) out.push_back({kEventTabChanging, 0, 0, event.value, true});
      break;
    default: break;
  }
  return out;
}

// No value means that the property does not apply to this type or has not been set. The index
// plays no part.
std::optional<std::string> Control::GetProperty(int property, int index) const {
  (void)index;
  switch (property) {
    case prop::kText:
      if (native_ == gui::kNoWindow) return record_->text.value_or("");
      // The text is cut to its first 256 characters.
      return gui::GetText(native_).substr(0, 256);
    case prop::kType: return std::to_string(type_);
    case prop::kDisable: return disabled_ ? "1" : "0";
    case prop::kHide: return hidden_ ? "1" : "0";
    case prop::kMessage: return message_;
    case prop::kRangeLow:
      if (range_low_) return NumberText(*range_low_);
      return std::nullopt;
    case prop::kRangeHigh:
      if (range_high_) return NumberText(*range_high_);
      return std::nullopt;
    case prop::kSelected:
      if (type_ == f::kSheet || type_ == f::kOption) return std::to_string(Choice());
      return std::nullopt;
    // A colour set at run time comes before the definition's, as in PaintBox, but the default
    // colours used there are not reported: a box with neither gives no value.
    case prop::kFill:
      if (type_ == f::kBox && box_fill_) return std::to_string(*box_fill_);
      if (type_ == f::kBox && record_->pen) return std::to_string(record_->pen->fill);
      if (type_ == f::kImage && image_fill_) return std::to_string(*image_fill_);
      return std::nullopt;
    case prop::kFontName:  // a box's frame colour
      if (type_ == f::kBox && box_frame_) return std::to_string(*box_frame_);
      if (type_ == f::kBox && record_->pen) return std::to_string(record_->pen->line);
      return std::nullopt;
    case prop::kScrolledPicture: return attribute_2000_ ? "1" : "0";
    case prop::kHScroll:
      if (type_ == f::kImage) return hscroll_ ? "1" : "0";
      return std::nullopt;
    case prop::kVScroll:
      if (type_ == f::kImage) return vscroll_ ? "1" : "0";
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Returns false when the control's type does not take the property. Flags, colours and choices are
// read with atoi, so text that is no number counts as 0.
bool Control::SetProperty(int property, int index, const std::string& value) {
  (void)index;
  switch (property) {
    case prop::kText:
      // On an image the text names the picture to show.
      if (type_ == f::kImage) {
        ShowPicture(value);
        return true;
      }
      if (native_ != gui::kNoWindow) gui::SetText(native_, value);
      return true;
    // The property says disabled and Enable takes the opposite, so "1" arrives there as false.
    case prop::kDisable: Enable(std::atoi(value.c_str()) == 0); return true;
    case prop::kHide: SetHidden(std::atoi(value.c_str()) != 0); return true;
    case prop::kMessage: message_ = value; return true;
    case prop::kRangeLow:
    case prop::kRangeHigh: {
      if (type_ != f::kSpin && type_ != f::kProgress) return false;
      // The bound keeps its fraction while the window gets whole numbers: 3.7 reads back as 3.7
      // but reaches the window as 3. A bound not yet set counts as 0 there.
      double v = std::strtod(value.c_str(), nullptr);
      (property == prop::kRangeLow ? range_low_ : range_high_) = v;
      if (native_ != gui::kNoWindow)
        gui::SetRange(native_, static_cast<int>(range_low_.value_or(0)),
                      static_cast<int>(range_high_.value_or(0)));
      return true;
    }
    case prop::kSelected:
      if (type_ == f::kSheet || type_ == f::kOption) {
        SetChoice(std::atoi(value.c_str()));
        return true;
      }
      if (type_ == f::kProgress) {
        // Kept so that Display can show it again; when the control has a variable, Display uses
        // that instead.
        progress_value_ = std::strtod(value.c_str(), nullptr);
        if (native_ != gui::kNoWindow) gui::SetValue(native_, static_cast<int>(progress_value_));
        return true;
      }
      return false;
    case prop::kScrolledPicture: {
      const bool on = std::atoi(value.c_str()) != 0;
      // Switching on twice must stop here, or the rectangle already clipped to the parent would be
      // taken as the wanted one and the size asked for would be lost.
      if (on == attribute_2000_) return true;
      attribute_2000_ = on;
      // Without a window the flag alone is enough: the first layout takes the wanted rectangle
      // from the window itself.
      if (type_ != f::kImage || native_ == gui::kNoWindow) return true;
      if (on) {
        wanted_rect_ = gui::GetRect(native_);
        LayOutScrolledPicture();
      } else {
        // Back to a picture drawn to the control's size, without bars.
        if (wanted_rect_) gui::SetRect(native_, *wanted_rect_);
        // Forgotten only after the rectangle has been given back to the window. Switching on again
        // then starts from the control's current rectangle and the picture's natural size, not
        // from old values.
        wanted_rect_.reset();
        shown_size_.reset();
        scroll_ = {};
        // The layout no longer runs for this control, so the bars are taken away here, before the
        // picture is fitted to the room they leave.
        gui::ShowScrollBar(native_, gui::ScrollBarId::kHorizontal, false);
        gui::ShowScrollBar(native_, gui::ScrollBarId::kVertical, false);
        PaintFittedPicture();
      }
      return true;
    }
    case prop::kFill:
      // An image's background: what shows around a picture smaller than the control.
      if (type_ == f::kImage) {
        image_fill_ = std::atoi(value.c_str());
        Display();
        return true;
      }
      if (type_ != f::kBox) return false;
      box_fill_ = std::atoi(value.c_str());
      PaintBox();
      return true;
    case prop::kFontName:  // on a box: the colour of its frame
      if (type_ != f::kBox) return false;
      box_frame_ = std::atoi(value.c_str());
      PaintBox();
      return true;
    case prop::kHScroll:
    case prop::kVScroll:
      if (type_ != f::kImage) return false;
      (property == prop::kHScroll ? hscroll_ : vscroll_) = std::atoi(value.c_str()) != 0;
      // A bar that comes or goes changes the viewport, and a direction that loses its bar returns
      // to the picture's start, so the whole layout runs. An image that does not scroll only
      // remembers the setting.
      if (ScrollsPicture() && native_ != gui::kNoWindow) LayOutScrolledPicture();
      return true;
    default: return false;
  }
}

std::unique_ptr<Control> MakeControl(const ControlLayout& layout, gui::WindowHandle native,
                                     int list_char_width) {
  // A list needs its own class and is the only type that uses the character width. The caller owns
  // the control in both cases.
  if (layout.record->type == f::kList)
    return std::make_unique<ListControl>(layout, native, list_char_width);
  return std::make_unique<Control>(layout, native);
}

}  // namespace cantaro::window
