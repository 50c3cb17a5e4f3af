"""The real program's song form by the keyboard, as on every desktop: Alt and the key
letter of a prompt ("&Artist:", "&Title:", "&Release Date:", "&File Number:", "&Notes:")
moves to the control after it, ahead of the frame's menus "&File" and "&Reports"; Edit >
Copy, Cut and Paste act on the entry's selection and cursor; File > Exit while the form
is open leaves the program running and says why in a box whose default button Enter
presses; Escape is Cancel (nothing is written); File > Exit then ends the program."""
import os

import pyatspi

from a11y_driver import (ACCENTED_SONGS, Program, check, click, has_state, import_songs, key,
                         run, songs, text_of, type_text, wait_until)

FORM = "Adding Information"


def showing_menus(p):
    return [m for m in p.find_all("menu") if has_state(m, pyatspi.STATE_SHOWING)]


def main():
    p = Program()
    folder = os.readlink(f"/proc/{p.pid}/cwd")
    import_songs(folder, ACCENTED_SONGS)
    before = songs(folder)
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    key("alt+b", "Return")
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=20)
    wait_until(lambda: p.find_all("table", root=browse), "the browse shows no list")
    key("Insert")
    form = p.find("frame", FORM, timeout=20)
    entries = {label: p.find("text", label, root=form)
               for label in ["Artist:", "Title:", "File Number:", "Release Date:", "Notes:"]}
    wait_until(lambda: has_state(entries["Artist:"], pyatspi.STATE_FOCUSED),
               "the artist does not have the focus")
    print("form open", flush=True)

    # Key letters of the prompts, the File and Reports menus' letters among them.
    for letter, label in [("t", "Title:"), ("r", "Release Date:"), ("f", "File Number:"),
                          ("n", "Notes:"), ("a", "Artist:")]:
        key(f"alt+{letter}")
        wait_until(lambda: has_state(entries[label], pyatspi.STATE_FOCUSED),
                   f"Alt+{letter.upper()} did not move to the control after {label!r}")
        check(not showing_menus(p), f"Alt+{letter.upper()} opened a menu of the frame")
    print("key letters", flush=True)

    # Edit > Copy, Cut and Paste on the selection and at the cursor.
    artist = entries["Artist:"]
    type_text("Hello World")
    key(*["shift+Left"] * 5)                  # "World" selected
    click(p.find("menu item", "Edit", root=bar))
    click(p.find("menu item", "Copy", root=bar))
    key("End", "space")
    click(p.find("menu item", "Edit", root=bar))
    click(p.find("menu item", "Paste", root=bar))
    wait_until(lambda: text_of(artist) == "Hello World World",
               f"Paste made {text_of(artist)!r}, not the copy inserted at the cursor")
    key("Home", *["shift+Right"] * 6)          # "Hello " selected
    click(p.find("menu item", "Edit", root=bar))
    click(p.find("menu item", "Cut", root=bar))
    wait_until(lambda: text_of(artist) == "World World",
               f"Cut left {text_of(artist)!r}, not the text without its selection")
    print("clipboard", flush=True)

    # File > Exit while the form is open: the program stays and says why.
    click(p.find("menu item", "File", root=bar))
    click(p.find("menu item", "Exit", root=bar))
    box = p.find("alert", None, timeout=15, showing=True)
    check(f'"{FORM}" is still open' in box.description,
          f"the box does not say that the form is open: {box.description!r}")
    key("Return")
    wait_until(lambda: not [a for a in p.find_all("alert") if has_state(a, pyatspi.STATE_SHOWING)],
               "Enter did not close the box")
    check(p.find_all("frame", FORM), "the form closed on File > Exit")
    check(text_of(artist) == "World World", f"the artist reads {text_of(artist)!r} after File > Exit")
    print("exit refused", flush=True)

    # Escape is Cancel: the form closes and nothing is written.
    click(artist)
    key("Escape")
    p.wait_gone("frame", FORM, timeout=20)
    check(songs(folder) == before, "Escape wrote a song")
    # With the form gone, File > Exit ends the program.
    click(p.find("menu item", "File", root=bar))
    click(p.find("menu item", "Exit", root=bar))
    p.wait_exit(timeout=30)


run(main)
