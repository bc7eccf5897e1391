# SPDX-License-Identifier: GPL-2.0-or-later
"""What a real screen reader (Orca, speech off, its utterances read from its
debug output) says: a server row with the column names to its values when
the arrow keys, type-to-search or a selection over the bus reach it (which
also fills the player list); the settings dialog's path box in full."""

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
        said = reader.wait_spoken("the row below read out", says_row(row_words(servers, 1)), since)
        e.check(any(s.startswith("Ping: ") and "ms" in s for s in said), "no ping with its column in %r" % said)

        # Type-to-search reads the row it selects.
        names = e.table_column(servers, "Name")
        target = next(r for r in range(2, 6) if sum(n[:3].lower() == names[r][:3].lower() for n in names) == 1)
        since = len(reader.spoken())
        e.xdotool("type", "--delay", "120", names[target][:3])
        reader.wait_spoken("the row found by typing read out", says_row(row_words(servers, target)), since)
        e.check(table.isRowSelected(target), "typing %r did not select %r" % (names[target][:3], names[target]))

        # A selection over the bus is read out and fills the player list, as a click does.
        players = e.find(frame, pyatspi.ROLE_TABLE, "Players")
        busy = next(s for s in sim.servers() if s["players"] and s["address"] != e.table_column(servers, "Address")[target])
        row = e.table_column(servers, "Address").index(busy["address"])
        since = len(reader.spoken())
        e.check(table.addRowSelection(row), "the server list refused a selection over the bus")
        reader.wait_spoken("the row selected over the bus read out", says_row(row_words(servers, row)), since)
        e.wait_for("the players of the server selected over the bus",
                   lambda: players.queryTable().nRows == len(busy["players"]))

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
