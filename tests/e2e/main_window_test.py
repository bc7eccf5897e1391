"""The browser as a player uses it: started on a network, its server list
fills by itself; F6 asks the network again; a double click on a server row
joins that server, which the stand-in game sees."""

import os
import shutil
import time

import pyatspi

import portolan_e2e as e

SERVERS = 12


def server_list(frame):
    """The server list: the list view with an Address column."""
    def found():
        for node in e.find_all(frame, pyatspi.ROLE_TREE_TABLE) + e.find_all(frame, pyatspi.ROLE_TABLE) \
                + e.find_all(frame, pyatspi.ROLE_TREE):
            t = node.queryTable()
            if any(t.getColumnDescription(c) == "Address" or
                   (t.getColumnHeader(c) and t.getColumnHeader(c).name == "Address") for c in range(t.nColumns)):
                return node
        return None
    return e.wait_for("the server list", found)


def rows_by_address(table):
    """Address -> name of every row."""
    return dict(zip(e.table_column(table, "Address"), e.table_column(table, "Name")))


def main():
    sim = e.Sim(servers=SERVERS, seed=1)
    expected = {s["address"]: s["name"] for s in sim.servers()}
    e.check(len(expected) == SERVERS, "portolan-sim serves %d servers" % len(expected))

    game_dir = os.path.join(os.environ.get("TMPDIR", "/tmp"), "portolan-e2e-game-%d" % os.getpid())
    os.makedirs(game_dir, exist_ok=True)
    game = os.path.join(game_dir, "quake3.x86_64")
    shutil.copy(os.environ["PORTOLAN_FAKE_GAME"], game)
    log = game + ".log"

    program = e.Portolan("-master", sim.master, game=game)
    try:
        frame = program.window()
        table = server_list(frame)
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
        started = e.wait_for("the game to start", lambda: os.path.exists(log) and open(log).read())
        e.check(addresses[row] in started, "the game was started for %s: %r" % (addresses[row], started))
    finally:
        program.stop()
        sim.stop()
        shutil.rmtree(game_dir, ignore_errors=True)


e.run(main)
