"""A message box of the real program through AT-SPI: Browse opens the box that says the
browse is not there yet; it is an alert named by its caption, its text is read, its OK
button is the default button and pressing it closes the box."""
import pyatspi

from a11y_driver import Program, check, do_action, has_state, name_of, run, wait_until


def main():
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    do_action(p.find("menu item", "Browse Cantaro Pro Database", root=bar))
    alert = p.find("alert", "Cantaro Pro", timeout=15)
    text = alert.description
    check("is not available yet" in text, f"the box's text reads {text!r}")
    check(has_state(alert, pyatspi.STATE_MODAL), "the box is not modal")
    labels = [name_of(n) for n in p.find_all("label", root=alert)]
    check(any("is not available yet" in t for t in labels), f"no text in the box: {labels}")
    ok = p.find("push button", "OK", root=alert)
    check(has_state(ok, pyatspi.STATE_IS_DEFAULT), "OK is not the default button")
    do_action(ok)
    wait_until(lambda: not p.find_all("alert", "Cantaro Pro"), "the box did not close")
    frame = p.find("frame", "Cantaro Pro")


run(main)
