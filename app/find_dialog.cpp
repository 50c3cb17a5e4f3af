/*
 * Runs a modal search prompt over two local character buffers that the window's controls are bound
 * to. The caller's values are copied in before the window opens, and the accept loop runs until a
 * close is posted or comes from outside. Only after an OK are the buffers trimmed and copied back,
 * so every other way out leaves the caller's text and fields untouched.
 */
#include "app/find_dialog.h"

#include <cstring>
#include <string_view>

#include "app/browse_page.h"
#include "app/song_find.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

constexpr int32_t kTextEntry = 2, kWhere = 3, kOk = 9, kCancel = 10;
constexpr int kEscape = 0x1B;
constexpr size_t kWhereSize = 20;

// The option box stores the text of the radio button chosen.
struct Where {
  const char* text;
  unsigned fields;
};
constexpr Where kWheres[] = {{"All four", kFindEverywhere},
                             {"Artist", kFindArtist},
                             {"Title", kFindTitle},
                             {"Album", kFindAlbum},
                             {"Notes", kFindNotes}};

// Stops at the first NUL or at the field's size, so a completely filled buffer is not read past
// its end. Leading blanks stay: " AB  " gives " AB".
std::string Trimmed(const char* field, size_t size) {
  std::string_view text(field, strnlen(field, size));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

bool FindDialog(std::string& text, unsigned& fields) {
  char entry[kFindTextSize];
  char where[kWhereSize];
  StoreField(entry, sizeof entry, text);
  StoreField(where, sizeof where, kWheres[0].text);
  // A mask equal to none of the entries leaves the first label, "All four", stored above.
  for (const Where& choice : kWheres)
    if (choice.fields == fields) StoreField(where, sizeof where, choice.text);
  void* variables[] = {entry, where, nullptr};
  w::Window window(w::WindowObjectKind::kWindow, kFindReference, kFindLabel, variables);
  if (!w::OpenWindow(window)) return false;
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(kEscape), 1);
  bool ok = false;
  // The events handled in the switch use continue to go straight to the next event; the rest fall
  // through to the button test below.
  for (w::AcceptLoop loop; loop.Next();) {
    switch (w::Event()) {
      case w::kEventOpenWindow: w::Select(kTextEntry); continue;
      case w::kEventAlertKey:
        if (w::KeyCode() == kEscape) w::Post(w::kEventCloseWindow);
        continue;
      case w::kEventRejected:
        w::Beep(150, 1);
        w::Display(w::Field());
        w::Select(w::Field());
        continue;
      default: break;
    }
    if (w::Accepted() == kOk) {
      // Both controls are brought up to date before the close is posted, because the buffers are
      // read only after the loop.
      w::Update(kTextEntry, kWhere);
      ok = true;
      w::Post(w::kEventCloseWindow);
    } else if (w::Accepted() == kCancel) {
      w::Post(w::kEventCloseWindow);
    }
  }
  w::CloseWindow(window);
  if (!ok) return false;
  text = Trimmed(entry, sizeof entry);
  fields = kFindEverywhere;
  // The choice comes back as label text, so it is matched against the same table that supplied the
  // starting label.
  const std::string chosen = Trimmed(where, sizeof where);
  for (const Where& choice : kWheres)
    if (chosen == choice.text) fields = choice.fields;
  return true;
}

}  // namespace cantaro::app
