// Values, rows, edits and scroll bars of controls.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <algorithm>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

void SetChecked(QAbstractButton* button, bool checked) {
  const QSignalBlocker block(button);
  // An exclusive radio button cannot be unchecked directly; the engine may want no
  // radio of a group checked (the bound value matches none).
  const bool exclusive = button->autoExclusive();
  if (!checked && exclusive) button->setAutoExclusive(false);
  button->setChecked(checked);
  // Exclusivity comes back at once, so that a later click on one radio button still clears its
  // siblings.
  if (!checked && exclusive) button->setAutoExclusive(true);
}

// A scroll bar control is its own bar. For the other ids the bar belongs to a scroll area: the
// canvas area when the window has one (a frame's outer widget is a main window, not a scroll
// area), else the outer widget itself, as with a multi-line edit or a list box. Returns nullptr
// when there is neither.
QScrollBar* BarOf(NativeWindow& w, ScrollBarId id) {
  if (id == ScrollBarId::kControl) return qobject_cast<QScrollBar*>(w.outer);
  QAbstractScrollArea* area = w.area ? static_cast<QAbstractScrollArea*>(w.area.data())
                                     : qobject_cast<QAbstractScrollArea*>(w.outer);
  if (area == nullptr) return nullptr;
  return id == ScrollBarId::kHorizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
}

void SetBarVisible(NativeWindow& w, ScrollBarId id, bool visible) {
  if (id == ScrollBarId::kControl) {
    if (w.outer) w.outer->setVisible(visible);
    return;
  }
  QAbstractScrollArea* area = w.area ? static_cast<QAbstractScrollArea*>(w.area.data())
                                     : qobject_cast<QAbstractScrollArea*>(w.outer);
  if (area == nullptr) return;
  // The policy is forced on or off rather than left at "as needed", so the caller's choice holds
  // whatever the range is.
  const auto policy = visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (id == ScrollBarId::kHorizontal) area->setHorizontalScrollBarPolicy(policy);
  else area->setVerticalScrollBarPolicy(policy);
}

}  // namespace

// The action and the sheet are tried before the widget casts, and GetValue keeps the same order,
// so both calls address the same part of a window. Signals are blocked where a change made here
// would otherwise be reported as if the user had made it: a spin box's valueChanged and a list
// box's currentRowChanged both lead to Dispatch.
void SetValue(WindowHandle window, int value) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (w->action) {
      w->action->setCheckable(true);
      w->action->setChecked(value != 0);
    } else if (w->sheet) {
      w->sheet->Select(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w->outer)) {
      if (button->isCheckable()) SetChecked(button, value != 0);
    } else if (auto* progress = qobject_cast<QProgressBar*>(w->outer)) {
      // A progress bar ignores a value outside its range, so it is clamped first: with 0 to 100,
      // 130 fills the bar instead of leaving the old value.
      progress->setValue(std::clamp(value, progress->minimum(), progress->maximum()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w->outer)) {
      const QSignalBlocker block(spin);
      spin->setValue(value);
    } else if (auto* bar = qobject_cast<QScrollBar*>(w->outer)) {
      const QSignalBlocker block(bar);
      bar->setValue(value);
    } else if (auto* list = qobject_cast<QListWidget*>(w->outer)) {
      const QSignalBlocker block(list);
      // Anything outside the rows becomes -1, no current row: with three rows, 2 picks the last
      // one, and 3 gives -1.
      list->setCurrentRow(value >= 0 && value < list->count() ? value : -1);
      if (value < 0) list->clearSelection();
    } else if (auto* combo = qobject_cast<QComboBox*>(w->outer)) {
      const QSignalBlocker block(combo);
      combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    }
  });
}

// An unknown handle or a kind without a value gives 0, but a list box or combo box with nothing
// chosen gives -1.
int GetValue(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return 0;
    if (w->action) return w->action->isChecked() ? 1 : 0;
    if (w->sheet) return w->sheet->Current();
    if (auto* button = qobject_cast<QAbstractButton*>(w->outer)) return button->isChecked() ? 1 : 0;
    if (auto* progress = qobject_cast<QProgressBar*>(w->outer)) return progress->value();
    if (auto* spin = qobject_cast<QSpinBox*>(w->outer)) return spin->value();
    if (auto* bar = qobject_cast<QScrollBar*>(w->outer)) return bar->value();
    if (auto* list = qobject_cast<QListWidget*>(w->outer)) return list->currentRow();
    if (auto* combo = qobject_cast<QComboBox*>(w->outer)) return combo->currentIndex();
    return 0;
  });
}

void SetRange(WindowHandle window, int low, int high) {
  // Puts the bounds in order, as the toolkit would collapse a reversed range to its low argument:
  // (10, 0) becomes 0 to 10.
  if (high < low) std::swap(low, high);
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (auto* progress = qobject_cast<QProgressBar*>(w->outer)) {
      progress->setRange(low, high);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w->outer)) {
      // A narrower range can move the value, and that must not be reported as a change by the
      // user.
      const QSignalBlocker block(spin);
      spin->setRange(low, high);
    } else if (auto* bar = qobject_cast<QScrollBar*>(w->outer)) {
      const QSignalBlocker block(bar);
      bar->setRange(low, high);
    }
  });
}

// Replaces all rows, which also drops the current choice: a filled combo box goes to its first
// row, a list box has none. A caller that wants a certain row calls SetValue afterwards.
void SetItems(WindowHandle window, const std::vector<std::string>& rows) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    QStringList list;
    for (const std::string& row : rows) list << ToQt(row);
    if (auto* box = qobject_cast<QListWidget*>(w->outer)) {
      const QSignalBlocker block(box);
      box->clear();
      box->addItems(list);
    } else if (auto* combo = qobject_cast<QComboBox*>(w->outer)) {
      const QSignalBlocker block(combo);
      combo->clear();
      combo->addItems(list);
    }
  });
}

// 0 stands alike for an empty list, an unknown handle and a kind without rows.
int ItemCount(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return 0;
    if (auto* box = qobject_cast<QListWidget*>(w->outer)) return box->count();
    if (auto* combo = qobject_cast<QComboBox*>(w->outer)) return combo->count();
    return 0;
  });
}

// Selects the characters from `start` up to but not including `end`; a negative `end` means the
// end of the text. In "hello", (1, 3) selects "el" and (1, -1) selects "ello".
void SetEditSelection(WindowHandle window, int start, int end) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) {
      const int length = static_cast<int>(edit->text().size());
      const int from = std::clamp(start, 0, length);
      // The lower bound is `from`, so an end before the start gives an empty selection at the
      // start: (4, 2) becomes 4 to 4.
      const int to = end < 0 ? length : std::clamp(end, from, length);
      edit->setSelection(from, to - from);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w->outer)) {
      QTextCursor cursor = memo->textCursor();
      // The document counts its closing paragraph separator as a character, so "abc" has 4 and its
      // last valid position is 3.
      const int length = memo->document()->characterCount() - 1;
      const int from = std::clamp(start, 0, length);
      const int to = end < 0 ? length : std::clamp(end, from, length);
      cursor.setPosition(from);
      // The first setPosition moved both anchor and position; this one leaves the anchor behind,
      // which makes the selection. textCursor() gave a copy, so it has to be set back.
      cursor.setPosition(to, QTextCursor::KeepAnchor);
      memo->setTextCursor(cursor);
    }
  });
}

void SetMaxLength(WindowHandle window, int characters) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) {
      // Zero or less means no limit of the engine's own, so the line edit gets its usual 32767;
      // passing 0 on would let nothing be typed.
      edit->setMaxLength(characters > 0 ? characters : 32767);
    }
  });
}

void DoEditCommand(WindowHandle window, EditCommand command) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    // Used for the line edit only, where inserting an empty string deletes the selection.
    // QPlainTextEdit has no insert(), so the multi-line edit has its own branch below.
    auto act = [command](auto* edit) {
      switch (command) {
        case EditCommand::kCut: edit->cut(); break;
        case EditCommand::kCopy: edit->copy(); break;
        case EditCommand::kPaste: edit->paste(); break;
        case EditCommand::kClear: edit->insert(QString()); break;
        case EditCommand::kUndo: edit->undo(); break;
      }
    };
    if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) act(edit);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w->outer)) {
      if (command == EditCommand::kClear) memo->textCursor().removeSelectedText();
      else if (command == EditCommand::kCut) memo->cut();
      else if (command == EditCommand::kCopy) memo->copy();
      else if (command == EditCommand::kPaste) memo->paste();
      else memo->undo();
    }
  });
}

void SetReadOnly(WindowHandle window, bool read_only) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (auto* edit = qobject_cast<QLineEdit*>(w->outer)) edit->setReadOnly(read_only);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w->outer)) memo->setReadOnly(read_only);
  });
}

void SetScrollInfo(WindowHandle window, ScrollBarId bar_id, const ScrollInfo& info, bool always) {
  OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return;
    QScrollBar* bar = BarOf(*w, bar_id);
    if (bar == nullptr) return;
    {
      const QSignalBlocker block(bar);
      // The range goes first because the bar clamps its value to the range it has: position 50 set
      // while the range was still 0 to 10 would end at 10.
      bar->setRange(std::min(info.minimum, info.maximum), std::max(info.minimum, info.maximum));
      bar->setPageStep(std::max(1, info.page));
      bar->setValue(info.position);
    }
    if (bar_id != ScrollBarId::kControl) {
      // Without `always`, a window's bar shows only when there is something to scroll: 0 to 5
      // shows it, 0 to 0 hides it. The visibility of a scroll bar control is left alone.
      SetBarVisible(*w, bar_id, always || info.maximum > info.minimum);
    }
  });
}

// Reads what the bar holds after its own clamping, so the position can differ from the one given
// to SetScrollInfo.
ScrollInfo GetScrollInfo(WindowHandle window, ScrollBarId bar_id) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    if (w == nullptr) return ScrollInfo{};
    QScrollBar* bar = BarOf(*w, bar_id);
    if (bar == nullptr) return ScrollInfo{};
    return ScrollInfo{bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
  });
}

// For a window's own bars this lasts until the next SetScrollInfo, which decides their visibility
// again.
void ShowScrollBar(WindowHandle window, ScrollBarId bar_id, bool visible) {
  OnGui([&] {
    if (NativeWindow* w = Lookup(window)) SetBarVisible(*w, bar_id, visible);
  });
}

}  // namespace cantaro::platform::gui
