/*
 * Converts between virtual keys with modifier bits, key codes and typed characters. Several keys
 * can give the same character, so going from key code to character and back may yield a different
 * key code.
 */
#include "window/definitions/event_keys.h"

#include "platform/gui/types.h"

namespace cantaro::window {

namespace gui = platform::gui;

int KeyCodeFor(int virtual_key, uint32_t modifiers) {
  // The mask keeps the key number out of the modifier bits: 'A' (0x41) with Shift and Ctrl gives
  // 0x341.
  int code = virtual_key & 0xFF;
  if (modifiers & gui::kModShift) code |= kKeyShift;
  if (modifiers & gui::kModControl) code |= kKeyCtrl;
  if (modifiers & gui::kModAlt) code |= kKeyAlt;
  return code;
}

char KeyCharacter(int key_code) {
  if (key_code & (kKeyCtrl | kKeyAlt)) return 0;
  int key = key_code & 0xFF;
  bool shift = (key_code & kKeyShift) != 0;
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9' && !shift) return static_cast<char>(key);
  if (key >= gui::kVkNumpad0 && key <= gui::kVkNumpad0 + 9)
    return static_cast<char>('0' + key - gui::kVkNumpad0);
  switch (key) {
    case gui::kVkSpace: return ' ';
    case gui::kVkReturn: return '\r';
    case gui::kVkTab: return '\t';
    case gui::kVkBack: return '\b';
    case gui::kVkEscape: return 0x1B;
    case gui::kVkDecimal: return '.';
    case gui::kVkSubtract: return '-';
    case gui::kVkAdd: return '+';
    default: return 0;
  }
}

int KeyCodeForCharacter(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  // 'A' is 0x41 and becomes 0x141, which KeyCharacter turns back into 'A'.
  if (c >= 'A' && c <= 'Z') return c | kKeyShift;
  if (c >= '0' && c <= '9') return c;
  switch (c) {
    case ' ': return gui::kVkSpace;
    // A line feed shares the Return key, so KeyCharacter gives it back as a carriage return.
    case '\r':
    case '\n': return gui::kVkReturn;
    case '\t': return gui::kVkTab;
    case '\b': return gui::kVkBack;
    case 0x1B: return gui::kVkEscape;
    case '.': return gui::kVkDecimal;
    case '-': return gui::kVkSubtract;
    case '+': return gui::kVkAdd;
    default: return 0;
  }
}

}  // namespace cantaro::window
