"""A message box of the window engine through AT-SPI: an alert named by its caption, modal;
its buttons named without key-letter marks, No the default; pressing Yes through its action
ends the box with Yes (2).

With the argument "text" only its text is read, lines as the "|" marks split them. That
needs the engine to give the window that draws the text its text (or an accessible name);
until it does, the text reads empty and this part is skipped (77) with a message."""
import os
import sys

import pyatspi

from a11y_driver import Program, check, do_action, has_state, name_of, run, wait_until


def main():
    p = Program()
    alert = p.find("alert", "Confirm Delete", timeout=15)
    check(has_state(alert, pyatspi.STATE_MODAL), "the box is not modal")
    if sys.argv[1:] == ["text"]:
        text = alert.description
        if text == "":
            print("SKIPPED: the window engine does not name the text of its message boxes yet")
            sys.exit(77)
        check(text == "Delete this song?\nIt cannot be brought back.", f"the box's text reads {text!r}")
        return
    buttons = [name_of(b) for b in p.find_all("push button", root=alert)]
    check(buttons == ["Yes", "No"], f"the buttons read {buttons}")
    yes = p.find("push button", "Yes", root=alert)
    no = p.find("push button", "No", root=alert)
    check(has_state(no, pyatspi.STATE_IS_DEFAULT), "No is not the default button")
    check(not has_state(yes, pyatspi.STATE_IS_DEFAULT), "Yes is a default button too")
    do_action(yes)
    p.wait_exit()
    out = open(os.environ["CANTARO_OUT"]).read()
    check("chosen 2" in out, f"the box did not answer Yes: {out!r}")


run(main)
