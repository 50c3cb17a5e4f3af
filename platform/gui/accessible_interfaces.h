// Private: the toolkit accessibility interfaces of the windows the engine draws itself
// (lists, pictures, panels, texts) and of message boxes, and the factory that hands them
// out. GUI thread only.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

#include "platform/gui/accessible_store.h"

namespace cantaro::platform::gui::detail {

// The scroll actions of a list and the key each one presses.
struct ListAction {
  const char* name;
  int virtual_key;
  std::uint32_t modifiers;
};
inline constexpr ListAction kListActions[] = {
    {"Scroll Up", kVkUp, 0},   {"Scroll Down", kVkDown, 0}, {"Page Up", kVkPrior, 0},
    {"Page Down", kVkNext, 0}, {"Scroll Top", kVkHome, 0},  {"Scroll Bottom", kVkEnd, 0},
};

// Drops the toolkit's interface of `widget`, so that the next query asks the factory
// again (after a role change).
void ResetInterface(QWidget* widget);
// The table of a list changed: its cells are made anew and assistive tools told.
void TableChanged(QWidget* list);
// Names `control` by the prompt `label` (nullptr: no label). `quietly` (inside the
// factory): only through the label's buddy, without telling assistive tools; false when
// that cannot name it.
bool LabelControl(NativeWindow& control, NativeWindow* label, bool quietly);

// A window the engine draws that shows one thing: a picture, a panel, a text.
class DrawnInterface : public QAccessibleWidget {
 public:
  DrawnInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  QString text(QAccessible::Text t) const override;
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// A box that groups controls (a role the engine gave).
class GroupingInterface : public QAccessibleWidget {
 public:
  explicit GroupingInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
};

// One page of a sheet, named by its tab: a panel, as the tab itself is already read as a
// page tab of the sheet's tab row.
class PageInterface : public QAccessibleWidget {
 public:
  explicit PageInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}
  QString text(QAccessible::Text t) const override;
};

// A message box: an alert named by its caption and described by the text it shows.
class AlertInterface : public QAccessibleWidget {
 public:
  explicit AlertInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::AlertMessage) {}
  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
};

class CellInterface;

// A list of the engine's drawing, as a table of the rows of its current page. Its cells
// are children: the column headers first, then the rows, row by row.
class ListInterface : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Table) {}
  ~ListInterface() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  // The first cell of the selected row while the list has the focus.
  QAccessibleInterface* focusChild() const override;
  QAccessible::State state() const override;

  // Actions: the widget's own and the scroll actions.
  QStringList actionNames() const override;
  QString localizedActionDescription(const QString& name) const override;
  void doAction(const QString& name) override;

  // Table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override;
  int rowCount() const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override { ClearCells(); }

  // The model shown, nullptr when the engine has not given one yet.
  const TableModel* Model() const;
  // The header cell of a column (row -1) or a cell; nullptr outside the table.
  QAccessibleInterface* Cell(int row, int column) const;
  QWidget* Viewport() const;
  void ClearCells();

 private:
  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// True for the interfaces of this file.
bool IsOurInterface(QAccessibleInterface* iface);

QAccessibleInterface* AccessibleFactory(const QString& class_name, QObject* object);

}  // namespace cantaro::platform::gui::detail
