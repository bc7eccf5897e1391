#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""portolan.exe under Wine in link mode: a link with a percent-encoded
password joins its server at once, the decoded password reaches the game as
one value, and the program ends without showing its window."""

import portolan_e2e as e
import wine_e2e as w


def main():
    # A server that asks for a password, which the link brings.
    server = e.GameServer(players=1, max_clients=8, need_pass=True)
    game = w.WineGame()
    program = w.WinePortolan("-url", "portolan://me:p%%40ss%%20x@%s" % server.address, game=game)
    try:
        code = program.exit_code(timeout=120)
        e.check(code == 0, "link mode ended with %d" % code)
        # The game runs on its own and may write its record after the program ended.
        starts = e.wait_for("the game to start", game.starts)
        e.check(len(starts) == 1, "the game was started %d times" % len(starts))
        folder, arguments = starts[0]
        e.check(w.value_after(arguments, "+connect") == server.address, "the game joined %r" % arguments)
        e.check(w.value_after(arguments, "password") == "p@ss x", "the password arrived as %r" % arguments)
        e.check(folder.rstrip("\\").lower() == r"c:\games\q3 test", "the game ran in %r" % folder)
    finally:
        program.stop()
        server.stop()
    program.check_heap()


e.run(main)
