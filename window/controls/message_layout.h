// The message box's buttons, texts and layout, apart from the dialog that shows them.
//
// Buttons in screen order with their bits (the bit is also MESSAGE's result):
//   OK 1, Yes 2, No 4, Abort 8, Retry 16, Ignore 32, Cancel 64, Help 128.
// A button's text is the run-time's text 0x7F00 + (order - 1) when the environment file
// gives one (ORVBUTTON), else its built-in text.
//
// Layout, in the box's dialog units (a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the font height, both rounded up):
// the text is wrapped at 200 horizontal units and gains 10 pixels of height; content
// starts 5 units in from each edge; an icon stands at the left and moves the text right
// by its width plus 5 units, and the box is at least as tall as the icon; buttons are 50 x
// 14 units, 5 units apart, in a row centred under the text 5 units below it; a row wider
// than the text widens the box to the row plus 5 units on each side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cantaro::window {

inline constexpr int kButtonOk = 1;
inline constexpr int kButtonYes = 2;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonAbort = 8;
inline constexpr int kButtonRetry = 16;
inline constexpr int kButtonIgnore = 32;
inline constexpr int kButtonCancel = 64;
inline constexpr int kButtonHelp = 128;

inline constexpr size_t kMessageTextLimit = 1023;
inline constexpr size_t kMessageCaptionLimit = 255;
inline constexpr size_t kMessageIconNameLimit = 127;

struct MessageButton {
  int bit = 0;
  std::string text;
};

// The buttons present for a button set (none: OK), in screen order, with their texts.
std::vector<MessageButton> MessageButtons(int button_set);

// The index (into MessageButtons(button_set)) of the default button: the one `default_bit`
// names when it is present, else the first.
size_t DefaultButtonIndex(int button_set, int default_bit);

// The index of the button Escape presses: Cancel when it is present, else the only
// button of a box that has one; nullopt when Escape chooses nothing (Yes and No, Abort,
// Retry and Ignore: the user must say which).
std::optional<size_t> EscapeButtonIndex(int button_set);

// The box's text: each "|" starts a new line; cut at 1023 characters first.
std::string MessageBoxText(std::string_view text);

// Word wrapping: breaks `text` into lines no wider than `width` pixels where it can
// (a word wider than the line stands alone on it); "\n" always breaks. `measure` gives
// the pixel width of a piece of text.
std::vector<std::string> WrapText(std::string_view text, int width,
                                  const std::function<int(std::string_view)>& measure);

struct MessageMetrics {
  int unit_x = 1;       // pixels per horizontal unit
  int unit_y = 1;       // pixels per vertical unit
  int line_height = 1;  // pixels
};

// Dialog units from the font: `letters_width` is the pixel width of the 52 letters
// "a".."z""A".."Z", `font_height` the font height.
MessageMetrics MessageUnits(int letters_width, int font_height);

struct BoxRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const BoxRect&, const BoxRect&) = default;
};

struct MessageLayout {
  int width = 0, height = 0;  // client area
  BoxRect icon;               // empty without an icon
  BoxRect text;
  std::vector<std::string> lines;
  std::vector<BoxRect> buttons;  // in screen order
};

// Lays the box out. `icon_size` 0 for no icon.
MessageLayout LayoutMessageBox(std::string_view text, size_t button_count, int icon_size,
                               const MessageMetrics& metrics,
                               const std::function<int(std::string_view)>& measure);

}  // namespace cantaro::window
