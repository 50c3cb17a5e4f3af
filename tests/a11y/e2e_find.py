"""The real program's Find, driven by keys under Xvfb with a window manager and read back
through AT-SPI, on the songs of find_songs.csv (accented names, a note, a title with "%"
and brackets, many songs that do not match):

- Ctrl+F on the browse opens the Find dialog; "love" typed and Enter show exactly the songs
  whose artist, title, album or notes contain it, as an independent scan of the CSV finds
  them (ASCII case ignored), in each of the four orders; the caption says the count;
- Escape in the list returns to the whole catalogue with the highlighted song kept;
- "100%" is found literally, and Browse > Show All on the frame's menu bar (the browse's
  items join the frame's Browse menu) returns to the whole catalogue."""
import csv
import os
import subprocess
import time

import pyatspi
from a11y_driver import Program, check, do_action, fail, name_of, run, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Browse Cantaro Pro Database"
TABS = ["By Artist", "By Title", "By Album", "By Media"]


def songs():
    with open(os.path.join(HERE, "find_songs.csv"), encoding="utf-8") as f:
        return list(csv.DictReader(f))


def key_text(text):
    # As the keys hold it: ASCII letters without case, other characters as their OEM code.
    return "".join(c.lower() if c.isascii() else c for c in text).encode("cp437")


def skeleton(text):
    # Songs are told apart by their ASCII letters and digits: vdbtool's import stores the
    # accented letters in the desktop's character set while the program reads the song
    # file as OEM text, so the list shows other characters in their place.
    return "".join(c for c in text if c.isascii() and c.isalnum())


def expected(text, tab):
    """The independent scan: the songs containing `text`, in the tab's key order."""
    found = [s for s in songs()
             if any(text.lower() in s[f].lower()
                    for f in ("SNG:ARTIST", "SNG:TITLE", "SNG:ALBUM", "SNG:NOTES"))]
    components = {
        "By Artist": ("SNG:ARTIST", "SNG:TITLE"),
        "By Title": ("SNG:TITLE", "SNG:ARTIST"),
        "By Album": ("SNG:ALBUM", "SNG:ARTIST", "SNG:TITLE"),
        "By Media": ("SNG:MEDIA", "SNG:FILENUMBER", "SNG:TITLE"),
    }[tab]
    found.sort(key=lambda s: tuple(key_text(s[c]) for c in components))
    return [(skeleton(s["SNG:ARTIST"]), skeleton(s["SNG:TITLE"])) for s in found]


def focus(title):
    """Gives the keyboard to the program's top-level window whose title starts so."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", os.environ["CANTARO_PID"],
                            "--name", "^" + title], capture_output=True, text=True).stdout.split()
    if not found:
        fail(f"no window titled {title!r} to type into")
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=False)
    time.sleep(0.2)


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)
    time.sleep(0.3)


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)
    time.sleep(0.3)


def rows(table_node):
    t = table_node.queryTable()
    return [(skeleton(name_of(t.getAccessibleAt(r, 0))), skeleton(name_of(t.getAccessibleAt(r, 1))))
            for r in range(t.nRows)]


def find(p, browse, text):
    focus("Cantaro Pro")
    keys("ctrl+f")
    dialog = p.find(None, "Find Songs", timeout=15, showing=True)
    focus("Find Songs")
    entry = p.find("text", root=dialog)
    check(entry is not None, "the dialog has no entry")
    keys("ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
    keys("Return")
    p.wait_gone(None, "Find Songs", timeout=15)


def main():
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    do_action(p.find("menu item", TITLE, root=bar))
    browse = p.find("frame", TITLE, timeout=15)
    table = p.find("table", root=browse)
    # The list fills its columns once the browse has read its first page.
    wait_until(lambda: table.queryTable().nColumns > 0, "the browse's list tells no columns")
    wait_until(lambda: table.queryTable().nRows > 0, "the browse shows no songs")
    whole = rows(table)
    check(len(whole) > len(expected("love", "By Artist")), "the page is not fuller than the find")

    find(p, browse, "love")
    want = expected("love", "By Artist")
    caption = f"{TITLE} - Find: love \u2014 {len(want)} songs"
    browse = p.find("frame", caption, timeout=20)
    for tab in TABS:
        click(p.find("page tab", tab, root=browse))
        wait_until(lambda: rows(table) == expected("love", tab),
                   f"{tab}: the list shows {rows(table)}, the file holds {expected('love', tab)}")

    # Escape in the list: the whole catalogue, the highlighted song kept.
    click(p.find("page tab", "By Artist", root=browse))
    wait_until(lambda: rows(table) == want, "back on the artist order")
    click(table.queryTable().getAccessibleAt(2, 0))
    highlighted = want[2]
    wait_until(lambda: list(table.queryTable().getSelectedRows()) == [2], "the click did not highlight")
    focus("Cantaro Pro")
    keys("Escape")
    browse = p.find("frame", TITLE, timeout=20)
    wait_until(lambda: len(rows(table)) > len(want), "Escape did not show every song again")
    t = table.queryTable()
    selected = list(t.getSelectedRows())
    check(len(selected) == 1 and rows(table)[selected[0]] == highlighted,
          f"the highlighted song is {[rows(table)[r] for r in selected]}, not {highlighted}")

    # Characters special to expressions are matched as they are.
    find(p, browse, "100%")
    browse = p.find("frame", f"{TITLE} - Find: 100% \u2014 1 song", timeout=20)
    wait_until(lambda: rows(table) == [("Mogwai", "Hoppipolla100live")],
               f"100% shows {rows(table)}")
    # The browse's items on the frame's Browse menu tell their message text in the frame's
    # status bar when highlighted.
    focus("Cantaro Pro")
    keys("alt+b")
    keys("Down")
    wanted = "Show only the songs that contain a text"
    deadline = time.time() + 10
    while not p.find_all(None, wanted, root=frame):
        if time.time() > deadline:
            texts = [name_of(n) for n in p.find_all("status bar", root=frame)]
            fail(f"the status bar does not say {wanted!r} ({texts})")
        time.sleep(0.2)
    keys("Escape")
    keys("Escape")
    show_all = p.find("menu item", "Show All", root=bar)
    do_action(show_all)
    p.find("frame", TITLE, timeout=20)
    wait_until(lambda: len(rows(table)) > 1, "Show All did not show every song again")
    check(("Mogwai", "Hoppipolla100live") in rows(table), "Show All lost the song")


run(main)
