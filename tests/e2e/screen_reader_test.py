# SPDX-License-Identifier: GPL-2.0-or-later
"""What a real screen reader (Orca, speech off, its utterances read from its
debug output) says: a server row with the column names to its values when
the arrow keys, type-to-search or a selection over the bus reach it (which
also fills the player list), every cell once, the Address too; Right and
Left from cell to cell with the column's name; the selected server again
when the focus comes back to the list, and when adding it to the favourites
moves its row; the settings dialog's path box in full."""

import time

import pyatspi

import portolan_e2e as e

SPOKEN_COLUMNS = ("Name", "Ping", "Player", "Map")


def row_words(servers, row):
    """'Column: value' for the columns a listener needs to tell a server row apart."""
    table = servers.queryTable()
    words = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column).name
        value = table.getAccessibleAt(row, column).name
        if header in SPOKEN_COLUMNS and value:
            words.append("%s: %s" % (header, value))
    return words


def says_row(words):
    return lambda said: all(any(w in s for s in said) for w in words)


def cell_words(servers, row):
    """What each cell of a row says aloud, for the cells that say something."""
    table = servers.queryTable()
    cells = [table.getAccessibleAt(row, c) for c in range(table.nColumns)]
    return [cell[0].name for cell in cells if cell.childCount and cell[0].name]


def said_once(said, words):
    """Each of a row's words said exactly once; a failure names the others."""
    counts = {w: sum(s.rstrip(".") == w for s in said) for w in words}
    e.check(all(n == 1 for n in counts.values()), "a row was read as %r: %r" % (said, counts))


def main():
    reader = e.ScreenReader()
    sim = e.Sim(servers=6, seed=7)
    game = e.StandInGame()
    program = e.Portolan("-master", sim.master, game=game.path)
    try:
        frame = program.window()
        servers = e.server_list(frame)
        e.wait_for("the list to fill", lambda: servers.queryTable().nRows == 6)
        e.wait_for("every server's answer", lambda: all(e.table_column(servers, "Ping")))
        table = servers.queryTable()
        name_column = e.table_column_index(servers, "Name")

        # A click, then the arrow key: each new row is read with its column names.
        since = len(reader.spoken())
        e.click(table.getAccessibleAt(0, name_column))
        reader.wait_spoken("the clicked row read out", says_row(row_words(servers, 0)), since)
        since = len(reader.spoken())
        e.press("Portolan Alpha", "Down")
        said = reader.wait_spoken("the row below read out", says_row(cell_words(servers, 1)), since)
        e.check(any(s.startswith("Ping: ") and "ms" in s for s in said), "no ping with its column in %r" % said)
        e.check(any(s.startswith("Address: ") for s in said), "no address in %r" % said)
        said_once(said, cell_words(servers, 1))

        # Right goes from cell to cell to the Address, scrolled out of view
        # at first; each is told with its column. Left goes back.
        headers = [table.getColumnHeader(c).name for c in range(table.nColumns)]
        for column in range(name_column + 1, len(headers)):
            since = len(reader.spoken())
            e.press("Portolan Alpha", "Right")
            value = table.getAccessibleAt(1, column).name
            if value:
                reader.wait_spoken("the %s cell told" % headers[column],
                                   lambda said: any("%s: %s" % (headers[column], value) in s for s in said), since)
        address = table.getAccessibleAt(1, headers.index("Address"))
        x, _, w, _ = address.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        fx, _, fw, _ = servers.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        e.check(fx <= x and x + w <= fx + fw, "the Address cell was not scrolled into view")
        e.check(table.isRowSelected(1), "Right took the selection off the row")
        since = len(reader.spoken())
        e.press("Portolan Alpha", "Left")
        reader.wait_spoken("the cell left of the Address told", lambda said: any(
            s.startswith(headers[-2] + ":") or s.startswith(headers[-2] + " ") for s in said), since)

        # Out of the list to the players, each of the first player's cells
        # read once, and back: the selected server is named again.
        players = e.find(frame, pyatspi.ROLE_TABLE, "Players")
        e.wait_for("the players of the selected server", lambda: players.queryTable().nRows > 0)
        since = len(reader.spoken())
        e.press("Portolan Alpha", "Tab")
        said = reader.wait_spoken("the first player read out", says_row(cell_words(players, 0)), since)
        said_once(said, cell_words(players, 0))
        since = len(reader.spoken())
        e.press("Portolan Alpha", "shift+Tab")
        name = "Name: " + table.getAccessibleAt(1, name_column).name
        reader.wait_spoken("the selected server named on coming back", lambda said: any(name in s for s in said),
                           since)

        # Type-to-search reads the row it selects.
        names = e.table_column(servers, "Name")
        target = next(r for r in range(2, 6) if sum(n[:3].lower() == names[r][:3].lower() for n in names) == 1)
        since = len(reader.spoken())
        e.xdotool("type", "--delay", "120", names[target][:3])
        reader.wait_spoken("the row found by typing read out", says_row(row_words(servers, target)), since)
        e.check(table.isRowSelected(target), "typing %r did not select %r" % (names[target][:3], names[target]))

        # A selection over the bus is read out and fills the player list, as a click does.
        busy = next(s for s in sim.servers() if s["players"] and s["address"] != e.table_column(servers, "Address")[target])
        row = e.table_column(servers, "Address").index(busy["address"])
        since = len(reader.spoken())
        e.check(table.addRowSelection(row), "the server list refused a selection over the bus")
        reader.wait_spoken("the row selected over the bus read out", says_row(row_words(servers, row)), since)
        e.wait_for("the players of the server selected over the bus",
                   lambda: players.queryTable().nRows == len(busy["players"]))

        # Added to the favourites from its menu, a row moves to the top and is
        # told there. The menu is not on the bus; the keyboard walks it. Orca
        # drops focus events that newer ones overtook, so the menu item must
        # be spoken before Return: otherwise, to Orca, the focus never left
        # the row and coming back to it is no news.
        names = e.table_column(servers, "Name")
        row = next(r for r in range(1, 6) if names[r] != "noname")
        x, y = e.cell_centre(servers, row, name_column)
        e.xdotool("mousemove", "--sync", x, y)
        e.xdotool("click", 3)
        time.sleep(1)
        since = len(reader.spoken())
        for _ in range(4):  # Join server, Refresh, Refresh all, Add to favourites
            e.xdotool("key", "Down")
        reader.wait_spoken("the menu item told", lambda said: any("Add to favourites" in s for s in said), since)
        since = len(reader.spoken())
        e.xdotool("key", "Return")
        e.wait_for("the favourite at the top", lambda: e.table_column(servers, "Name")[0] == names[row])
        reader.wait_spoken("the favourite told where it is now", lambda said: any(
            "Name: " + names[row] in s for s in said) and any("Favourite server" in s for s in said), since)

        # The path box reads the whole path, its last character too.
        e.press("Portolan Alpha", "ctrl+comma")
        program.window("Settings", pyatspi.ROLE_DIALOG)
        since = len(reader.spoken())
        e.press("Settings", "Tab")
        reader.wait_spoken("the whole path read out", lambda said: any(game.path in s for s in said), since)
        e.press("Settings", "Return")
    finally:
        program.stop()
        sim.stop()
        game.remove()
        reader.stop()


e.run(main)
