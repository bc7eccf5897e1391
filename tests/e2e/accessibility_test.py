# SPDX-License-Identifier: GPL-2.0-or-later
"""What a screen reader reads: the server and player lists, the settings
dialog's controls and the tool bar's settings button have names; every
column has its header, on an empty list too; a row's cells say their values
with their columns, icons in words, a silent server with its address; the
hidden server-variable list offers no rows; the path box offers its whole
text; reading the whole tree makes the program print no warnings."""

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


SERVER_HEADERS = ["PunkBuster", "Password", "Favourite", "Location", "Name", "Ping", "Player", "Map", "Gametype",
                  "Config", "Address"]
PLAYER_HEADERS = ["Flag", "Name", "Ping", "Score", "Team"]
ICON_WORDS = {"PunkBuster": "Protected by PunkBuster", "Password": "Password required",
              "Favourite": "Favourite server"}


def headers(node):
    table = node.queryTable()
    return [table.getColumnHeader(c).name if table.getColumnHeader(c) else None for c in range(table.nColumns)]


def says(cell):
    """What a cell says aloud: the name of its one child. The cell has no
    description, which a screen reader would say once more after the row."""
    e.check(cell.description == "", "the cell %r has the description %r" % (cell.name, cell.description))
    return cell[0].name if cell.childCount else ""


def spoken_cells(node, row):
    """(header, shown text, what the cell says) of every cell of a row."""
    table = node.queryTable()
    cells = [table.getAccessibleAt(row, c) for c in range(table.nColumns)]
    return [(h, cell.name, says(cell)) for h, cell in zip(headers(node), cells)]


def check_row(node, row, silent_address=None):
    for header, shown, says in spoken_cells(node, row):
        if header == "Name" and silent_address:
            expected = "No answer from " + silent_address
        elif header in ICON_WORDS:
            expected = ICON_WORDS[header] if shown else ""
        else:
            expected = "%s: %s" % (header, shown) if shown else ""
        e.check(says == expected, "the %s cell %r of row %d says %r, not %r" % (header, shown, row, says, expected))


def main():
    sim = e.Sim(servers=6, silent=20, seed=5)
    game = e.StandInGame()
    program = e.Portolan("-master", sim.master, game=game.path)
    try:
        frame = program.window()
        servers = e.server_list(frame)
        e.wait_for("the list to fill", lambda: servers.queryTable().nRows == 6)
        e.check(headers(servers) == SERVER_HEADERS, "the server list's headers read %r" % headers(servers))
        players = e.find(frame, pyatspi.ROLE_TABLE, "Players")
        e.check(players is not None, "the player list is named")
        # The window manager may focus the list once it has rows, which makes its first row current.
        if servers.queryTable().nSelectedRows == 0:
            e.check(players.queryTable().nRows == 0, "a player list before any selection")
        e.check(headers(players) == PLAYER_HEADERS, "the empty player list's headers read %r" % headers(players))

        known = {s["address"]: s for s in sim.servers()}
        silent = sum(not s["answered"] for s in known.values())
        e.wait_for("every answer", lambda: e.table_column(servers, "Name").count("noname") == silent)
        for row, address in enumerate(e.table_column(servers, "Address")):
            check_row(servers, row, None if known[address]["answered"] else address)
        e.check(any(not s["answered"] for s in known.values()), "the network has a silent server")
        e.check(any(s["password"] for s in known.values() if s["answered"]), "the network has a password server")
        # A server with players, so that the player list has rows.
        busy = next(s["address"] for s in sim.servers() if s["players"])
        e.select_server(servers, busy)
        e.wait_for("the players of the selected server", lambda: players.queryTable().nRows > 0)
        check_row(players, 0)

        settings_button = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Settings")
        e.check(settings_button is not None, "the settings tool button reads as Settings")
        e.check(settings_button.description == "Edit settings",
                "the settings button's hint is %r" % settings_button.description)

        variables = e.find(frame, pyatspi.ROLE_TABLE, "Server variables")
        e.check(variables is not None, "the server-variable list is named")
        e.check(variables.childCount == 0, "the hidden server-variable list offers %d children" % variables.childCount)

        e.press("Portolan Alpha", "ctrl+comma")
        settings = program.window("Settings", pyatspi.ROLE_DIALOG)
        path_box = e.find(settings, pyatspi.ROLE_TEXT, "Quake 3 Arena")
        e.check(path_box is not None, "the path box is named after its label")
        text = path_box.queryText()
        # A screen reader reads the line of the caret, which stands at the end.
        line = text.getTextAtOffset(text.characterCount - 1, pyatspi.TEXT_BOUNDARY_LINE_START)
        e.check(line[0] == game.path, "the path box's line reads %r, not %r" % (line, game.path))
        run = text.getAttributeRun(0, True)
        e.check(tuple(run[1:3]) == (0, len(game.path)), "the path box's text runs %r" % (run,))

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
