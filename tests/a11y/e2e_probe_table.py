"""A list of our own drawing through AT-SPI: its column headers, the rows of the current
page with each cell as drawn, the selected row; choosing a row moves the highlight as a
click does; the scroll actions move the page as the keys do. The entry is named by its
prompt; the picture and the panel carry their descriptions."""
import pyatspi

from a11y_driver import Program, check, do_action, name_of, run, wait_until


def cells(table, row):
    return [name_of(table.getAccessibleAt(row, c)) for c in range(table.nColumns)]


def main():
    p = Program()
    window = p.find("frame", "Songs")
    node = p.find("table", root=window)
    table = node.queryTable()
    check(table.nRows == 5 and table.nColumns == 3, f"{table.nRows} rows, {table.nColumns} columns")
    headers = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(headers == ["Artist", "Title", "Release Date"], f"headers {headers}")
    header = table.getColumnHeader(2)
    check(header is not None and name_of(header) == "Release Date", "no header cell for column 3")
    check(cells(table, 0) == ["Abba", "Waterloo", "1/01/74"], f"row 1 reads {cells(table, 0)}")
    check(list(table.getSelectedRows()) == [0], f"selected {list(table.getSelectedRows())}")

    # Choosing row 3 clicks it: the highlight follows.
    check(table.addRowSelection(2), "row 3 could not be chosen")
    wait_until(lambda: list(node.queryTable().getSelectedRows()) == [2], "the highlight did not move to row 3")

    # Page Down, as the key: the next page of songs.
    do_action(node, ("page down",))
    wait_until(lambda: cells(node.queryTable(), 0)[0] == "Free",
               f"page down did not show the next page: {cells(node.queryTable(), 0)}")
    do_action(node, ("scroll bottom",))
    wait_until(lambda: cells(node.queryTable(), 4)[:2] == ["Lulu", "Shout"] and
               list(node.queryTable().getSelectedRows()) == [4], "scroll bottom did not reach the last song")
    do_action(node, ("scroll up",))
    wait_until(lambda: list(node.queryTable().getSelectedRows()) == [3], "scroll up did not move the highlight")

    entry = p.find("text", "Artist:", root=window)
    check(entry is not None, "no entry named by its prompt")
    picture = p.find("image", root=window)
    check(picture.description == "Cantaro Pro", f"the picture is described as {picture.description!r}")
    panel = [n for n in p.find_all(root=window) if n.description == "Buttons"]
    check(panel, "the panel carries no description")


run(main)
