// The browse's window: its events go to BrowseLogic, which reads through the view and
// calls back here for the list, the buttons, pop-ups, warnings and the form.
#include "app/browse_cantaro.h"

#include <cstdlib>

#include "app/browse_logic.h"
#include "app/browse_view_reader.h"
#include "app/file_warning.h"
#include "app/find_dialog.h"
#include "app/open_browses.h"
#include "app/procedure.h"
#include "app/thread_data.h"
#include "app/update_cantaro.h"
#include "app/window_steps.h"
#include "window/controls/key_watch.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/popup_menu.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

// The list's alert slots: Insert, Delete, Ctrl+Enter and the double click. The keys that
// type a character are alerted besides, so that typing on the list reaches the browse
// and locates the first song at or after the character: the engine's immediate list
// reports only the keys alerted on it. The letters (slots 226 to 251) with Shift as well
// (200 to 225), the digits (190 to 199), and a character without a key of its own, such
// as "ä" (189).
constexpr int kAlertSlots[][2] = {{255, w::kKeyInsert},
                                  {254, w::kKeyDelete},
                                  {253, w::kKeyCtrl | w::kKeyEnter},
                                  {252, w::kKeyMouseLeft2},
                                  {189, w::kKeyTypedCharacter}};
constexpr int kFirstLetterSlot = 226;
constexpr int kFirstCapitalSlot = 200;
constexpr int kFirstDigitSlot = 190;

// Find: the Browse menu's items (merged into the frame's Browse menu), Ctrl+F on the
// window, and Escape on the list for Show All.
constexpr int32_t kFindItem = 11;
constexpr int32_t kShowAllItem = 12;
constexpr int kCtrlF = w::kKeyCtrl | 'F';
constexpr int kEscape = 0x1B;
constexpr int kFindKeySlot = 1;      // of the window
constexpr int kEscapeKeySlot = 200;  // of the list
constexpr int kCountSliceMs = 40;    // a find's count per timer tick

// 1234567 as "1,234,567".
std::string WithThousands(long n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string WaitCursorName() { return w::BuiltinIconName(1, 0x7F03); }  // the wait cursor (32514)

int Number(const std::string& text) { return std::atoi(text.c_str()); }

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

  // A find stops when the user pressed Escape since the current event began.
  bool KeepReading() override { return !escape.Pressed(); }
  // The caption names the find: "... - Find: love \x97 1,234 songs" once counted.
  void ShowFind(std::string_view text, long count) override {
    if (title_.empty()) title_ = w::GetProperty(0, w::prop::kText);
    std::string caption = title_;
    if (!text.empty()) {
      caption += " - Find: ";
      caption += text;
      if (count >= 0)
        caption += " \x97 " + WithThousands(count) + (count == 1 ? " song" : " songs");
    }
    w::SetProperty(0, w::prop::kText, caption);
  }
  w::KeyWatch escape;

 private:
  bool scroll_bar_ = false;
  std::string title_;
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
  const OpenBrowse open_browse;  // an import elsewhere has this browse show its songs
  procedure.WindowOpened([&window, &reader] {
    reader.Close();
    w::CloseWindow(window);
  });

  for (const auto& [slot, key] : kAlertSlots)
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string(key), slot);
  for (int letter = 0; letter < 26; ++letter) {
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string('A' + letter),
                   kFirstLetterSlot + letter);
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string(w::kKeyShift | ('A' + letter)),
                   kFirstCapitalSlot + letter);
  }
  for (int digit = 0; digit < 10; ++digit)
    w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string('0' + digit),
                   kFirstDigitSlot + digit);
  host.InitScrollBar();
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(kCtrlF), kFindKeySlot);
  w::SetProperty(kBrowseList, w::prop::kAlertKey, std::to_string(kEscape), kEscapeKeySlot);
  std::string find_text;
  unsigned find_fields = kFindEverywhere;
  auto find = [&] {
    if (FindDialog(find_text, find_fields)) {
      host.escape.Restart();
      logic.Find(find_text, find_fields);
    }
    w::Select(kBrowseList);
  };

  // The browse's refresh step is its own: it also re-reads the page in the order chosen.
  StandardWindowEvents standard(procedure, kBrowseList, [] { w::Select(kBrowseList); });
  standard.AnswerSized().OwnRefresh([&logic] { logic.SetRefreshPending(); },
                                    [&logic] { logic.Refresh(); });
  // A find's count runs a slice per timer tick, so that the browse answers meanwhile.
  bool timer_on = false;
  auto after_event = [&] {
    logic.EndStoppedFind();
    if (logic.counting() != timer_on) {
      timer_on = logic.counting();
      w::SetProperty(0, w::prop::kTimer, timer_on ? "1" : "0");
    }
  };
  for (w::AcceptLoop loop; loop.Next(); after_event()) {
    const int event = w::Event();
    host.escape.Restart();
    if (event == w::kEventTimer) {
      (void)logic.CountStep(kCountSliceMs);
      continue;
    }
    if (event == w::kEventAlertKey && (w::KeyCode() == kCtrlF || w::KeyCode() == kEscape)) {
      if (w::KeyCode() == kCtrlF) find();
      else logic.ShowAll();
      continue;
    }
    if (standard.Handle()) continue;
    switch (w::Field()) {
      case kBrowseList:
        if (IsListScroll(event)) logic.OnScroll(event);
        else if (event == w::kEventNewSelection) logic.OnNewSelection();
        else if (event == w::kEventAlertKey) logic.OnAlertKey(w::KeyCode(), w::KeyChar());
        break;
      case kBrowseSheet:
        if (IsSheetRefresh(event)) logic.Refresh();
        break;
      case kFindItem:
        if (event == w::kEventAccepted) find();
        break;
      case kShowAllItem:
        if (event == w::kEventAccepted) logic.ShowAll();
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
      default: break;
    }
  }
}

}  // namespace cantaro::app
