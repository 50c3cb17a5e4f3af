"""The real program at its first size (no placement kept from an earlier run): Browse opens
the window "Browse Cantaro Pro Database" wholly inside the frame's client area, above the
status bar: its tabs, its list and its five buttons all show where the user can reach
them, and so does every zone of the frame's status bar."""
import pyatspi

from a11y_driver import Program, check, do_action, name_of, run


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def main():
    p = Program()
    frame = p.find("frame", "Cantaro Pro")
    bar = p.find("menu bar", root=frame)
    status = p.find("status bar", root=frame)
    fx, fy, fw, fh = extents(frame)
    sx, sy, sw, sh = extents(status)
    _, by, _, bh = extents(bar)
    client = (fx, by + bh, fw, sy - (by + bh))  # between the menu bar and the status bar
    for zone in p.find_all(root=status):
        if zone != status:
            check(inside(extents(zone), (fx, fy, fw, fh)), f"a status zone {extents(zone)} leaves the frame {fx, fy, fw, fh}")
    do_action(p.find("menu item", "Browse Cantaro Pro Database", root=bar))
    browse = p.find("frame", "Browse Cantaro Pro Database", timeout=15)
    parts = [p.find("push button", b, root=browse, showing=True) for b in ["Add", "Copy", "Change", "Delete", "Close"]]
    parts += [p.find("page tab", t, root=browse) for t in ["By Artist", "By Media"]]
    parts.append(p.find("table", root=browse))
    for part in parts:
        check(inside(extents(part), client),
              f"{name_of(part) or 'the list'} {extents(part)} is not wholly in the client area {client}")


run(main)
