# SPDX-License-Identifier: GPL-2.0-or-later
"""No request over the accessibility bus ends or hangs the program: every
Table, TableCell, Text, Component and Action request, with rows, columns,
indexes and offsets inside and outside every list (filled, empty, hidden),
sent to every kind of object the lists hand out (the list, a header, a cell,
a cell's label, the empty cell that stands for a missing one) answers
nothing or an error where it has nothing to say; and cells of rows that
Refresh all removes may still be asked for."""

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
    "GetSelectedRows": lambda r: r == ([],),
    "GetSelectedColumns": lambda r: r == ([],),
    "NRows": lambda r: r == (0,),
    "NColumns": lambda r: r == (0,),
    "NSelectedRows": lambda r: r == (0,),
    "NSelectedColumns": lambda r: r == (0,),
}
PROPERTIES = "org.freedesktop.DBus.Properties"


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


def properties(interface, names):
    return [(PROPERTIES, "Get", "ss", ("org.a11y.atspi." + interface, n)) for n in names]


def every_request(rows, columns):
    """Every request of the interfaces a table, a cell or a text may have, each with arguments
    inside and outside a table of rows x columns, as (interface, method, signature, arguments)."""
    cases = table_requests(rows, columns)
    inside_rows = sorted({0, max(rows - 1, 0)})
    cases += [("Table", m, "ii", (r, c)) for r in inside_rows for c in sorted({0, max(columns - 1, 0)})
              for m in ("GetRowExtentAt", "GetColumnExtentAt", "IsSelected", "GetAccessibleAt", "GetIndexAt")]
    cases += [("Table", m, "i", (0,)) for m in
              ("GetColumnHeader", "GetColumnDescription", "IsColumnSelected", "AddColumnSelection",
               "RemoveColumnSelection", "GetRowHeader", "GetRowDescription", "IsRowSelected", "AddRowSelection",
               "RemoveRowSelection", "GetRowColumnExtentsAtIndex", "GetRowAtIndex", "GetColumnAtIndex")]
    cases += [("Table", m, "", ()) for m in ("GetSelectedRows", "GetSelectedColumns")]
    cases += properties("Table", ("NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns"))
    cases += [("TableCell", m, "", ()) for m in ("GetRowHeaderCells", "GetColumnHeaderCells", "GetRowColumnSpan")]
    cases += properties("TableCell", ("ColumnSpan", "Position", "RowSpan", "Table"))
    cases += text_requests()
    for offset in (0, -1, BIG):
        cases += [("Text", "GetText", "ii", (0, offset)), ("Text", "GetAttributes", "i", (offset,)),
                  ("Text", "GetAttributeValue", "is", (offset, "weight")), ("Text", "GetSelection", "i", (offset,)),
                  ("Text", "RemoveSelection", "i", (offset,)), ("Text", "AddSelection", "ii", (offset, offset)),
                  ("Text", "SetSelection", "iii", (offset, 0, offset)), ("Text", "SetCaretOffset", "i", (offset,)),
                  ("Text", "GetOffsetAtPoint", "iiu", (offset, offset, 0))]
    cases += [("Text", m, "", ()) for m in ("GetNSelections", "GetDefaultAttributes", "GetDefaultAttributeSet")]
    cases += properties("Text", ("CharacterCount", "CaretOffset"))
    for x, y in ((0, 0), (-1, -1), (BIG, BIG)):
        cases += [("Component", "Contains", "iiu", (x, y, 0)), ("Component", "GetAccessibleAtPoint", "iiu", (x, y, 0)),
                  ("Component", "SetPosition", "iiu", (x, y, 0)), ("Component", "SetSize", "ii", (x, y)),
                  ("Component", "SetExtents", "iiiiu", (x, y, x, y, 0)), ("Component", "ScrollToPoint", "uii", (0, x, y))]
    for kind in (0, 1, 7, 4294967295):
        cases += [("Component", "GetExtents", "u", (kind,)), ("Component", "GetPosition", "u", (kind,)),
                  ("Component", "ScrollTo", "u", (kind,))]
    cases += [("Component", m, "", ()) for m in ("GetSize", "GetLayer", "GetMDIZOrder", "GetAlpha", "GrabFocus")]
    for index in (0, -1, BIG):
        cases += [("Action", m, "i", (index,))
                  for m in ("GetDescription", "GetName", "GetLocalizedName", "GetKeyBinding", "DoAction")]
    cases.append(("Action", "GetActions", "", ()))
    cases += properties("Action", ("NActions",))
    return cases


def outside(case, rows, columns):
    """Whether a table request asks for a row, column or index that a table of rows x columns lacks."""
    interface, method, _, arguments = case
    if interface != "Table" or not arguments:
        return False
    if method in ("GetRowExtentAt", "GetColumnExtentAt", "IsSelected", "GetAccessibleAt", "GetIndexAt"):
        return not (0 <= arguments[0] < rows and 0 <= arguments[1] < columns)
    if "Column" in method and "Index" not in method:
        return not 0 <= arguments[0] < columns
    if "Row" in method and "Index" not in method:
        return not 0 <= arguments[0] < rows
    return not 0 <= arguments[0] < (rows + 1) * columns


def ask(bus, program, target, node, cases, require_nothing):
    """Sends every case to node; require_nothing(case) says where only nothing or an error may come back."""
    for case in cases:
        interface, method, signature, arguments = case
        ok, reply = bus.call(node, interface, method, signature, arguments)
        e.check(program.process.poll() is None,
                "%s.%s%r on %s ended the program" % (interface, method, arguments, target))
        key = arguments[1] if interface == PROPERTIES and arguments[0].endswith(".Table") else method
        if ok and key in NOTHING and require_nothing(case):
            e.check(NOTHING[key](reply), "%s.%s%r on %s answered %r, not nothing"
                    % (interface, method, arguments, target, reply))
    return len(cases)


def path_of(reply):
    """The object that a reply of (bus name, path) names."""
    return e.ObjectPath(*reply[0])


def empty_cells(bus, program, app, below):
    """The objects of the program, found by trying every object path up to `below`
    as a client may, whose role is a table cell that no list counts as its child."""
    found = []
    prefix = "/org/a11y/atspi/accessible/"
    for number in range(2147483648, below + 1):
        node = e.ObjectPath(app.bus_name, prefix + str(number))
        ok, role = bus.call(node, "Accessible", "GetRole")
        if ok and role == (int(pyatspi.ROLE_TABLE_CELL),):
            ok, index = bus.call(node, "Accessible", "GetIndexInParent")
            if ok and index == (-1,):
                found.append(node)
    e.check(program.process.poll() is None, "trying object paths ended the program")
    return found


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

        def every_table_request(target, node):
            nonlocal asked
            table = node.queryTable()
            rows, columns = table.nRows, table.nColumns
            asked += ask(bus, program, target, node, every_request(rows, columns),
                         lambda case: outside(case, rows, columns))

        # The server list last: its requests inside the list choose a server, which fills the player list.
        every_table_request("the empty player list", players)
        every_table_request("the hidden variable list", variables)
        every_table_request("the filled server list", servers)

        # None of the parts of a list is a table: table requests sent to them answer nothing.
        cell = servers.queryTable().getAccessibleAt(0, 4)
        header = servers.queryTable().getColumnHeader(4)
        ok, reply = bus.call(cell, "Accessible", "GetChildAtIndex", "i", (0,))
        e.check(ok and reply[0][1] != NULL_PATH, "a server cell has no label: %r" % (reply,))
        label = path_of(reply)
        # Requests for a missing row hand out the empty cell, which a client may then address.
        for node, arguments in ((servers, (BIG, 0)), (servers, (BIG, BIG)), (players, (0, 0))):
            bus.call(node, "Table", "IsSelected", "ii", arguments)
        bus.call(players, "Table", "GetColumnHeader", "i", (1,))
        last = max(int(n.path.rsplit("/", 1)[1]) for n in (cell, header, label) if n.path[-1].isdigit())
        empty = empty_cells(bus, program, servers.app, last + 200)
        e.check(empty, "no empty cell was found among the program's objects")
        parts = [("a server cell", cell), ("a column header", header), ("a server cell's label", label)]
        parts += [("an empty cell at %s" % node.path, node) for node in empty]
        for target, node in parts:
            asked += ask(bus, program, target, node, every_request(30, 11), lambda case: True)

        busy = next(s["address"] for s in sim.servers() if s["players"])
        e.select_server(servers, busy)
        e.wait_for("the players of the selected server", lambda: players.queryTable().nRows > 0)
        every_table_request("the filled player list", players)
        asked += ask(bus, program, "a player cell", players.queryTable().getAccessibleAt(0, 1),
                     every_request(1, 5), lambda case: True)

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
