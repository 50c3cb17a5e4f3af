// Whether the user pressed a key since a moment: for long work of a procedure thread that
// the user may stop (Escape) while it runs, before the key's own event comes round. The
// key still reaches the window as usual afterwards.
#pragma once

#include <cstdint>

namespace cantaro::window {

inline constexpr int kEscapeVirtualKey = 0x1B;

class KeyWatch {
 public:
  // Watches `virtual_key` from now on.
  explicit KeyWatch(int virtual_key = kEscapeVirtualKey);
  // True once the key was pressed after the watch began (or Restart).
  bool Pressed() const;
  void Restart();

 private:
  int key_;
  uint32_t start_;
};

}  // namespace cantaro::window
