"""First start as a new user: the settings dialog opens centred on the main
window before anything else happens; once it is closed, "Refresh all" runs
against the network given with -master and ends."""

import pyatspi

import portolan_e2e as e


def centre(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w / 2, y + h / 2


def main():
    sim = e.Sim(servers=20, silent=20)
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

        # Enter presses the default button, "Close".
        e.press("Settings", "Return")
        e.wait_for("Refresh all to start", lambda: not e.is_sensitive(refresh), timeout=10, interval=0.02)
        e.wait_for("Refresh all to end", lambda: e.is_sensitive(refresh), timeout=30)
    finally:
        program.stop()
        sim.stop()


e.run(main)
