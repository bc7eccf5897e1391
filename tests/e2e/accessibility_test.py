# SPDX-License-Identifier: GPL-2.0-or-later
"""What a screen reader reads: the server and player lists, the settings
dialog's controls and the tool bar's settings button have names; the hidden
server-variable list offers no rows; reading the whole tree makes the program
print no warnings."""

import pyatspi

import portolan_e2e as e

CONTROLS = (pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_PUSH_BUTTON,
            pyatspi.ROLE_TEXT, pyatspi.ROLE_PROGRESS_BAR)


def read_everything(node):
    """Every name, and every cell of every table, as a screen reader reads them."""
    names = []
    for n in e.walk(node):
        names.append(n.name)
        try:
            table = n.queryTable()
        except NotImplementedError:
            continue
        for row in range(table.nRows):
            for column in range(table.nColumns):
                names.append(table.getAccessibleAt(row, column).name)
    return names


def unnamed(root):
    return ["%s in %s" % (n.getRoleName(), n.parent.name if n.parent else "?")
            for n in e.walk(root) if n.getRole() in CONTROLS and not n.name]


def main():
    sim = e.Sim(servers=6, seed=7)
    game = e.StandInGame()
    program = e.Portolan("-master", sim.master, game=game.path)
    try:
        frame = program.window()
        servers = e.server_list(frame)
        e.wait_for("the list to fill", lambda: servers.queryTable().nRows == 6)
        # A server with players, so that the player list has rows.
        busy = next(s["address"] for s in sim.servers() if s["players"])
        e.select_server(servers, busy)
        players = e.find(frame, pyatspi.ROLE_TABLE, "Players")
        e.check(players is not None, "the player list is named")
        e.wait_for("the players of the selected server", lambda: players.queryTable().nRows > 0)

        settings_button = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Settings")
        e.check(settings_button is not None, "the settings tool button reads as Settings")
        e.check(settings_button.description == "Edit settings",
                "the settings button's hint is %r" % settings_button.description)

        variables = e.find(frame, pyatspi.ROLE_TABLE, "Server variables")
        e.check(variables is not None, "the server-variable list is named")
        e.check(variables.childCount == 0, "the hidden server-variable list offers %d children" % variables.childCount)

        e.press("Portolan Alpha", "ctrl+comma")
        settings = program.window("Settings", pyatspi.ROLE_DIALOG)
        e.check(e.find(settings, pyatspi.ROLE_TEXT, "Quake 3 Arena") is not None,
                "the path box is named after its label")

        before = program.printed()
        read_everything(program.application())
        missing = unnamed(program.application())
        e.check(not missing, "controls without a name: %r" % missing)
        printed = program.printed()[len(before):]
        e.check(printed.strip() == "", "reading the tree made the program print %r" % printed)
        e.press("Settings", "Return")
    finally:
        program.stop()
        sim.stop()
        game.remove()


e.run(main)
