// Key codes as application code sees them.
//
// A key code has 11 significant bits: the key number (the desktop's virtual-key number)
// in the low 8 bits, plus 0x100 when Shift, 0x200 when Ctrl and 0x400 when Alt was held.
// The keyboard state word reports Caps Lock on as 0x1000 and Scroll Lock on as 0x4000
// besides. Mouse actions have key numbers of their own: 1 the left button, 2 the right
// button, 5 a double click of the left button.
#pragma once

#include <cstdint>

namespace cantaro::window {

inline constexpr int kKeyCodeMask = 0x7FF;
inline constexpr int kKeyShift = 0x100;
inline constexpr int kKeyCtrl = 0x200;
inline constexpr int kKeyAlt = 0x400;
inline constexpr int kKeyStateCapsLock = 0x1000;
inline constexpr int kKeyStateScrollLock = 0x4000;

inline constexpr int kKeyMouseLeft = 0x01;
inline constexpr int kKeyMouseRight = 0x02;
inline constexpr int kKeyMouseLeft2 = 0x05;  // double click of the left button
inline constexpr int kKeyEnter = 0x0D;
inline constexpr int kKeyInsert = 0x2D;
inline constexpr int kKeyDelete = 0x2E;
// A character typed without a key code of its own (a letter such as "ä" on a keyboard of
// its language): the key the input method processed. KEYCHAR() gives the character.
inline constexpr int kKeyTypedCharacter = 0xE5;

// The key code of a virtual key pressed with the platform's modifier bits
// (platform::gui::KeyModifier).
int KeyCodeFor(int virtual_key, uint32_t modifiers);

// `old_code` with its low 11 bits replaced by those of `new_code` (SETKEYCODE).
constexpr int ReplaceKeyCode(int old_code, int new_code) {
  return (old_code & ~kKeyCodeMask) | (new_code & kKeyCodeMask);
}

// The character a key code types, 0 when it types none: letters (upper case with
// Shift), digits, space, and the keys Enter, Tab, Backspace and Escape as their control
// characters. Ctrl and Alt combinations type nothing.
char KeyCharacter(int key_code);

// The key code that types `c` (the inverse of KeyCharacter for the characters PRESS
// feeds), 0 for characters no key types.
int KeyCodeForCharacter(char c);

}  // namespace cantaro::window
