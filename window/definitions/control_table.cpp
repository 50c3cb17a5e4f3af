/*
 * Maps a record type to the native control it creates, by way of a constant table. The rows are
 * positional, in the order of ControlKind's members, so the two flags at the end are is_field and
 * container. Only the list row names a drop-down class. Each container row is also a field, but
 * not the reverse: a prompt is a field although it is native static text like the string types.
 */
#include "window/definitions/control_table.h"

#include "window/definitions/definition_format.h"

namespace cantaro::window {
namespace {

namespace f = format;
using platform::gui::WindowKind;

// Lists start as native list boxes (drop-down lists as combo boxes); the list format's
// columns are laid out into their rows by the list control.
constexpr ControlKind kTable[] = {
    {f::kVariableString, "OrvString", nullptr, WindowKind::kStatic, false, false},
    {f::kTextString, "OrvString", nullptr, WindowKind::kStatic, false, false},
    {f::kImage, "OrvImage", nullptr, WindowKind::kCustom, false, false},
    {f::kLine, "OrvLine", nullptr, WindowKind::kCustom, false, false},
    {f::kBox, "OrvBox", nullptr, WindowKind::kCustom, false, false},
    {f::kEntry, "OrvEdit", nullptr, WindowKind::kEdit, true, false},
    {f::kButton, "OrvButton", nullptr, WindowKind::kButton, true, false},
    {f::kPrompt, "OrvPrompt", nullptr, WindowKind::kStatic, true, false},
    {f::kOption, "OrvOption", nullptr, WindowKind::kGroupBox, true, true},
    {f::kGroup, "OrvGroup", nullptr, WindowKind::kGroupBox, true, true},
    {f::kList, "OrvList", "OrvDrop", WindowKind::kListBox, true, false},
    {f::kSpin, "OrvSpin", nullptr, WindowKind::kSpinBox, true, false},
    {f::kText, "OrvText", nullptr, WindowKind::kMultiLineEdit, true, false},
    {f::kRadio, "OrvRadio", nullptr, WindowKind::kRadioButton, true, false},
    {f::kProgress, "OrvProgress", nullptr, WindowKind::kProgressBar, true, false},
    {f::kSheet, "OrvSheet", nullptr, WindowKind::kSheet, true, true},
    {f::kTab, "OrvTab", nullptr, WindowKind::kTab, true, true},
    {f::kPanel, "OrvPanel", nullptr, WindowKind::kCustom, false, false},
};

}  // namespace

// Returns a pointer into the static table, so it stays valid for the whole run and must not be
// freed.
const ControlKind* FindControlKind(uint8_t type) {
  for (const ControlKind& kind : kTable)
    if (kind.type == type) return &kind;
  return nullptr;
}

}  // namespace cantaro::window
