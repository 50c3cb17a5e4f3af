// The menu item of the current Accepted event.
//
// Local adapter: the window engine's FIELD() looks the number up among the window's
// controls only, so an item of the frame's menu (negative field number) reads as 0. Until
// the engine answers menu items itself, the event's own field number is taken for them.
#pragma once

#include <cstdint>

namespace cantaro::app {

// ACCEPTED() for menu items: the item's (negative) field number when the current event is
// EVENT:Accepted for a menu item, else what the engine's Accepted() answers.
int32_t AcceptedItem();

}  // namespace cantaro::app
