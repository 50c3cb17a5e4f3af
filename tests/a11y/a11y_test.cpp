// What assistive tools read from our windows, asked of the toolkit's accessibility layer
// as a screen reader's bridge asks it: roles, names, states, the list's table and the
// actions that drive it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

#include "platform/gui/accessible.h"
#include "platform/gui/gui.h"
#include "tests/gui/support.h"

namespace cantaro::platform::gui {
namespace {

using testing::GuiTest;
using testing::OnGuiThreadDo;
using testing::Spec;
using testing::WidgetOf;

// Values copied out of an accessibility interface on the GUI thread, so that the test can compare
// them afterwards without touching the interface itself. A default Node stands for "no such
// element".
struct Node {
  QAccessible::Role role = QAccessible::NoRole;
  std::string name;
  std::string description;
  QAccessible::State state;
  // Tells a missing element from one that merely has an empty name or no state set. A check that
  // expects a state to be false also passes on a default Node, so existence has to be checked
  // through this field.
  bool found = false;
};

// Must run on the GUI thread, inside OnGuiThreadDo, like Of and Find. A null interface is
// accepted, so the result of a failed Find can be passed in directly.
Node Read(QAccessibleInterface* i) {
  Node n;
  if (i == nullptr) return n;
  n.found = true;
  n.role = i->role();
  n.name = i->text(QAccessible::Name).toStdString();
  n.description = i->text(QAccessible::Description).toStdString();
  n.state = i->state();
  return n;
}

// The first descendant (depth first, `root` included) that matches.
QAccessibleInterface* Find(QAccessibleInterface* root,
                           const std::function<bool(QAccessibleInterface*)>& match, int depth = 0) {
  // The root has depth 0, so levels 0 to 30 are searched and anything deeper counts as not found.
  // The limit also ends the descent if a tree ever leads back into itself. A null child is handled
  // by the same test.
  if (root == nullptr || depth > 30) return nullptr;
  if (match(root)) return root;
  // Children are visited in index order and the first hit ends the search. Where two elements
  // match, the one that comes earlier in the tree is returned.
  for (int c = 0; c < root->childCount(); ++c) {
    if (QAccessibleInterface* hit = Find(root->child(c), match, depth + 1)) return hit;
  }
  return nullptr;
}

// The interface belongs to the toolkit and is not deleted here. Callers use it within the same
// OnGuiThreadDo call and take only plain values out of it.
QAccessibleInterface* Of(WindowHandle h) {
  return QAccessible::queryAccessibleInterface(WidgetOf(h));
}

Node ReadWindow(WindowHandle h) {
  return OnGuiThreadDo([&] { return Read(Of(h)); });
}

// Under `top`, the first interface of `role` named `name`.
Node ReadNamed(WindowHandle top, QAccessible::Role role, const std::string& name) {
  // The inner lambda may capture `role` and `name` by reference because OnGuiThreadDo returns the
  // lambda's result and so has finished with it before this function returns. Names are compared
  // exactly, as a screen reader gets them: "Exit", not "E&xit".
  return OnGuiThreadDo([&] {
    return Read(Find(Of(top), [&](QAccessibleInterface* i) {
      return i->role() == role && i->text(QAccessible::Name).toStdString() == name;
    }));
  });
}

class AccessibleTest : public GuiTest {
 protected:
  // The accessibility layer is installed after the base set-up and before the first window is
  // made, the order the probe program follows too. Each test then starts with one top-level window
  // to hang its controls on.
  void SetUp() override {
    GuiTest::SetUp();
    InstallAccessibility();
    top_ = MakeTopLevel({50, 50, 500, 400});
  }
  WindowHandle top_ = kNoWindow;
};

// Covers a mark inside a word ("Cl&ose"), a mark at the start ("&Loud"), a text without any mark,
// and a doubled mark, which stands for one real ampersand: "Rock && Roll" must read "Rock & Roll".
TEST_F(AccessibleTest, StandardControlsAreNamedByTheirTextsWithoutKeyLetterMarks) {
  struct Case {
    WindowKind kind;
    const char* class_name;
    const char* text;
    QAccessible::Role role;
    const char* name;
  };
  const Case cases[] = {
      {WindowKind::kButton, "OrvButton", "Cl&ose", QAccessible::Button, "Close"},
      {WindowKind::kRadioButton, "OrvRadio", "7\" Single", QAccessible::RadioButton, "7\" Single"},
      {WindowKind::kCheckBox, "OrvCheck", "&Loud", QAccessible::CheckBox, "Loud"},
      {WindowKind::kGroupBox, "OrvOption", "&Media", QAccessible::Grouping, "Media"},
      {WindowKind::kStatic, "OrvString", "Rock && Roll", QAccessible::StaticText, "Rock & Roll"},
  };
  // The controls all get the same rectangle. That does no harm, since each is read through its own
  // handle and not by its position.
  for (const Case& c : cases) {
    const WindowHandle h = Make(Spec(c.kind, c.class_name, top_, {10, 10, 120, 40}, c.text));
    const Node n = ReadWindow(h);
    EXPECT_EQ(n.role, c.role) << c.text;
    EXPECT_EQ(n.name, c.name) << c.text;
  }
  // SetUp passes only a rectangle, so this title is the one MakeTopLevel gives the window.
  EXPECT_EQ(ReadWindow(top_).name, "Test window");
  EXPECT_EQ(ReadWindow(top_).role, QAccessible::Window);
  const WindowHandle progress =
      Make(Spec(WindowKind::kProgressBar, "OrvProgress", top_, {10, 60, 120, 14}));
  EXPECT_EQ(ReadWindow(progress).role, QAccessible::ProgressBar);

  // An MDI child is named by its title.
  const WindowHandle frame =
      Make(Spec(WindowKind::kFrame, "OrvWinClass2", kNoWindow, {0, 0, 500, 400}, "Cantaro Pro",
                kStyleVisible | kStyleCaption));
  // The MDI child hangs below the client window, not directly below the frame, so finding it from
  // the frame also shows that the tree is connected through the client.
  const WindowHandle client = Make(Spec(WindowKind::kMdiClient, "MDICLIENT", frame));
  const WindowHandle child =
      Make(Spec(WindowKind::kMdiChild, "OrvWinClass3", client, {0, 0, 300, 200},
                "Browse Cantaro Pro Database", kStyleVisible | kStyleCaption));
  EXPECT_EQ(ReadWindow(child).name, "Browse Cantaro Pro Database");
  // The role is taken from the child itself, so this line does not fix which role an MDI child
  // has. It checks only that the same name and role can be reached from the frame.
  EXPECT_TRUE(ReadNamed(frame, ReadWindow(child).role, "Browse Cantaro Pro Database").found);
}

TEST_F(AccessibleTest, StatesDisabledHiddenCheckedDefaultAndFocused) {
  const WindowHandle off = Make(Spec(WindowKind::kButton, "OrvButton", top_, {10, 10, 80, 20},
                                     "&Delete", kStyleVisible | kStyleDisabled));
  // Style 0 leaves out kStyleVisible, so the button exists but is not shown. It must still have an
  // interface, one that reports itself invisible.
  const WindowHandle hidden =
      Make(Spec(WindowKind::kButton, "OrvButton", top_, {10, 40, 80, 20}, "&Add", 0));
  const WindowHandle ok = Make(Spec(WindowKind::kButton, "OrvButton", top_, {10, 70, 80, 20}, "&OK",
                                    kStyleVisible | kStyleDefaultButton));
  const WindowHandle cd =
      Make(Spec(WindowKind::kRadioButton, "OrvRadio", top_, {10, 100, 80, 20}, "CD"));
  // The value 1 checks the radio button, which the checked state must reflect below.
  SetValue(cd, 1);
  EXPECT_TRUE(ReadWindow(off).state.disabled);
  EXPECT_FALSE(ReadWindow(ok).state.disabled);
  EXPECT_TRUE(ReadWindow(hidden).state.invisible);
  EXPECT_TRUE(ReadWindow(ok).state.defaultButton);
  EXPECT_FALSE(ReadWindow(off).state.defaultButton);
  EXPECT_TRUE(ReadWindow(cd).state.checked);
  // The state is read again after the change to show that it follows the window and is not fixed
  // when the window is created.
  Enable(off, true);
  EXPECT_FALSE(ReadWindow(off).state.disabled);
  Activate(top_);
  SetFocus(ok);
  // Whether the window really gets the focus depends on the desktop the test runs on. Without the
  // focus the lambda yields true and nothing is compared; with it, the accessible state must agree
  // with the widget.
  const bool focused =
      OnGuiThreadDo([&] { return WidgetOf(ok)->hasFocus() ? Read(Of(ok)).state.focused : true; });
  EXPECT_TRUE(focused);
}

// The order in which the windows are made is part of this test: an entry takes its name from the
// prompt made right before it. Inserting a control between a prompt and its entry changes the
// result.
TEST_F(AccessibleTest, EntriesAndSpinBoxesAreNamedByThePromptBeforeThem) {
  Make(Spec(WindowKind::kStatic, "OrvPrompt", top_, {5, 10, 60, 12}, "&Artist:"));
  const WindowHandle artist = Make(Spec(WindowKind::kEdit, "OrvEdit", top_, {70, 10, 120, 14}));
  Make(Spec(WindowKind::kStatic, "OrvPrompt", top_, {5, 30, 60, 12}, "&Copies:"));
  const WindowHandle copies = Make(Spec(WindowKind::kSpinBox, "OrvSpin", top_, {70, 30, 60, 14}));
  // A plain string is not a prompt: the entry after it has no name.
  Make(Spec(WindowKind::kStatic, "OrvString", top_, {5, 50, 60, 12}, "Note"));
  const WindowHandle unnamed = Make(Spec(WindowKind::kEdit, "OrvEdit", top_, {70, 50, 120, 14}));
  // A prompt that is not right before the entry does not name it either; an explicit
  // label does.
  const WindowHandle title =
      Make(Spec(WindowKind::kStatic, "OrvPrompt", top_, {5, 70, 60, 12}, "&Title:"));
  // This button comes between the "&Title:" prompt and its entry in creation order. The entry
  // still lies just right of the prompt on the same line (x 70, y 70), so the empty name expected
  // below shows that position alone does not count.
  Make(Spec(WindowKind::kButton, "OrvButton", top_, {200, 70, 60, 14}, "&Go"));
  const WindowHandle later = Make(Spec(WindowKind::kEdit, "OrvEdit", top_, {70, 70, 120, 14}));

  // The multi-line entry follows the same rule as the single-line one and the spin box.
  Make(Spec(WindowKind::kStatic, "OrvPrompt", top_, {5, 90, 60, 12}, "&Notes:"));
  const WindowHandle notes =
      Make(Spec(WindowKind::kMultiLineEdit, "OrvText", top_, {70, 90, 120, 60}));
  EXPECT_EQ(ReadWindow(notes).name, "Notes:");
  EXPECT_EQ(ReadWindow(artist).role, QAccessible::EditableText);
  EXPECT_EQ(ReadWindow(artist).name, "Artist:");
  EXPECT_EQ(ReadWindow(copies).name, "Copies:");
  EXPECT_EQ(ReadWindow(unnamed).name, "");
  EXPECT_EQ(ReadWindow(later).name, "");
  SetAccessibleLabel(later, title);
  EXPECT_EQ(ReadWindow(later).name, "Title:");
  // The prompt is reported as the entry's label.
  const bool labelled = OnGuiThreadDo([&] {
    // Each relation is a pair of the other interface and the kind of relation. Asking for
    // QAccessible::Label gives the elements that label this entry, so a reader can get to the
    // prompt itself and not just its text.
    for (const auto& [other, relation] : Of(later)->relations(QAccessible::Label)) {
      if (other->text(QAccessible::Name) == QStringLiteral("Title:")) return true;
    }
    return false;
  });
  EXPECT_TRUE(labelled);
  // The label is still set at this point, so the result shows that an explicit name wins over it.
  // The key-letter mark is removed from an explicit name as well.
  SetAccessibleName(later, "Song &title");
  EXPECT_EQ(ReadWindow(later).name, "Song title");
}

TEST_F(AccessibleTest, SheetTabsAndMenusAreNamedWithoutKeyLetterMarks) {
  const WindowHandle sheet = Make(Spec(WindowKind::kSheet, "OrvSheet", top_, {0, 0, 300, 200}));
  const WindowHandle general = Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "&General"));
  // No handle is kept for this tab, so it can only be found by role and name from the top window,
  // the way a reader walking the tree meets it.
  Make(Spec(WindowKind::kTab, "OrvTab", sheet, {}, "&Notes"));
  EXPECT_TRUE(ReadNamed(top_, QAccessible::PageTab, "General").found);
  EXPECT_TRUE(ReadNamed(top_, QAccessible::PageTab, "Notes").found);
  EXPECT_EQ(ReadWindow(general).name, "General") << ReadWindow(general).role;

  WindowSpec frame = Spec(WindowKind::kFrame, "OrvWinClass2", kNoWindow, {60, 60, 400, 300},
                          "Cantaro Pro", kStyleVisible | kStyleCaption | kStyleSystemMenu);
  const WindowHandle f = Make(frame);
  const WindowHandle bar = CreateMenuBar(f);
  const WindowHandle file = AppendMenu(bar, "&File");
  (void)AppendMenuItem(file, MenuItemSpec::Command("&Print Setup ...", 16383));
  // The enabled, checkable and checked fields are set before the item is appended, because
  // AppendMenuItem is given the finished specification.
  MenuItemSpec exit = MenuItemSpec::Command("E&xit", 16382);
  exit.enabled = false;
  (void)AppendMenuItem(file, exit);
  MenuItemSpec check = MenuItemSpec::Command("&Loud", 16381);
  check.checkable = true;
  check.checked = true;
  (void)AppendMenuItem(file, check);
  EXPECT_EQ(ReadWindow(f).name, "Cantaro Pro");
  // No menu is opened here: the items below "File" have to be found while it is closed.
  EXPECT_TRUE(ReadNamed(f, QAccessible::MenuItem, "File").found);
  EXPECT_TRUE(ReadNamed(f, QAccessible::MenuItem, "Print Setup ...").found);
  EXPECT_TRUE(ReadNamed(f, QAccessible::MenuItem, "Exit").state.disabled);
  EXPECT_TRUE(ReadNamed(f, QAccessible::MenuItem, "Loud").state.checked);
  EXPECT_FALSE(ReadNamed(f, QAccessible::MenuItem, "Print Setup ...").state.disabled);
  // Pressing an item through its action chooses it.
  sink_.Clear();
  OnGuiThreadDo([&] {
    QAccessibleInterface* item = Find(Of(f), [](QAccessibleInterface* i) {
      return i->role() == QAccessible::MenuItem &&
             i->text(QAccessible::Name) == QStringLiteral("Print Setup ...");
    });
    // If the item is missing nothing is pressed, and the wait below then reports the failure
    // instead of the test crashing on a null pointer.
    if (item != nullptr)
      item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
  // A menu command arrives with the frame as its window and the item's identifier as its command.
  // A button, in the message box test, reports itself as the window.
  auto chosen = sink_.WaitFor(testing::Is(NativeEventType::kCommand, f));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->command, 16383);
}

// Column bounds include both ends: 0 to 99 is 100 wide, while "Hidden", 200 to 199, has width 199
// - 200 + 1 = 0 and the next column also starts at 200. Rows carry their cells, top and height, so
// row 2 covers y 44 to 57. Several expectations below depend on these numbers.
AccessibleTable SongPage() {
  AccessibleTable t;
  t.columns = {
      {"Artist", 0, 99}, {"Title", 100, 199}, {"Hidden", 200, 199}, {"Release Date", 200, 299}};
  t.rows = {{{"Abba", "Waterloo", "", "6/04/74"}, 16, 14},
            {{"Beatles", "Help!", "", "23/07/65"}, 30, 14},
            {{"Cream", "Crossroads", "", ""}, 44, 14}};
  t.selected = 1;
  return t;
}

// The counts start at -1 so that a window that is no table (-1) can be told from an empty table
// (0).
struct TableRead {
  int rows = -1, columns = -1;
  std::string cell, header, description, header_of_cell;
  bool selected_1 = false, selected_0 = false, cell_selected = false, hidden_invisible = false;
  QAccessible::Role role = QAccessible::NoRole;
  int children = -1;
};

// Gathers everything in one visit to the GUI thread, so the values belong to one state of the
// table. `row` and `column` choose the cell, and `column` also chooses the header; the selection
// and the hidden cell are read at fixed places.
TableRead ReadTable(WindowHandle list, int row, int column) {
  return OnGuiThreadDo([&] {
    TableRead r;
    QAccessibleInterface* i = Of(list);
    r.role = i->role();
    QAccessibleTableInterface* t = i->tableInterface();
    // Only the role is filled in when the window has no table interface.
    if (t == nullptr) return r;
    r.rows = t->rowCount();
    r.columns = t->columnCount();
    r.children = i->childCount();
    if (QAccessibleInterface* cell = t->cellAt(row, column)) {
      r.cell = cell->text(QAccessible::Name).toStdString();
      r.cell_selected = cell->state().selected;
      const auto headers = cell->tableCellInterface()->columnHeaderCells();
      if (!headers.isEmpty())
        r.header_of_cell = headers.front()->text(QAccessible::Name).toStdString();
    }
    r.description = t->columnDescription(column).toStdString();
    // The headers are the table's first children, so the child with index `column` is that
    // column's header. With no columns there is no such child and the name stays empty.
    if (QAccessibleInterface* first = i->child(column))
      r.header = first->text(QAccessible::Name).toStdString();
    r.selected_0 = t->isRowSelected(0);
    r.selected_1 = t->isRowSelected(1);
    // Column 2 is the zero-width "Hidden" column of SongPage, whichever cell the caller asked for.
    if (QAccessibleInterface* hidden = t->cellAt(0, 2))
      r.hidden_invisible = hidden->state().invisible;
    return r;
  });
}

TEST_F(AccessibleTest, ListExposesHeadersRowsOfThePageAndTheSelectedRow) {
  const WindowHandle list = Make(Spec(WindowKind::kCustom, "OrvList", top_, {10, 10, 320, 120}));
  // Before the engine has told anything: an empty table.
  TableRead before = ReadTable(list, 0, 0);
  EXPECT_EQ(before.role, QAccessible::Table);
  EXPECT_EQ(before.rows, 0);
  EXPECT_EQ(before.children, 0);

  SetAccessibleTable(list, SongPage());
  TableRead r = ReadTable(list, 1, 3);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(r.columns, 4);
  EXPECT_EQ(r.children, 16);  // the headers, then three rows of four cells
  EXPECT_EQ(r.cell, "23/07/65");
  EXPECT_EQ(r.header, "Release Date");
  EXPECT_EQ(r.description, "Release Date");
  EXPECT_EQ(r.header_of_cell, "Release Date");
  EXPECT_TRUE(r.selected_1);
  EXPECT_FALSE(r.selected_0);
  EXPECT_TRUE(r.cell_selected);
  EXPECT_TRUE(r.hidden_invisible);  // a column of width 0 shows no cell

  // The next page: the cells read the new rows, the highlight moved.
  AccessibleTable next = SongPage();
  // After the erase the rows are Beatles and Cream, so rows[1] is the former third row, whose
  // artist becomes "Doors". Reading "Doors" at row 1 proves that no cell of the old page is kept.
  next.rows.erase(next.rows.begin());
  next.rows[1].cells[0] = "Doors";
  next.selected = 0;
  SetAccessibleTable(list, next);
  TableRead after = ReadTable(list, 1, 0);
  EXPECT_EQ(after.rows, 2);
  EXPECT_EQ(after.cell, "Doors");
  EXPECT_FALSE(after.selected_1);
  EXPECT_TRUE(after.selected_0);
  // A cell outside the page is none.
  EXPECT_EQ(ReadTable(list, 5, 0).cell, "");

  // Rows short of cells read empty cells; a selection outside the page is none.
  AccessibleTable odd = SongPage();
  // Row 0 keeps only its artist, so its cell in column 3 is missing, and row 1 gets a fifth cell
  // for four columns. The column count must stay 4, since the headers decide it and not the rows.
  odd.rows[0].cells.resize(1);
  odd.rows[1].cells.push_back("extra");
  odd.selected = 7;
  SetAccessibleTable(list, odd);
  TableRead short_row = ReadTable(list, 0, 3);
  EXPECT_EQ(short_row.cell, "");
  EXPECT_FALSE(short_row.selected_0);
  EXPECT_FALSE(short_row.selected_1);
  EXPECT_EQ(short_row.columns, 4);

  // Any window the engine draws becomes a table when it is given one.
  const WindowHandle other = Make(Spec(WindowKind::kCustom, "OrvDraw", top_, {10, 140, 100, 60}));
  // The role is checked before the table is given, so that the later reading shows the change.
  EXPECT_NE(ReadWindow(other).role, QAccessible::Table);
  SetAccessibleTable(other, SongPage());
  EXPECT_EQ(ReadTable(other, 2, 1).cell, "Crossroads");
  EXPECT_EQ(ReadTable(other, 2, 1).role, QAccessible::Table);
}

TEST_F(AccessibleTest, SelectingARowClicksItAndScrollActionsPressTheKeys) {
  const WindowHandle list = Make(Spec(WindowKind::kCustom, "OrvList", top_, {10, 10, 320, 120}));
  SetAccessibleTable(list, SongPage());
  sink_.Clear();
  // The call reports only that the row could be chosen. The choice itself travels as an ordinary
  // left click in the sink, at window coordinates: x = (0 + 99) / 2 = 49, y = 44 + 14 / 2 = 51.
  const bool chosen = OnGuiThreadDo([&] { return Of(list)->tableInterface()->selectRow(2); });
  EXPECT_TRUE(chosen);
  auto down = sink_.WaitFor(testing::Is(NativeEventType::kMouseDown, list));
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->button, kButtonLeft);
  EXPECT_EQ(down->point.x, 49);  // the middle of the first cell
  EXPECT_EQ(down->point.y, 44 + 7);
  EXPECT_TRUE(sink_.WaitFor(testing::Is(NativeEventType::kMouseUp, list)).has_value());

  // A row beyond the page cannot be chosen: nothing is clicked.
  sink_.Clear();
  // The page has rows 0 to 2, so 3 is the first index beyond it.
  EXPECT_FALSE(OnGuiThreadDo([&] { return Of(list)->tableInterface()->selectRow(3); }));

  // Choosing a cell is choosing its row.
  OnGuiThreadDo([&] {
    // The cell is in column 1, but only the row matters: the click must land in row 0, at y = 16 +
    // 7 = 23.
    QAccessibleInterface* cell = Of(list)->tableInterface()->cellAt(0, 1);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
  auto click = sink_.WaitFor(testing::Is(NativeEventType::kMouseDown, list));
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->point.y, 16 + 7);

  const struct {
    const char* action;
    int key;
  } keys[] = {{"Scroll Up", kVkUp},   {"Scroll Down", kVkDown}, {"Page Up", kVkPrior},
              {"Page Down", kVkNext}, {"Scroll Top", kVkHome},  {"Scroll Bottom", kVkEnd}};
  // Ties this list to the engine's: a scroll action added there must be added here with its key,
  // or the test fails.
  EXPECT_EQ(AccessibleScrollActions().size(), std::size(keys));
  for (const auto& k : keys) {
    sink_.Clear();
    const bool offered = OnGuiThreadDo([&] {
      // The name is looked up first, so an action that is not offered is reported by name instead
      // of showing only as a key that never arrives.
      QAccessibleActionInterface* a = Of(list)->actionInterface();
      if (a == nullptr || !a->actionNames().contains(QString::fromLatin1(k.action))) return false;
      a->doAction(QString::fromLatin1(k.action));
      return true;
    });
    EXPECT_TRUE(offered) << k.action;
    auto key = sink_.WaitFor(testing::Is(NativeEventType::kKeyDown, list));
    ASSERT_TRUE(key.has_value()) << k.action;
    EXPECT_EQ(key->key, k.key) << k.action;
  }

  // An engine that selects rows itself is asked instead of clicking.
  std::atomic<int> asked{-1};
  AccessibleTable own = SongPage();
  own.select_row = [&](int row) { asked = row; };
  SetAccessibleTable(list, own);
  sink_.Clear();
  EXPECT_TRUE(OnGuiThreadDo([&] { return Of(list)->tableInterface()->selectRow(0); }));
  EXPECT_EQ(asked.load(), 0);
  EXPECT_TRUE(sink_.Matching(testing::Is(NativeEventType::kMouseDown, list)).empty());
}

TEST_F(AccessibleTest, PicturesPanelsAndTextsOfOurDrawing) {
  const WindowHandle image = Make(Spec(WindowKind::kCustom, "OrvImage", top_, {10, 10, 100, 60}));
  const WindowHandle panel = Make(Spec(WindowKind::kCustom, "OrvPanel", top_, {0, 0, 200, 80}));
  const WindowHandle text =
      Make(Spec(WindowKind::kCustom, "OrvString", top_, {10, 90, 200, 20}, "Saved &songs"));
  // A class without a picture role of its own, so that the role set further down visibly makes the
  // difference.
  const WindowHandle other = Make(Spec(WindowKind::kCustom, "OrvBox", top_, {10, 120, 20, 20}));
  SetAccessibleDescription(image, "Cantaro Pro");
  EXPECT_EQ(ReadWindow(image).role, QAccessible::Graphic);
  EXPECT_EQ(ReadWindow(image).description, "Cantaro Pro");
  EXPECT_EQ(ReadWindow(image).name, "Cantaro Pro");  // named by what it shows
  EXPECT_EQ(ReadWindow(panel).role, QAccessible::Pane);
  EXPECT_EQ(ReadWindow(text).role, QAccessible::StaticText);
  EXPECT_EQ(ReadWindow(text).name, "Saved songs");
  // A role given by the engine replaces the one of the class.
  EXPECT_NE(ReadWindow(other).role, QAccessible::Graphic);
  SetAccessibleRole(other, AccessibleRole::kPicture);
  SetAccessibleName(other, "Frame");
  EXPECT_EQ(ReadWindow(other).role, QAccessible::Graphic);
  EXPECT_EQ(ReadWindow(other).name, "Frame");
}

// The class "OrvMessage" makes the window an alert where an ordinary top-level window has the role
// Window. Its description is the text of the string control inside it, line break included.
TEST_F(AccessibleTest, MessageBoxIsAnAlertWithItsTextAndButtons) {
  WindowSpec box =
      Spec(WindowKind::kTopLevel, "OrvMessage", top_, {100, 100, 300, 120}, "Confirm Delete",
           kStyleVisible | kStyleCaption | kStyleSystemMenu | kStyleModal);
  const WindowHandle b = Make(box);
  Make(Spec(WindowKind::kCustom, "OrvString", b, {10, 10, 280, 30},
            "Are you sure you want to delete\nthis song?"));
  // The last argument is the button's command identifier, 1 for Yes and 2 for No. The press below
  // must deliver 1.
  const WindowHandle yes = Make(Spec(WindowKind::kButton, "OrvButton", b, {40, 80, 60, 20}, "&Yes",
                                     kStyleVisible | kStyleDefaultButton, 1));
  Make(Spec(WindowKind::kButton, "OrvButton", b, {120, 80, 60, 20}, "&No", kStyleVisible, 2));
  const Node n = ReadWindow(b);
  EXPECT_EQ(n.role, QAccessible::AlertMessage);
  EXPECT_EQ(n.name, "Confirm Delete");
  EXPECT_EQ(n.description, "Are you sure you want to delete\nthis song?");
  EXPECT_TRUE(n.state.modal);
  EXPECT_TRUE(ReadNamed(b, QAccessible::Button, "Yes").state.defaultButton);
  EXPECT_TRUE(ReadNamed(b, QAccessible::Button, "No").found);
  // Pressing a button through its action is pressing it.
  sink_.Clear();
  OnGuiThreadDo(
      [&] { Of(yes)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); });
  auto pressed = sink_.WaitFor(testing::Is(NativeEventType::kCommand, yes));
  ASSERT_TRUE(pressed.has_value());
  EXPECT_EQ(pressed->command, 1);
}

// The zones are addressed by index, 0 and 1, and have no window handles in this test, so their
// texts are searched for from the top window.
TEST_F(AccessibleTest, StatusBarZonesAreReadableTexts) {
  SetStatusBar(top_, {-1, 80});
  SetStatusText(top_, 0, "Browsing Records");
  SetStatusText(top_, 1, "12 songs");
  EXPECT_TRUE(ReadNamed(top_, QAccessible::StaticText, "Browsing Records").found);
  EXPECT_TRUE(ReadNamed(top_, QAccessible::StaticText, "12 songs").found);
}

TEST_F(AccessibleTest, PopupMenuItemsWithGreyedAndCheckedStates) {
  // The menu is modal: it is read while it is open, then dismissed.
  struct Item {
    std::string name;
    bool disabled, checked;
  };
  std::vector<Item> seen;
  OnGuiThreadDo([&] {
    // The timer has to be started before ShowPopupMenu, which does not return while the menu is
    // open. It is started on the GUI thread and fires there, while the menu handles events. `seen`
    // may be captured by reference because the test stays inside ShowPopupMenu until the menu is
    // closed.
    QTimer::singleShot(50, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      if (popup == nullptr) return;
      QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
      for (int c = 0; menu != nullptr && c < menu->childCount(); ++c) {
        QAccessibleInterface* item = menu->child(c);
        // Separators are left out, so four items give three entries and seen[2] is items[3].
        if (item->role() == QAccessible::Separator) continue;
        seen.push_back({item->text(QAccessible::Name).toStdString(), bool(item->state().disabled),
                        bool(item->state().checked)});
      }
      // Closing the menu without a choice lets ShowPopupMenu return 0, which is why the commands
      // are numbered from 1.
      static_cast<QMenu*>(popup)->close();
    });
  });
  std::vector<PopupItem> items = {PopupItem::Command("&Add", 1), PopupItem::Command("&Change", 2),
                                  PopupItem::Separator(), PopupItem::Command("Page Width", 3)};
  items[1].enabled = false;
  items[3].checked = true;
  EXPECT_EQ(ShowPopupMenu(top_, items, Point{120, 120}), 0);
  // Stops the test here if the menu was not read in full, since the lines below index into `seen`.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].name, "Add");
  EXPECT_FALSE(seen[0].disabled);
  EXPECT_EQ(seen[1].name, "Change");
  EXPECT_TRUE(seen[1].disabled);
  EXPECT_EQ(seen[2].name, "Page Width");
  EXPECT_TRUE(seen[2].checked);
}

}  // namespace
}  // namespace cantaro::platform::gui
