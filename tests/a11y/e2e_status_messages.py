"""The frame's status bar in the real program, read through AT-SPI while keys are typed
(xdotool): the browse's list shows its message; a menu title highlighted with Alt shows
the title's message, an item highlighted the item's; leaving the menus brings the list's
message back; so does coming back from a report's preview."""
import subprocess

from a11y_driver import Program, do_action, name_of, run, wait_until


def keys(*names):
    for n in names:
        subprocess.run(["xdotool", "key", n], check=True)


def main():
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    status = p.find("status bar", root=frame)

    def first_zone():
        zones = [z for z in p.find_all(root=status) if z != status]
        return name_of(zones[0]) if zones else ""

    def shows(text, what):
        wait_until(lambda: first_zone() == text, f"{what}: the status bar reads {first_zone()!r}, not {text!r}")

    do_action(p.find("menu item", "Browse Cantaro Pro Database", root=bar))
    p.find("frame", "Browse Cantaro Pro Database", timeout=15)
    shows("Browsing Records", "the browse's list has the focus")
    keys("alt+r")
    shows("Print ordered by Songs By Artist", "Reports opened, its first item highlighted")
    keys("Escape")
    shows("Print a report of the songs", "the Reports title highlighted")
    keys("Left")
    shows("Browse the song database", "the Browse title highlighted")
    keys("Escape")
    shows("Browsing Records", "the menus left")

    # A report's preview, left without printing: the list's message is back.
    do_action(p.find("menu item", "Print By Artist", root=bar))
    preview = p.find("frame", "Report Preview", timeout=30)
    do_action(p.find("menu item", "Exit", root=preview))
    p.wait_gone("frame", "Report Preview")
    shows("Browsing Records", "the preview closed")


run(main)
