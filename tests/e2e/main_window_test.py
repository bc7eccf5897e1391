# SPDX-License-Identifier: GPL-2.0-or-later
"""The browser as a player uses it: started on a network, its server list
fills by itself; F6 asks the network again; a double click on a server row
joins that server, which the stand-in game sees."""

import time

import pyatspi

import portolan_e2e as e

SERVERS = 12


def rows_by_address(table):
    """Address -> name of every row."""
    return dict(zip(e.table_column(table, "Address"), e.table_column(table, "Name")))


def main():
    sim = e.Sim(servers=SERVERS, seed=1)
    expected = {s["address"]: s["name"] for s in sim.servers()}
    e.check(len(expected) == SERVERS, "portolan-sim serves %d servers" % len(expected))

    game = e.StandInGame()
    program = e.Portolan("-master", sim.master, game=game.path)
    try:
        frame = program.window()
        table = e.server_list(frame)
        refresh = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Refresh all")

        # The list fills by itself, with what the servers answer.
        e.wait_for("every server with its name", lambda: rows_by_address(table) == expected)
        e.wait_for("the start-up refresh to end", lambda: e.is_sensitive(refresh))

        # The same addresses now answer with other names; F6 asks them again
        # (a server is asked at most once in two seconds).
        time.sleep(2.5)
        sim.stop()
        sim = e.Sim(servers=SERVERS, seed=2, port=sim.port, server_port=sim.server_port)
        renamed = {s["address"]: s["name"] for s in sim.servers()}
        e.check(renamed != expected, "the second network must differ from the first")
        e.press("Portolan Alpha", "F6")
        seen = {}
        e.wait_for("the new names after F6", lambda: seen.update(rows=rows_by_address(table)) or seen["rows"] == renamed,
                   describe=lambda: "rows %r, wanted %r" % (seen.get("rows"), renamed))

        # A double click on a row joins its server.
        e.wait_for("F6's refresh to end", lambda: e.is_sensitive(refresh))
        addresses = e.table_column(table, "Address")
        row = len(addresses) // 2
        column = e.table_column_index(table, "Name")
        e.double_click(*e.cell_centre(table, row, column))
        started = game.wait_started("the game to start")
        e.check(addresses[row] in started, "the game was started for %s: %r" % (addresses[row], started))
    finally:
        program.stop()
        sim.stop()
        game.remove()


e.run(main)
