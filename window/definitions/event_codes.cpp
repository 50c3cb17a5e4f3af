/*
 * Maps event codes to their names through a constant table searched from front to back. The table
 * is built from literals and never changes, so the lookup needs no set-up and shares no mutable
 * state. A code without an entry gives an empty view.
 */
#include "window/definitions/event_codes.h"

#include <utility>

namespace cantaro::window {
namespace {

// The codes have gaps, for example 0x1c is followed by 0x101 and 0x206 by 0x208, so a code cannot
// serve as an index and each entry carries its own number.
constexpr std::pair<int, std::string_view> kNames[] = {
    {0x01, "EVENT:Accepted"},    {0x02, "EVENT:NewSelection"}, {0x03, "EVENT:ScrollUp"},
    {0x04, "EVENT:ScrollDown"},  {0x05, "EVENT:PageUp"},       {0x06, "EVENT:PageDown"},
    {0x07, "EVENT:ScrollTop"},   {0x08, "EVENT:ScrollBottom"}, {0x09, "EVENT:Locate"},
    {0x0a, "EVENT:MouseUp"},     {0x0b, "EVENT:MouseIn"},      {0x0c, "EVENT:MouseOut"},
    {0x0d, "EVENT:MouseMove"},   {0x0e, "EVENT:VBXevent"},     {0x0f, "EVENT:AlertKey"},
    {0x10, "EVENT:PreAlert"},    {0x11, "EVENT:Dragging"},     {0x12, "EVENT:Drag"},
    {0x13, "EVENT:Drop"},        {0x14, "EVENT:ScrollDrag"},   {0x15, "EVENT:TabChanging"},
    {0x16, "EVENT:Expanding"},   {0x17, "EVENT:Contracting"},  {0x18, "EVENT:Expanded"},
    {0x19, "EVENT:Contracted"},  {0x1a, "EVENT:Rejected"},     {0x1b, "EVENT:DroppingDown"},
    {0x1c, "EVENT:DroppedDown"}, {0x101, "EVENT:Selected"},    {0x201, "EVENT:CloseWindow"},
    {0x202, "EVENT:CloseDown"},  {0x203, "EVENT:OpenWindow"},  {0x204, "EVENT:OpenFailed"},
    {0x205, "EVENT:LoseFocus"},  {0x206, "EVENT:GainFocus"},   {0x208, "EVENT:Suspend"},
    {0x209, "EVENT:Resume"},     {0x20a, "EVENT:Notify"},      {0x20b, "EVENT:Timer"},
    {0x20c, "EVENT:DDErequest"}, {0x20d, "EVENT:DDEadvise"},   {0x20e, "EVENT:DDEdata"},
    {0x20f, "EVENT:DDEexecute"}, {0x210, "EVENT:DDEpoke"},     {0x211, "EVENT:DDEclosed"},
    {0x220, "EVENT:Move"},       {0x221, "EVENT:Size"},        {0x222, "EVENT:Restore"},
    {0x223, "EVENT:Maximize"},   {0x224, "EVENT:Iconize"},     {0x225, "EVENT:Completed"},
    {0x230, "EVENT:Moved"},      {0x231, "EVENT:Sized"},       {0x232, "EVENT:Restored"},
    {0x233, "EVENT:Maximized"},  {0x234, "EVENT:Iconized"},
};

}  // namespace

// The returned view refers to a string literal, so it stays valid for the whole run. Code 0x207,
// for instance, matches no entry and ends at the empty view.
std::string_view EventName(int code) {
  for (const auto& [number, name] : kNames)
    if (number == code) return name;
  return {};
}

}  // namespace cantaro::window
