"""The keyboard alone: Ctrl+, opens the settings dialog; Tab reaches the
folder button, Space opens the chooser, the chosen game is saved; Enter on a
selected server joins it with that game."""

import os
import time

import pyatspi

import portolan_e2e as e


def focused(root):
    return next((n for n in e.walk(root) if n.getState().contains(pyatspi.STATE_FOCUSED)), None)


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
        e.check(focused(settings).name == "Close", "the dialog opens with Close focused")
        e.press("Settings", "Tab")
        e.press("Settings", "Tab")
        button = e.wait_for("the folder button to take the focus", lambda: focused(settings))
        e.check(button.getRole() == pyatspi.ROLE_PUSH_BUTTON and button.name,
                "Tab reached %s %r" % (button.getRoleName(), button.name))
        e.press("Settings", "space")
        app = program.application()
        chooser = e.wait_for("the file chooser", lambda: next(
            (d for d in app if d.getRole() == pyatspi.ROLE_DIALOG and d.name not in ("Settings", "")), None))
        # The chooser's name box has the focus: the path is typed, Enter accepts.
        time.sleep(0.5)
        e.xdotool("type", "--delay", 20, chosen.path)
        # The first Enter may only close the name box's completion list.
        for _ in range(3):
            e.xdotool("key", "Return")
            try:
                e.wait_for("the chooser to close", lambda: chooser.name not in [d.name for d in program.application()],
                           timeout=3)
                break
            except e.Failure:
                pass
        e.check(chooser.name not in [d.name for d in program.application()], "Enter does not close the chooser")
        path_box = e.find(settings, pyatspi.ROLE_TEXT, "Quake 3 Arena")
        e.check(path_box is not None, "the path box is named after its label")
        e.wait_for("the chosen path in the path box",
                   lambda: path_box.queryText().getText(0, -1) == chosen.path)
        # From the folder button, Tab goes on to Save.
        e.press("Settings", "Tab")
        e.check(focused(settings).name == "Save", "Tab after the folder button reaches Save")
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
