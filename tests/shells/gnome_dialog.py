"""Answers the desktop portal's "Remote desktop" dialog through AT-SPI, as a user would:
  gnome_dialog.py share    ticks "Allow remote interaction", waits, presses Share
  gnome_dialog.py cancel   presses Cancel
Run with the session's environment; exits 0 once pressed, 1 when no dialog came in time."""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TIMEOUT = 15
WINDOWS = [Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW]
# A dialog is small; a tree larger than this is not one.
MAX_NODES = 2000


def nodes(root):
    """The accessibles under root, breadth first, at most MAX_NODES."""
    found, queue = [], [root]
    while queue and len(found) < MAX_NODES:
        node = queue.pop(0)
        found.append(node)
        try:
            queue += [node.get_child_at_index(i) for i in range(min(node.get_child_count(), 200))]
        except gi.repository.GLib.Error:
            pass  # gone meanwhile
    return [node for node in found if node is not None]


def find(roles, name, root=None):
    """The first accessible of one of the roles whose name starts with name, under root or
    in any application."""
    found = find_all(roles, name, root, first=True)
    return found[0] if found else None


def find_all(roles, name, root=None, first=False):
    """The accessibles of one of the roles whose names start with name, breadth first."""
    if root is None:
        desktop = Atspi.get_desktop(0)
        roots = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    else:
        roots = [root]
    found = []
    for top in roots:
        for node in nodes(top) if top is not None else []:
            try:
                # GTK names a button by its mnemonic and its text: "_Share Share".
                if node.get_role() in roles and (node.get_name() or "").replace(
                        "_", "").lower().startswith(name.lower()):
                    found.append(node)
                    if first:
                        return found
            except gi.repository.GLib.Error:
                continue
    return found


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.2)
    return None


def sensitive(node):
    return node.get_state_set().contains(Atspi.StateType.SENSITIVE)


def main():
    answer = sys.argv[1]
    dialog = wait_for(lambda: find(WINDOWS, "Remote desktop"), TIMEOUT)
    if dialog is None:
        return 1
    if answer == "share":
        boxes = wait_for(lambda: find_all([Atspi.Role.CHECK_BOX], "Allow remote interaction",
                                          dialog), 5)
        if not boxes:
            return 1
        # GTK 4 (GNOME 45 on) puts the box in a row that is a check box too: the innermost
        # one takes the tick.
        box = boxes[-1]
        if not box.get_state_set().contains(Atspi.StateType.CHECKED):
            box.do_action(0)
        button = wait_for(lambda: (lambda b: b if b and sensitive(b) else None)(
            find([Atspi.Role.PUSH_BUTTON], "Share", dialog)), 5)
        # The dialog takes no answer at once after the tick.
        time.sleep(1)
    else:
        button = wait_for(lambda: find([Atspi.Role.PUSH_BUTTON], "Cancel", dialog), 5)
    if button is None:
        return 1
    button.do_action(0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
