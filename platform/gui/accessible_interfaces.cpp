/*
 * Answers assistive tools' questions about lists, pictures, panels, texts, tab pages and message
 * boxes. The toolkit asks AccessibleFactory for a widget's interface, and the factory chooses one
 * by the window's effective role or leaves the widget to the toolkit. A list reads the table kept
 * in the widget's AccessibleStore on each call and hands out cell interfaces that hold only a row
 * and a column. Requests to act go the other way, as a callback, a click or key events to the
 * window. After a change of role or table, ResetInterface or TableChanged must run so that nothing
 * made for the old state lingers.
 */
#include "platform/gui/accessible_interfaces.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include "platform/gui/geometry.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui::detail {

// ---- A cell of a list --------------------------------------------------------------------

class CellInterface : public QAccessibleInterface,
                      public QAccessibleTableCellInterface,
                      public QAccessibleActionInterface {
 public:
  // row -1: the header of the column.
  CellInterface(QWidget* list, int row, int column) : list_(list), row_(row), column_(column) {}

  // Checked afresh on each call, because the table can shrink while a tool still holds the cell.
  // Row -1 passes the row test even with no rows, so headers of an empty table stay valid.
  bool isValid() const override {
    const ListInterface* t = Table();
    const TableModel* m = t != nullptr ? t->Model() : nullptr;
    return m != nullptr && column_ < static_cast<int>(m->columns.size()) &&
           row_ < static_cast<int>(m->rows.size());
  }
  // A cell is drawn, not a widget, so there is no object to find it by. That is why
  // ListInterface::Cell registers it with the toolkit explicitly.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(list_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

  // The text comes from the model at the time of the call; the cell keeps no copy. A row with
  // fewer cells than there are columns gives an empty string through TableModel::Cell.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return {};
    const TableModel* m = Model();
    if (m == nullptr || !isValid()) return {};
    if (row_ < 0) return m->columns[static_cast<size_t>(column_)].header;
    return m->Cell(row_, column_);
  }
  QAccessible::Role role() const override {
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const TableModel* m = Model();
    if (m == nullptr || !isValid()) {
      s.invalid = true;
      return s;
    }
    const TableModel::Column& c = m->columns[static_cast<size_t>(column_)];
    // A column with right < left shows nothing but still keeps its place, so column indexes match
    // the engine's table.
    if (c.right < c.left) s.invisible = true;
    if (row_ >= 0) {
      s.selectable = true;
      s.focusable = true;
      if (row_ == m->selected) {
        s.selected = true;
        // Focus belongs to the list widget; the selected row's cells report it only while the list
        // has it.
        if (list_ && list_->hasFocus()) s.focused = true;
      }
    }
    return s;
  }
  // Screen rectangle of the cell. The model holds client pixels, so the corner is mapped through
  // the viewport while the size is kept.
  QRect rect() const override {
    const TableModel* m = Model();
    const ListInterface* t = Table();
    if (m == nullptr || t == nullptr || !isValid() || t->Viewport() == nullptr) return {};
    const TableModel::Column& c = m->columns[static_cast<size_t>(column_)];
    // Both ends are inclusive: left 10 and right 19 give a width of 10.
    const int width = c.right - c.left + 1;
    QRect local;
    if (row_ < 0) {
      // The header takes the space from the top of the client area down to the first row; with no
      // rows its height is 0.
      local = QRect(c.left, 0, width, m->rows.empty() ? 0 : m->rows.front().y);
    } else {
      const TableModel::Row& r = m->rows[static_cast<size_t>(row_)];
      local = QRect(c.left, r.y, width, r.height);
    }
    return QRect(t->Viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  // The explicit static_cast matters: with several base classes each interface sits at its own
  // offset, and the caller turns the void pointer straight back into the type it asked for.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    // Headers offer no action, since there is no row to select.
    if (type == QAccessible::ActionInterface && row_ >= 0)
      return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Table cell.
  bool isSelected() const override { return state().selected; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return column_; }
  // A header reports row 0, because its internal -1 is not a table row.
  int rowIndex() const override { return row_ < 0 ? 0 : row_; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    const ListInterface* t = Table();
    if (t == nullptr || row_ < 0) return {};
    QAccessibleInterface* header = t->Cell(-1, column_);
    return header != nullptr ? QList<QAccessibleInterface*>{header}
                             : QList<QAccessibleInterface*>{};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  QAccessibleInterface* table() const override {
    return QAccessible::queryAccessibleInterface(list_);
  }

  // Choosing a cell selects its row.
  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  // Selecting can make the list replace its table and delete this cell, so nothing of the cell may
  // be touched after selectRow.
  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    if (ListInterface* t = Table()) t->selectRow(row_);
  }

 private:
  // Looked up each time instead of stored, because a role change deletes the list's interface. The
  // cast gives null when the widget is no longer described as a table, and the callers then answer
  // as an invalid cell.
  ListInterface* Table() const {
    if (!list_) return nullptr;
    return dynamic_cast<ListInterface*>(QAccessible::queryAccessibleInterface(list_));
  }
  const TableModel* Model() const {
    const ListInterface* t = Table();
    return t != nullptr ? t->Model() : nullptr;
  }

  // Becomes null by itself when the widget is destroyed, which a cell may outlive.
  QPointer<QWidget> list_;
  // Index into the current page's rows, or -1 for the column header.
  int row_;
  int column_;
};

// ---- The list ---------------------------------------------------------------------------

ListInterface::~ListInterface() {
  // When the program ends the toolkit deletes every interface itself, cells included.
  if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) return;
  // The cells are registered on their own, so deleting the list's interface would otherwise leave
  // them behind.
  ClearCells();
}

// Deletes through the toolkit, which owns the cells; a plain delete would leave their ids
// registered. Pointers to cells obtained earlier are dead afterwards.
void ListInterface::ClearCells() {
  for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
  cells_.clear();
}

void* ListInterface::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// Null until the engine has supplied a table, even if the role is already kTable; callers then
// report an empty list. The pointer is good only until the table is replaced.
const TableModel* ListInterface::Model() const {
  AccessibleStore* store = AccessibleStore::Of(widget());
  return store != nullptr && store->table ? &*store->table : nullptr;
}

// The widget that table coordinates refer to: for a scroll area its viewport, inside any frame and
// scroll bars.
QWidget* ListInterface::Viewport() const {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget())) return area->viewport();
  return widget();
}

// Makes cells on first request and returns the same one afterwards, which lets indexOfChild
// compare pointers. Row -1 is accepted and means the header; anything outside the table gives
// null.
QAccessibleInterface* ListInterface::Cell(int row, int column) const {
  const TableModel* m = Model();
  if (m == nullptr || column < 0 || column >= static_cast<int>(m->columns.size()) || row < -1 ||
      row >= static_cast<int>(m->rows.size())) {
    return nullptr;
  }
  const auto key = std::make_pair(row, column);
  if (auto it = cells_.find(key); it != cells_.end())
    return QAccessible::accessibleInterface(it->second);
  auto* cell = new CellInterface(widget(), row, column);
  cells_[key] = QAccessible::registerAccessibleInterface(cell);  // the toolkit owns it now
  return cell;
}

// The headers count as one extra row: 3 columns and 4 rows give 3 * (4 + 1) = 15 children.
int ListInterface::childCount() const {
  const TableModel* m = Model();
  if (m == nullptr) return 0;
  return static_cast<int>(m->columns.size() * (m->rows.size() + 1));
}

// Children run row by row, headers first. With 3 columns, index 7 gives row 7 / 3 - 1 = 1 and
// column 7 % 3 = 1. An index past the end becomes a row past the end, which Cell refuses.
QAccessibleInterface* ListInterface::child(int index) const {
  const int columns = columnCount();
  if (columns == 0 || index < 0) return nullptr;
  return Cell(index / columns - 1, index % columns);
}

// The inverse of child(): row 1, column 1 of 3 columns gives (1 + 1) * 3 + 1 = 7. Only cells
// already made are searched, as no other can be held by a caller.
int ListInterface::indexOfChild(const QAccessibleInterface* child) const {
  for (const auto& [key, id] : cells_) {
    if (QAccessible::accessibleInterface(id) == child)
      return (key.first + 1) * columnCount() + key.second;
  }
  return -1;
}

QAccessibleInterface* ListInterface::childAt(int x, int y) const {
  const TableModel* m = Model();
  if (m == nullptr || Viewport() == nullptr) return nullptr;
  const QPoint at = Viewport()->mapFromGlobal(QPoint(x, y));
  // -1 is the header, for a point above the first row or when there are no rows; -2 marks a point
  // at or below the first row's top that no row covers.
  int row = -1;
  if (!m->rows.empty() && at.y() >= m->rows.front().y) {
    row = -2;
    for (size_t r = 0; r < m->rows.size(); ++r) {
      if (at.y() >= m->rows[r].y && at.y() < m->rows[r].y + m->rows[r].height)
        row = static_cast<int>(r);
    }
  }
  if (row == -2) return nullptr;
  // Hidden columns never match, since no x is both >= left and <= right when right < left.
  for (size_t c = 0; c < m->columns.size(); ++c) {
    if (at.x() >= m->columns[c].left && at.x() <= m->columns[c].right)
      return Cell(row, static_cast<int>(c));
  }
  return nullptr;
}

// The first cell of the selected row stands for the whole row, as in the focus event TableChanged
// sends.
QAccessibleInterface* ListInterface::focusChild() const {
  const TableModel* m = Model();
  if (m == nullptr || m->selected < 0 || !widget()->hasFocus()) return nullptr;
  return Cell(m->selected, 0);
}

QAccessible::State ListInterface::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.focusable = true;
  return s;
}

QStringList ListInterface::actionNames() const {
  QStringList names = QAccessibleWidget::actionNames();
  for (const ListAction& a : kListActions) names.push_back(QString::fromLatin1(a.name));
  return names;
}

QString ListInterface::localizedActionDescription(const QString& name) const {
  for (const ListAction& a : kListActions) {
    if (name == QLatin1String(a.name)) return name;
  }
  return QAccessibleWidget::localizedActionDescription(name);
}

// A scroll action becomes a key press and release on the window. It ends here even if the widget
// is not registered, so the toolkit never sees these names.
void ListInterface::doAction(const QString& name) {
  NativeWindow* w = WindowOfWidget(widget());
  for (const ListAction& a : kListActions) {
    if (name == QLatin1String(a.name)) {
      if (w != nullptr) PressKey(*w, a.virtual_key, a.modifiers);
      return;
    }
  }
  QAccessibleWidget::doAction(name);
}

// Refuses -1, which Cell would take as the header row.
QAccessibleInterface* ListInterface::cellAt(int row, int column) const {
  return row < 0 ? nullptr : Cell(row, column);
}

int ListInterface::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> ListInterface::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (int row : selectedRows()) {
    for (int c = 0; c < columnCount(); ++c) cells.push_back(Cell(row, c));
  }
  return cells;
}

QString ListInterface::columnDescription(int column) const {
  const TableModel* m = Model();
  if (m == nullptr || column < 0 || column >= static_cast<int>(m->columns.size())) return {};
  return m->columns[static_cast<size_t>(column)].header;
}

int ListInterface::columnCount() const {
  const TableModel* m = Model();
  return m != nullptr ? static_cast<int>(m->columns.size()) : 0;
}

int ListInterface::rowCount() const {
  const TableModel* m = Model();
  return m != nullptr ? static_cast<int>(m->rows.size()) : 0;
}

int ListInterface::selectedRowCount() const { return selectedRows().size(); }

QList<int> ListInterface::selectedRows() const {
  const TableModel* m = Model();
  if (m == nullptr || m->selected < 0) return {};
  return {m->selected};
}

// The test for row >= 0 keeps row -1 from matching a selection of -1, which means none.
bool ListInterface::isRowSelected(int row) const {
  const TableModel* m = Model();
  return m != nullptr && row >= 0 && row == m->selected;
}

// Does not change the model's selection itself: it passes the request on, and the selection moves
// when the engine supplies a new table. True means the request was delivered.
bool ListInterface::selectRow(int row) {
  const TableModel* m = Model();
  NativeWindow* w = WindowOfWidget(widget());
  if (m == nullptr || w == nullptr || row < 0 || row >= static_cast<int>(m->rows.size()))
    return false;
  if (m->select_row) {
    // The callback is stored in the model it would replace, so it must only queue, not set a new
    // table directly.
    m->select_row(row);
    return true;
  }
  // A click in the middle of the row's first visible cell, as the user would click.
  const TableModel::Row& r = m->rows[static_cast<size_t>(row)];
  // Used when no column is visible. Otherwise a column from 10 to 19 gives 10 + 9 / 2 = 14, and a
  // row at y 20 of height 16 is clicked at 28.
  int x = 1;
  for (const TableModel::Column& c : m->columns) {
    if (c.right >= c.left) {
      x = c.left + (c.right - c.left) / 2;
      break;
    }
  }
  ClickAt(*w, QPoint(x, r.y + r.height / 2));
  return true;
}

// ---- Pictures, panels, texts, message boxes ----------------------------------------------

QString DrawnInterface::text(QAccessible::Text t) const {
  // A name the toolkit already finds, such as one set by the engine, wins; the fallbacks below
  // only fill an empty one.
  QString s = QAccessibleWidget::text(t);
  if (t == QAccessible::Name && s.isEmpty() && role() == QAccessible::StaticText) {
    if (NativeWindow* w = WindowOfWidget(widget())) s = StripMnemonic(ToQt(w->text));
  }
  // A picture without a name of its own is named by what it shows.
  if (t == QAccessible::Name && s.isEmpty() && role() == QAccessible::Graphic) {
    s = widget()->accessibleDescription();
  }
  return s;
}

// A tab page without a name of its own is named by its window text, without the key-letter mark.
QString PageInterface::text(QAccessible::Text t) const {
  QString s = QAccessibleWidget::text(t);
  if (t == QAccessible::Name && s.isEmpty()) {
    if (NativeWindow* w = WindowOfWidget(widget())) s = StripMnemonic(ToQt(w->text));
  }
  return s;
}

// The name falls back to the window title. The description, unless one was set, is gathered from
// the texts in the box at each call, so it follows their changes.
QString AlertInterface::text(QAccessible::Text t) const {
  QString s = QAccessibleWidget::text(t);
  if (t == QAccessible::Name && s.isEmpty()) s = widget()->windowTitle();
  if (t != QAccessible::Description || !s.isEmpty()) return s;
  // The texts the box shows, in order.
  NativeWindow* box = WindowOfWidget(widget());
  if (box == nullptr) return s;
  QStringList lines;
  for (WindowHandle h : Registry::Get().ChildrenOf(box->handle)) {
    NativeWindow* c = Lookup(h);
    if (c == nullptr || !c->outer) continue;
    const AccessibleRole r = EffectiveRole(*c);
    // Counts both the platform's static controls and texts the engine draws, which are custom
    // windows with the static text role. Others, such as buttons, are left out.
    if (r != AccessibleRole::kStaticText && c->kind != WindowKind::kStatic) continue;
    // Asking the child's interface instead of reading its window text lets a name set for it count
    // here too.
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c->outer)) {
      const QString line = i->text(QAccessible::Name);
      if (!line.isEmpty()) lines.push_back(line);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QAccessible::State AlertInterface::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.modal = true;
  return s;
}

// ---- Labels, changes and the factory -----------------------------------------------------

void ResetInterface(QWidget* widget) {
  // The query makes an interface if there is none yet. Once it is deleted, the next query reaches
  // the factory again, which looks at the role of that moment. For a list this also deletes its
  // cells.
  if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(widget)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
  }
}

// Must run after the new table is in the store. Does nothing when the widget's interface is not a
// list.
void TableChanged(QWidget* list) {
  auto* table = dynamic_cast<ListInterface*>(QAccessible::queryAccessibleInterface(list));
  if (table == nullptr) return;
  // Comes before the test for active tools and before the events: a tool that reacts to an event
  // by asking for cells gets ones made for the new table.
  table->ClearCells();
  if (!QAccessible::isActive()) return;
  QAccessibleTableModelChangeEvent reset(list, QAccessibleTableModelChangeEvent::ModelReset);
  QAccessible::updateAccessibility(&reset);
  const TableModel* m = table->Model();
  if (m != nullptr && m->selected >= 0 && list->hasFocus()) {
    if (QAccessibleInterface* cell = table->Cell(m->selected, 0)) {
      QAccessibleEvent focus(cell, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
}

// Ties a control to its label, as buddy where possible, else by copying the text as the name. A
// quiet call, made from the factory, never sets a name; it returns false when only a name would
// have done.
bool LabelControl(NativeWindow& control, NativeWindow* label, bool quietly) {
  // An earlier label lets go.
  if (QWidget* parent = control.outer->parentWidget()) {
    // Direct children are enough, because a buddy is only ever set below between widgets of the
    // same parent.
    for (QLabel* l : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (l->buddy() == control.outer) l->setBuddy(nullptr);
    }
  }
  // Setting a name tells assistive tools, which ask for the interface being made: the
  // factory names nothing.
  if (!quietly && !control.outer->accessibleName().isEmpty())
    control.outer->setAccessibleName(QString());
  // Without a label the work ends here, with the earlier one removed.
  if (label == nullptr || !label->outer) return true;
  auto* prompt = qobject_cast<QLabel*>(label->outer);
  // A label names its buddy and is reported as its label. The buddy makes the label
  // treat "&" as a key-letter mark, so a text that still holds one after the marks are
  // removed only gives the name.
  if (prompt != nullptr && prompt->parentWidget() == control.outer->parentWidget() &&
      !prompt->text().contains(QLatin1Char('&'))) {
    prompt->setBuddy(control.outer);
    return true;
  }
  if (quietly) return false;
  // A label text of "R && D" becomes the name "R & D".
  control.outer->setAccessibleName(StripMnemonic(ToQt(label->text)));
  return true;
}

namespace {

bool TakesPromptLabel(WindowKind kind) {
  return kind == WindowKind::kEdit || kind == WindowKind::kSpinBox ||
         kind == WindowKind::kMultiLineEdit || kind == WindowKind::kComboBox ||
         kind == WindowKind::kListBox;
}

// Lets the factory leave an existing label alone; LabelControl would otherwise detach it in favour
// of the preceding prompt.
bool HasBuddyLabel(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (parent == nullptr) return false;
  for (const QLabel* l : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (l->buddy() == widget) return true;
  }
  return false;
}

}  // namespace

// Must name each class AccessibleFactory can create. The polish watch deletes an interface not
// recognised here, so a class left out would be dropped and made again.
bool IsOurInterface(QAccessibleInterface* iface) {
  return dynamic_cast<ListInterface*>(iface) != nullptr ||
         dynamic_cast<DrawnInterface*>(iface) != nullptr ||
         dynamic_cast<AlertInterface*>(iface) != nullptr ||
         dynamic_cast<PageInterface*>(iface) != nullptr ||
         dynamic_cast<GroupingInterface*>(iface) != nullptr;
}

// Returning null passes the question on to the toolkit's own factories. That happens for
// unregistered widgets, for inner widgets that are not a window's outer one, and for controls that
// describe themselves.
QAccessibleInterface* AccessibleFactory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  NativeWindow* w = WindowOfWidget(widget);
  if (w == nullptr) return nullptr;
  switch (EffectiveRole(*w)) {
    case AccessibleRole::kTable: return new ListInterface(widget);
    case AccessibleRole::kPicture: return new DrawnInterface(widget, QAccessible::Graphic);
    case AccessibleRole::kPanel: return new DrawnInterface(widget, QAccessible::Pane);
    case AccessibleRole::kStaticText: return new DrawnInterface(widget, QAccessible::StaticText);
    case AccessibleRole::kGrouping: return new GroupingInterface(widget);
    case AccessibleRole::kAlert: return new AlertInterface(widget);
    case AccessibleRole::kAutomatic: break;
  }
  // The toolkit's own interface, once the control has the label it is named by.
  if (TakesPromptLabel(w->kind) && widget->accessibleName().isEmpty() && !HasBuddyLabel(widget)) {
    if (NativeWindow* prompt = PromptBefore(*w)) LabelControl(*w, prompt, true);
  }
  // Reached only with the automatic role, so a role set for a tab page takes precedence over this
  // interface.
  if (w->kind == WindowKind::kTab) return new PageInterface(widget);
  return nullptr;
}

}  // namespace cantaro::platform::gui::detail
