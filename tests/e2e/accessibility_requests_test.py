# SPDX-License-Identifier: GPL-2.0-or-later
"""No request over the accessibility bus ends or hangs the program: rows,
columns and indexes outside every list (filled, empty, hidden), sent to the
lists, to their cells and to their headers, answer nothing or an error; and
cells of rows that Refresh all removes may still be asked for."""

import pyatspi

import portolan_e2e as e

BIG = 2147483647
NULL_PATH = "/org/a11y/atspi/null"

# What "nothing" is for each request that answers at all.
NOTHING = {
    "GetRowExtentAt": lambda r: r == (0,),
    "GetColumnExtentAt": lambda r: r == (0,),
    "IsSelected": lambda r: r == (False,),
    "IsRowSelected": lambda r: r == (False,),
    "IsColumnSelected": lambda r: r == (False,),
    "AddRowSelection": lambda r: r == (False,),
    "RemoveRowSelection": lambda r: r == (False,),
    "AddColumnSelection": lambda r: r == (False,),
    "RemoveColumnSelection": lambda r: r == (False,),
    "GetAccessibleAt": lambda r: r[0][1] == NULL_PATH,
    "GetColumnHeader": lambda r: r[0][1] == NULL_PATH,
    "GetRowHeader": lambda r: r[0][1] == NULL_PATH,
    "GetChildAtIndex": lambda r: r[0][1] == NULL_PATH,
    "GetIndexAt": lambda r: r == (-1,),
    "GetRowAtIndex": lambda r: r == (-1,),
    "GetColumnAtIndex": lambda r: r == (-1,),
    "GetRowDescription": lambda r: r == ("",),
    "GetColumnDescription": lambda r: r == ("",),
    # (success, row, column, row extent, column extent, selected): spans nothing.
    "GetRowColumnExtentsAtIndex": lambda r: r[0] is False or (r[3], r[4], r[5]) == (0, 0, False),
}


def table_requests(rows, columns):
    """Table requests for cells, rows, columns and indexes outside a table of rows x columns."""
    bad_rows = (rows, rows + 5, -1, BIG)
    bad_columns = (columns, -1, BIG)
    cell_methods = ("GetRowExtentAt", "GetColumnExtentAt", "IsSelected", "GetAccessibleAt", "GetIndexAt")
    cases = [("Table", m, "ii", (r, c)) for r in bad_rows for c in (0,) + bad_columns for m in cell_methods]
    cases += [("Table", m, "ii", (0, c)) for c in bad_columns for m in cell_methods]
    cases += [("Table", m, "i", (c,)) for c in bad_columns
              for m in ("GetColumnHeader", "GetColumnDescription", "IsColumnSelected", "AddColumnSelection",
                        "RemoveColumnSelection")]
    cases += [("Table", m, "i", (r,)) for r in bad_rows
              for m in ("GetRowHeader", "GetRowDescription", "IsRowSelected", "AddRowSelection",
                        "RemoveRowSelection")]
    for index in (-1, (rows + 1) * columns, BIG):
        cases += [("Table", m, "i", (index,))
                  for m in ("GetRowColumnExtentsAtIndex", "GetRowAtIndex", "GetColumnAtIndex")]
        cases.append(("Accessible", "GetChildAtIndex", "i", (index,)))
    return cases


def text_requests():
    """Text requests at offsets before, inside and past any text, for every boundary kind."""
    cases = [("Text", "GetText", "ii", (a, b)) for a, b in ((-5, BIG), (100, -1), (3, 1))]
    for offset in (-1, 1, 10 ** 6):
        for boundary in range(7):
            for m in ("GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"):
                cases.append(("Text", m, "iu", (offset, boundary)))
        cases += [("Text", "GetCharacterExtents", "iu", (offset, 0)),
                  ("Text", "GetAttributeRun", "ib", (offset, True)),
                  ("Text", "GetCharacterAtOffset", "i", (offset,))]
    cases.append(("Text", "GetRangeExtents", "iiu", (-1, BIG, 0)))
    return cases


def ask(bus, program, target, node, cases, require_nothing):
    for interface, method, signature, arguments in cases:
        ok, reply = bus.call(node, interface, method, signature, arguments)
        e.check(program.process.poll() is None,
                "%s.%s%r on %s ended the program" % (interface, method, arguments, target))
        if ok and require_nothing and method in NOTHING:
            e.check(NOTHING[method](reply), "%s.%s%r on %s answered %r, not nothing"
                    % (interface, method, arguments, target, reply))


def main():
    sim = e.Sim(servers=30, seed=7, delay="50-300")
    game = e.StandInGame()
    program = e.Portolan("-master", sim.master, game=game.path)
    bus = e.RawBus()
    try:
        frame = program.window()
        servers = e.server_list(frame)
        e.wait_for("the list to fill", lambda: servers.queryTable().nRows == 30, timeout=60)
        players = e.find(frame, pyatspi.ROLE_TABLE, "Players")
        variables = e.find(frame, pyatspi.ROLE_TABLE, "Server variables")
        asked = 0

        def every_request(target, node, require_nothing=True):
            nonlocal asked
            table = node.queryTable()
            cases = table_requests(table.nRows, table.nColumns)
            ask(bus, program, target, node, cases, require_nothing)
            asked += len(cases)

        every_request("the filled server list", servers)
        every_request("the empty player list", players)
        every_request("the hidden variable list", variables)
        cell = servers.queryTable().getAccessibleAt(0, 4)
        header = servers.queryTable().getColumnHeader(4)
        # A cell is no table, and neither is a header: table requests sent to them answer nothing.
        as_table = [c for c in table_requests(0, 0) if c[0] == "Table"]
        ask(bus, program, "a server cell", cell, as_table, True)
        ask(bus, program, "a column header", header, as_table, True)
        ask(bus, program, "a server cell's text", cell, text_requests(), False)

        busy = next(s["address"] for s in sim.servers() if s["players"])
        e.select_server(servers, busy)
        e.wait_for("the players of the selected server", lambda: players.queryTable().nRows > 0)
        every_request("the filled player list", players)
        ask(bus, program, "a player cell's text", players.queryTable().getAccessibleAt(0, 1), text_requests(), False)

        # Refresh all empties and refills the player list when the selected
        # server answers: its rows go and come back while they are asked for.
        refresh = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Refresh all")
        old_cells = [players.queryTable().getAccessibleAt(players.queryTable().nRows - 1, c) for c in range(5)]
        e.press("Portolan Alpha", "F6")
        running = finished = False
        for _ in range(2000):
            rows = players.queryTable().nRows
            for node in old_cells:
                bus.call(node, "Accessible", "GetRole")
            for interface, method, signature, arguments in (
                    ("Table", "GetAccessibleAt", "ii", (max(rows - 1, 0), 1)),
                    ("Table", "GetRowExtentAt", "ii", (rows, 0)),
                    ("Table", "IsSelected", "ii", (rows + 1, 0)),
                    ("Table", "GetRowColumnExtentsAtIndex", "i", (rows * 5,))):
                bus.call(players, interface, method, signature, arguments)
            e.check(program.process.poll() is None, "asking for the player list during Refresh all ended the program")
            running = running or not e.is_sensitive(refresh)
            finished = running and e.is_sensitive(refresh)
            if finished:
                break
        e.check(finished, "Refresh all did not run and end while the player list was asked for")
        e.check(program.process.poll() is None, "the program ended")
        print("%d requests outside the lists answered" % asked)
    finally:
        program.stop()
        sim.stop()
        game.remove()


e.run(main)
