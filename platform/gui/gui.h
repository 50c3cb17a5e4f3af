// The native window layer: the GUI thread, native windows of registered classes, the
// application frame with its MDI client and MDI children, ordinary top-level windows,
// the standard controls, a custom drawn window, menus, timers, focus, caret, cursor,
// clipboard, keyboard state and message boxes.
//
// Threads. The process's main thread runs the native event loop (RunGui); procedures run
// on other threads. Every function below may be called from any thread once RunGui has
// started: it is carried to the GUI thread, which performs it, and the caller waits for
// the result. Called on the GUI thread itself, a function runs directly. Before RunGui has
// started and after it has stopped nothing is done and queries return empty values
// (kNoWindow, 0, ""). The GUI thread never waits for a procedure thread; native input
// reaches the engine through the EventSink of events.h, which only queues. A modal
// operation (message box, pop-up menu) keeps serving every other thread's calls while
// it waits for the user.
//
// Text across this interface is ANSI (Windows-1252); coordinates are pixels.
//
// Related headers: types.h (handles, rectangles, fonts, keys), events.h (native input),
// draw.h (drawing, fonts, measuring, pixels per inch, window capture), picture.h
// (pictures and icons), printer.h (the default printer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/events.h"
#include "platform/gui/picture.h"
#include "platform/gui/types.h"

namespace cantaro::platform::gui {

// ---- The GUI thread ----------------------------------------------------------------------

// Runs the platform. Must be called once, on the process's main thread. Creates the
// native application object (argc/argv are handed to it and must outlive the call),
// starts `first` on a new thread with at least `stack_size` bytes of stack, and processes
// native events until `first` has returned; then destroys every window still open and
// returns `first`'s result. Returns -1 without running `first` when the native
// application cannot start (no display, or one that cannot be opened: the reason is
// written to standard error) or RunGui is already running.
int RunGui(int& argc, char** argv, std::function<int()> first, size_t stack_size = 0);

// True while RunGui is processing events (from any thread).
bool GuiRunning();

// True on the thread that runs RunGui.
bool OnGuiThread();

// ---- Windows -----------------------------------------------------------------------------

// What a native window is. The kind chooses the native widget; the class name (below) is
// recorded as given.
enum class WindowKind : std::uint8_t {
  kFrame,      // the application frame: a top-level main window (menu bar, tool bar,
               // status bar); its client area is an MDI client created with kMdiClient
  kMdiClient,  // the frame's client area holding MDI children; parent: a kFrame
  kMdiChild,   // an MDI child window; parent: a kMdiClient
  kTopLevel,   // an ordinary top-level window; parent: its owner or kNoWindow
  kContainer,  // a plain child window that holds others (OrvChildClient, option boxes)
  kCustom,     // custom drawn: the engine paints it (BeginPaint) and receives its raw
               // mouse and key input; it can have scroll bars of its own
  kButton,
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kEdit,  // single-line edit
  kMultiLineEdit,
  kListBox,
  kComboBox,   // drop-down list
  kStatic,     // static text
  kScrollBar,  // a scroll-bar control (vertical unless kStyleHorizontal)
  kProgressBar,
  kSheet,  // tab sheet; its tabs are kTab windows created with the sheet as parent
  kTab,    // one tab of a sheet: a page that fills the sheet below its tab row
  kSpinBox,
  kToolBar,  // a strip docked at the top of a frame, top-level or MDI child window;
             // controls created with it as parent sit in it
  // Menus are handles too (made by CreateMenuBar, AppendMenu, AppendMenuItem, never by
  // CreateNativeWindow); KindOf reports them with these kinds.
  kMenuBar,
  kMenu,
  kMenuItem,
};

// Style bits of WindowSpec::style.
enum WindowStyle : std::uint32_t {
  kStyleVisible = 0x1,
  kStyleDisabled = 0x2,
  kStyleBorder = 0x4,       // a thin frame (controls)
  kStyleCaption = 0x8,      // title bar (top-level)
  kStyleSystemMenu = 0x10,  // close box (top-level)
  kStyleMinimizeBox = 0x20,
  kStyleMaximizeBox = 0x40,
  kStyleResizable = 0x80,
  kStyleHScroll = 0x100,  // own horizontal scroll bar (custom, list, multi-line edit)
  kStyleVScroll = 0x200,
  kStyleMaximized = 0x400,  // opens maximised
  kStyleMinimized = 0x800,
  kStyleModal = 0x1000,       // top-level: blocks input to the program's other windows
  kStyleReadOnly = 0x2000,    // edits
  kStylePassword = 0x4000,    // edits
  kStyleAlignRight = 0x8000,  // text alignment of edits, statics, buttons
  kStyleAlignCenter = 0x10000,
  kStyleDefaultButton = 0x20000,
  kStyleHorizontal = 0x40000,    // scroll-bar control orientation
  kStyleSunken = 0x80000,        // sunken frame (statics, containers)
  kStyleAcceptFiles = 0x100000,  // dropped files are reported (kDropFiles)
  kStyleToolWindow = 0x200000,   // small caption, no taskbar entry (top-level)
  kStyleNoFocus = 0x400000,      // the control does not take the focus by clicking/tabbing
};

// Describes a native window to create.
struct WindowSpec {
  WindowKind kind = WindowKind::kCustom;
  // The class the window is registered under, recorded as given and returned by
  // ClassName: "OrvButton", "OrvWinClass12", "OrvChildClient", "MDICLIENT", ...
  std::string class_name;
  // Children: the parent window (for a control on an MDI child, its OrvChildClient).
  // Top-level windows: the owner (kept in front of it) or kNoWindow.
  WindowHandle parent = kNoWindow;
  // Where the window goes. Children: their rectangle in the parent's client area.
  // Top-level and MDI child windows: x and y place the window's own top-left corner
  // (its frame and caption included) on the screen or in the MDI client; width and
  // height are the size of its client area (the space below menu, tool and status
  // bars). x or y kDefaultCoordinate lets the platform place the window; width or height
  // 0 or less gives a default size.
  Rect rect;
  std::string text;  // caption or control text (ANSI)
  std::uint32_t style = kStyleVisible;
  int command = 0;  // buttons: the native command they report (kCommand)
};

// Creates a native window. Returns kNoWindow when the kind does not fit the parent (an
// MDI child outside an MDI client, a child without a parent, a tab outside a sheet) or
// the platform fails.
[[nodiscard]] WindowHandle CreateNativeWindow(const WindowSpec& spec);

// Destroys a window with its children, menus, timers and caret. Unknown handles are
// ignored.
void DestroyNativeWindow(WindowHandle window);

// True while the handle names an existing window (or menu, or menu item).
bool IsNativeWindow(WindowHandle window);

// The recorded class name; empty for unknown handles.
std::string ClassName(WindowHandle window);
WindowKind KindOf(WindowHandle window);  // kCustom for unknown handles
WindowHandle ParentOf(WindowHandle window);

// Text: the caption of a top-level or MDI child window, the text of a control (for list
// and combo boxes the current row's text; for a spin box the text it shows now, as the
// user typed it or as its arrows left it). ANSI.
void SetText(WindowHandle window, const std::string& text);
std::string GetText(WindowHandle window);

// Geometry, as WindowSpec::rect describes it (for top-level and MDI child windows: the
// frame's top-left corner and the client area's size). GetClientSize: the client area.
void SetRect(WindowHandle window, const Rect& rect);
Rect GetRect(WindowHandle window);
Size GetClientSize(WindowHandle window);
// The smallest and largest client sizes the user may give a top-level or MDI child window
// (0 = no limit).
void SetSizeLimits(WindowHandle window, Size minimum, Size maximum);
// The available screen area (without panels).
Rect ScreenRect();

void Show(WindowHandle window, bool visible);
bool IsVisible(WindowHandle window);             // the window's own flag, not its parents'
void Enable(WindowHandle window, bool enabled);  // also menu items
bool IsEnabled(WindowHandle window);

enum class WindowState : std::uint8_t { kNormal, kMinimized, kMaximized };
void SetWindowState(WindowHandle window, WindowState state);
WindowState GetWindowState(WindowHandle window);

// Brings a top-level window to the front and activates it; for an MDI child makes it the
// active child.
void Activate(WindowHandle window);

void SetFont(WindowHandle window, const FontSpec& font);
// Text and background colour of a control or window; nullopt restores the theme's.
void SetColors(WindowHandle window, std::optional<Color> text, std::optional<Color> background);
void SetIcon(WindowHandle window, const Picture& icon);  // windows, buttons
void SetCursorShape(WindowHandle window, CursorShape shape);
void SetToolTip(WindowHandle window, const std::string& text);  // empty: none

// Keys that the window's control must not handle itself: they are reported (kKeyDown)
// and swallowed. Replaces the window's previous set.
void SetInterceptedKeys(WindowHandle window, const std::vector<int>& virtual_keys);

// ---- Values of controls ------------------------------------------------------------------

// The one integer state of a control:
//   check box, radio button, menu item: 1 checked, 0 not
//   progress bar, spin box, scroll-bar control: the position
//   list box, combo box: the current row, -1 none
//   sheet: the selected tab (0-based); setting it applies a held-back tab change
void SetValue(WindowHandle window, int value);
int GetValue(WindowHandle window);
// The range of a progress bar, spin box or scroll-bar control (inclusive).
void SetRange(WindowHandle window, int low, int high);

// Rows of a list or combo box (ANSI).
void SetItems(WindowHandle window, const std::vector<std::string>& rows);
int ItemCount(WindowHandle window);

// Edits: the selected characters [start, end) and the longest text accepted (0 = none).
void SetEditSelection(WindowHandle window, int start, int end);
void SetMaxLength(WindowHandle window, int characters);
// The clipboard commands of an edit, as its own keys do them: cut and copy the selected
// characters, paste at the cursor (over the selection), clear the selection, undo.
enum class EditCommand { kCut, kCopy, kPaste, kClear, kUndo };
void DoEditCommand(WindowHandle window, EditCommand command);
void SetReadOnly(WindowHandle window, bool read_only);

// A window's own scroll bars (custom windows, window clients, lists) or a scroll-bar
// control (ScrollBarId::kControl): `minimum`..`maximum` are the positions the thumb can
// take, `page` the size of a page (and of the thumb). A window's own bar is shown when
// the range is not empty or `always` is set, hidden otherwise.
struct ScrollInfo {
  int minimum = 0;
  int maximum = 0;
  int page = 1;
  int position = 0;
};
void SetScrollInfo(WindowHandle window, ScrollBarId bar, const ScrollInfo& info, bool always);
ScrollInfo GetScrollInfo(WindowHandle window, ScrollBarId bar);
void ShowScrollBar(WindowHandle window, ScrollBarId bar, bool visible);

// ---- Frames ----------------------------------------------------------------------------

// Status bar of a frame or top-level window: zone widths in pixels (-1 = the remaining
// width). An empty list removes the status bar.
void SetStatusBar(WindowHandle window, const std::vector<int>& zone_widths);
void SetStatusText(WindowHandle window, int zone, const std::string& text);  // zone 0-based

enum class MdiArrangement : std::uint8_t { kTile, kCascade, kArrangeIcons };
void ArrangeMdi(WindowHandle mdi_client, MdiArrangement how);
WindowHandle ActiveMdiChild(WindowHandle mdi_client);  // kNoWindow when none
// Grows the frame that holds `mdi_client` so that an MDI child whose client area is
// `child_client` fits into it with its caption and borders, as far as the screen's work
// area allows (the frame is also moved back onto it). A maximised frame is left alone.
void EnsureMdiRoom(WindowHandle mdi_client, Size child_client);

// ---- Menus ------------------------------------------------------------------------------
// Menu bars, menus and items are handles like windows: SetText, Enable, SetValue (check
// mark) and DestroyNativeWindow apply to them.

// Gives a frame, top-level or MDI child window an empty menu bar (replacing any) and
// returns it.
[[nodiscard]] WindowHandle CreateMenuBar(WindowHandle window);
// Appends a menu (a drop-down of a menu bar, or a submenu of a menu) titled `text`
// ("&File": "&" marks the mnemonic). `command` is reported with kMenuHighlight while the
// title is highlighted (0: none); choosing a title only opens it.
[[nodiscard]] WindowHandle AppendMenu(WindowHandle bar_or_menu, const std::string& text,
                                      int command = 0);

struct MenuItemSpec {
  std::string text;        // "&Print\tCtrl+P" (after a tab: the shortcut shown)
  int command = 0;         // reported with kCommand when chosen
  bool separator = false;  // a separator line (text and command ignored)
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  bool right_aligned = false;  // placed at the right of the menu bar (items on a bar)

  static MenuItemSpec Command(std::string text, int command) {
    MenuItemSpec item;
    item.text = std::move(text);
    item.command = command;
    return item;
  }
  static MenuItemSpec Separator() {
    MenuItemSpec item;
    item.separator = true;
    return item;
  }
};
// Appends an item to a menu (or directly to a menu bar).
[[nodiscard]] WindowHandle AppendMenuItem(WindowHandle bar_or_menu, const MenuItemSpec& item);

// A pop-up menu: shown at `at` (screen coordinates) or at the mouse pointer, modal until
// the user chooses or dismisses it. Returns the chosen item's command, 0 when dismissed.
struct PopupItem {
  std::string text;
  int command = 0;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<PopupItem> children;  // non-empty: a submenu titled `text`

  static PopupItem Command(std::string text, int command) {
    PopupItem item;
    item.text = std::move(text);
    item.command = command;
    return item;
  }
  static PopupItem Separator() {
    PopupItem item;
    item.separator = true;
    return item;
  }
  static PopupItem Submenu(std::string text, std::vector<PopupItem> children) {
    PopupItem item;
    item.text = std::move(text);
    item.children = std::move(children);
    return item;
  }
};
int ShowPopupMenu(WindowHandle owner, const std::vector<PopupItem>& items, std::optional<Point> at);

// ---- Timers -----------------------------------------------------------------------------

// Starts a repeating timer that reports kTimer for `window` every `interval_ms`
// milliseconds (at least 1). Returns its id (> 0), 0 when the window is unknown.
int StartTimer(WindowHandle window, int interval_ms);
void StopTimer(int timer_id);

// ---- Focus, caret, cursor ---------------------------------------------------------------

void SetFocus(WindowHandle window);
WindowHandle GetFocus();  // the window with the keyboard focus, kNoWindow when not ours
// How often the focus has moved to one of our windows so far: the number the latest move
// carries in its kFocusIn (moves are numbered from 1 in the order they happen). A move
// that a call makes at once (SetFocus in the active window, SetValue of a sheet, which
// moves the focus off the page it hides) has been counted when the call returns. Safe
// from any thread.
std::uint64_t FocusChanges();
WindowHandle ActiveWindow();  // the active top-level window, kNoWindow when not ours

// One caret per custom drawn window: a blinking bar of the given size at a client
// position, drawn by the platform over the engine's painting.
void CreateCaret(WindowHandle window, Size size);
void SetCaretPosition(WindowHandle window, Point position);
void ShowCaret(WindowHandle window, bool visible);
void DestroyCaret(WindowHandle window);

// The mouse pointer position in screen coordinates; a process-wide busy cursor.
Point CursorPosition();
void SetBusyCursor(bool busy);

// ---- Clipboard and keyboard --------------------------------------------------------------

void SetClipboardText(const std::string& text);  // ANSI
std::string GetClipboardText();                  // ANSI; empty when none

// Keyboard state as seen by our windows: whether a virtual key is down now, whether a
// toggle key (Caps Lock, Num Lock) is on, and the modifier keys held.
bool IsKeyDown(int virtual_key);
std::uint32_t KeyModifiers();
// How many times a virtual key has been pressed on our windows (repeats of a held key
// not counted), from any thread: long work compares two readings to learn whether the
// user pressed it meanwhile, however briefly.
std::uint32_t KeyPresses(int virtual_key);

// The system beep.
void Beep();

// ---- Message boxes ----------------------------------------------------------------------

enum class MessageIcon : std::uint8_t { kNone, kStop, kQuestion, kExclamation, kInformation };

struct MessageBoxSpec {
  std::string caption;  // ANSI
  std::string text;     // ANSI; "\n" breaks lines
  MessageIcon icon = MessageIcon::kNone;
  std::optional<Picture> custom_icon;  // shown instead of `icon` when set
  std::vector<std::string> buttons;    // captions, left to right ("&Yes"); at least one
  int default_button = 0;              // index into buttons
  int escape_button = -1;              // index chosen by Escape or the close box, -1 none
  bool system_modal = false;           // stays in front of every window
};
// Shows a modal message box in front of `owner` (or the active window) and returns the
// index of the button chosen (escape_button when closed without one). While it is up the
// program's other windows keep working, as the engine releases its run lock around it.
int ShowMessageBox(WindowHandle owner, const MessageBoxSpec& spec);

}  // namespace cantaro::platform::gui
