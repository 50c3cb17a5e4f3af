/*
 * Turns the text of a pop-up menu into a tree of items, shows it and returns the number chosen. A
 * recursive parser walks the text once; the read position and the item counter are shared by all
 * nesting levels, so the numbers run on through submenus. Popup then picks an owner window and a
 * place, and gives up the run lock while the menu is open if the calling thread has a slot.
 */
#include "window/engine/popup_menu.h"

#include <string>

namespace cantaro::window {
namespace {

namespace gui = platform::gui;

class PopupParser {
 public:
  explicit PopupParser(std::string_view text) : text_(text) {}

  // Items up to the end or up to an unmatched "}" (consumed).
  std::vector<gui::PopupItem> Items() {
    std::vector<gui::PopupItem> items;
    if (Peek() == '|') ++pos_;
    while (pos_ < text_.size()) {
      if (Peek() == '}') {
        ++pos_;
        break;
      }
      size_t start = pos_;
      while (pos_ < text_.size() && Peek() != '|' && Peek() != '{' && Peek() != '}') ++pos_;
      std::string_view raw = text_.substr(start, pos_ - start);
      gui::PopupItem item;
      if (Peek() == '{') {
        ++pos_;
        item.text = Marks(raw, item);
        // The nested call goes on from the shared position and consumes the matching "}", so this
        // level resumes right behind it. "A|-|B{C|D}|E" numbers A 1, C 2, D 3 and E 4.
        item.children = Items();
        item.command = 0;
        // A title written with "{}" gets a lone separator, so a submenu's child list is never
        // empty.
        if (item.children.empty()) item.children.push_back(Separator());
      } else if (raw == "-") {
        item = Separator();
      } else {
        item.text = Marks(raw, item);
        item.command = ++number_;
      }
      items.push_back(std::move(item));
      // Skipping the "|" here means that one at the end of the text adds no empty item.
      if (Peek() == '|') ++pos_;
    }
    return items;
  }

 private:
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  static gui::PopupItem Separator() {
    gui::PopupItem s;
    s.separator = true;
    return s;
  }

  // Strips "~" then "+" or "-" and records what they mean.
  static std::string Marks(std::string_view raw, gui::PopupItem& item) {
    // The order matters: "~+Cut" gives a greyed, checked "Cut", while "+~Cut" gives a checked item
    // whose text is "~Cut".
    if (!raw.empty() && raw.front() == '~') {
      item.enabled = false;
      raw.remove_prefix(1);
    }
    if (!raw.empty() && raw.front() == '+') {
      item.checked = true;
      raw.remove_prefix(1);
    } else if (!raw.empty() && raw.front() == '-') {
      item.checked = false;
      raw.remove_prefix(1);
    }
    return std::string(raw);
  }

  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

}  // namespace

std::vector<gui::PopupItem> ParsePopupText(std::string_view text) {
  PopupParser parser(text);
  return parser.Items();
}

}  // namespace cantaro::window

#include "window/definitions/definition_format.h"
#include "window/engine/engine_state.h"

namespace cantaro::window {

namespace gui = platform::gui;

int Popup(std::string_view text, int x, int y) {
  using namespace engine;
  std::vector<gui::PopupItem> items = ParsePopupText(text);
  if (items.empty()) return 0;
  gui::WindowHandle owner = gui::kNoWindow;
  if (EngineWindow* w = CurrentWindow(); w && w->object) owner = w->object->native();
  else if (EngineWindow* frame = FindWindow(State().frame); frame && frame->object)
    owner = frame->object->native();
  std::optional<gui::Point> at;
  if (x != format::kNotGiven && y != format::kNotGiven) at = gui::Point{x, y};
  else if (x != format::kNotGiven || y != format::kNotGiven) {
    gui::Point mouse = gui::CursorPosition();
    at = gui::Point{x != format::kNotGiven ? x : mouse.x, y != format::kNotGiven ? y : mouse.y};
  }
  // A thread without a slot shows the menu directly instead of going through WithoutRunLock.
  if (CurrentSlot() < 0) return gui::ShowPopupMenu(owner, items, at);
  return WithoutRunLock([&] { return gui::ShowPopupMenu(owner, items, at); });
}

}  // namespace cantaro::window
