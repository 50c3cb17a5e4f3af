"""Reads and drives a running program through AT-SPI, as a screen reader does.

Used by the end-to-end scripts that atspi_run.sh starts: the program's process id is in
CANTARO_PID. Every wait polls for at most `timeout` seconds and fails the script with a
message naming what was missing.
"""
import os
import sys
import time

import pyatspi


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def _children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    out = []
    for i in range(min(count, 2000)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def role_of(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name_of(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def states_of(node):
    try:
        return node.getState()
    except Exception:
        return None


def has_state(node, state):
    s = states_of(node)
    return s is not None and s.contains(state)


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    # A finished child that was not reaped yet is a zombie, not alive.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] != "Z"
    except OSError:
        return False


class Program:
    """The accessible application of the process CANTARO_PID."""

    def __init__(self, timeout=20):
        self.pid = int(os.environ["CANTARO_PID"])
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not process_alive(self.pid):
                fail("the program ended before it showed a window")
            for app in _children(pyatspi.Registry.getDesktop(0)):
                try:
                    if app.get_process_id() == self.pid and app.childCount > 0:
                        self.app = app
                        return
                except Exception:
                    pass
            time.sleep(0.2)
        fail("the program did not appear on the accessibility bus")

    def find_all(self, role=None, name=None, root=None, contains=False):
        """Every node under root (default: the application) of that role and name."""
        found = []
        stack = [root if root is not None else self.app]
        while stack:
            node = stack.pop()
            if _matches(node, role, name, contains):
                found.append(node)
            stack.extend(reversed(_children(node)))
        return found

    def find(self, role=None, name=None, root=None, contains=False, timeout=10, showing=False):
        """Waits for the first node of that role and name (and showing, when asked)."""
        deadline = time.time() + timeout
        while True:
            for node in self.find_all(role, name, root, contains):
                if not showing or has_state(node, pyatspi.STATE_SHOWING):
                    return node
            if time.time() >= deadline:
                fail(f"no {role or 'node'} named {name!r} appeared")
            time.sleep(0.2)

    def wait_gone(self, role, name, timeout=10):
        deadline = time.time() + timeout
        while self.find_all(role, name):
            if time.time() >= deadline:
                fail(f"the {role} {name!r} did not go")
            time.sleep(0.2)

    def wait_exit(self, timeout=10):
        deadline = time.time() + timeout
        while process_alive(self.pid):
            if time.time() >= deadline:
                fail("the program did not end")
            time.sleep(0.2)


def _matches(node, role, name, contains):
    if role is not None and role_of(node) != role:
        return False
    if name is None:
        return True
    actual = name_of(node)
    return name in actual if contains else actual == name


def do_action(node, wanted=("press", "click", "activate", "toggle", "showmenu")):
    """Runs the node's first action whose name is one of `wanted` (case-insensitive)."""
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for want in wanted:
        if want.lower() in names:
            action.doAction(names.index(want.lower()))
            return
    fail(f"{role_of(node)} {name_of(node)!r} offers none of {wanted} (it has {names})")


def wait_until(condition, what, timeout=10):
    deadline = time.time() + timeout
    while not condition():
        if time.time() >= deadline:
            fail(what)
        time.sleep(0.1)


def check(condition, message):
    if not condition:
        fail(message)


def run(main):
    """Runs a test's main function; a Failure ends the script with status 1."""
    try:
        main()
    except Failure as e:
        print(f"FAILED: {e}")
        sys.exit(1)
    print("PASSED")


# The user's hands: keys and clicks through the X server (xdotool), as a user gives them;
# AT-SPI only reads what the program shows.
def _xdotool(*args):
    import subprocess
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


_layout_set = False


def _keyboard():
    # A German keyboard: its map holds the accented letters the tests type (Ä, ö, ü …),
    # so that no key is remapped while the program reads it.
    global _layout_set
    if not _layout_set:
        import subprocess
        subprocess.run(["setxkbmap", "-layout", "de"], check=False)
        _layout_set = True
        time.sleep(0.3)


def key(*names, pause=0.15):
    """Presses each named key (X key names: "Tab", "Return", "alt+a") in turn."""
    _keyboard()
    for n in names:
        _xdotool("key", "--clearmodifiers", n)
        time.sleep(pause)


def type_text(text, pause=0.2):
    """Types the text key by key; accented letters of a German keyboard too."""
    _keyboard()
    _xdotool("type", "--delay", "30", "--", text)
    time.sleep(pause)


def _top_window(pid, title):
    """The X window of the process's visible top-level window whose title starts so."""
    import subprocess
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                          "^" + title], capture_output=True, text=True, check=False).stdout.split()
    return out[0] if out else None


def _window_state(window):
    """The window's state as the window manager sets it: "Normal", "Iconic" or None."""
    import subprocess
    out = subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True,
                         check=False).stdout
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return None


def minimize_and_restore(p, title="Cantaro Pro"):
    """Minimises the program's top-level window as the window manager's button does, waits
    until the window manager has it minimised, and restores it as a click on its task
    does."""
    window = _top_window(p.pid, title)
    check(window is not None, f"no window titled {title!r} to minimise")
    _xdotool("windowminimize", "--sync", window)
    wait_until(lambda: _window_state(window) == "Iconic", f"{title!r} was not minimised")
    time.sleep(0.5)
    _xdotool("windowactivate", "--sync", window)
    wait_until(lambda: _window_state(window) == "Normal", f"{title!r} was not restored")
    time.sleep(0.5)


def center_of(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(node, button=1, pause=0.3):
    """A click of the mouse button in the middle of the node, as it shows on the screen."""
    x, y = center_of(node)
    _xdotool("mousemove", "--sync", str(x), str(y))
    _xdotool("click", str(button))
    time.sleep(pause)


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except Exception:
        return None


def focused(p, root=None):
    """The node that has the keyboard focus, or None."""
    for node in p.find_all(root=root):
        if has_state(node, pyatspi.STATE_FOCUSED):
            return node
    return None


SONG_FIELDS = ["SNG:ARTIST", "SNG:TITLE", "SNG:ALBUM", "SNG:MEDIA", "SNG:FILENUMBER",
               "SNG:RELEASEDATE"]


def import_songs(folder, rows):
    """Writes the songs (lists of the six fields) into the song file of the folder, before
    the program opens it."""
    import csv
    import io
    import subprocess
    out = io.StringIO()
    writer = csv.writer(out)
    writer.writerow(SONG_FIELDS)
    for row in rows:
        writer.writerow([str(v) for v in row])
    path = os.path.join(folder, "songs.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())
    subprocess.run([os.environ["VDBTOOL"], "import", "krd", path, "--songs"], cwd=folder,
                   check=True, capture_output=True)


def songs(folder):
    """The song file's songs (vdbtool export, in physical order) as lists of fields, the
    texts as the program shows them, release dates as day numbers."""
    import csv
    import subprocess
    out = subprocess.run([os.environ["VDBTOOL"], "export", os.path.join(folder, "krd.VDB"),
                          "--dates", "day"],
                         check=True, capture_output=True, text=True, encoding="utf-8").stdout
    rows = list(csv.reader(out.splitlines()))
    return rows[1:]


# Songs for the tests that start with a file of their own: accented names, names that
# begin with a digit and with a letter of their own.
ACCENTED_SONGS = [
    ["Sigur Rós", "Hoppípolla", "Takk...", "CD", "F104", 75000],
    ["Björk", "Jóga", "Homogenic", "CD", "F103", 72394],
    ["Ärzte", "Schrei nach Liebe", "Die Bestie in Menschengestalt", "CD", "F105", 70800],
    ["10cc", "I'm Not in Love", "The Original Soundtrack", "LP", "F106", 63500],
    ["Abba", "Waterloo", "Waterloo", "CD", "F100", 63196],
    ["Cream", "Crossroads", "Wheels of Fire", "LP", "F102", 63926],
]
