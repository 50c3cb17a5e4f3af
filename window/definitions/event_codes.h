// Event codes and their names.
//
// Codes below 0x100, and 0x101 (Selected), are field-specific: they carry the control
// they concern. Codes from 0x201 are field-independent window events. Inside the engine
// an event travels as native message number 0x1400 + code; application code always sees
// the code itself.
#pragma once

#include <string_view>

namespace cantaro::window {

inline constexpr int kEventMessageBase = 0x1400;

inline constexpr int kEventAccepted = 0x01;
inline constexpr int kEventNewSelection = 0x02;
inline constexpr int kEventScrollUp = 0x03;
inline constexpr int kEventScrollDown = 0x04;
inline constexpr int kEventPageUp = 0x05;
inline constexpr int kEventPageDown = 0x06;
inline constexpr int kEventScrollTop = 0x07;
inline constexpr int kEventScrollBottom = 0x08;
inline constexpr int kEventLocate = 0x09;
inline constexpr int kEventMouseUp = 0x0a;
inline constexpr int kEventMouseIn = 0x0b;
inline constexpr int kEventMouseOut = 0x0c;
inline constexpr int kEventMouseMove = 0x0d;
inline constexpr int kEventVbxEvent = 0x0e;
inline constexpr int kEventAlertKey = 0x0f;
inline constexpr int kEventPreAlert = 0x10;
inline constexpr int kEventDragging = 0x11;
inline constexpr int kEventDrag = 0x12;
inline constexpr int kEventDrop = 0x13;
inline constexpr int kEventScrollDrag = 0x14;
inline constexpr int kEventTabChanging = 0x15;
inline constexpr int kEventExpanding = 0x16;
inline constexpr int kEventContracting = 0x17;
inline constexpr int kEventExpanded = 0x18;
inline constexpr int kEventContracted = 0x19;
inline constexpr int kEventRejected = 0x1a;
inline constexpr int kEventDroppingDown = 0x1b;
inline constexpr int kEventDroppedDown = 0x1c;
// kEventSelected (0x101) and kEventOpenWindow (0x203) are declared with the window
// object (window/engine/window_object.h), which queues them when a window opens.
inline constexpr int kEventCloseWindow = 0x201;
inline constexpr int kEventCloseDown = 0x202;
inline constexpr int kEventOpenFailed = 0x204;
inline constexpr int kEventLoseFocus = 0x205;
inline constexpr int kEventGainFocus = 0x206;
inline constexpr int kEventSuspend = 0x208;
inline constexpr int kEventResume = 0x209;
inline constexpr int kEventNotify = 0x20a;
inline constexpr int kEventTimer = 0x20b;
inline constexpr int kEventDdeRequest = 0x20c;
inline constexpr int kEventDdeAdvise = 0x20d;
inline constexpr int kEventDdeData = 0x20e;
inline constexpr int kEventDdeExecute = 0x20f;
inline constexpr int kEventDdePoke = 0x210;
inline constexpr int kEventDdeClosed = 0x211;
inline constexpr int kEventMove = 0x220;
inline constexpr int kEventSize = 0x221;
inline constexpr int kEventRestore = 0x222;
inline constexpr int kEventMaximize = 0x223;
inline constexpr int kEventIconize = 0x224;
inline constexpr int kEventCompleted = 0x225;
inline constexpr int kEventMoved = 0x230;
inline constexpr int kEventSized = 0x231;
inline constexpr int kEventRestored = 0x232;
inline constexpr int kEventMaximized = 0x233;
inline constexpr int kEventIconized = 0x234;

// True for the codes that carry a control (below 0x100, and Selected).
constexpr bool IsFieldEvent(int code) { return (code > 0 && code < 0x100) || code == 0x101; }

// The name of the event-name table ("EVENT:Accepted"); empty for codes not in use.
std::string_view EventName(int code);

}  // namespace cantaro::window
