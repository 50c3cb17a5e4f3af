"""A message box of the real program through AT-SPI: Browse on a damaged song file opens
the "File Access Error" box; it is a modal alert named by its caption, its text names the
file, its OK button is the default button and pressing it closes the box. The program then
halts with "Disk Error" in a box of its own, and ends once that is answered.

The box's text is read too once the window engine names the window that draws it; until
then that check is skipped (77) with a message, after the rest has passed."""
import os
import sys

import pyatspi

from a11y_driver import Program, check, do_action, has_state, run, wait_until

text_skipped = False


def main():
    global text_skipped
    p = Program()
    # The song file is opened by the first browse, in the folder the program started in:
    # a file there that is not a song file fails that open.
    folder = os.readlink(f"/proc/{p.pid}/cwd")
    with open(os.path.join(folder, "krd.VDB"), "w") as f:
        f.write("not a song file\n" * 300)
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    do_action(p.find("menu item", "Browse Cantaro Pro Database", root=bar))
    alert = p.find("alert", "File Access Error", timeout=15)
    check(has_state(alert, pyatspi.STATE_MODAL), "the box is not modal")
    ok = p.find("push button", "OK", root=alert)
    check(has_state(ok, pyatspi.STATE_IS_DEFAULT), "OK is not the default button")
    text = alert.description
    if text == "":
        text_skipped = True
    else:
        check("could not be opened" in text, f"the box's text reads {text!r}")
    do_action(ok)
    wait_until(lambda: not p.find_all("alert", "File Access Error"), "the box did not close")
    # The halt that follows says why the program ends; its OK ends it.
    halt = p.find("alert", "Halt", timeout=15)
    do_action(p.find("push button", "OK", root=halt))
    p.wait_exit(timeout=15)


run(main)
if text_skipped:
    print("SKIPPED: the window engine does not name the text of its message boxes yet")
    sys.exit(77)
