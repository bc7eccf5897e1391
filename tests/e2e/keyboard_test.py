# SPDX-License-Identifier: GPL-2.0-or-later
"""The keyboard alone: Ctrl+, opens the settings dialog; Tab reaches the
folder button, Space opens the chooser, the chosen game is saved; Enter on a
selected server joins it with that game."""

import os
import time

import pyatspi

import portolan_e2e as e


def focused(root):
    return next((n for n in e.walk(root) if n.getState().contains(pyatspi.STATE_FOCUSED)), None)


def wait_focus(root, what, test):
    """The focused control below root, once test(it) holds."""
    seen = {}
    return e.wait_for(what, lambda: seen.update(node=focused(root)) or (seen["node"] if seen["node"] and
                                                                            test(seen["node"]) else None),
                      timeout=10, describe=lambda: "the focus is on %r; in the program %r" % (seen.get("node") and seen["node"].name, [(n.getRoleName(), n.name) for n in e.walk(root.parent) if n.getState().contains(pyatspi.STATE_FOCUSED)]))


def main():
    sim = e.Sim(servers=4, seed=5)
    address = sim.joinable()
    first, chosen = e.StandInGame(), e.StandInGame()
    program = e.Portolan("-master", sim.master, game=first.path)
    try:
        frame = program.window()
        table = e.server_list(frame)
        e.wait_for("the list to fill", lambda: address in e.table_column(table, "Address"))

        e.press("Portolan Alpha", "ctrl+comma")
        settings = program.window("Settings", pyatspi.ROLE_DIALOG)
        wait_focus(settings, "Close to have the focus", lambda n: n.name == "Close")
        e.press("Settings", "Tab")
        wait_focus(settings, "the path box to have the focus", lambda n: n.getRole() == pyatspi.ROLE_TEXT)
        e.press("Settings", "Tab")
        wait_focus(settings, "the named folder button to have the focus",
                   lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name not in ("", "Close", "Save"))
        e.press("Settings", "space")
        app = program.application()
        chooser = e.wait_for("the file chooser", lambda: next(
            (d for d in app if d.getRole() == pyatspi.ROLE_DIALOG and d.name not in ("Settings", "")), None))
        # The chooser's name box has the focus: the path is typed, Enter accepts.
        time.sleep(0.5)
        e.xdotool("type", "--delay", 20, chosen.path)
        path_box = e.find(settings, pyatspi.ROLE_TEXT, "Quake 3 Arena")
        e.check(path_box is not None, "the path box is named after its label")
        e.xdotool("key", "Return")
        e.wait_for("the chosen path in the path box", lambda: path_box.queryText().getText(0, -1) == chosen.path)
        e.check(not chooser.getState().contains(pyatspi.STATE_SHOWING), "the chooser stayed open")
        # From the folder button, Tab goes on to Save: Space on anything else
        # would not write the file.
        e.press("Settings", "Tab")
        e.press("Settings", "space")
        settings_file = os.path.join(program.env["XDG_DATA_HOME"], "Portolan", "settings.dat")
        e.wait_for("the settings file to name the chosen game", lambda: chosen.path.encode("utf-16-le")
                   in open(settings_file, "rb").read())

        # Enter on a selected server joins it with the game just chosen.
        e.select_server(table, address)
        e.press("Portolan Alpha", "Return")
        started = chosen.wait_started("the chosen game to start")
        e.check(address in started, "the join started %r, not %s" % (started, address))
        e.check(first.records() == "", "the old game was started")
    finally:
        program.stop()
        sim.stop()
        first.remove()
        chosen.remove()


e.run(main)
