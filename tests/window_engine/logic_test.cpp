// The engine's rules that need no window: event names, key codes, list formats and
// their layout, immediate-list keys, scroll ranges, entry and spin checks, pop-up menu
// texts and message-box layout.
#include <gtest/gtest.h>

#include "platform/gui/types.h"
#include "values/messages.h"
#include "values/picture.h"
#include "window/controls/entry_check.h"
#include "window/controls/list_format.h"
#include "window/controls/list_model.h"
#include "window/controls/message_layout.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/engine/popup_menu.h"

namespace cantaro::window {
namespace {

namespace gui = platform::gui;

// The table has gaps: 0x207 and 0x212 lie between named codes, and an unused code gives an empty
// name, not an error. Field events include codes from both sides of 0x100 (0x1c and 0x101), while
// 0x201 is not one, so a test for small codes alone would be wrong.
TEST(EventNames, NamesFromTheTableAndNoneForUnusedCodes) {
  EXPECT_EQ(EventName(0x01), "EVENT:Accepted");
  EXPECT_EQ(EventName(0x15), "EVENT:TabChanging");
  EXPECT_EQ(EventName(0x101), "EVENT:Selected");
  EXPECT_EQ(EventName(0x20c), "EVENT:DDErequest");
  EXPECT_EQ(EventName(0x234), "EVENT:Iconized");
  EXPECT_EQ(EventName(0x207), "");
  EXPECT_EQ(EventName(0x212), "");
  EXPECT_TRUE(IsFieldEvent(0x1c));
  EXPECT_TRUE(IsFieldEvent(0x101));
  EXPECT_FALSE(IsFieldEvent(0x201));
}

TEST(KeyCodes, ModifierBitsAndReplacingTheLowBits) {
  // The low byte is the virtual key and the modifiers are added above it: Shift 0x100, Control
  // 0x200, Alt 0x400. Control and Shift with 0x22 therefore give 0x322.
  EXPECT_EQ(KeyCodeFor(gui::kVkReturn, gui::kModControl), 0x20D);
  EXPECT_EQ(KeyCodeFor(gui::kVkNext, gui::kModControl | gui::kModShift), 0x322);
  EXPECT_EQ(KeyCodeFor('A', gui::kModAlt), 0x441);
  // Both the key and its modifiers are replaced and only the higher bits stay: from 0x120D the
  // 0x20D goes, 0x1000 is kept, and 0x02 is put in.
  EXPECT_EQ(ReplaceKeyCode(0x1000 | 0x20D, 0x02), 0x1002);
  // The round trip must keep the case of a letter, so a typed character cannot be reduced to its
  // virtual key, which is the same for q and Q.
  EXPECT_EQ(KeyCharacter(KeyCodeForCharacter('q')), 'q');
  EXPECT_EQ(KeyCharacter(KeyCodeForCharacter('Q')), 'Q');
  EXPECT_EQ(KeyCharacter(0x241), 0);  // Ctrl+A types nothing
}

// ---- List formats ---------------------------------------------------------------------

TEST(ListFormat, BrowseColumnCarriesEveryPart) {
  // The parts in order: width 80, left justified with indent 2, a right border (|), resizable (M),
  // the header between tildes with its own justification and indent, and the picture.
  auto format = ParseListFormat("80L(2)|M~Artist~L(2)@s30@");
  ASSERT_TRUE(format);
  ASSERT_EQ(format->columns.size(), 1u);
  const ListColumn& c = format->columns[0];
  EXPECT_EQ(c.width, 80);
  EXPECT_EQ(c.justify, Justify::kLeft);
  EXPECT_EQ(c.indent, 2);
  EXPECT_EQ(c.flags, column_flag::kRightBorder | column_flag::kResizable);
  EXPECT_EQ(c.header, "Artist");
  EXPECT_EQ(c.header_justify, Justify::kLeft);
  EXPECT_EQ(c.header_indent, 2);
  // The picture keeps both of its @ signs, while its kind is given in upper case although the
  // format says s.
  EXPECT_EQ(c.picture, "@s30@");
  EXPECT_EQ(c.picture_kind, 'S');
  EXPECT_EQ(c.field, 1);
}

// The expected numbers lie flat, three for each column, and 0 stands for a column that has no such
// field.
struct FieldCase {
  const char* name;
  const char* format;
  std::vector<int> fields;  // per column: field, colour field, icon field
};

TEST(ListFormat, FieldNumberingTable) {
  // A column's extra fields are numbered straight after its data field, and the next column goes
  // on from there. In "10L*I10L" the data is field 1, the colours take 2 to 5, the icon is 6 and
  // the second column starts at 7. The tree's extra field shows only in the gap before the next
  // column (1, then 3). Of the lower-case attributes only i uses up a field.
  const FieldCase cases[] = {
      {"plain columns count on", "10L10L10L", {1, 0, 0, 2, 0, 0, 3, 0, 0}},
      {"colours then icon", "10L*I10L", {1, 2, 6, 7, 0, 0}},
      {"explicit field moves the counter", "10L#3#10L", {3, 0, 0, 4, 0, 0}},
      {"tree takes a field", "10LT(L1)10L", {1, 0, 0, 3, 0, 0}},
      {"lower-case attributes", "10Lmfsi10L", {1, 0, 2, 3, 0, 0}},
  };
  for (const FieldCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    auto format = ParseListFormat(fc.format);
    ASSERT_TRUE(format);
    // This must stop the test on a mismatch, since the loop below reads three entries of fields
    // for each column parsed.
    ASSERT_EQ(format->columns.size() * 3, fc.fields.size());
    for (size_t i = 0; i < format->columns.size(); ++i) {
      EXPECT_EQ(format->columns[i].field, fc.fields[3 * i]);
      EXPECT_EQ(format->columns[i].colour_field, fc.fields[3 * i + 1]);
      EXPECT_EQ(format->columns[i].icon_field, fc.fields[3 * i + 2]);
    }
  }
}

TEST(ListFormat, MalformedFormatsAreRefused) {
  // Each format breaks one rule of the grammar, such as a missing width or justification, an
  // indent that is no number, or a bracket, tilde, @ or # left open. Nothing is repaired: one bad
  // part refuses the whole format.
  for (const char* bad : {"", "L", "80", "80X", "80L(2", "80L(x)", "80L~Artist", "80L@s30", "80L#3",
                          "80L#x#", "[]", "[80L", "80L~A~L(", "80LH5", "80L%"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseListFormat(bad));
  }
}

TEST(ListFormat, HeaderJustificationFollowsTheColumnUnlessGiven) {
  // The first header has no justification, so it takes R and the indent 3 from its column. The
  // second gives C without an indent and gets 0, because the column's indent is taken over only
  // together with its justification.
  auto format = ParseListFormat("40R(3)~Right~40R(3)~Centred~C");
  ASSERT_TRUE(format);
  EXPECT_EQ(format->columns[0].header_justify, Justify::kRight);
  EXPECT_EQ(format->columns[0].header_indent, 3);
  EXPECT_EQ(format->columns[1].header_justify, Justify::kCentre);
  EXPECT_EQ(format->columns[1].header_indent, 0);
  EXPECT_EQ(format->columns[1].justify, Justify::kRight);  // the data keeps its own
}

TEST(ListFormat, GroupsLocatorAndFixedColumns) {
  // The group's first and last are column indexes, both inclusive, and its width is the number in
  // parentheses. Being in a group does not disturb the field numbering: the column after it is
  // field 3, with group -1 for none.
  auto format = ParseListFormat("[20L?30LF](50)~Both~|40L");
  ASSERT_TRUE(format);
  ASSERT_EQ(format->groups.size(), 1u);
  EXPECT_EQ(format->groups[0].first, 0u);
  EXPECT_EQ(format->groups[0].last, 1u);
  EXPECT_EQ(format->groups[0].width, 50);
  EXPECT_EQ(format->groups[0].header, "Both");
  EXPECT_EQ(format->locator, 0);
  EXPECT_EQ(format->fixed_columns, 1);
  EXPECT_EQ(format->columns[2].group, -1);
  EXPECT_EQ(format->columns[2].field, 3);
}

TEST(ListFormat, DefaultColumnsShareTheWidthButKeepTwentyUnits) {
  // 200 units over 4 columns is 50 each. 60 over 6 would be 10, so the minimum of 20 applies and
  // the columns together become wider than the list.
  ListFormat wide = DefaultListFormat(4, 200);
  ASSERT_EQ(wide.columns.size(), 4u);
  EXPECT_EQ(wide.columns[3].width, 50);
  EXPECT_EQ(wide.columns[3].field, 4);
  EXPECT_EQ(DefaultListFormat(6, 60).columns[0].width, 20);
}

TEST(ListLayout, ColumnsRunLeftToRightAndBreakLines) {
  auto format = ParseListFormat("40L(2)M0L/20R(1)");
  ASSERT_TRUE(format);
  auto placed = LayoutColumns(*format, 8);  // a dialog unit is 2 pixels
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].left, 0);
  EXPECT_EQ(placed[0].right, 79);
  EXPECT_EQ(placed[0].indent, 4);
  EXPECT_EQ(placed[1].left, 80);
  EXPECT_EQ(placed[1].right, 79);  // a width of 0: no visible cell
  EXPECT_TRUE(placed[1].left_moves);
  EXPECT_EQ(placed[2].left, 0);
  EXPECT_EQ(placed[2].line, 1);
  // Text placement in a cell 0..79 of a text 30 wide.
  EXPECT_EQ(CellTextX(placed[0], Justify::kLeft, 4, 30, 30), 4);
  // Right: 80 - 4 - 30 = 46. Centre: (80 - 30) / 2 = 25, plus the indent 4. Decimal uses the last
  // argument in place of the full text width: 80 - 4 - 20 = 56.
  EXPECT_EQ(CellTextX(placed[0], Justify::kRight, 4, 30, 30), 46);
  EXPECT_EQ(CellTextX(placed[0], Justify::kCentre, 4, 30, 30), 29);
  EXPECT_EQ(CellTextX(placed[0], Justify::kDecimal, 4, 30, 20), 56);
}

TEST(ListLayout, DraggingADividerMovesTheColumnsAfterIt) {
  // With a base of 4 a unit is one pixel, so the columns start at 0, 40 and 80. A click at 41 is
  // within 3 pixels of the first divider; 81 is as near to the second, but that column has no M.
  // Widening the first column to 60 shifts the others by 20 and keeps their widths.
  auto format = ParseListFormat("40LM40L40L");
  ASSERT_TRUE(format);
  auto placed = LayoutColumns(*format, 4);
  EXPECT_EQ(DividerAt(placed, *format, 41, 0, 3), 0);
  EXPECT_EQ(DividerAt(placed, *format, 81, 0, 3), -1);  // not resizable
  ResizeColumn(placed, 0, 60);
  EXPECT_EQ(placed[0].right, 59);
  EXPECT_EQ(placed[1].left, 60);
  EXPECT_EQ(placed[2].left, 100);
}

// ---- Immediate lists and scroll ranges --------------------------------------------------

TEST(ImmediateList, KeysBecomeScrollEvents) {
  // An event of 0 means that the key does not scroll the list. The modifiers decide for the page
  // keys: with Control they go to the top or bottom, as Home and End do.
  struct Case {
    int key;
    uint32_t modifiers;
    int event;
  } cases[] = {
      {gui::kVkUp, 0, kEventScrollUp},
      {gui::kVkDown, 0, kEventScrollDown},
      {gui::kVkPrior, 0, kEventPageUp},
      {gui::kVkNext, 0, kEventPageDown},
      {gui::kVkPrior, gui::kModControl, kEventScrollTop},
      {gui::kVkNext, gui::kModControl, kEventScrollBottom},
      {gui::kVkHome, 0, kEventScrollTop},
      {gui::kVkEnd, 0, kEventScrollBottom},
      {gui::kVkReturn, 0, 0},
      {'A', 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ImmediateKeyEvent(c.key, c.modifiers), c.event) << c.key;
  // Tracking the thumb gives no event; only its final position does, so one drag is not heard as a
  // stream of events.
  EXPECT_EQ(ImmediateScrollEvent(gui::ScrollAction::kThumbTrack), 0);
  EXPECT_EQ(ImmediateScrollEvent(gui::ScrollAction::kThumbPosition), kEventScrollDrag);
  EXPECT_EQ(ImmediateScrollEvent(gui::ScrollAction::kBottom), kEventScrollBottom);
}

TEST(ScrollRange, ImmediateListsKeepAPercentageRange) {
  // The arguments are the rows, the rows that fit and whether the list is immediate. The
  // percentage range holds only while the rows fit; with 25 rows and room for 10 an immediate list
  // also gets the ordinary range, 25 - 10 = 15.
  EXPECT_EQ(ListScrollRange(5, 10, true), (ScrollRange{0, 100}));
  EXPECT_EQ(ListScrollRange(10, 10, false), (ScrollRange{0, 0}));
  EXPECT_EQ(ListScrollRange(25, 10, true), (ScrollRange{0, 15}));
}

TEST(ListRows, KeysMoveTheCurrentRowAndKeepItInView) {
  // The steps build on each other, so their order matters. The view moves just far enough to show
  // the current row: at row 10 with 10 rows in view the top becomes 1, and at row 29 it becomes
  // 20. MoveForKey returns false when the row stays the same.
  ListRows rows;
  rows.SetRows(30, 10);
  EXPECT_TRUE(rows.MoveForKey(gui::kVkDown, 0));  // none -> the first
  EXPECT_EQ(rows.current(), 0);
  EXPECT_TRUE(rows.MoveForKey(gui::kVkNext, 0));
  EXPECT_EQ(rows.current(), 10);
  EXPECT_EQ(rows.top(), 1);
  EXPECT_TRUE(rows.MoveForKey(gui::kVkEnd, 0));
  EXPECT_EQ(rows.current(), 29);
  EXPECT_EQ(rows.top(), 20);
  EXPECT_FALSE(rows.MoveForKey(gui::kVkDown, 0));  // already at the end
  rows.SetRows(5, 10);                             // fewer rows: clamped
  EXPECT_EQ(rows.current(), 4);
  EXPECT_EQ(rows.top(), 0);
}

// ---- Entries and spin boxes -----------------------------------------------------------

TEST(EntryCheck, PictureFirstThenLowThenHigh) {
  // The order of the checks shows in "123" and "12345": both are also above the high limit of 10,
  // yet the picture's refusal is the one reported. "-5" fits the two places and so gets as far as
  // the low limit.
  values::Picture n2 = values::CompilePicture("@n2");
  EntryRange range{1, 10};
  struct Case {
    const char* text;
    int reject;
  } cases[] = {
      {"5", 0},
      {"123", kRejectPicture},
      {"0", kRejectBelowLow},
      {"11", kRejectAboveHigh},
      {"-5", kRejectBelowLow},
      {"12345", kRejectPicture},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckEntryText(c.text, n2, range).reject, c.reject) << c.text;
  EXPECT_EQ(CheckEntryText("7", n2, range).value, "7");
}

TEST(EntryCheck, DatesMustBeDatesAndTextIsCutToThePicture) {
  values::Picture d2 = values::CompilePicture("@d2");
  // Unreadable dates: a month or day out of range, and a text with no date in it at all
  // (reading alone takes that for "no date").
  for (const char* text : {"13/45/2020", "99/99/1997", "2/30/1999", "abc", "x/y/z"})
    EXPECT_EQ(CheckEntryText(text, d2).reject, kRejectPicture) << text;
  // An accepted date's value is its day number as text, and a blank entry is accepted as 0, which
  // must stay distinct from the refused texts above.
  EXPECT_EQ(CheckEntryText("02/29/2020", d2).value, "80051");
  EXPECT_TRUE(CheckEntryText("", d2).ok());  // no date
  EXPECT_EQ(CheckEntryText("   ", d2).value, "0");
  // Text too long for a string picture is cut, not refused, unlike the numbers in the test before.
  EXPECT_EQ(CheckEntryText("abcdefghijk", values::CompilePicture("@s5")).value, "abcde");
  // A step past a limit stops at the limit and does not wrap round: 9 + 2 gives 10, and 2 - 5
  // gives 1.
  EXPECT_DOUBLE_EQ(SpinStep(9, 2, {1, 10}), 10);
  EXPECT_DOUBLE_EQ(SpinStep(2, -5, {1, 10}), 1);
}

// ---- Pop-up menu texts ------------------------------------------------------------------

TEST(PopupText, NumbersItemsAndSkipsSeparatorsAndTitles) {
  // The leading bar makes no empty item. Numbers run depth first through the submenus: Add 1,
  // Change 2, Small 3, Large 4, Deep 5, Last 6. Disabled items use up a number, while separators
  // and submenu titles do not. A lone - is a separator, but before a text it marks an unchecked
  // item.
  auto items = ParsePopupText("|&Add|~&Change|-|View{+Small|-Large|Sub{Deep}}|~+Last");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, "&Add");
  EXPECT_EQ(items[0].command, 1);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_EQ(items[1].command, 2);
  EXPECT_TRUE(items[2].separator);
  EXPECT_EQ(items[3].text, "View");
  EXPECT_EQ(items[3].command, 0);
  ASSERT_EQ(items[3].children.size(), 3u);
  EXPECT_TRUE(items[3].children[0].checked);
  EXPECT_EQ(items[3].children[0].text, "Small");
  EXPECT_EQ(items[3].children[0].command, 3);
  EXPECT_FALSE(items[3].children[1].checked);
  EXPECT_EQ(items[3].children[1].text, "Large");
  EXPECT_EQ(items[3].children[2].children[0].command, 5);
  EXPECT_EQ(items[4].text, "Last");
  EXPECT_TRUE(items[4].checked);
  EXPECT_FALSE(items[4].enabled);
  EXPECT_EQ(items[4].command, 6);
}

// ---- Message boxes --------------------------------------------------------------------

TEST(MessageButtons, ButtonSetsDefaultsAndOverriddenTexts) {
  // No bits at all still give an OK button, so a box can always be answered.
  EXPECT_EQ(MessageButtons(0).size(), 1u);
  EXPECT_EQ(MessageButtons(0)[0].bit, kButtonOk);
  auto yes_no = MessageButtons(kButtonNo | kButtonYes);
  ASSERT_EQ(yes_no.size(), 2u);
  EXPECT_EQ(yes_no[0].text, "&Yes");
  EXPECT_EQ(yes_no[1].text, "&No");
  EXPECT_EQ(DefaultButtonIndex(kButtonYes | kButtonNo, kButtonNo), 1u);
  EXPECT_EQ(DefaultButtonIndex(kButtonYes | kButtonNo, kButtonCancel), 0u);  // not present
  // Escape: Cancel where there is one, the lone button of a box of one, else nothing.
  EXPECT_EQ(EscapeButtonIndex(kButtonYes | kButtonNo | kButtonCancel), std::optional<size_t>(2));
  // The results are positions in the row of buttons, not button bits. No value means Escape does
  // nothing, which callers must keep apart from 0, the first button.
  EXPECT_EQ(EscapeButtonIndex(kButtonOk | kButtonCancel), std::optional<size_t>(1));
  EXPECT_EQ(EscapeButtonIndex(0), std::optional<size_t>(0));
  EXPECT_EQ(EscapeButtonIndex(kButtonYes | kButtonNo), std::nullopt);
  // Overrides outlast the call, so they are cleared at the end; otherwise later tests would see
  // the changed text. The check between is an EXPECT, so the clearing is reached even if it fails.
  values::SetMessageOverride(values::kMsgButtonBase + 2, "&Nein");
  EXPECT_EQ(MessageButtons(kButtonNo)[0].text, "&Nein");
  values::ClearMessageOverrides();
}

TEST(MessageLayout, BarsBreakLinesAndTheBoxWidensForItsButtons) {
  EXPECT_EQ(MessageBoxText("one|two"), "one\ntwo");
  EXPECT_EQ(MessageBoxText(std::string(2000, 'x')).size(), kMessageTextLimit);
  auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
  // 6 / 4 and 13 / 8 are both fractions between 1 and 2 and come out as 2, not cut down to 1; the
  // pixel sums below rest on that.
  MessageMetrics m = MessageUnits(26 * 12, 13);  // average width 6: units of 2 x 2 pixels
  EXPECT_EQ(m.unit_x, 2);
  EXPECT_EQ(m.unit_y, 2);
  MessageLayout two = LayoutMessageBox(MessageBoxText("one|two"), 1, 0, m, measure);
  EXPECT_EQ(two.lines, (std::vector<std::string>{"one", "two"}));
  // Three buttons are wider than the text: the box is the row plus 5 units each side.
  MessageLayout wide = LayoutMessageBox("Hi", 3, 32, m, measure);
  // Three buttons of 100 pixels, two gaps of 10 and a margin of 10 on each side make 340.
  EXPECT_EQ(wide.width, 3 * 100 + 2 * 10 + 2 * 10);
  EXPECT_EQ(wide.buttons[1].x - wide.buttons[0].x, 110);
  EXPECT_EQ(wide.text.x, 10 + 32 + 10);        // moved right by the icon and 5 units
  EXPECT_GE(wide.buttons[0].y, 10 + 32 + 10);  // below the icon
  // Long text wraps at 200 units (400 pixels here, 66 characters of 6 pixels).
  std::string words;
  // 200 characters of 6 pixels make 1200, which cannot fit in two lines of 400, hence more than
  // two lines below.
  for (int i = 0; i < 40; ++i) words += "word ";
  MessageLayout wrapped = LayoutMessageBox(words, 1, 0, m, measure);
  EXPECT_GT(wrapped.lines.size(), 2u);
  for (const std::string& line : wrapped.lines) EXPECT_LE(measure(line), 400);
}

}  // namespace
}  // namespace cantaro::window
