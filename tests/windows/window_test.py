#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""portolan.exe under Wine in browser mode: the main window shows, the URL
scheme's registry keys name the program, and Enter on a server of the list
that the simulated master filled starts the game with that server, in the
game's folder. The list is filled when a join from it names one of the
simulated servers."""

import time

import portolan_e2e as e
import wine_e2e as w

# Inside the Wine window: in the server list, below its rows (the list spans
# from the 40 px tool bar to the player list 300 px down).
IN_LIST = (160, 200)


def main():
    # A network of five servers that answer, with slots free and no password.
    sim = e.Sim(servers=5, seed=1)
    servers = sim.servers()
    addresses = {s["address"] for s in servers if s["answered"] and not s["full"] and not s["password"]}
    e.check(len(addresses) == 5, "the simulated network changed: %s" % servers)
    game = w.WineGame()
    program = w.WinePortolan("-master", sim.master, game=game)
    try:
        window = w.window("Portolan Alpha")

        root = r"HKCU\Software\Classes\portolan"
        e.check(w.reg_query(root) == "URL:Portolan Thunderstrike Server Browser",
                "the scheme's description is %r" % w.reg_query(root))
        e.check(w.reg_query(root, "URL Protocol") == "", "no empty URL Protocol value")
        command = w.reg_query(root + r"\shell\open\command")
        e.check(command == '"%s" -url "%%1"' % w.INSTALLED_EXE, "the open command is %r" % command)

        def join():
            # The click gives the list the focus and Home selects its first row;
            # until the list has rows, Enter does nothing.
            e.xdotool("windowactivate", "--sync", window)
            e.xdotool("mousemove", "--window", window, *IN_LIST)
            e.xdotool("click", 1)
            e.xdotool("key", "Home", "Return")
            time.sleep(2)
            return game.starts()

        starts = e.wait_for("a join by Enter", join, timeout=90, interval=1)
        folder, arguments = starts[0]
        joined = w.value_after(arguments, "+connect")
        e.check(joined in addresses, "the game joined %r, not a listed server of %s" % (joined, sorted(addresses)))
        e.check(folder.rstrip("\\").lower() == r"c:\games\q3 test", "the game ran in %r" % folder)
    finally:
        program.stop()
        sim.stop()
    program.check_heap()


e.run(main)
