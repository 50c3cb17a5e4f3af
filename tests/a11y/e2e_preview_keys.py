"""The real program's report preview by the keyboard: Alt and the key letters of its
prompts "&Page:", "&Across:" and "&Down:" move to the spin box after each, ahead of the
preview's menus; its dialogs answer Escape (Cancel in "Jump to a Report Page", closing
"Change the Report Display") and Enter (the default OK)."""
import os

import pyatspi

from a11y_driver import (ACCENTED_SONGS, Program, check, has_state, import_songs, key, run,
                         wait_until)


def showing_menus(p):
    return [m for m in p.find_all("menu") if has_state(m, pyatspi.STATE_SHOWING)]


def main():
    p = Program()
    folder = os.readlink(f"/proc/{p.pid}/cwd")
    songs = [[f"{s[0]} {i}", *s[1:]] for i in range(10) for s in ACCENTED_SONGS]
    import_songs(folder, songs)
    p.find("frame", "Cantaro Pro")
    key("alt+r", "a")
    preview = p.find("frame", "Report Preview", timeout=60)
    spins = {label: p.find("spin button", label, root=preview)
             for label in ["Page:", "Across:", "Down:"]}
    print("preview", flush=True)
    for letter, label in [("a", "Across:"), ("d", "Down:"), ("p", "Page:")]:
        key(f"alt+{letter}")
        wait_until(lambda: has_state(spins[label], pyatspi.STATE_FOCUSED),
                   f"Alt+{letter.upper()} did not move to the spin box after {label!r}")
        check(not showing_menus(p), f"Alt+{letter.upper()} opened a menu")
    print("key letters", flush=True)

    for keys, title, answer in [(("alt+v", "j"), "Jump to a Report Page", "Escape"),
                                (("alt+v", "j"), "Jump to a Report Page", "Return"),
                                (("alt+v", "c"), "Change the Report Display", "Escape")]:
        key(*keys)
        p.find("frame", title, timeout=20)
        key(answer)
        p.wait_gone("frame", title, timeout=20)
        print(f"{title}: {answer}", flush=True)
    key("alt+f", "x")
    p.wait_gone("frame", "Report Preview", timeout=30)


run(main)
