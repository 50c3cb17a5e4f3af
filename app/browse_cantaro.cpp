// The browse's window: its events go to BrowseLogic, which reads through the view and
// calls back here for the list, the buttons, pop-ups, warnings and the form.
#include "app/browse_cantaro.h"

#include <cstdlib>

#include "app/browse_logic.h"
#include "app/browse_view_reader.h"
#include "app/file_warning.h"
#include "app/procedure.h"
#include "app/thread_data.h"
#include "app/update_cantaro.h"
#include "app/window_steps.h"
#include "window/accept_loop.h"
#include "window/control_ops.h"
#include "window/definition_format.h"
#include "window/engine.h"
#include "window/event_codes.h"
#include "window/event_keys.h"
#include "window/message_box.h"
#include "window/popup_menu.h"
#include "window/property.h"
#include "window/property_numbers.h"

namespace cantaro::app {
namespace {

namespace w = window;

// The list's alert slots: Insert, Delete, Ctrl+Enter and the double click. The letters
// (slots 226 to 251) are alerted besides, so that typing a letter on the list reaches the
// browse and locates the first song at or after it: the engine's immediate list reports
// only the keys alerted on it.
constexpr int kAlertSlots[][2] = {{255, w::kKeyInsert},
                                  {254, w::kKeyDelete},
                                  {253, w::kKeyCtrl | w::kKeyEnter},
                                  {252, w::kKeyMouseLeft2}};
constexpr int kFirstLetterSlot = 226;

std::string WaitCursorName() {
  return w::BuiltinIconName(1, 0x7F03);
}  // the wait cursor (32514)

int Number(const std::string& text) {
  return std::atoi(text.c_str());
}

class EngineBrowseHost : public BrowseHost {
 public:
  int Items() override { return Number(w::GetProperty(kBrowseList, w::prop::kItems)); }
  int ListChoice() override { return w::Choice(kBrowseList); }
  void SetListChoice(int row) override {
    w::SetProperty(kBrowseList, w::prop::kSelected, std::to_string(row));
  }
  int Thumb() override { return Number(w::GetProperty(kBrowseList, w::prop::kVScrollPos)); }
  void SetThumb(int thumb) override {
    w::SetProperty(kBrowseList, w::prop::kVScrollPos, std::to_string(thumb));
  }
  // The list answers its scroll-bar property from its definition, not from what is
  // shown, so the browse keeps what it last asked for.
  bool ScrollBarShown() override { return scroll_bar_; }
  void ShowScrollBar(bool shown) override {
    scroll_bar_ = shown;
    w::SetProperty(kBrowseList, w::prop::kVScroll, shown ? "1" : "0");
  }
  // Copy goes with them: an empty page has no song to copy (it would only open an empty
  // form, as Add does).
  void EnableChangeAndDelete(bool enabled) override {
    if (enabled) {
      w::Enable(kBrowseChange);
      w::Enable(kBrowseDelete);
      w::Enable(kBrowseCopy);
    } else {
      w::Disable(kBrowseChange);
      w::Disable(kBrowseDelete);
      w::Disable(kBrowseCopy);
    }
  }
  int SheetChoice() override { return w::Choice(kBrowseSheet); }
  bool AcceptingAll() override { return Number(w::GetProperty(0, w::prop::kAcceptAll)) != 0; }
  void Redisplay() override { w::Display(); }
  void WaitCursor(bool on) override { w::SetCursor(on ? WaitCursorName() : std::string()); }
  int PendingKeyCode() override { return w::KeyCode(); }
  int Popup(std::string_view text) override {
    return w::Popup(text, w::format::kNotGiven, w::format::kNotGiven);
  }
  void Post(int event, int32_t control) override { w::Post(event, control); }
  void SelectList() override { w::Select(kBrowseList); }
  void Warn(int kind, std::string_view a) override { (void)FileWarning(kind, a); }
  int RunForm(int request) override {
    ThreadRequest() = request;
    UpdateCantaro();
    return ThreadResponse();
  }

  void InitScrollBar() {
    scroll_bar_ = Number(w::GetProperty(kBrowseList, w::prop::kVScroll)) != 0;
  }

 private:
  bool scroll_bar_ = false;
};

bool IsListScroll(int event) {
  return (event >= w::kEventScrollUp && event <= w::kEventScrollBottom) ||
         event == w::kEventScrollDrag;
}

bool IsSheetRefresh(int event) {
  return event == w::kEventAccepted || event == w::kEventNewSelection ||
         event == w::kEventTabChanging || event == w::kEventSelected;
}

}  // namespace

void BrowseCantaro(const std::string&) {
  SongViewReader reader;
  EngineBrowseHost host;
  BrowseLogic logic(reader, host);
  void* variables[] = {static_cast<w::ListSource*>(&logic.page_source()), nullptr};
  w::Window window(w::WindowObjectKind::kMdiChild, "KRD95$krd002", "BROWSECANTARO$QUICKWINDOW",
                   variables);
  Procedure procedure(Procedure::SongFileUse::kUses);
  ClearPendingRightClick();
  if (!w::OpenWindow(window)) return;
  procedure.WindowOpened([&window, &reader] {
    reader.Close();
    w::CloseWindow(window);
  });

  for (const auto& [slot, key] : kAlertSlots)
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string(key), slot);
  for (int letter = 0; letter < 26; ++letter)
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string('A' + letter),
                   kFirstLetterSlot + letter);
  host.InitScrollBar();

  bool initialised = false;
  auto initialise_or_refresh = [&] {
    const bool first = !initialised;
    initialised = true;
    logic.Refresh();
    if (first) w::Select(kBrowseList);
  };
  for (w::AcceptLoop loop; loop.Next();) {
    const int event = w::Event();
    switch (event) {
      case w::kEventOpenWindow:
        if (!initialised) initialise_or_refresh();
        w::Select(kBrowseList);
        continue;
      case w::kEventGainFocus:
        logic.SetRefreshPending();
        initialise_or_refresh();
        continue;
      case w::kEventSized:
        logic.SetRefreshPending();
        logic.Refresh();
        continue;
      case w::kEventRejected: {
        const int32_t field = w::Field();
        w::Beep(150, 1);
        w::Display(field);
        w::Select(field);
        continue;
      }
      default:
        break;
    }
    switch (w::Field()) {
      case kBrowseList:
        if (IsListScroll(event))
          logic.OnScroll(event);
        else if (event == w::kEventNewSelection)
          logic.OnNewSelection();
        else if (event == w::kEventAlertKey)
          logic.OnAlertKey(w::KeyCode(), w::KeyChar());
        break;
      case kBrowseSheet:
        if (IsSheetRefresh(event)) logic.Refresh();
        break;
      case kBrowseAdd:
      case kBrowseChange:
      case kBrowseCopy:
      case kBrowseDelete:
      case kBrowseClose:
        if (event == w::kEventAccepted) {
          logic.OnButton(w::Field());
          if (w::Field() == kBrowseClose) procedure.set_response(kResponseCancelled);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace cantaro::app
