"""The frame of the real program through AT-SPI: its title, its menus and items named
without key-letter marks and enabled, Help > About opened and closed through its OK button,
File > Exit through its action ending the program."""
import pyatspi

from a11y_driver import Program, check, do_action, has_state, name_of, run, wait_until

MENUS = {
    "File": ["Print Setup ...", "Import Songs from Folder…", "Exit"],
    "Edit": ["Cut", "Copy", "Paste"],
    "Browse": ["Browse Cantaro Pro Database"],
    "Reports": ["Print By Artist", "Print By Title", "Print By Album", "Print By Media"],
    "Window": ["Tile", "Cascade", "Arrange Icons"],
    "Help": ["About"],
}


def main():
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    titles = [name_of(m) for m in p.find_all("menu item", root=bar) if m.parent == bar]
    check(titles == list(MENUS), f"menu titles {titles}")
    for title, items in MENUS.items():
        menu = p.find("menu item", title, root=bar)
        names = [name_of(i) for i in p.find_all("menu item", root=menu) if i != menu]
        for item in items:
            check(item in names, f"menu {title} lacks {item!r} (has {names})")
        check(not any("&" in n for n in names), f"a key-letter mark is read in {names}")
        for n in p.find_all("menu item", root=menu):
            check(has_state(n, pyatspi.STATE_ENABLED), f"{name_of(n)!r} is not enabled")

    # Help > About opens the about box; its OK button closes it.
    do_action(p.find("menu item", "About", root=bar))
    ok = p.find("push button", "OK", showing=True, timeout=15)
    do_action(ok)
    wait_until(lambda: not [b for b in p.find_all("push button", "OK") if has_state(b, pyatspi.STATE_SHOWING)],
               "the about box did not close")

    do_action(p.find("menu item", "Exit", root=bar))
    p.wait_exit()


run(main)
