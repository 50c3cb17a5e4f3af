/*
 * Turns a menu description string into a tree of popup items by recursive descent. Each brace
 * group is one nested Items call, and all levels share the read position and the command counter.
 */
#include "window/popup_menu.h"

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
    // A leading bar adds no empty first item, but a doubled bar further on does add one.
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
        item.children = Items();
        item.command = 0;
        // An empty group "{}" gets one separator, so a submenu's child list is never empty.
        if (item.children.empty()) item.children.push_back(Separator());
      } else if (raw == "-") {
        item = Separator();
      } else {
        item.text = Marks(raw, item);
        // Submenu titles and separators take no number: "Open|Edit{Cut|Copy}|-|Quit" gives Open 1,
        // Cut 2, Copy 3 and Quit 4.
        item.command = ++number_;
      }
      items.push_back(std::move(item));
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
    // The order matters: "~+Save" is disabled and checked, while "+~Save" keeps the tilde in its
    // text.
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
