#include "window/engine/message_box.h"

#include <algorithm>
#include <optional>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "window/definitions/image_lookup.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {
namespace {

using namespace engine;
namespace gui = platform::gui;

// Message boxes are told apart from engine windows by ids from the top of the range.
uint64_t g_next_box_id = ~0ull >> 1;

std::optional<ImageName> ParseIconName(std::string_view icon) {
  if (icon.empty()) return std::nullopt;
  ImageName name;
  if (static_cast<unsigned char>(icon[0]) == 0xFF && icon.size() >= 4) {
    name.builtin = true;
    name.kind = static_cast<uint8_t>(icon[1]);
    name.number = static_cast<uint16_t>(static_cast<unsigned char>(icon[2]) |
                                        static_cast<unsigned char>(icon[3]) << 8);
    return name;
  }
  name.file.assign(icon);
  return name;
}

gui::WindowHandle OwnerWindow() {
  if (EngineWindow* w = CurrentWindow(); w && w->object) return w->object->native();
  if (EngineWindow* frame = FindWindow(State().frame); frame && frame->object)
    return frame->object->native();
  return gui::ActiveWindow();
}

struct BoxWindows {
  gui::WindowHandle box = gui::kNoWindow;
  std::vector<gui::WindowHandle> buttons;
  size_t default_index = 0;
  std::optional<size_t> escape_index;
};

// Waits for a button or the close box of the message box; other input for the thread
// waits in the inbox until the box has gone.
int WaitForBox(int slot, uint64_t box_id, const BoxWindows& windows) {
  ThreadSlot& s = State().slots[slot];
  std::deque<InboxItem> kept;
  int result = -1;
  std::unique_lock lock(s.inbox_mutex);
  while (result < 0) {
    s.inbox_cv.wait(lock, [&] { return !s.inbox.empty(); });
    while (!s.inbox.empty() && result < 0) {
      InboxItem item = std::move(s.inbox.front());
      s.inbox.pop_front();
      if (item.window != box_id || item.kind != InboxItem::Kind::kNative) {
        kept.push_back(std::move(item));
        continue;
      }
      const gui::NativeEvent& n = item.native;
      if (n.type == gui::NativeEventType::kCloseRequest) result = 0;
      // Enter presses the focused button, and the default one when none has the focus.
      if (n.type == gui::NativeEventType::kKeyDown && n.key == gui::kVkReturn &&
          (n.modifiers & (gui::kModShift | gui::kModControl | gui::kModAlt)) == 0) {
        result = static_cast<int>(windows.default_index) + 1;
        for (size_t i = 0; i < windows.buttons.size(); ++i)
          if (n.window == windows.buttons[i]) result = static_cast<int>(i) + 1;
      }
      if (n.type == gui::NativeEventType::kKeyDown && n.key == gui::kVkEscape &&
          windows.escape_index)
        result = static_cast<int>(*windows.escape_index) + 1;
      if (n.type == gui::NativeEventType::kCommand)
        for (size_t i = 0; i < windows.buttons.size(); ++i)
          if (n.window == windows.buttons[i] || n.command == static_cast<int>(i) + 1)
            result = static_cast<int>(i) + 1;
    }
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) s.inbox.push_front(std::move(*it));
  return result;
}

}  // namespace

std::string BuiltinIconName(int kind, int stored_number) {
  std::string name;
  name.push_back(static_cast<char>(0xFF));
  name.push_back(static_cast<char>(kind));
  name.push_back(static_cast<char>(stored_number & 0xFF));
  name.push_back(static_cast<char>((stored_number >> 8) & 0xFF));
  return name;
}

int Message(std::string_view text, std::string_view caption, std::string_view icon, int buttons,
            int default_button, bool system_modal) {
  std::string shown = MessageBoxText(text);
  std::string title(caption.substr(0, kMessageCaptionLimit));
  std::optional<ImageName> icon_name = ParseIconName(icon.substr(0, kMessageIconNameLimit));
  std::vector<MessageButton> list = MessageButtons(buttons);
  size_t default_index = DefaultButtonIndex(buttons, default_button);

  std::optional<gui::Picture> picture;
  if (icon_name) picture = LoadNamedPicture(*icon_name);
  if (picture && picture->Empty()) picture.reset();

  int slot = CurrentSlot();
  if (slot < 0 || !gui::GuiRunning()) {
    // A thread of no procedure (or no GUI at all): the platform's box.
    gui::MessageBoxSpec spec;
    spec.caption = title;
    spec.text = shown;
    for (const MessageButton& b : list) spec.buttons.push_back(b.text);
    spec.default_button = static_cast<int>(default_index);
    if (std::optional<size_t> escape = EscapeButtonIndex(buttons))
      spec.escape_button = static_cast<int>(*escape);
    spec.system_modal = system_modal;
    int index = gui::ShowMessageBox(gui::kNoWindow, spec);
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index].bit : 0;
  }

  // The box's own font and dialog units.
  gui::FontSpec font;
  font.face = "MS Sans Serif";
  font.points = 8;
  font.weight = 400;
  // Measured as the text will be drawn: through a drawing context on the screen.
  gui::Picture scratch;
  scratch.width = scratch.height = 1;
  scratch.pixels.assign(1, 0);
  std::unique_ptr<gui::DrawContext> meter = gui::PaintOnPicture(scratch);
  meter->SetFont(font);
  gui::FontMetrics fm = meter->Metrics();
  int letters = meter->MeasureText("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").width;
  MessageMetrics metrics = MessageUnits(letters, fm.height);
  auto measure = [&](std::string_view piece) { return meter->MeasureText(piece).width + 1; };
  int icon_size = picture ? 32 : 0;
  MessageLayout layout = LayoutMessageBox(shown, list.size(), icon_size, metrics, measure);

  gui::WindowHandle owner = OwnerWindow();
  gui::Rect area = owner != gui::kNoWindow ? gui::GetRect(owner) : gui::ScreenRect();
  if (gui::KindOf(owner) == gui::WindowKind::kMdiChild) area = gui::ScreenRect();
  gui::WindowSpec spec;
  spec.kind = gui::WindowKind::kTopLevel;
  spec.class_name = "OrvMessage";
  spec.parent = owner;
  spec.rect = {area.x + std::max(0, (area.width - layout.width) / 2),
               area.y + std::max(0, (area.height - layout.height) / 2), layout.width,
               layout.height};
  spec.text = title;
  spec.style = gui::kStyleCaption | gui::kStyleSystemMenu | gui::kStyleModal | gui::kStyleBorder;
  (void)system_modal;  // every box of ours is modal to the whole program already
  BoxWindows windows;
  windows.default_index = default_index;
  windows.escape_index = EscapeButtonIndex(buttons);
  windows.box = gui::CreateNativeWindow(spec);
  if (windows.box == gui::kNoWindow) return 0;
  gui::SetColors(windows.box, std::nullopt, gui::SystemColor(gui::SystemColorId::kButtonFace));

  auto child = [&](gui::WindowKind kind, const BoxRect& r, const std::string& text, uint32_t style,
                   int command, const char* class_name) {
    gui::WindowSpec c;
    c.kind = kind;
    c.class_name = class_name;
    c.parent = windows.box;
    c.rect = {r.x, r.y, r.width, r.height};
    c.text = text;
    c.style = style;
    c.command = command;
    gui::WindowHandle h = gui::CreateNativeWindow(c);
    gui::SetFont(h, font);
    return h;
  };
  // The text window carries the text it shows, so that assistive tools can read it; the
  // icon is a picture, not a string.
  gui::WindowHandle icon_window =
      picture ? child(gui::WindowKind::kCustom, layout.icon, {},
                      gui::kStyleVisible | gui::kStyleNoFocus, 0, "OrvImage")
              : gui::kNoWindow;
  gui::WindowHandle text_window = child(gui::WindowKind::kCustom, layout.text, shown,
                                        gui::kStyleVisible | gui::kStyleNoFocus, 0, "OrvString");
  for (size_t i = 0; i < list.size(); ++i) {
    uint32_t style = gui::kStyleVisible | (i == default_index ? gui::kStyleDefaultButton : 0u);
    windows.buttons.push_back(child(gui::WindowKind::kButton, layout.buttons[i], list[i].text,
                                    style, static_cast<int>(i) + 1, "OrvButton"));
  }

  uint64_t box_id = g_next_box_id--;
  MapHandle(windows.box, slot, box_id);
  for (gui::WindowHandle b : windows.buttons) MapHandle(b, slot, box_id);
  gui::WindowHandle focus = gui::GetFocus();
  gui::Show(windows.box, true);
  // Painted once the box shows, when its parts have their final sizes.
  if (icon_window != gui::kNoWindow)
    if (auto painter = gui::BeginPaint(icon_window)) {
      painter->FillRect({0, 0, icon_size, icon_size},
                        gui::SystemColor(gui::SystemColorId::kButtonFace));
      painter->DrawPicture(*picture, {0, 0, icon_size, icon_size});
    }
  if (auto painter = gui::BeginPaint(text_window)) {
    painter->FillRect({0, 0, layout.text.width, layout.text.height},
                      gui::SystemColor(gui::SystemColorId::kButtonFace));
    painter->SetFont(font);
    painter->SetTextColor(gui::SystemColor(gui::SystemColorId::kButtonText));
    for (size_t i = 0; i < layout.lines.size(); ++i)
      painter->DrawText({0, static_cast<int>(i) * metrics.line_height}, layout.lines[i]);
  }
  gui::Activate(windows.box);
  gui::SetFocus(windows.buttons[default_index]);

  // The run lock is given up while the box is up.
  int chosen = WithoutRunLock([&] { return WaitForBox(slot, box_id, windows); });
  UnmapWindow(box_id);
  gui::DestroyNativeWindow(windows.box);
  if (focus != gui::kNoWindow) gui::SetFocus(focus);
  return chosen >= 1 && static_cast<size_t>(chosen) <= list.size()
             ? list[static_cast<size_t>(chosen) - 1].bit
             : 0;
}

void Beep(int sound, int duration) {
  if (sound == 0 || duration == 0) return;
  // The desktop has one beep; every sound type plays it.
  gui::Beep();
}

namespace {
bool g_cursor_set = false;
}

void SetCursor(std::string_view name) {
  if (name.empty()) {
    if (g_cursor_set) gui::SetBusyCursor(false);
    g_cursor_set = false;
    return;
  }
  // The platform offers one process-wide cursor: the busy cursor. A named cursor shows
  // it when the name is the wait cursor, and the arrow otherwise.
  std::optional<ImageName> parsed = ParseIconName(name);
  bool wait = parsed && parsed->builtin &&
              gui::BuiltinCursor(parsed->kind, parsed->number - 1) == gui::CursorShape::kWait;
  gui::SetBusyCursor(wait);
  g_cursor_set = true;
}

}  // namespace cantaro::window
