/*
 * Works out a message box before it is drawn: which buttons it has, how its text breaks into lines
 * and where its parts go. Button functions share MessageButtons, so their indexes refer to the
 * same order of shown buttons. Text width comes from the caller's measure function, and
 * MessageUnits turns font sizes into the units that LayoutMessageBox scales its margins and
 * buttons by.
 */
#include "window/controls/message_layout.h"

#include <algorithm>

#include "values/messages.h"

namespace cantaro::window {
namespace {

struct BuiltinButton {
  int bit;
  const char* text;
};
// The order matters twice: it is the order of the buttons in the box, and an entry's position is
// added to kMsgButtonBase to find its message text. The text here serves when that message is
// missing or empty.
constexpr BuiltinButton kButtons[] = {
    {kButtonOk, "OK"},         {kButtonYes, "&Yes"},     {kButtonNo, "&No"},
    {kButtonAbort, "&Abort"},  {kButtonRetry, "&Retry"}, {kButtonIgnore, "&Ignore"},
    {kButtonCancel, "Cancel"}, {kButtonHelp, "&Help"},
};

int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

}  // namespace

std::vector<MessageButton> MessageButtons(int button_set) {
  // A set with nothing in its low byte becomes a plain OK.
  if ((button_set & 0xFF) == 0) button_set = kButtonOk;
  std::vector<MessageButton> out;
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    if (!(button_set & kButtons[i].bit)) continue;
    std::optional<std::string> text =
        values::MessageText(values::kMsgButtonBase + static_cast<int>(i));
    out.push_back({kButtons[i].bit, text && !text->empty() ? *text : kButtons[i].text});
  }
  return out;
}

size_t DefaultButtonIndex(int button_set, int default_bit) {
  std::vector<MessageButton> buttons = MessageButtons(button_set);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].bit == default_bit) return i;
  // A default that is not among the shown buttons falls back to the first.
  return 0;
}

std::optional<size_t> EscapeButtonIndex(int button_set) {
  std::vector<MessageButton> buttons = MessageButtons(button_set);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].bit == kButtonCancel) return i;
  // A single button can answer Escape whatever it is; several without Cancel leave Escape with no
  // button.
  if (buttons.size() == 1) return 0;
  return std::nullopt;
}

std::string MessageBoxText(std::string_view text) {
  // Cut before the replacement, which swaps one character for one and so keeps the length.
  std::string out(text.substr(0, kMessageTextLimit));
  std::replace(out.begin(), out.end(), '|', '\n');
  return out;
}

std::vector<std::string> WrapText(std::string_view text, int width,
                                  const std::function<int(std::string_view)>& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string line;
    size_t i = 0;
    bool any = false;
    while (i < paragraph.size()) {
      size_t word_end = paragraph.find(' ', i);
      if (word_end == std::string_view::npos) word_end = paragraph.size();
      std::string_view word = paragraph.substr(i, word_end - i);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // A word too wide by itself is not split: it gets a line of its own that exceeds the width,
      // so callers must measure the lines again.
      if (!line.empty() && measure(candidate) > width) {
        lines.push_back(line);
        line.assign(word);
      } else {
        line = std::move(candidate);
      }
      any = true;
      i = word_end + 1;
    }
    // An empty paragraph gives an empty line, so blank lines in the message survive and an empty
    // text yields one line.
    if (any || paragraph.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

MessageMetrics MessageUnits(int letters_width, int font_height) {
  // Adding 1 before halving rounds up: a width of 338 gives 13, then 14 / 2 = 7, and unit_x
  // becomes 7 / 4 rounded up, 2.
  int average = (letters_width / 26 + 1) / 2;
  MessageMetrics m;
  m.unit_x = std::max(1, CeilDiv(average, 4));
  m.unit_y = std::max(1, CeilDiv(font_height, 8));
  m.line_height = std::max(1, font_height);
  return m;
}

MessageLayout LayoutMessageBox(std::string_view text, size_t button_count, int icon_size,
                               const MessageMetrics& m,
                               const std::function<int(std::string_view)>& measure) {
  MessageLayout out;
  const int margin_x = 5 * m.unit_x, margin_y = 5 * m.unit_y;
  out.lines = WrapText(text, 200 * m.unit_x, measure);
  int text_width = 0;
  for (const std::string& line : out.lines) text_width = std::max(text_width, measure(line));
  int text_height = static_cast<int>(out.lines.size()) * m.line_height + 10;

  int text_x = margin_x;
  if (icon_size > 0) {
    out.icon = {margin_x, margin_y, icon_size, icon_size};
    text_x += icon_size + margin_x;
  }
  out.text = {text_x, margin_y, text_width, text_height};
  int content_bottom = margin_y + std::max(text_height, icon_size);

  // Room for one button is kept even when the count is 0.
  button_count = std::max<size_t>(button_count, 1);
  const int button_w = 50 * m.unit_x, button_h = 14 * m.unit_y, gap = 5 * m.unit_x;
  int row_width =
      static_cast<int>(button_count) * button_w + (static_cast<int>(button_count) - 1) * gap;
  int content_width = text_x + text_width + margin_x;
  // With units of 2, two buttons need 210 pixels plus margins of 10, so 230. Text 60 wide without
  // an icon needs only 80, so the box is 230 wide and the row starts at 115 - 105 = 10. Text 300
  // wide makes the box 320, and the row starts at 160 - 105 = 55.
  out.width = std::max(content_width, row_width + 2 * margin_x);
  // The row is centred under the text; when the box widened for it, in the box.
  int centre = row_width + 2 * margin_x > content_width ? out.width / 2 : text_x + text_width / 2;
  int row_x = std::max(margin_x, centre - row_width / 2);
  int row_y = content_bottom + margin_y;
  for (size_t i = 0; i < button_count; ++i)
    out.buttons.push_back(
        {row_x + static_cast<int>(i) * (button_w + gap), row_y, button_w, button_h});
  out.height = row_y + button_h + margin_y;
  return out;
}

}  // namespace cantaro::window
