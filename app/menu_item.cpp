#include "app/menu_item.h"

#include "window/engine.h"

namespace cantaro::app {

// The engine's ACCEPTED() answers menu items (negative field numbers) itself.
int32_t AcceptedItem() {
  return window::Accepted();
}

}  // namespace cantaro::app
