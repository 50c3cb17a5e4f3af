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
