// Window objects: a window declared from its definition and opened as a live native
// window with every control, menu, tool bar and status bar in place.
//
// Declaring copies the source reference, the structure label and the variable list (a
// null-terminated array of variable addresses, one per use descriptor and list source in
// creation order, window/definitions/window_layout.h). Opening runs, in this order:
//   1. refuse when already open (error 535 "Window is already open");
//   2. load the definition (error 502 "Internal error 02" when there is none);
//   3.-5. lay the window out: field-number bounds, engine numbers, variables (error 501
//      "Internal error 01" when the list runs out or a descriptor is refused), units from
//      the window font, menus, tool bar, status bar; nothing native exists yet;
//   6. create the native window with the style of its frame attributes at its converted,
//      default-placed rectangle (error 529 "Unable to open WINDOW"; the frame 528, an MDI
//      child 533), queue EVENT:OpenWindow, then add menu bar, tool bar and status bar;
//   7. start the timer (ten milliseconds per unit);
//   8. raise the modal count when the system is modal or the window has the modal bit;
//   9. create the controls; then queue EVENT:Selected for the first control that can
//      take the focus.
// Errors are posted through values::PostError and Open returns false; nothing native is
// left behind by a failed open. Not thread-safe: a window object belongs to the procedure
// thread that declared it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/types.h"
#include "window/definitions/frame_style.h"
#include "window/definitions/window_layout.h"

namespace cantaro::window {

inline constexpr int kEventSelected = 0x101;
inline constexpr int kEventOpenWindow = 0x203;

// An event the open queued for the window's event loop.
struct QueuedEvent {
  int event = 0;
  int32_t field = 0;  // 0 for window events
  friend bool operator==(const QueuedEvent&, const QueuedEvent&) = default;
};

// Where a window opens: an MDI child needs the frame's MDI client; an ordinary window may
// name its owner.
struct OpenPlace {
  platform::gui::WindowHandle parent = platform::gui::kNoWindow;
};

class WindowObject {
 public:
  // `variables` is null-terminated (may be nullptr for a window without bound controls).
  WindowObject(WindowObjectKind kind, std::string_view reference, std::string_view label,
               void* const* variables);
  ~WindowObject();
  WindowObject(const WindowObject&) = delete;
  WindowObject& operator=(const WindowObject&) = delete;

  // Opens the window (steps above). False after posting the error.
  [[nodiscard]] bool Open(const OpenPlace& place = {});

  // Destroys the native window and its controls; lowers the modal count it raised.
  void Close();

  bool is_open() const { return open_; }
  WindowObjectKind kind() const { return kind_; }
  const std::string& reference() const { return reference_; }
  const std::string& label() const { return label_; }

  // Valid while open.
  const WindowLayout& layout() const { return *layout_; }
  const std::string& module() const { return module_; }
  platform::gui::WindowHandle native() const { return native_; }
  // The container the window's controls live in (OrvChildClient for MDI children).
  platform::gui::WindowHandle client() const { return client_; }
  platform::gui::WindowHandle mdi_client() const { return mdi_client_; }  // frames
  platform::gui::WindowHandle toolbar() const { return toolbar_; }
  // The native window of the control with that field number, kNoWindow when none.
  platform::gui::WindowHandle NativeOf(int32_t field) const;
  // The native menu or item with that field number, kNoWindow when none.
  platform::gui::WindowHandle MenuOf(int32_t field) const;
  int32_t FirstField() const { return open_ ? layout_->first_field : 0; }
  int32_t LastField() const { return open_ ? layout_->last_field : 0; }
  int timer_id() const { return timer_id_; }
  // The rectangle the native window was asked for, after default placement (pixels).
  const Placement& placement() const { return placed_; }

  // Hands over the events queued by Open (OpenWindow, Selected) for the event loop.
  std::vector<QueuedEvent> TakeQueuedEvents();

  // The client size in pixels that the window of a definition asks for, without opening
  // it; nullopt when the definition is missing or leaves its width or height open.
  static std::optional<platform::gui::Size> RequestedSize(std::string_view reference,
                                                          std::string_view label,
                                                          WindowObjectKind kind);

 private:
  bool CreateNative(const OpenPlace& place);
  void CreateMenus();
  void CreateControls();
  void DestroyNative();

  WindowObjectKind kind_;
  std::string reference_;
  std::string label_;
  std::vector<void*> variables_;

  bool open_ = false;
  bool raised_modal_ = false;
  std::string module_;
  std::unique_ptr<WindowLayout> layout_;
  platform::gui::WindowHandle native_ = platform::gui::kNoWindow;
  platform::gui::WindowHandle client_ = platform::gui::kNoWindow;
  platform::gui::WindowHandle mdi_client_ = platform::gui::kNoWindow;
  platform::gui::WindowHandle toolbar_ = platform::gui::kNoWindow;
  std::vector<platform::gui::WindowHandle> control_handles_;  // parallel to layout controls
  std::vector<std::pair<int32_t, platform::gui::WindowHandle>> menu_handles_;
  int timer_id_ = 0;
  Placement placed_;
  std::vector<QueuedEvent> queued_;
};

// The width of the characters that dialog units count in quarters, for `font`: the mean
// width of the letters a-z and A-Z, rounded (at least 1).
int DialogCharWidth(const platform::gui::FontSpec& font);

// The process-wide modal count (windows open with the modal bit, or opened while modal).
int ModalCount();

}  // namespace cantaro::window
