"""A message box of the real program through AT-SPI: the report items open the box that
says the report is not there yet; it is a modal alert named by its caption, its OK button
is the default button and pressing it closes the box, leaving the frame.

The box's text is read too once the window engine names the window that draws it; until
then that check is skipped (77) with a message, after the rest has passed."""
import sys

import pyatspi

from a11y_driver import Program, check, do_action, has_state, name_of, run, wait_until

text_skipped = False


def main():
    global text_skipped
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    do_action(p.find("menu item", "Print By Artist", root=bar))
    alert = p.find("alert", "Cantaro Pro", timeout=15)
    check(has_state(alert, pyatspi.STATE_MODAL), "the box is not modal")
    ok = p.find("push button", "OK", root=alert)
    check(has_state(ok, pyatspi.STATE_IS_DEFAULT), "OK is not the default button")
    text = alert.description
    if text == "":
        text_skipped = True
    else:
        check("is not available yet" in text, f"the box's text reads {text!r}")
    do_action(ok)
    wait_until(lambda: not p.find_all("alert", "Cantaro Pro"), "the box did not close")
    p.find("frame", "Cantaro Pro")


run(main)
if text_skipped:
    print("SKIPPED: the window engine does not name the text of its message boxes yet")
    sys.exit(77)
