"""Reads the accessibility tree (AT-SPI) of the program's windows, as a screen reader does, and
checks it: every interactive control has a name that is more than a bare symbol, and the windows
report their roles. Prints the tree; exits 1 with the faults.

Usage: accessibility_tree.py APPLICATION_NAME EXPECTED...
   EXPECTED is "title=role", e.g. "Pathwarden=frame", or "title=role~text": a showing window of
   that title and role holds a node whose name has a line that is exactly the text (a path in
   an alert, say).
"""
import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
    "password text", "spin button", "slider", "list", "table", "tree", "tree table", "list box",
    "menu item", "page tab",
}


def find_application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth, faults, lines, window):
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
    except Exception:  # a node gone while it is read
        return
    showing = states.contains(pyatspi.STATE_SHOWING)
    lines.append(f"{'  ' * depth}{role}: {name!r}" + ("" if showing else " (hidden)"))
    if showing and role in INTERACTIVE:
        bare = len(name.strip()) <= 1 or all(not c.isalnum() for c in name)
        if not name.strip():
            faults.append(f"{window}: a {role} without a name")
        elif bare:
            faults.append(f"{window}: a {role} named only {name!r}")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and role not in ("list", "tree", "tree table", "table", "menu"):
            walk(child, depth + 1, faults, lines, window)


def names_below(node):
    """The names of `node` and of every node below it."""
    try:
        names = [node.name or ""]
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                names += names_below(child)
        return names
    except Exception:  # a node gone while it is read
        return []


def text_faults(app, title, role, text):
    """Faults unless a showing window `title` of `role` holds a name with the line `text`."""
    seen = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is None or window.name != title:
            continue
        showing = window.getState().contains(pyatspi.STATE_SHOWING)
        seen.append(f"{window.getRoleName()}{'' if showing else ' (hidden)'}")
        if window.getRoleName() != role or not showing:
            continue
        for name in names_below(window):
            if text in name.replace("\r", "\n").split("\n"):
                return []
        return [f"the {role} {title!r} has no text with the line {text!r}: {names_below(window)!r}"]
    return [f"no showing {role} {title!r} among the windows so titled: {seen}"]


def main(application, expected):
    app = find_application(application)
    if app is None:
        desktop = pyatspi.Registry.getDesktop(0)
        names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
        print(f"FAIL: {application} is not on the accessibility bus, which has {names}")
        return 1
    faults, lines = [], []
    windows = {}
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is None:
            continue
        windows[window.name] = window.getRoleName()
        if window.getState().contains(pyatspi.STATE_SHOWING):
            walk(window, 0, faults, lines, window.name)
    for item in expected:
        title, role = item.split("=", 1)
        if "~" in role:
            role, text = role.split("~", 1)
            faults += text_faults(app, title, role, text)
            continue
        if title not in windows:
            faults.append(f"no window {title!r} among {sorted(windows)}")
        elif windows[title] != role:
            faults.append(f"the window {title!r} reports the role {windows[title]!r}, not {role!r}")
    print("\n".join(lines))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
