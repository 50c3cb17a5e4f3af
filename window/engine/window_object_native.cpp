/*
 * Turns a window definition into live native windows and takes them down again. Open loads and
 * decodes the definition, builds a WindowLayout from it without touching anything native, and
 * passes to CreateNative, which makes the window, then its menus, bars and timer, then the
 * controls, and shows it last. The handles are stored so that field numbers can be looked up
 * later, with control handles held by layout index. DestroyNative serves both Close and an open
 * that failed half way. The modal count is shared by the whole process, and each object remembers
 * whether it raised it.
 */
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "values/error.h"
#include "window/controls/sheet_layout.h"
#include "window/definitions/definition_decoder.h"
#include "window/definitions/definition_loader.h"
#include "window/definitions/image_lookup.h"
#include "window/definitions/menu_spec.h"
#include "window/engine/frame_placement.h"
#include "window/engine/window_object.h"

namespace cantaro::window {

int DialogCharWidth(const platform::gui::FontSpec& font) {
  // As the desktop the definitions were drawn on measures a dialog font: the mean width
  // of the 52 letters, rounded, which the texts of the definitions were sized by; the
  // font's own average width (over all its characters) can differ from it.
  const int letters =
      platform::gui::MeasureText(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
          .width;
  // Dividing by 26 gives twice the mean width, so adding 1 and halving rounds it. A total of 338
  // pixels (mean 6.5) gives 13, then 7; a total of 312 gives 12, then 6. The lower bound keeps the
  // width from being zero when nothing could be measured.
  return std::max(1, (letters / 26 + 1) / 2);
}

namespace {

namespace f = format;
namespace gui = platform::gui;

// Atomic because window objects belong to different procedure threads, which raise and lower the
// same count.
std::atomic<int> modal_count{0};
// Gives each native window its own class name; the first one is "OrvWinClass1".
std::atomic<unsigned long> window_class_counter{0};

constexpr int kErrInternal01 = 501;
constexpr int kErrInternal02 = 502;
constexpr int kErrOpenWindow = 529;
constexpr int kErrOpenApplication = 528;
constexpr int kErrOpenMdi = 533;
constexpr int kErrAlreadyOpen = 535;

gui::FontSpec ToFontSpec(const ResolvedFont& font) {
  gui::FontSpec spec;
  spec.face = font.face;
  spec.points = font.points;
  spec.weight = font.weight;
  return spec;
}

// Handed to BuildLayout as a callback, so that the layout code can convert units once it has
// resolved the window font.
UnitMetrics MeasureForUnits(const ResolvedFont& font) {
  gui::FontMetrics m = gui::MeasureFont(ToFontSpec(font));
  gui::Size dpi = gui::ScreenPixelsPerInch();
  UnitMetrics metrics;
  metrics.char_width = DialogCharWidth(ToFontSpec(font));
  metrics.char_height = m.height;
  // A resolution of zero or less is replaced by 96, so that the unit conversion has a usable
  // figure.
  metrics.dpi_x = dpi.width > 0 ? dpi.width : 96;
  metrics.dpi_y = dpi.height > 0 ? dpi.height : 96;
  return metrics;
}

// Leaves out the visible style, because CreateNative shows the window itself at the end. A modal
// dialog border brings both the plain border and the modal style, even when the modal flag is not
// set.
uint32_t WindowStyleBits(const WindowLayout& layout) {
  const FrameStyle& s = layout.style;
  uint32_t style = 0;  // shown once complete
  if (s.caption) style |= gui::kStyleCaption;
  if (s.system_menu) style |= gui::kStyleSystemMenu;
  if (s.minimize_box) style |= gui::kStyleMinimizeBox;
  if (s.maximize_box) style |= gui::kStyleMaximizeBox;
  if (s.border == Border::kResizable) style |= gui::kStyleResizable;
  if (s.border == Border::kSingle || s.border == Border::kDouble ||
      s.border == Border::kModalDialog)
    style |= gui::kStyleBorder;
  if (s.maximized) style |= gui::kStyleMaximized;
  if (s.minimized) style |= gui::kStyleMinimized;
  if (s.modal || s.border == Border::kModalDialog) style |= gui::kStyleModal;
  if (layout.window.attributes & f::kWinHScroll) style |= gui::kStyleHScroll;
  if (layout.window.attributes & f::kWinVScroll) style |= gui::kStyleVScroll;
  return style;
}

// The text a control shows: its own text, or a container's caption.
std::string ControlText(const Record& r) {
  // A text that is present wins even when it is empty; the caption is used only when the record
  // has no text at all.
  if (r.text) return *r.text;
  if (r.caption) return *r.caption;
  return {};
}

uint32_t ControlStyleBits(const ControlLayout& c) {
  const Record& r = *c.record;
  uint32_t style = gui::kStyleVisible;
  // Bit 0x40 disables the control and 0x400 hides it. CreateNative tests the same two bits, as
  // 0x440, when it looks for the control to select first.
  if (r.attributes & 0x40) style |= gui::kStyleDisabled;
  if (r.attributes & 0x400) style &= ~uint32_t{gui::kStyleVisible};
  if (r.type == f::kTextString || r.type == f::kVariableString || r.type == f::kPrompt) {
    // The three masked bits are compared as one value, so 0x18 sets neither style. Attributes of
    // 0x50 give 0x10 here, which centres the text, while the 0x40 bit has already disabled the
    // control.
    uint32_t justify = r.attributes & 0x1C;
    if (justify == 0x08) style |= gui::kStyleAlignRight;
    if (justify == 0x10) style |= gui::kStyleAlignCenter;
  }
  if (r.type == f::kList) {
    if (r.attributes & f::kWinHScroll) style |= gui::kStyleHScroll;
    if (r.attributes & f::kWinVScroll) style |= gui::kStyleVScroll;
  }
  if (r.type == f::kButton && (r.flags & f::button::kDefaultButton))
    style |= gui::kStyleDefaultButton;
  return style;
}

// Controls drawn by the engine get their look once, when they are created; the window's
// backing store keeps it.
void PaintStatic(gui::WindowHandle handle, const ControlLayout& c,
                 const std::optional<gui::Picture>& picture) {
  const Record& r = *c.record;
  // Other types return before a painter is opened, so nothing is drawn over them.
  if (r.type != f::kPanel && r.type != f::kImage && r.type != f::kBox && r.type != f::kLine) return;
  std::unique_ptr<gui::WindowPainter> painter = gui::BeginPaint(handle);
  if (!painter) return;
  gui::Size size = painter->TargetSize();
  gui::Rect all{0, 0, size.width, size.height};
  if (r.type == f::kImage) {
    // An image whose picture could not be loaded is left unpainted.
    if (picture) painter->DrawPicture(*picture, all);
  } else if (r.type == f::kPanel) {
    // Bevels: a positive width is raised, a negative one sunken; outer then inner.
    painter->FillRect(all, gui::SystemColor(gui::SystemColorId::kButtonFace));
    gui::Color light = gui::SystemColor(gui::SystemColorId::kButtonHighlight);
    gui::Color dark = gui::SystemColor(gui::SystemColorId::kButtonShadow);
    int inset = 0;
    // The inset runs on from the outer bevel to the inner one. Bevels of 2 and -1 draw raised
    // rings at insets 0 and 1, then a sunken ring at inset 2; a width of 0 draws nothing.
    for (int16_t bevel : {r.bevel[0], r.bevel[1]}) {
      int width = bevel < 0 ? -bevel : bevel;
      for (int i = 0; i < width; ++i, ++inset) {
        gui::Color top_left = bevel > 0 ? light : dark;
        gui::Color bottom_right = bevel > 0 ? dark : light;
        // The last pixel of the control lies at size - 1, and each ring moves one pixel further in
        // from there.
        int right = size.width - 1 - inset, bottom = size.height - 1 - inset;
        painter->SetPen(top_left, 1, gui::PenStyle::kSolid);
        painter->DrawLine({inset, inset}, {right, inset});
        painter->DrawLine({inset, inset}, {inset, bottom});
        painter->SetPen(bottom_right, 1, gui::PenStyle::kSolid);
        painter->DrawLine({inset, bottom}, {right, bottom});
        painter->DrawLine({right, inset}, {right, bottom});
      }
    }
  } else {
    gui::Color pen{0, 0, 0};
    // The colour is packed with its first component in the lowest byte: 0x00FF8040 gives {0x40,
    // 0x80, 0xFF}. Without a pen, or with -1, the line stays black.
    if (r.pen && r.pen->line != -1)
      pen = {static_cast<uint8_t>(r.pen->line & 0xff),
             static_cast<uint8_t>((r.pen->line >> 8) & 0xff),
             static_cast<uint8_t>((r.pen->line >> 16) & 0xff)};
    painter->SetPen(pen, 1, gui::PenStyle::kSolid);
    painter->SetBrush(std::nullopt);
    // A line runs from corner to corner, so a control of 100 by 1 pixels draws from (0,0) to
    // (99,0). The lower bound of 0 keeps an empty control from giving negative ends.
    if (r.type == f::kBox) painter->DrawRectangle(all);
    else painter->DrawLine({0, 0}, {std::max(0, size.width - 1), std::max(0, size.height - 1)});
  }
  painter->Flush();
}

}  // namespace

int ModalCount() { return modal_count.load(); }

WindowObject::WindowObject(WindowObjectKind kind, std::string_view reference,
                           std::string_view label, void* const* variables)
    : kind_(kind), reference_(reference), label_(label) {
  // Copies the addresses up to the terminating null, so the caller's array may go away afterwards.
  // The variables themselves must stay valid, since each Open hands their addresses to
  // BuildLayout.
  for (void* const* v = variables; v != nullptr && *v != nullptr; ++v) variables_.push_back(*v);
}

// Close returns at once when the window is not open, so an object that was never opened can be
// destroyed too.
WindowObject::~WindowObject() { Close(); }

bool WindowObject::Open(const OpenPlace& place) {
  if (open_) {
    values::PostError(kErrAlreadyOpen);
    return false;
  }
  std::optional<LoadedDefinition> loaded = LoadDefinition(reference_, label_);
  Record record;
  // The record is decoded only when a definition was found. One that decodes to something other
  // than a window is refused with the same error.
  if (!loaded || !DecodeRecord(loaded->buffer, loaded->record, record).ok() ||
      record.type != f::kWindow) {
    values::PostError(kErrInternal02);
    return false;
  }
  auto layout = std::make_unique<WindowLayout>();
  // The layout takes over the record and is built in a local, so that layout_ is set only after
  // success.
  LayoutStatus status = BuildLayout(std::move(record), kind_, variables_, MeasureForUnits, *layout);
  if (!status.ok()) {
    values::PostError(kErrInternal01);
    return false;
  }
  // Must be set before CreateNative, which reads everything it creates from layout_.
  layout_ = std::move(layout);
  module_ = loaded->module;
  queued_.clear();
  // CreateNative may stop with some windows already made, so DestroyNative clears what exists
  // before the layout goes and the error for this kind of window is posted.
  if (!CreateNative(place)) {
    DestroyNative();
    layout_.reset();
    values::PostError(kind_ == WindowObjectKind::kFrame      ? kErrOpenApplication
                      : kind_ == WindowObjectKind::kMdiChild ? kErrOpenMdi
                                                             : kErrOpenWindow);
    return false;
  }
  // Until this point is_open() is false, so code that CreateNative calls gets kNoWindow from
  // NativeOf.
  open_ = true;
  return true;
}

// Goes the same way as Open as far as the layout, but creates nothing native and posts no error
// itself; each failure comes back as nullopt.
std::optional<gui::Size> WindowObject::RequestedSize(std::string_view reference,
                                                     std::string_view label,
                                                     WindowObjectKind kind) {
  std::optional<LoadedDefinition> loaded = LoadDefinition(reference, label);
  Record record;
  if (!loaded || !DecodeRecord(loaded->buffer, loaded->record, record).ok() ||
      record.type != f::kWindow)
    return std::nullopt;
  // Only sizes are wanted: every bound variable is the same scratch area, never used.
  static char scratch[4096];
  // The list holds 256 entries, so a definition that needs more variables fails in BuildLayout and
  // has no size to report.
  const std::vector<void*> variables(256, scratch);
  WindowLayout layout;
  if (!BuildLayout(std::move(record), kind, variables, MeasureForUnits, layout).ok())
    return std::nullopt;
  if (!layout.placement.width_given || !layout.placement.height_given) return std::nullopt;
  return gui::Size{layout.placement.width, layout.placement.height};
}

// Returns false when the window, a frame's MDI client or a child's container cannot be made, and
// leaves the clearing up to Open. A menu bar, tool bar or control that fails does not stop the
// open.
bool WindowObject::CreateNative(const OpenPlace& place) {
  WindowLayout& l = *layout_;
  gui::Rect parent_area;
  if (kind_ == WindowObjectKind::kMdiChild) {
    if (place.parent == gui::kNoWindow) return false;
    // A child that would not fit makes its frame grow (as far as the screen allows), so
    // that it is wholly visible when it opens.
    if (l.placement.width_given && l.placement.height_given)
      gui::EnsureMdiRoom(place.parent, {l.placement.width, l.placement.height});
    // Read after EnsureMdiRoom, because that call may have enlarged the client area.
    gui::Size client = gui::GetClientSize(place.parent);
    parent_area = {0, 0, client.width, client.height};
  } else {
    // Frames and ordinary windows are placed against the screen, even when an owner is given.
    parent_area = gui::ScreenRect();
  }
  Placement p = PlaceWindow(l.placement, l.centre, parent_area.x, parent_area.y, parent_area.width,
                            parent_area.height);
  placed_ = p;

  gui::WindowSpec spec;
  spec.kind = kind_ == WindowObjectKind::kFrame      ? gui::WindowKind::kFrame
              : kind_ == WindowObjectKind::kMdiChild ? gui::WindowKind::kMdiChild
                                                     : gui::WindowKind::kTopLevel;
  spec.class_name = "OrvWinClass" + std::to_string(++window_class_counter);
  spec.parent = place.parent;
  // A position still open after placement is left to the platform through kDefaultCoordinate; an
  // open size is passed as 0.
  spec.rect = {p.x_given ? p.x : gui::kDefaultCoordinate, p.y_given ? p.y : gui::kDefaultCoordinate,
               p.width_given ? p.width : 0, p.height_given ? p.height : 0};
  spec.text = l.window.text.value_or("");
  spec.style = WindowStyleBits(l);
  native_ = gui::CreateNativeWindow(spec);
  if (native_ == gui::kNoWindow) return false;
  // Queued before the controls exist, so that the event loop gets it ahead of EVENT:Selected.
  queued_.push_back({kEventOpenWindow, 0});

  gui::SetFont(native_, ToFontSpec(l.font));
  if (l.style.dialog_background)
    gui::SetColors(native_, std::nullopt, gui::SystemColor(gui::SystemColorId::kButtonFace));
  if (l.window.image)
    if (auto icon = LoadNamedPicture(*l.window.image)) gui::SetIcon(native_, *icon);

  // Controls go straight into the native window, in frames as well. Only an MDI child replaces
  // this with its inner container.
  client_ = native_;
  if (kind_ == WindowObjectKind::kFrame) {
    gui::WindowSpec mdi;
    mdi.kind = gui::WindowKind::kMdiClient;
    mdi.class_name = "MDICLIENT";
    mdi.parent = native_;
    mdi_client_ = gui::CreateNativeWindow(mdi);
    if (mdi_client_ == gui::kNoWindow) return false;
  } else if (kind_ == WindowObjectKind::kMdiChild) {
    // The size asked for: the child's client area may not be laid out yet.
    gui::Size size = gui::GetClientSize(native_);
    if (placed_.width_given) size.width = placed_.width;
    if (placed_.height_given) size.height = placed_.height;
    gui::WindowSpec inner;
    inner.kind = gui::WindowKind::kContainer;
    inner.class_name = "OrvChildClient";
    inner.parent = native_;
    inner.rect = {0, 0, size.width, size.height};
    client_ = gui::CreateNativeWindow(inner);
    if (client_ == gui::kNoWindow) return false;
  }

  CreateMenus();
  // If the bar cannot be created, toolbar_ stays kNoWindow and CreateControls passes over the
  // controls that belong on it.
  if (l.has_toolbar) {
    gui::WindowSpec bar;
    bar.kind = gui::WindowKind::kToolBar;
    bar.class_name = "OrvToolBar";
    bar.parent = native_;
    bar.rect = {0, 0, l.toolbar_width, l.toolbar_height};
    toolbar_ = gui::CreateNativeWindow(bar);
  }
  if (!l.status_zones.empty()) gui::SetStatusBar(native_, l.status_zones);
  if (l.timer_ms > 0) timer_id_ = gui::StartTimer(native_, l.timer_ms);
  // While the count is above zero, a window without the modal flag raises it as well. A modal
  // window takes it from 0 to 1 and a plain one opened over it to 2. The flag in raised_modal_
  // makes DestroyNative lower it once for each window that raised it.
  if (modal_count.load() > 0 || l.style.modal) {
    ++modal_count;
    raised_modal_ = true;
  }
  CreateControls();
  // Needs the finished window, and runs before Show so that the frame is still hidden while it is
  // placed.
  if (kind_ == WindowObjectKind::kFrame) engine::PlaceOpeningFrame(*this);
  // The first control that can take the focus receives EVENT:Selected.
  for (const ControlLayout& c : l.controls) {
    uint8_t t = c.record->type;
    // Prompts and containers are passed over, as are disabled or hidden controls. The search
    // follows the layout order, not the order in which CreateControls made the native windows.
    if (c.kind->is_field && t != f::kPrompt && t != f::kSheet && t != f::kTab && t != f::kGroup &&
        t != f::kOption && !(c.record->attributes & 0x440)) {
      queued_.push_back({kEventSelected, c.field});
      break;
    }
  }
  // Comes last, so that the window does not appear while it is still being filled.
  gui::Show(native_, true);
  return true;
}

// Without a native bar the window simply opens without menus. Each handle is stored with its field
// number for MenuOf.
void WindowObject::CreateMenus() {
  const WindowLayout& l = *layout_;
  if (!l.has_menu_bar) return;
  gui::WindowHandle bar = gui::CreateMenuBar(native_);
  if (bar == gui::kNoWindow) return;
  // An MDI child's menus join the frame's bar while it is active (MergeMenus): its own
  // bar is never shown, so it takes no room from the child's controls.
  if (kind_ == WindowObjectKind::kMdiChild && !l.window.menubar.empty() &&
      !(l.window.menubar.front().attributes & 0x1))
    gui::Show(bar, false);
  for (const MenuLayout& menu : l.menus) {
    // An item may stand directly on the bar; it has no items of its own to append.
    if (menu.record->type == f::kItem) {
      menu_handles_.push_back({menu.field, gui::AppendMenuItem(bar, MenuItemSpecOf(menu))});
      continue;
    }
    gui::WindowHandle m = gui::AppendMenu(bar, menu.record->text.value_or(""), menu.command);
    menu_handles_.push_back({menu.field, m});
    for (const MenuLayout& it : menu.items) {
      menu_handles_.push_back({it.field, gui::AppendMenuItem(m, MenuItemSpecOf(it))});
    }
  }
}

void WindowObject::CreateControls() {
  const WindowLayout& l = *layout_;
  // The passes fill this list out of layout order, so it gets its full size first. An entry that
  // is skipped or fails stays kNoWindow.
  control_handles_.assign(l.controls.size(), gui::kNoWindow);
  // Origins of created containers in window (or tool bar) client coordinates, so that a
  // child's rectangle, stored in window coordinates, can be made relative to its parent.
  std::vector<gui::Point> origin(l.controls.size());
  // The sheets created so far with their page areas, in window (or tool bar) coordinates:
  // the controls over a sheet are kept off its tab row (sheet_layout.h).
  struct CreatedSheet {
    size_t index = 0;
    // Tool bar and window coordinates have different origins, so a sheet may only shift controls
    // that stand on the same surface.
    bool on_toolbar = false;
    bool page_known = false;  // once its first tab exists
    SheetArea area;
  };
  std::vector<CreatedSheet> sheets;

  // Sheets and their tabs come first, so that the height of each tab row is known before
  // any control that stands over a sheet is placed. The other backgrounds (groups, option
  // boxes, panels) follow, and the remaining controls last, so that the controls drawn
  // over a background stay in front of it.
  auto pass_of = [](uint8_t type) {
    if (type == f::kSheet || type == f::kTab) return 0;
    if (type == f::kPanel || type == f::kGroup || type == f::kOption) return 1;
    return 2;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < l.controls.size(); ++i) {
      const ControlLayout& c = l.controls[i];
      const Record& r = *c.record;
      if (pass_of(r.type) != pass) continue;
      gui::WindowHandle parent = c.on_toolbar ? toolbar_ : client_;
      gui::Point base{0, 0};
      // A negative parent index means the control stands directly on the window or tool bar, whose
      // origin is (0,0).
      if (c.parent >= 0) {
        parent = control_handles_[c.parent];
        base = origin[c.parent];
      }
      if (parent == gui::kNoWindow) continue;  // its container could not be created

      std::optional<gui::Picture> picture;
      PixelRect rect = c.rect;
      if (r.type == f::kImage && r.image) {
        picture = LoadNamedPicture(*r.image);
        // The picture only fills in a dimension that the definition left open; a given width or
        // height is kept.
        if (picture && !rect.width_given) rect.width = picture->width;
        if (picture && !rect.height_given) rect.height = picture->height;
      }
      // A sheet has no effect here until its first tab exists, because the height of its tab row
      // is not known before that. Tabs are left out, since they take their place from the sheet.
      if (r.type != f::kTab) {
        for (const CreatedSheet& s : sheets)
          if (s.page_known && s.on_toolbar == c.on_toolbar) rect = KeepOffTabRow(rect, s.area);
      }
      gui::WindowSpec spec;
      spec.kind = c.kind->native;
      // A list with a drop setting becomes a combo box; the other styles and steps stay the same.
      if (r.type == f::kList && r.drop != 0) spec.kind = gui::WindowKind::kComboBox;
      spec.class_name = c.class_name;
      spec.parent = parent;
      // A control at (50,40) inside a group at (30,20) is created at (20,20). A tab gets no
      // rectangle; its page area is read back after creation.
      if (r.type != f::kTab)
        spec.rect = {rect.x - base.x, rect.y - base.y, rect.width, rect.height};
      spec.text = ControlText(r);
      spec.style = ControlStyleBits(c);
      spec.command = c.command;
      gui::WindowHandle h = gui::CreateNativeWindow(spec);
      // A container that cannot hold native children: the control goes into the nearest
      // enclosing one that can (at last the window or tool bar), at the same place.
      for (int up = c.parent; h == gui::kNoWindow && up >= 0 && r.type != f::kTab;) {
        up = l.controls[up].parent;
        gui::Point at = up >= 0 ? origin[up] : gui::Point{0, 0};
        spec.parent = up >= 0 ? control_handles_[up] : (c.on_toolbar ? toolbar_ : client_);
        spec.rect = {rect.x - at.x, rect.y - at.y, rect.width, rect.height};
        if (spec.parent != gui::kNoWindow) h = gui::CreateNativeWindow(spec);
      }
      // Stored even when creation failed, so that controls inside this one find no parent and are
      // skipped.
      control_handles_[i] = h;
      if (h == gui::kNoWindow) continue;

      if (r.type == f::kTab) {
        // The page rectangle is relative to the sheet, so the sheet's origin is added to reach
        // window or tool bar coordinates.
        gui::Rect page = gui::GetRect(h);
        origin[i] = {base.x + page.x, base.y + page.y};
        for (CreatedSheet& s : sheets) {
          // Only the first tab created in a sheet sets the page top; later tabs find page_known
          // already set.
          if (s.index != static_cast<size_t>(c.parent) || s.page_known) continue;
          s.area.page_top = origin[i].y;
          s.page_known = true;
        }
      } else {
        // Uses the rectangle as shifted off the tab row, so that the children are placed relative
        // to where the control really is.
        origin[i] = {rect.x, rect.y};
      }
      if (r.type == f::kSheet)
        sheets.push_back(
            {i, c.on_toolbar, false, SheetArea{rect.x, rect.y, rect.width, rect.height, rect.y}});
      // The window font was set on the native window, so only a control with a different font is
      // given its own here.
      if (c.font != l.font) gui::SetFont(h, ToFontSpec(c.font));
      if (r.tooltip) gui::SetToolTip(h, *r.tooltip);
      if (r.type == f::kButton && r.image)
        if (auto icon = LoadNamedPicture(*r.image)) gui::SetIcon(h, *icon);
      if (r.type == f::kSpin || r.type == f::kProgress)
        gui::SetRange(h, static_cast<int>(r.low), static_cast<int>(r.high));
      PaintStatic(h, c, picture);
    }
  }
}

// Each step checks its handle or flag and then resets it, so this works on a half-built window and
// does nothing harmful when called twice. The timer is stopped while its window still exists, and
// the control and menu handles are dropped because their windows go with the native one.
void WindowObject::DestroyNative() {
  if (timer_id_ != 0) gui::StopTimer(timer_id_);
  timer_id_ = 0;
  if (native_ != gui::kNoWindow) gui::DestroyNativeWindow(native_);
  native_ = client_ = mdi_client_ = toolbar_ = gui::kNoWindow;
  control_handles_.clear();
  menu_handles_.clear();
  if (raised_modal_) --modal_count;
  raised_modal_ = false;
}

void WindowObject::Close() {
  if (!open_) return;
  // Must run before DestroyNative, while the native window and the layout can still be read and
  // is_open() is still true.
  if (kind_ == WindowObjectKind::kFrame) engine::SaveClosingFrame(*this);
  DestroyNative();
  open_ = false;
  layout_.reset();
  queued_.clear();
}

gui::WindowHandle WindowObject::NativeOf(int32_t field) const {
  if (!open_) return gui::kNoWindow;
  // Relies on control_handles_ having the same order as the layout controls. A control that was
  // not created gives kNoWindow.
  for (size_t i = 0; i < layout_->controls.size(); ++i)
    if (layout_->controls[i].field == field) return control_handles_[i];
  return gui::kNoWindow;
}

gui::WindowHandle WindowObject::MenuOf(int32_t field) const {
  // Needs no check for an open window, since DestroyNative empties the list.
  for (const auto& [number, handle] : menu_handles_)
    if (number == field) return handle;
  return gui::kNoWindow;
}

// Leaves the queue empty, so a second call returns nothing until the window is opened again.
std::vector<QueuedEvent> WindowObject::TakeQueuedEvents() { return std::exchange(queued_, {}); }

}  // namespace cantaro::window
