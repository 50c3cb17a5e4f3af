// Private: what the engine told us about a window's accessibility, kept beside its widget
// (a child object of the widget, so it goes when the widget goes). GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gui/accessible.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui::detail {

// A table as the toolkit side reads it: texts already converted.
struct TableModel {
  struct Column {
    QString header;
    int left = 0;
    int right = -1;
  };
  struct Row {
    QStringList cells;
    int y = 0;
    int height = 0;
  };
  std::vector<Column> columns;
  std::vector<Row> rows;
  int selected = -1;
  std::function<void(int)> select_row;

  // The cell's text; empty outside the table or for a row with fewer cells.
  QString Cell(int row, int column) const;
};

class AccessibleStore : public QObject {
 public:
  explicit AccessibleStore(QWidget* owner) : QObject(owner) {}

  // The store of a widget, nullptr when it has none / made on first use.
  static AccessibleStore* Of(const QWidget* widget);
  static AccessibleStore& For(QWidget* widget);

  AccessibleRole role = AccessibleRole::kAutomatic;
  std::optional<TableModel> table;
};

// The registered window whose outer widget `widget` is (not merely a widget inside it).
NativeWindow* WindowOfWidget(const QWidget* widget);

// The role a window has: the one set, else the one its kind and class give.
AccessibleRole EffectiveRole(const NativeWindow& window);

// A prompt created just before `control` in the same parent, or nullptr: the label the
// control gets when none was set.
NativeWindow* PromptBefore(const NativeWindow& control);

// Sends a left click at `point` (client coordinates) to a custom drawn window, as the
// pointer would, and a key press and release to a window, as the keyboard would.
void ClickAt(NativeWindow& window, QPoint point);
void PressKey(NativeWindow& window, int virtual_key, std::uint32_t modifiers);

}  // namespace cantaro::platform::gui::detail
