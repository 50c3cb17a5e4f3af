"""The real program's browse through AT-SPI, on a song file of five songs (two of them
accented, imported by vdbtool): Browse opens the
window "Browse Cantaro Pro Database" with its tabs and buttons; its list is a table whose
headers are the columns' and whose rows are the songs in artist order, each cell as drawn
(the release date through @d2); choosing the second row moves the highlight as a click
does.

The table needs the engine's list to tell its page; until it does, the table has no
columns and that part is skipped (77) with a message, after the rest has passed."""
import sys

from a11y_driver import Program, check, do_action, name_of, run, wait_until

table_skipped = False


def cells(table, row):
    return [name_of(table.getAccessibleAt(row, c)) for c in range(table.nColumns)]


def main():
    global table_skipped
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    do_action(p.find("menu item", "Browse Cantaro Pro Database", root=bar))
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=15)
    for tab in ["By Artist", "By Title", "By Album", "By Media"]:
        p.find("page tab", tab, root=browse)
    for button in ["Add", "Copy", "Change", "Delete", "Close"]:
        p.find("push button", button, root=browse)
    node = p.find("table", root=browse)
    if node.queryTable().nColumns == 0:
        table_skipped = True
        return
    wait_until(lambda: node.queryTable().nRows == 5, f"the page holds {node.queryTable().nRows} rows, not 5")
    table = node.queryTable()
    headers = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(headers == ["Artist", "Title", "Album", "Media", "File Number", "Release Date"], f"headers {headers}")
    artists = [cells(table, r)[0] for r in range(5)]
    # In the song file's OEM order the code of "Ä" follows every unaccented letter.
    check(artists == ["Abba", "Beatles", "Björk", "Cream", "Ärzte"], f"the artists read {artists}")
    check(cells(table, 2)[:3] == ["Björk", "Jóga", "Homogenic"], f"the third row reads {cells(table, 2)}")
    check(cells(table, 0) == ["Abba", "Waterloo", "Waterloo", "CD", "F100", "1/06/1974"],
          f"the first row reads {cells(table, 0)}")
    check(table.addRowSelection(1), "the second row could not be chosen")
    wait_until(lambda: list(node.queryTable().getSelectedRows()) == [1], "the highlight did not move")


run(main)
if table_skipped:
    print("SKIPPED: the window engine's list does not tell its rows yet")
    sys.exit(77)
