#include "app/menu_item.h"

#include "window/engine.h"
#include "window/engine_state.h"
#include "window/event_codes.h"

namespace cantaro::app {

int32_t AcceptedItem() {
  if (int32_t field = window::Accepted(); field != 0) return field;
  if (window::Event() != window::kEventAccepted) return 0;
  const window::engine::EngineWindow* w = window::engine::CurrentWindow();
  if (w == nullptr || !w->has_current) return 0;
  return w->current.field < 0 ? w->current.field : 0;
}

}  // namespace cantaro::app
