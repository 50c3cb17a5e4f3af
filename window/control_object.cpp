/*
 * Connects a control of a window definition to its native window and, where it has one, to a
 * program variable. Display carries the variable's value to the screen, formatted through the
 * compiled picture; Update checks what the user entered and stores it back. OnNative turns native
 * events into events for the window's body, while GetProperty and SetProperty read and change the
 * same state as text. Images have a second mode in which the picture scrolls inside the control,
 * and each change of size, picture or bars then passes through LayOutScrolledPicture. Many methods
 * test for a missing native window or variable, since Detach removes both.
 */
#include "window/control_object.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "window/definition_format.h"
#include "window/entry_check.h"
#include "window/event_codes.h"
#include "window/event_keys.h"
#include "window/image_lookup.h"
#include "window/list_control.h"
#include "window/property_numbers.h"

namespace cantaro::window {
namespace {

namespace f = format;
namespace gui = platform::gui;

constexpr uint8_t kMemoType = 0x15;
constexpr uint32_t kAttrScrolledPicture = 0x2000;

// Strips the padding of fixed-size texts, blanks and NUL bytes alike, so that "AB" followed by six
// blanks compares equal to "AB". Leading blanks stay.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Fifteen significant digits are what a double holds reliably: 0.1 gives "0.1" instead of its
// binary tail, and 100.0 gives "100".
std::string NumberText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// Null when the layout names no variable or the record has no use entry. Display, Update and
// TakesAcceptAll take that null as the sign of a control without a variable, so it is no error.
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
std::string RadioValue(const Record& r) {
  // Presence decides, not content: a value string that is there but empty still wins over the
  // text.
  return r.value ? *r.value : r.text.value_or("");
}

}  // namespace

// The layout's record must be there, as it is dereferenced from the first initializers on; its
// kind may be null and then the control is not a field.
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
  // Only the flags are taken over here; the native window is not touched. Later changes go through
  // Enable and SetHidden, which keep flag and window in step.
  disabled_ = (record_->attributes & 0x40) != 0;
  hidden_ = (record_->attributes & 0x400) != 0;
  if (type_ == f::kSpin || type_ == f::kProgress) {
    range_low_ = record_->low;
    range_high_ = record_->high;
  }
  if (type_ == f::kImage && record_->image) image_ = LoadNamedPicture(*record_->image);
  attribute_2000_ = (record_->attributes & kAttrScrolledPicture) != 0;
  // The scroll bits are read for images alone. For other types GetProperty answers neither scroll
  // property.
  if (type_ == f::kImage) {
    hscroll_ = (record_->attributes & f::kWinHScroll) != 0;
    vscroll_ = (record_->attributes & f::kWinVScroll) != 0;
  }
}

// No picture and an empty picture count as the same, so callers need a single test.
std::optional<gui::Size> Control::PictureSize() const {
  if (!image_ || image_->Empty()) return std::nullopt;
  return image_->NaturalSize();
}

namespace {
// A colour number as the definitions store them: red in the low byte.
gui::Color ColourOf(int32_t value) {
  // Example: 33023 is 0x0080FF, which gives red 255, green 128 and blue 0. Bits above the third
  // byte are ignored.
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

// Stretches the picture over the whole target whatever its proportions. The size is asked of the
// painter, so a caller that resizes the control must do so before painting. Without a picture the
// background alone is drawn.
void PaintPicture(gui::WindowHandle native, const std::optional<gui::Picture>& picture,
                  std::optional<int32_t> fill) {
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  painter->FillRect({0, 0, size.width, size.height},
                    fill ? ColourOf(*fill) : gui::SystemColor(gui::SystemColorId::kButtonFace));
  if (picture && !picture->Empty()) painter->DrawPicture(*picture, {0, 0, size.width, size.height});
  painter->Flush();
}
}  // namespace

// The picture is loaded even when there is no native window, so PictureSize can still answer. In
// scrolling mode a full layout is needed, not just a repaint, because another picture can have
// another size and so other scroll ranges.
void Control::ShowPicture(const std::string& name) {
  ImageName image;
  image.file = name;
  image_ = LoadNamedPicture(image);
  if (native_ == gui::kNoWindow) return;
  if (ScrollsPicture())
    LayOutScrolledPicture();
  else
    PaintPicture(native_, image_, image_fill_);
}

// The size means two things. In scrolling mode it is the size the picture is drawn at, and the
// control keeps its rectangle; otherwise the control itself is resized and the picture stretched
// to it.
void Control::SetShownSize(int width, int height) {
  if (native_ == gui::kNoWindow) return;
  if (ScrollsPicture()) {
    shown_size_ = gui::Size{std::max(0, width), std::max(0, height)};
    LayOutScrolledPicture();
    return;
  }
  gui::Rect r = gui::GetRect(native_);
  r.width = width;
  r.height = height;
  gui::SetRect(native_, r);
  PaintPicture(native_, image_, image_fill_);
}

// In scrolling mode a size set through SetShownSize wins over the picture's natural size, and with
// neither the result is zero by zero, which PaintScrolledPicture takes as nothing to draw.
gui::Size Control::ShownSize() const {
  if (ScrollsPicture()) {
    if (shown_size_) return *shown_size_;
    return PictureSize().value_or(gui::Size{});
  }
  if (native_ == gui::kNoWindow) return {};
  gui::Rect r = gui::GetRect(native_);
  return {r.width, r.height};
}

// A scrolling control remembers the rectangle asked for, though the layout may give it a smaller
// one; the others take the rectangle as it is.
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

// Both conditions matter: SetProperty can set the attribute on a control of another type, where it
// must have no effect on painting or events.
bool Control::ScrollsPicture() const {
  return type_ == f::kImage && attribute_2000_;
}

// Fits the control into its parent, then works out viewport, offset and bars, and paints last. It
// always starts from wanted_rect_ and not from the present rectangle, so a control shrunk for a
// small parent grows back when the parent does.
void Control::LayOutScrolledPicture() {
  if (native_ == gui::kNoWindow) return;
  if (!wanted_rect_) wanted_rect_ = gui::GetRect(native_);
  // The control is kept within its parent's client area, so that its scroll bars can be
  // reached however large it was made (a page is created at its natural size).
  gui::Rect r = *wanted_rect_;
  gui::Size room = gui::GetClientSize(gui::ParentOf(native_));
  // A parent without a client size yet sets no limit; the wanted rectangle is then used unchanged.
  if (room.width > 0 && room.height > 0) {
    // Example: in a parent 400 wide, a control at x 50 that wants 1000 gets 350. A negative x
    // counts as 0, and a control placed beyond the edge keeps a width of 1 instead of a negative
    // one.
    r.width = std::max(1, std::min(r.width, room.width - std::max(0, r.x)));
    r.height = std::max(1, std::min(r.height, room.height - std::max(0, r.y)));
  }
  if (gui::GetRect(native_) != r) gui::SetRect(native_, r);
  scroll_.picture = ShownSize();
  // Twice: a bar that appears takes room from the other direction.
  for (int pass = 0; pass < 2; ++pass) {
    // Read anew in each pass, since the bars set by the first may have changed it. Example: a
    // picture of 300 by 205 in a client area of 200 by 210 needs only the horizontal bar; if that
    // bar takes 16 rows, 194 are left and the second pass finds the vertical one needed too.
    scroll_.viewport = gui::GetClientSize(native_);
    if (scroll_.viewport.width <= 0 || scroll_.viewport.height <= 0)
      scroll_.viewport = {r.width, r.height};
    // Before the bars are set, because a smaller picture or a larger viewport can leave the old
    // offset beyond the new end, and SetScrollBars passes the offset on as the position.
    scroll_.Clamp();
    SetScrollBars();
  }
  PaintScrolledPicture();
}

// Passes the scroll state to the native bars without painting; both callers paint the picture
// afterwards, so that it matches an offset reset here.
void Control::SetScrollBars() {
  // A direction without its bar does not scroll: the picture's start shows.
  if (!hscroll_) scroll_.offset.x = 0;
  if (!vscroll_) scroll_.offset.y = 0;
  const std::pair<gui::ScrollBarId, bool> bars[] = {{gui::ScrollBarId::kHorizontal, hscroll_},
                                                    {gui::ScrollBarId::kVertical, vscroll_}};
  for (auto [bar, on] : bars) {
    if (!on) {
      gui::ShowScrollBar(native_, bar, false);
      continue;
    }
    const bool horizontal = bar == gui::ScrollBarId::kHorizontal;
    gui::ScrollInfo info;
    info.maximum = horizontal ? scroll_.MaxX() : scroll_.MaxY();
    info.page = horizontal ? scroll_.viewport.width : scroll_.viewport.height;
    info.position = horizontal ? scroll_.offset.x : scroll_.offset.y;
    gui::SetScrollInfo(native_, bar, info, false);  // shown only while there is a range
  }
}

// Colours set as properties win over those of the record's pen. A pen fill of -1 means none and
// falls back to the button face colour.
void Control::PaintBox() {
  if (native_ == gui::kNoWindow) return;
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  std::optional<int32_t> fill = box_fill_;
  if (!fill && record_->pen && record_->pen->fill != -1) fill = record_->pen->fill;
  std::optional<int32_t> frame = box_frame_;
  if (!frame && record_->pen) frame = record_->pen->line;
  painter->FillRect({0, 0, size.width, size.height},
                    fill ? ColourOf(*fill) : gui::SystemColor(gui::SystemColorId::kButtonFace));
  // With neither a property nor a pen, the frame is black; only an explicit -1 leaves it out.
  if (!frame || *frame != -1) {  // -1: no frame
    painter->SetPen(frame ? ColourOf(*frame) : gui::Color{0, 0, 0}, 1, gui::PenStyle::kSolid);
    // No brush, so that the rectangle draws its outline and leaves the fill beneath it visible.
    painter->SetBrush(std::nullopt);
    painter->DrawRectangle({0, 0, size.width, size.height});
  }
  painter->Flush();
}

void Control::PaintScrolledPicture() {
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(native_);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  // The whole target is filled first: a picture smaller than the viewport leaves a margin, which
  // would otherwise keep what was drawn before. An offset of (30, 10) then places the picture at
  // (-30, -10).
  painter->FillRect({0, 0, size.width, size.height},
                    image_fill_ ? ColourOf(*image_fill_)
                                : gui::SystemColor(gui::SystemColorId::kButtonFace));
  if (image_ && !image_->Empty() && scroll_.picture.width > 0 && scroll_.picture.height > 0)
    painter->DrawPicture(*image_, {-scroll_.offset.x, -scroll_.offset.y, scroll_.picture.width,
                                   scroll_.picture.height});
  painter->Flush();
}

Control::~Control() = default;

// The picture's kind decides in which form the variable is read: text, integer, real or, for the
// remaining kinds, decimal. Without a valid picture the variable's own text is shown, trimmed at
// its end.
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
    default:
      shown = values::FormatValue(variable_->GetDecimal(), picture_);
      break;
  }
  // Leading blanks of a string belong to its content and are kept, while "   12.50" from a numeric
  // picture becomes "12.50".
  if (picture_.Kind() == values::PictureKind::kString) return TrimRight(shown);
  // Numbers and dates are shown without the picture's leading blanks in an edit.
  size_t first = shown.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : TrimRight(shown.substr(first));
}

// The direction from variable to screen. For entry and text controls it replaces whatever was
// typed and not yet stored by Update.
void Control::Display() {
  if (native_ == gui::kNoWindow) return;
  switch (type_) {
    case f::kEntry:
    case f::kText:
    case f::kVariableString:
      if (variable_) gui::SetText(native_, ShownValue());
      break;
    case f::kTextString:
      if (variable_) gui::SetText(native_, ShownValue());
      break;
    case f::kSpin:
      if (variable_) {
        // The value goes first and the formatted text second, so that the picture's form is what
        // remains on show.
        gui::SetValue(native_, variable_->GetInteger());
        if (picture_.IsValid()) gui::SetText(native_, ShownValue());
      }
      break;
    case f::kProgress:
      // Without a variable the bar shows the last value set through the selected property, its
      // fraction cut off: 42.7 shows as 42.
      gui::SetValue(native_,
                    variable_ ? variable_->GetInteger() : static_cast<int>(progress_value_));
      break;
    case f::kOption: {
      if (!variable_) break;
      // Both sides are compared without padding, as the variable may be a fixed-size text. A value
      // that matches no radio button switches all of them off.
      std::string value = TrimRight(variable_->GetText());
      for (Control* radio : radios_)
        gui::SetValue(radio->native(), TrimRight(RadioValue(radio->record())) == value ? 1 : 0);
      break;
    }
    case f::kImage:
      // Drawn again once the window shows, at the size the control has then (a scrolled
      // picture also takes in a change of its parent's size).
      if (ScrollsPicture())
        LayOutScrolledPicture();
      else if (image_)
        PaintPicture(native_, image_, image_fill_);
      break;
    case f::kBox:
      // A box whose colours were never set as properties is not painted from here.
      if (box_frame_ || box_fill_) PaintBox();
      break;
    case f::kSheet:
      if (variable_) {
        // The variable counts tabs from 1, the native control from 0: 3 selects native tab 2. A
        // value below 1 leaves the present tab selected.
        int tab = variable_->GetInteger();
        if (tab >= 1) gui::SetValue(native_, tab - 1);
      }
      break;
    default:
      break;
  }
}

// The direction from screen to variable. Returns 0 when there was nothing to do or the value was
// stored, else the reject code of the check; the variable then keeps its old value.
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
      // The range is checked only when both bounds are known; a single bound is not applied.
      if (range_low_ && range_high_) range = EntryRange{*range_low_, *range_high_};
      std::string text = gui::GetText(native_);
      // An emptied spin control counts as its native number, not as a blank entry.
      if (text.empty()) text = std::to_string(gui::GetValue(native_));
      EntryVerdict verdict = CheckEntryText(text, picture_, range);
      if (!verdict.ok()) return verdict.reject;
      variable_->StoreText(verdict.value);
      return 0;
    }
    case f::kText:
      variable_->StoreText(gui::GetText(native_));
      return 0;
    case f::kOption:
      // With no button on, the variable keeps its value. The value is stored untrimmed; Display
      // trims when it compares.
      for (Control* radio : radios_)
        if (gui::GetValue(radio->native()) == 1) variable_->StoreText(RadioValue(radio->record()));
      return 0;
    case f::kSheet:
      // Choice counts from 1, the counterpart of the subtraction in Display.
      variable_->StoreInteger(Choice());
      return 0;
    default:
      return 0;
  }
}

// The types listed are ones whose content Update can store. A sheet is left out although Update
// handles it, and disabled or hidden controls do not take part.
bool Control::TakesAcceptAll() const {
  if (!variable_ || disabled_ || hidden_) return false;
  return type_ == f::kEntry || type_ == f::kSpin || type_ == f::kText || type_ == f::kOption;
}

// Counts from 1, with 0 for no choice: the first tab, native 0, gives 1, and an option group with
// no button on gives 0.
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

// Changes the screen only; the variable follows at the next Update. Choice 2 of three buttons sets
// them to 0, 1, 0. A choice below 1 or beyond the last button is ignored, so a group cannot be
// cleared this way.
void Control::SetChoice(int choice) {
  if (native_ == gui::kNoWindow) return;
  if (type_ == f::kSheet && choice >= 1) gui::SetValue(native_, choice - 1);
  if (type_ == f::kOption && choice >= 1 && static_cast<size_t>(choice) <= radios_.size())
    for (size_t i = 0; i < radios_.size(); ++i)
      gui::SetValue(radios_[i]->native(), static_cast<int>(i) + 1 == choice ? 1 : 0);
}

// The window is destroyed while its handle is still known. Afterwards the missing handle and
// variable make Display, Update and Place return at once, and a second call finds no window to
// destroy.
void Control::Detach() {
  if (native_ != gui::kNoWindow) gui::DestroyNativeWindow(native_);
  native_ = gui::kNoWindow;
  field_ = 0;
  is_field_ = false;
  variable_.reset();
}

// The flag is set even without a native window, because GetProperty and TakesAcceptAll read the
// flag and never ask the window.
void Control::Enable(bool enabled) {
  disabled_ = !enabled;
  if (native_ != gui::kNoWindow) gui::Enable(native_, enabled);
}

void Control::SetHidden(bool hidden) {
  hidden_ = hidden;
  if (native_ != gui::kNoWindow) gui::Show(native_, !hidden);
}

std::vector<ControlEvent> Control::OnNative(const gui::NativeEvent& event) {
  std::vector<ControlEvent> out;
  if (ScrollsPicture() && native_ != gui::kNoWindow &&
      (event.type == gui::NativeEventType::kScroll ||
       event.type == gui::NativeEventType::kMouseWheel)) {
    // The picture moves; the body hears nothing of it.
    const bool moved =
        event.type == gui::NativeEventType::kScroll
            ? ((event.bar == gui::ScrollBarId::kHorizontal ? hscroll_ : vscroll_) &&
               scroll_.Scroll(event.bar, event.scroll_action, event.value))
            : vscroll_ && scroll_.Wheel(event.value);
    if (moved) {
      // Sizes have not changed, only the offset, so bars and picture are renewed without a layout.
      // A bar that is switched off lets no scrolling through, and the wheel needs the vertical
      // one.
      SetScrollBars();
      PaintScrolledPicture();
    }
    return out;
  }
  switch (event.type) {
    case gui::NativeEventType::kCommand:
      // The other types report nothing here, and an empty result means that the body has no event
      // to handle.
      if (type_ == f::kButton || type_ == f::kRadio || type_ == f::kSpin)
        out.push_back({kEventAccepted});
      break;
    case gui::NativeEventType::kValueChanged:
      if (type_ == f::kRadio || type_ == f::kSpin) out.push_back({kEventAccepted});
      break;
    case gui::NativeEventType::kTabChanging:
      // The body sees TabChanging before the change; the default action applies it.
      if (type_ == f::kSheet) out.push_back({kEventTabChanging, 0, 0, event.value, true});
      break;
    default:
      break;
  }
  return out;
}

// No value means that the property does not apply to this type or has not been set; flags come
// back as "1" or "0".
std::optional<std::string> Control::GetProperty(int property, int index) const {
  (void)index;
  switch (property) {
    case prop::kText:
      if (native_ == gui::kNoWindow) return record_->text.value_or("");
      // At most the first 256 bytes are returned, even when the control holds more.
      return gui::GetText(native_).substr(0, 256);
    case prop::kType:
      return std::to_string(type_);
    case prop::kDisable:
      return disabled_ ? "1" : "0";
    case prop::kHide:
      return hidden_ ? "1" : "0";
    case prop::kMessage:
      return message_;
    case prop::kRangeLow:
      if (range_low_) return NumberText(*range_low_);
      return std::nullopt;
    case prop::kRangeHigh:
      if (range_high_) return NumberText(*range_high_);
      return std::nullopt;
    case prop::kSelected:
      if (type_ == f::kSheet || type_ == f::kOption) return std::to_string(Choice());
      return std::nullopt;
    case prop::kFill:
      // The same precedence as in PaintBox, so the answer is the colour in use; a pen fill of -1
      // is returned as it stands.
      if (type_ == f::kBox && box_fill_) return std::to_string(*box_fill_);
      if (type_ == f::kBox && record_->pen) return std::to_string(record_->pen->fill);
      if (type_ == f::kImage && image_fill_) return std::to_string(*image_fill_);
      return std::nullopt;
    case prop::kFontName:  // a box's frame colour
      if (type_ == f::kBox && box_frame_) return std::to_string(*box_frame_);
      if (type_ == f::kBox && record_->pen) return std::to_string(record_->pen->line);
      return std::nullopt;
    case prop::kScrolledPicture:
      return attribute_2000_ ? "1" : "0";
    case prop::kHScroll:
      if (type_ == f::kImage) return hscroll_ ? "1" : "0";
      return std::nullopt;
    case prop::kVScroll:
      if (type_ == f::kImage) return vscroll_ ? "1" : "0";
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// False tells the caller that the property is not handled for this type. Flags and colours are
// parsed with atoi, so a text without a leading number counts as 0: "abc" for the disable property
// enables the control.
bool Control::SetProperty(int property, int index, const std::string& value) {
  (void)index;
  switch (property) {
    case prop::kText:
      // For an image the text is the name of the picture to load, not a caption.
      if (type_ == f::kImage) {
        ShowPicture(value);
        return true;
      }
      if (native_ != gui::kNoWindow) gui::SetText(native_, value);
      return true;
    case prop::kDisable:
      Enable(std::atoi(value.c_str()) == 0);
      return true;
    case prop::kHide:
      SetHidden(std::atoi(value.c_str()) != 0);
      return true;
    case prop::kMessage:
      message_ = value;
      return true;
    case prop::kRangeLow:
    case prop::kRangeHigh: {
      if (type_ != f::kSpin && type_ != f::kProgress) return false;
      double v = std::strtod(value.c_str(), nullptr);
      (property == prop::kRangeLow ? range_low_ : range_high_) = v;
      // Both bounds go out together, a missing one as 0. The native control gets whole numbers,
      // while the stored bounds keep their fractions for the check in Update.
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
        progress_value_ = std::strtod(value.c_str(), nullptr);
        if (native_ != gui::kNoWindow) gui::SetValue(native_, static_cast<int>(progress_value_));
        return true;
      }
      return false;
    case prop::kScrolledPicture: {
      const bool on = std::atoi(value.c_str()) != 0;
      // Stops a repeated switch-on from replacing wanted_rect_ with the present rectangle, which
      // may already have been shrunk to fit the parent.
      if (on == attribute_2000_) return true;
      attribute_2000_ = on;
      if (type_ != f::kImage || native_ == gui::kNoWindow) return true;
      if (on) {
        wanted_rect_ = gui::GetRect(native_);
        LayOutScrolledPicture();
      } else {
        // Back to a picture drawn to the control's size, without bars.
        if (wanted_rect_) gui::SetRect(native_, *wanted_rect_);
        // Cleared only after the control has its wanted rectangle back; the next switch-on then
        // starts from the rectangle of that moment and the picture's natural size.
        wanted_rect_.reset();
        shown_size_.reset();
        scroll_ = {};
        gui::ShowScrollBar(native_, gui::ScrollBarId::kHorizontal, false);
        gui::ShowScrollBar(native_, gui::ScrollBarId::kVertical, false);
        PaintPicture(native_, image_, image_fill_);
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
      // The flags are kept in either mode but show an effect only while the picture scrolls. A
      // full layout is needed because a bar that comes or goes changes the viewport.
      if (ScrollsPicture() && native_ != gui::kNoWindow) LayOutScrolledPicture();
      return true;
    default:
      return false;
  }
}

// Lists need the character width for their own class; for every other type it is ignored.
std::unique_ptr<Control> MakeControl(const ControlLayout& layout, gui::WindowHandle native,
                                     int list_char_width) {
  if (layout.record->type == f::kList)
    return std::make_unique<ListControl>(layout, native, list_char_width);
  return std::make_unique<Control>(layout, native);
}

}  // namespace cantaro::window
