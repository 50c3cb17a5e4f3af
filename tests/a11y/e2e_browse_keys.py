"""The real program's browse by keys and clicks: a letter typed on the list locates the
first song at or after it, for capital letters, digits and letters beyond ASCII too; the
right-button pop-up menu takes the keys while it is open (an Insert pressed meanwhile
opens nothing, Escape closes it, Down and Enter choose Add) and Escape cancels the form
it opened; Escape answers Confirm Delete with Cancel (the song stays) and closes the about
box."""
import os
import subprocess
import time

import pyatspi

from a11y_driver import (ACCENTED_SONGS, Program, check, click, has_state, import_songs, key,
                         name_of, run, songs, type_text, wait_until)

FORM = "Adding Information"


def highlighted_artist(table_node):
    table = table_node.queryTable()
    rows = list(table.getSelectedRows())
    return name_of(table.getAccessibleAt(rows[0], 0)) if rows else None


def top_windows(pid):
    """The program's visible X windows: a pop-up menu is one of its own."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout
    return set(out.split())


def showing(p, role, name=None):
    return [n for n in p.find_all(role, name) if has_state(n, pyatspi.STATE_SHOWING)]


def main():
    p = Program()
    folder = os.readlink(f"/proc/{p.pid}/cwd")
    import_songs(folder, ACCENTED_SONGS)
    before = songs(folder)
    p.find("frame", "Cantaro Pro")
    key("alt+b", "Return")
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=20)
    node = p.find("table", root=browse)
    wait_until(lambda: node.queryTable().nRows == len(ACCENTED_SONGS), "the page is not full")
    click(node.queryTable().getAccessibleAt(0, 0))

    # Locate by the character typed.
    for typed, artist in [("s", "Sigur Rós"), ("C", "Cream"), ("1", "10cc"), ("ä", "Ärzte"),
                          ("b", "Björk")]:
        type_text(typed)
        wait_until(lambda: highlighted_artist(node) == artist,
                   f"typing {typed!r} highlighted {highlighted_artist(node)!r}, not {artist!r}")
    print("located", flush=True)

    # The pop-up menu has the keyboard while it is open.
    def first_row():  # the cells are made anew whenever the page changes
        return node.queryTable().getAccessibleAt(0, 0)

    windows = top_windows(p.pid)
    click(first_row(), button=3)
    wait_until(lambda: top_windows(p.pid) - windows, "the right button showed no pop-up menu")
    key("Insert", "Escape")
    wait_until(lambda: not top_windows(p.pid) - windows, "Escape did not close the pop-up menu")
    time.sleep(1.5)
    check(not p.find_all("frame", FORM), "an Insert pressed on the open pop-up menu opened the form")
    click(first_row(), button=3)
    wait_until(lambda: top_windows(p.pid) - windows, "the right button showed no pop-up menu")
    key("Down", "Return")
    p.find("frame", FORM, timeout=20)
    print("pop-up menu", flush=True)
    key("Escape")
    p.wait_gone("frame", FORM, timeout=20)
    check(songs(folder) == before, "Escape in the form wrote a song")

    # Escape answers Confirm Delete with Cancel.
    click(first_row())
    key("Delete")
    p.find("alert", "Confirm Delete", timeout=15)
    key("Escape")
    wait_until(lambda: not p.find_all("alert", "Confirm Delete"), "Escape did not close Confirm Delete")
    check(songs(folder) == before, "Escape on Confirm Delete deleted the song")
    print("confirm delete", flush=True)

    # Escape closes the about box.
    key("alt+h", "a")
    wait_until(lambda: showing(p, "push button", "OK"), "Help > About showed no about box")
    key("Escape")
    wait_until(lambda: not showing(p, "push button", "OK"), "Escape did not close the about box")


run(main)
