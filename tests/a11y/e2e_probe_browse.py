"""The program's browse window, opened from its definition by the window engine, through
AT-SPI: the window by its title, the four tabs, the buttons without key-letter marks, the
picture and the list's table; the table's headers, the rows of the page with each cell
through its picture (dates as @d2 shows them) and choosing a row as a click does.

The table needs the engine's list to tell its page (SetAccessibleTable); until it does, the
table has no columns and that part is skipped (77) with a message, after the rest has
passed."""
import sys

from a11y_driver import Program, check, name_of, run, wait_until

table_skipped = False


def cells(table, row):
    return [name_of(table.getAccessibleAt(row, c)) for c in range(table.nColumns)]


def main():
    global table_skipped
    p = Program()
    p.find("frame", "Cantaro Pro")
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=15)
    for tab in ["By Artist", "By Title", "By Album", "By Media"]:
        p.find("page tab", tab, root=browse)
    buttons = [name_of(b) for b in p.find_all("push button", root=browse)]
    for b in ["Add", "Copy", "Change", "Delete", "Close"]:
        check(b in buttons, f"no button {b!r} in {buttons}")
    p.find("image", root=browse)
    node = p.find("table", root=browse)
    table = node.queryTable()
    if table.nColumns == 0:
        table_skipped = True
        return
    headers = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(headers == ["Artist", "Title", "Album", "Media", "File Number", "Release Date"], f"headers {headers}")
    check(table.nRows == 6, f"{table.nRows} rows")
    row = cells(table, 0)
    check(row == ["Abba", "Waterloo", "Greatest Hits", "CD", "F100", "1/06/1974"], f"row 1 reads {row}")
    check(table.addRowSelection(2), "row 3 could not be chosen")
    wait_until(lambda: list(node.queryTable().getSelectedRows()) == [2], "the highlight did not move to row 3")


run(main)
if table_skipped:
    print("SKIPPED: the window engine's list does not tell its rows yet")
    sys.exit(77)
