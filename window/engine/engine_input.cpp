#include "window/engine/engine_input.h"

#include <algorithm>
#include <cctype>

#include "platform/gui/gui.h"
#include "window/controls/list_control.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/menu_spec.h"
#include "window/engine/engine_printer.h"

namespace cantaro::window::engine {
namespace {

namespace f = format;
namespace gui = platform::gui;

// Commands of the frame's window list: one per open MDI child, far above the commands of
// items and buttons (16384 + field number).
constexpr int kWindowListCommand = 0x100000;

void QueueFor(EngineWindow& w, int code, int32_t field, int key_code = 0, int reject = 0,
              int value = 0, bool front = false) {
  EventRecord e;
  e.code = code;
  e.field = field;
  e.key_code = key_code;
  e.reject = reject;
  e.value = value;
  e.poster = w.slot + 1;
  Queue(w, e, front);
}

Control* ControlOfHandle(EngineWindow& w, gui::WindowHandle h) {
  // The handle itself, or the nearest control among its parents (a tab page's child
  // window, the inside of a spin box).
  for (int depth = 0; h != gui::kNoWindow && depth < 16; ++depth) {
    for (auto& c : w.controls)
      if (c->native() == h) return c.get();
    if (w.object && (h == w.object->native() || h == w.object->client())) return nullptr;
    h = gui::ParentOf(h);
  }
  return nullptr;
}

bool IsAlertKey(const std::vector<int>& keys, int key_code) {
  return std::find(keys.begin(), keys.end(), key_code) != keys.end();
}

// The control a prompt labels: the next field after it in creation order.
Control* Labelled(EngineWindow& w, Control& prompt) {
  bool after = false;
  for (auto& c : w.controls) {
    if (c.get() == &prompt) {
      after = true;
      continue;
    }
    if (after && c->is_field() && c->type() != f::kPrompt) return c.get();
  }
  return nullptr;
}

void FocusArrived(EngineWindow& w, Control& control, std::uint64_t change) {
  Control* target = &control;
  if (control.type() == f::kPrompt)
    if (Control* labelled = Labelled(w, control)) target = labelled;
  // The focus the engine moved itself (a Selected on its way, or its default action)
  // arrives natively later and is not news; nor is where the platform puts the focus
  // when the window first shows: the engine gives the first focus itself.
  if (w.focus_field == 0) return;
  if (!target->is_field() || target->field() == w.to_focus || target->field() == w.focus_field)
    return;
  // A report that has been overtaken is stale: the engine chose the focus after the move
  // (a refused entry that the user tabbed out of takes it back), or moved it since.
  if (change <= w.focus_chosen_at) return;
  if (ControlOfHandle(w, gui::GetFocus()) != &control) return;
  w.to_focus = target->field();
  QueueFor(w, 0x101, target->field());
}

void KeyOnControl(EngineWindow& w, Control* control, const gui::NativeEvent& event) {
  int key_code = KeyCodeFor(event.key, event.modifiers);
  ThreadSlot& slot = State().slots[w.slot];
  slot.key_state = key_code;
  int32_t field = control ? control->field() : 0;
  if ((control && IsAlertKey(control->alert_keys(), key_code)) ||
      IsAlertKey(w.alert_keys, key_code)) {
    QueueFor(w, kEventAlertKey, control && control->owns_events() ? field : 0, key_code);
    return;
  }
  const uint8_t t = control ? control->type() : 0;
  if (event.key == gui::kVkReturn && (key_code & (kKeyShift | kKeyCtrl | kKeyAlt)) == 0 &&
      t != f::kList && t != f::kText) {
    PressEnter(w, control);
    return;
  }
  if ((key_code & (kKeyShift | kKeyCtrl | kKeyAlt)) == kKeyAlt && SelectKeyLetter(w, event.key))
    return;
  if (event.key == gui::kVkEscape && (key_code & (kKeyShift | kKeyCtrl | kKeyAlt)) == 0) {
    PressEscape(w);
    return;
  }
  if (!control) return;
  for (const ControlEvent& ce : control->OnNative(event))
    QueueFor(w, ce.code, field, ce.key_code ? ce.key_code : key_code, ce.reject, ce.value,
             ce.front);
}

// The window whose status bar shows `w`'s message texts.
gui::WindowHandle StatusBarOf(EngineWindow& w) {
  Engine& e = State();
  if (!w.object) return gui::kNoWindow;
  if (w.object->kind() == WindowObjectKind::kMdiChild) {
    EngineWindow* frame = FindWindow(e.frame);
    if (!frame || !frame->object) return gui::kNoWindow;
    gui::WindowHandle active = gui::ActiveMdiChild(frame->object->mdi_client());
    if (active != gui::kNoWindow && active != w.object->native()) return gui::kNoWindow;
    return frame->object->layout().status_zones.empty() ? gui::kNoWindow : frame->object->native();
  }
  if (!w.object->layout().status_zones.empty()) return w.object->native();
  if (w.object->kind() == WindowObjectKind::kWindow) {
    // An ordinary window without a status bar of its own uses its owner's, the frame's.
    EngineWindow* frame = FindWindow(e.frame);
    if (frame && frame->object && !frame->object->layout().status_zones.empty())
      return frame->object->native();
  }
  return gui::kNoWindow;
}

// The item with `command`; with `menus_too`, also a menu title (whose command only
// names it for its message text: choosing a title opens it and produces nothing).
const MenuLayout* FindMenu(const std::vector<MenuLayout>& menus, int command,
                           bool menus_too = false) {
  for (const MenuLayout& m : menus) {
    if (m.command == command && m.record && (m.record->type == f::kItem || menus_too)) return &m;
    if (const MenuLayout* inner = FindMenu(m.items, command, menus_too)) return inner;
  }
  return nullptr;
}

const MenuLayout* FindWindowMenu(const std::vector<MenuLayout>& menus) {
  for (const MenuLayout& m : menus)
    if (m.record && m.record->type == f::kMenu && m.record->action == 1) return &m;
  return nullptr;
}

void EditCommand(EngineWindow& w, int action) {
  Control* c = FindControlOf(w, w.focus_field);
  if (!c || c->native() == gui::kNoWindow) return;
  if (c->type() != f::kEntry && c->type() != f::kText && c->type() != f::kSpin) return;
  // The edit does them as its own keys do: on its selection and at its cursor.
  switch (action) {
    case 0x0a: gui::DoEditCommand(c->native(), gui::EditCommand::kCut); break;
    case 0x0b:
      gui::DoEditCommand(c->native(), gui::EditCommand::kCopy);
      return;  // the text is as it was
    case 0x0c: gui::DoEditCommand(c->native(), gui::EditCommand::kPaste); break;
    case 0x0d: gui::DoEditCommand(c->native(), gui::EditCommand::kClear); break;
    default: gui::DoEditCommand(c->native(), gui::EditCommand::kUndo); break;
  }
  MarkDirty(w, c->field());
}

gui::WindowHandle MenuBarOf(EngineWindow& w) {
  if (!w.object || w.object->layout().menus.empty()) return gui::kNoWindow;
  return gui::ParentOf(w.object->MenuOf(w.object->layout().menus.front().field));
}

void AppendMenus(gui::WindowHandle parent, const std::vector<MenuLayout>& menus,
                 std::vector<gui::WindowHandle>& made) {
  for (const MenuLayout& m : menus) {
    if (m.record->type == f::kMenu) {
      gui::WindowHandle h = gui::AppendMenu(parent, m.record->text.value_or(""), m.command);
      made.push_back(h);
      std::vector<gui::WindowHandle> inner;
      AppendMenus(h, m.items, inner);
      continue;
    }
    made.push_back(gui::AppendMenuItem(parent, MenuItemSpecOf(m)));
  }
}

void Command(EngineWindow& w, Control* control, const gui::NativeEvent& event) {
  Engine& e = State();
  if (event.command >= kWindowListCommand) {
    EngineWindow* frame = FindWindow(e.frame);
    size_t index = static_cast<size_t>(event.command - kWindowListCommand);
    if (frame && index < frame->children.size())
      if (EngineWindow* child = FindWindow(frame->children[index]); child && child->object)
        gui::Activate(child->object->native());
    return;
  }
  if (control && control->type() != f::kButton) {
    for (const ControlEvent& ce : control->OnNative(event))
      QueueFor(w, ce.code, control->field(), ce.key_code, ce.reject, ce.value, ce.front);
    return;
  }
  int32_t field = 0;
  int action = 0;
  if (!FindCommand(w, event.command, field, action)) {
    // A merged menu of an MDI child on the frame's bar: the command is the child's.
    if (w.id == e.frame)
      for (uint64_t id : w.children)
        if (EngineWindow* child = FindWindow(id);
            child && !child->merged_menus.empty() &&
            FindCommand(*child, event.command, field, action)) {
          InboxItem item;
          item.kind = InboxItem::Kind::kNative;
          item.window = child->id;
          item.native = event;
          item.native.window = child->object->native();
          Deliver(child->slot, std::move(item));
          return;
        }
    return;
  }
  if (action != 0 && PerformAction(w, action)) return;
  QueueFor(w, kEventAccepted, field, State().slots[w.slot].key_state);
}

}  // namespace

void MarkDirty(EngineWindow& w, int32_t field) {
  if (std::find(w.dirty.begin(), w.dirty.end(), field) == w.dirty.end()) w.dirty.push_back(field);
  if (Control* c = FindControlOf(w, field)) c->set_edited(true);
}

bool TakeDirty(EngineWindow& w, int32_t field) {
  if (Control* c = FindControlOf(w, field)) c->set_edited(false);
  auto it = std::find(w.dirty.begin(), w.dirty.end(), field);
  if (it == w.dirty.end()) return false;
  w.dirty.erase(it);
  return true;
}

bool FindCommand(EngineWindow& w, int command, int32_t& field, int& action, std::string* message) {
  if (!w.object || !w.object->is_open()) return false;
  const WindowLayout& l = w.object->layout();
  if (message)
    if (const MenuLayout* menu = FindMenu(l.menus, command, true);
        menu && menu->record->type == f::kMenu) {
      *message = menu->record->message.value_or("");
      return false;  // a menu title is no command
    }
  if (const MenuLayout* item = FindMenu(l.menus, command)) {
    field = item->field;
    action = item->record->action;
    if (message) *message = item->record->message.value_or("");
    return true;
  }
  for (const ControlLayout& c : l.controls)
    if (c.command == command && c.command != 0) {
      field = c.field;
      action = c.record->action;
      if (message) *message = c.record->message.value_or("");
      return true;
    }
  return false;
}

bool AcceptControl(EngineWindow& w, Control& control) {
  TakeDirty(w, control.field());
  if (control.type() == f::kButton) {
    if (control.record().action != 0 && PerformAction(w, control.record().action)) return true;
    QueueFor(w, kEventAccepted, control.field());
    return true;
  }
  int reject = control.Update();
  if (reject != 0) {
    // The text stays as typed, for the user to mend: it is still not stored.
    MarkDirty(w, control.field());
    QueueFor(w, kEventRejected, control.field(), 0, reject);
    return false;
  }
  QueueFor(w, kEventAccepted, control.field(), State().slots[w.slot].key_state);
  return true;
}

void PressEnter(EngineWindow& w, Control* focused) {
  const uint8_t t = focused ? focused->type() : 0;
  if (focused && t == f::kButton) {
    (void)AcceptControl(w, *focused);
    return;
  }
  if (focused && (t == f::kEntry || t == f::kSpin) && !AcceptControl(w, *focused)) return;
  for (auto& c : w.controls) {
    if (c->type() != f::kButton || !(c->record().flags & f::button::kDefaultButton)) continue;
    if (c->disabled() || c->hidden() || c->native() == gui::kNoWindow) continue;
    (void)AcceptControl(w, *c);
    return;
  }
}

namespace {

// A button is the window's Cancel button by its text ("Cancel", with or without a key
// letter): the definitions mark no such button.
bool IsCancelButton(const Control& c) {
  if (c.type() != f::kButton) return false;
  std::string text;
  for (char ch : c.record().text.value_or(""))
    if (ch != '&') text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return text == "cancel";
}

}  // namespace

bool SelectKeyLetter(EngineWindow& w, int virtual_key) {
  if (!((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')))
    return false;
  for (auto& c : w.controls) {
    if (c->type() != f::kPrompt || c->disabled() || c->native() == gui::kNoWindow) continue;
    const std::string text = c->record().text.value_or("");
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {  // "&&" is an ampersand shown
        ++i;
        continue;
      }
      if (std::toupper(static_cast<unsigned char>(text[i + 1])) != virtual_key) break;
      SelectIn(w, c->field());
      return true;
    }
  }
  return false;
}

void PressEscape(EngineWindow& w) {
  for (auto& c : w.controls) {
    if (!IsCancelButton(*c) || c->disabled() || c->hidden() || c->native() == gui::kNoWindow)
      continue;
    (void)AcceptControl(w, *c);
    return;
  }
  // A dialog without Cancel (an ordinary window without a menu bar: the about box)
  // closes; the frame, MDI children and windows with menus stay.
  if (w.object && w.object->kind() == WindowObjectKind::kWindow && w.object->layout().menus.empty())
    QueueFor(w, kEventCloseWindow, 0);
}

bool PerformAction(EngineWindow& w, int action) {
  Engine& e = State();
  EngineWindow* frame = FindWindow(e.frame);
  gui::WindowHandle mdi = frame && frame->object ? frame->object->mdi_client() : gui::kNoWindow;
  switch (action) {
    case 1: return true;  // the window list: its entries are commands of their own
    case 2:
    case 0x11:
    case 0x12:
      if (mdi) gui::ArrangeMdi(mdi, gui::MdiArrangement::kTile);
      return true;
    case 3:
      if (mdi) gui::ArrangeMdi(mdi, gui::MdiArrangement::kCascade);
      return true;
    case 4:
      if (mdi) gui::ArrangeMdi(mdi, gui::MdiArrangement::kArrangeIcons);
      return true;
    case 5:
    case 6:
    case 7:
    case 8: return true;  // no help viewer exists on this desktop: the commands do nothing
    case 0x0a:
    case 0x0b:
    case 0x0c:
    case 0x0d:
    case 0x0e: {
      // Sent to the control that has the focus: in the active child when the frame's
      // menu gave the command.
      EngineWindow* target = &w;
      if (frame == &w && mdi) {
        gui::WindowHandle active = gui::ActiveMdiChild(mdi);
        for (uint64_t id : w.children)
          if (EngineWindow* child = FindWindow(id);
              child && child->object && child->object->native() == active)
            target = child;
      }
      // Engine state is shared under the run lock, so the frame's thread may act on the
      // child's focused control directly.
      EditCommand(*target, action);
      return true;
    }
    case 0x0f: QueueFor(w, kEventCloseWindow, 0); return true;
    case 0x10: (void)PrinterSetup(); return true;
    default: return false;
  }
}

void ShowMessageText(EngineWindow& w) {
  gui::WindowHandle bar = StatusBarOf(w);
  if (bar == gui::kNoWindow) return;
  std::string text = w.menu_text;
  if (text.empty()) {
    // The frame has no controls of its own: once its menu closes, its bar shows the
    // message of the active child's focused control again.
    EngineWindow* owner = &w;
    if (w.id == State().frame && w.object) {
      gui::WindowHandle active = gui::ActiveMdiChild(w.object->mdi_client());
      for (uint64_t id : w.children)
        if (EngineWindow* child = FindWindow(id);
            child && child->object && child->object->native() == active)
          owner = child;
    }
    if (Control* c = FindControlOf(*owner, owner->focus_field)) text = c->message_text();
  }
  gui::SetStatusText(bar, 0, text);
}

void MergeMenus(EngineWindow& child) {
  if (!child.object || child.object->kind() != WindowObjectKind::kMdiChild ||
      !child.merged_menus.empty())
    return;
  const WindowLayout& l = child.object->layout();
  if (!l.has_menu_bar || l.menus.empty() || l.window.menubar.empty()) return;
  if (l.window.menubar.front().attributes & 0x1) return;  // keeps its own menu
  EngineWindow* frame = FindWindow(State().frame);
  if (!frame) return;
  gui::WindowHandle bar = MenuBarOf(*frame);
  if (bar == gui::kNoWindow) return;
  if (!child.own_bar_removed) {
    // The child shows its menus only on the frame's bar.
    gui::DestroyNativeWindow(MenuBarOf(child));
    child.own_bar_removed = true;
  }
  for (const MenuLayout& menu : l.menus) {
    // A menu titled like one of the frame's joins it (after a separator) instead of
    // standing beside it: the browse's "Browse" items go under the frame's "Browse".
    gui::WindowHandle same = gui::kNoWindow;
    if (menu.record->type == f::kMenu)
      for (const MenuLayout& own : frame->object->layout().menus)
        if (own.record->type == f::kMenu && own.record->text == menu.record->text)
          same = frame->object->MenuOf(own.field);
    if (same == gui::kNoWindow) {
      AppendMenus(bar, {menu}, child.merged_menus);
      continue;
    }
    child.merged_menus.push_back(gui::AppendMenuItem(same, gui::MenuItemSpec::Separator()));
    AppendMenus(same, menu.items, child.merged_menus);
  }
}

void UnmergeMenus(EngineWindow& child) {
  for (gui::WindowHandle h : child.merged_menus) gui::DestroyNativeWindow(h);
  child.merged_menus.clear();
}

void RefreshWindowList() {
  Engine& e = State();
  EngineWindow* frame = FindWindow(e.frame);
  if (!frame || !frame->object || !frame->object->is_open()) return;
  const MenuLayout* menu = FindWindowMenu(frame->object->layout().menus);
  if (!menu) return;
  gui::WindowHandle handle = frame->object->MenuOf(menu->field);
  if (handle == gui::kNoWindow) return;
  for (gui::WindowHandle item : frame->window_list_items) gui::DestroyNativeWindow(item);
  frame->window_list_items.clear();
  if (frame->children.empty()) return;
  gui::MenuItemSpec separator;
  separator.separator = true;
  frame->window_list_items.push_back(gui::AppendMenuItem(handle, separator));
  // The active child carries the check mark.
  const gui::WindowHandle active = gui::ActiveMdiChild(frame->object->mdi_client());
  for (size_t i = 0; i < frame->children.size(); ++i) {
    EngineWindow* child = FindWindow(frame->children[i]);
    if (!child || !child->object) continue;
    gui::MenuItemSpec item;
    item.text = "&" + std::to_string(i + 1) + " " + gui::GetText(child->object->native());
    item.command = kWindowListCommand + static_cast<int>(i);
    item.checked = child->object->native() == active;
    frame->window_list_items.push_back(gui::AppendMenuItem(handle, item));
  }
}

void TranslateNative(EngineWindow& w, const gui::NativeEvent& event) {
  Engine& e = State();
  Control* control = ControlOfHandle(w, event.window);
  switch (event.type) {
    case gui::NativeEventType::kCommand: Command(w, control, event); return;
    case gui::NativeEventType::kCloseRequest: QueueFor(w, kEventCloseWindow, 0); return;
    case gui::NativeEventType::kTimer:
      // At most one Timer waits per window: ticks while one is pending are dropped.
      if (!w.timer_pending) {
        w.timer_pending = true;
        QueueFor(w, kEventTimer, 0);
      }
      return;
    case gui::NativeEventType::kFocusIn:
      if (control) FocusArrived(w, *control, event.focus_change);
      return;
    case gui::NativeEventType::kFocusOut:
      if (control && TakeDirty(w, control->field())) {
        MarkDirty(w, control->field());
        AcceptControl(w, *control);
      }
      return;
    case gui::NativeEventType::kTextChanged:
      if (control) MarkDirty(w, control->field());
      return;
    case gui::NativeEventType::kKeyDown:
      // Until the engine's first focus has arrived, the focus is where the platform put
      // it as the window showed (the window itself, or its first control that takes the
      // focus: a sheet's tabs); a key typed then is the key of the control the engine is
      // focusing, so that a key typed the moment a window shows is not lost. So is a key
      // that reaches the window itself rather than one of its controls.
      if (w.focus_field == 0 || !control)
        if (Control* focusing = FindControlOf(w, w.to_focus)) control = focusing;
      KeyOnControl(w, control, event);
      return;
    case gui::NativeEventType::kChar: {
      // A character beyond ASCII has no key code of its own: it is reported as the
      // typed-character key, alerted like any other, and KEYCHAR() gives it.
      if (!control || event.value < 0x80) return;
      ThreadSlot& slot = State().slots[w.slot];
      slot.key_state = kKeyTypedCharacter;
      if (IsAlertKey(control->alert_keys(), kKeyTypedCharacter) ||
          IsAlertKey(w.alert_keys, kKeyTypedCharacter))
        QueueFor(w, kEventAlertKey, control->owns_events() ? control->field() : 0,
                 kKeyTypedCharacter, 0, event.value);
      return;
    }
    case gui::NativeEventType::kMouseDown:
    case gui::NativeEventType::kMouseDoubleClick: {
      // A click is a key like any other: its code (with the modifiers held) is the last
      // key, and a click the window or control alerts is taken from the control and
      // reported as AlertKey.
      int mouse_key = 0;
      if (event.type == gui::NativeEventType::kMouseDoubleClick) {
        if (event.button == gui::kButtonLeft) mouse_key = kKeyMouseLeft2;
      } else if (event.button == gui::kButtonRight) {
        mouse_key = kKeyMouseRight;
      } else if (event.button == gui::kButtonLeft) {
        mouse_key = kKeyMouseLeft;
      }
      if (mouse_key == 0) break;
      const int key_code = KeyCodeFor(mouse_key, event.modifiers);
      State().slots[w.slot].key_state = key_code;
      if ((control && IsAlertKey(control->alert_keys(), key_code)) ||
          IsAlertKey(w.alert_keys, key_code)) {
        QueueFor(w, kEventAlertKey, control && control->owns_events() ? control->field() : 0,
                 key_code);
        return;
      }
      break;
    }
    case gui::NativeEventType::kActivate:
      e.active_slot = w.slot;
      MergeMenus(w);
      if (w.object && w.object->kind() == WindowObjectKind::kMdiChild) RefreshWindowList();
      // The status bar the window uses shows its focused control's message again, over
      // what a window that was active meanwhile (a progress window) left there.
      ShowMessageText(w);
      return;
    case gui::NativeEventType::kDeactivate: UnmergeMenus(w); return;
    case gui::NativeEventType::kResize:
    case gui::NativeEventType::kMove:
      if (control == nullptr && w.object &&
          (w.object->layout().window.attributes & f::kWinImmediate))
        QueueFor(w, event.type == gui::NativeEventType::kResize ? kEventSized : kEventMoved, 0);
      return;
    case gui::NativeEventType::kMenuHighlight: {
      w.menu_text.clear();
      int32_t field = 0;
      int action = 0;
      if (event.command != 0 && !FindCommand(w, event.command, field, action, &w.menu_text)) {
        // A merged item of the active MDI child: its message text is the child's.
        for (uint64_t id : w.children) {
          EngineWindow* child = FindWindow(id);
          if (child && !child->merged_menus.empty() &&
              FindCommand(*child, event.command, field, action, &w.menu_text))
            break;
        }
      }
      ShowMessageText(w);
      return;
    }
    default: break;
  }
  if (!control) return;
  for (const ControlEvent& ce : control->OnNative(event))
    QueueFor(w, ce.code, control->field(),
             ce.key_code ? ce.key_code : State().slots[w.slot].key_state, ce.reject, ce.value,
             ce.front);
}

void FeedPressed() {
  int slot = CurrentSlot();
  if (slot < 0) return;
  ThreadSlot& s = State().slots[slot];
  EngineWindow* w = s.windows.empty() ? nullptr : s.windows.back();
  while (!s.pressed.empty()) {
    int key_code = s.pressed.front();
    s.pressed.pop_front();
    if (!w) continue;
    Control* c = FindControlOf(*w, w->to_focus);
    char ch = KeyCharacter(key_code);
    uint8_t t = c ? c->type() : 0;
    bool edit = t == f::kEntry || t == f::kText || t == f::kSpin;
    s.key_state = key_code;
    if ((c && IsAlertKey(c->alert_keys(), key_code)) || IsAlertKey(w->alert_keys, key_code)) {
      QueueFor(*w, kEventAlertKey, c && c->owns_events() ? c->field() : 0, key_code);
      continue;
    }
    if (edit && ch != 0 && ch != '\r' && ch != '\t') {
      std::string text = gui::GetText(c->native());
      if (ch == '\b') {
        if (!text.empty()) text.pop_back();
      } else if (ch != 0x1B) {
        text.push_back(ch);
      }
      gui::SetText(c->native(), text);
      MarkDirty(*w, c->field());
      continue;
    }
    if (ch == '\r' && t != f::kList) {
      if (t == f::kText) (void)AcceptControl(*w, *c);  // a text box is accepted as before
      else PressEnter(*w, c);
      continue;
    }
    if (c && ch == '\t' && (edit || t == f::kButton)) {
      (void)AcceptControl(*w, *c);
      {
        // The next field in creation order that can take the focus.
        bool after = false;
        for (auto& next : w->controls) {
          if (next.get() == c) {
            after = true;
            continue;
          }
          if (after && next->is_field() && !next->disabled() && !next->hidden() &&
              next->type() != f::kPrompt && next->type() != f::kSheet && next->type() != f::kTab &&
              next->type() != f::kOption && next->type() != f::kGroup) {
            w->to_focus = next->field();
            QueueFor(*w, 0x101, next->field());
            break;
          }
        }
      }
      continue;
    }
    if (c && t == f::kButton && ch == ' ') {
      (void)AcceptControl(*w, *c);
      continue;
    }
    // Other keys reach the control as a key press (lists move, immediate lists report).
    gui::NativeEvent key;
    key.type = gui::NativeEventType::kKeyDown;
    key.window = c ? c->native() : (w->object ? w->object->native() : gui::kNoWindow);
    key.key = key_code & 0xFF;
    key.modifiers = ((key_code & kKeyShift) ? gui::kModShift : 0u) |
                    ((key_code & kKeyCtrl) ? gui::kModControl : 0u) |
                    ((key_code & kKeyAlt) ? gui::kModAlt : 0u);
    KeyOnControl(*w, c, key);
  }
}

}  // namespace cantaro::window::engine
