# SPDX-License-Identifier: GPL-2.0-or-later
"""First start as a new user: the settings dialog opens centred on the main
window before anything else happens; once it is closed, "Refresh all" runs
against the network given with -master and ends."""

import pyatspi

import portolan_e2e as e

SERVERS = 20


def centre(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w / 2, y + h / 2


def server_rows(frame):
    """The number of rows of the server list."""
    table = e.server_list(frame)
    table.clear_cache()
    return table.queryTable().nRows


def main():
    sim = e.Sim(servers=SERVERS, silent=20)  # a fifth never answer
    program = e.Portolan("-master", sim.master)
    try:
        frame = program.window()
        settings = program.window("Settings", pyatspi.ROLE_DIALOG)
        refresh = e.wait_for("the Refresh all button", lambda: e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Refresh all"))

        # Centred once the window manager has placed both windows.
        (fx, fy), (sx, sy) = centre(frame), centre(settings)
        e.check(abs(fx - sx) <= 12 and abs(fy - sy) <= 12,
                "the settings dialog is centred at %d,%d, the main window at %d,%d" % (sx, sy, fx, fy))
        e.check(e.is_sensitive(refresh), "Refresh all started before the settings dialog was closed")
        rows = server_rows(frame)
        e.check(rows == 0, "servers were listed before the settings dialog was closed: %r" % rows)

        # Enter presses the default button, "Close". The refresh lasts about a
        # second, which a loaded machine can miss between two looks at the
        # button: what shows that it ran is the list it filled.
        e.press("Settings", "Return")
        e.wait_for("Refresh all to list the network's servers", lambda: server_rows(frame) == SERVERS, timeout=30)
        e.wait_for("Refresh all to end", lambda: e.is_sensitive(refresh), timeout=30)
    finally:
        program.stop()
        sim.stop()


e.run(main)
