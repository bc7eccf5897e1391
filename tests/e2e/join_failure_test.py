# SPDX-License-Identifier: GPL-2.0-or-later
"""A join that cannot start the game says so: with no game chosen, a game
that is gone or a file that is not executable, "Join server" on an answering
server shows a message box, leaves the window as it is and opens the settings
dialog (what a link does then is link_first_step_test.py's). A game that
starts is joined as before and the window is minimised."""

import os
import stat

import pyatspi

import portolan_e2e as e


def join(program, address):
    """Selects the server's row and presses the tool bar's "Join server"."""
    frame = program.window()
    e.select_server(e.server_list(frame), address)
    button = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Join server")
    e.wait_for("Join server to be enabled", lambda: e.is_sensitive(button))
    e.click(button)
    return frame


def close_startup_settings(program):
    """A game that is not there opens the settings dialog at start: closed."""
    program.window("Settings", pyatspi.ROLE_DIALOG)
    e.press("Settings", "Return")
    e.wait_for("the start-up settings dialog to close",
               lambda: not e.find(program.application(), pyatspi.ROLE_DIALOG, "Settings"))


def main():
    sim = e.Sim(servers=3, seed=3)
    address = sim.joinable()
    game = e.StandInGame()
    plain = os.path.join(game.folder, "plain-file")
    with open(plain, "w") as f:
        f.write("not a program")
    os.chmod(plain, stat.S_IRUSR | stat.S_IWUSR)
    cases = [
        ("no game chosen", "", "No game executable is chosen"),
        ("a game that is gone", os.path.join(game.folder, "gone", "quake3"), "does not exist"),
        ("a file that is not executable", plain, "is not an executable file"),
    ]
    try:
        for name, path, reason in cases:
            program = e.Portolan("-master", sim.master, game=path)
            try:
                if path != plain:
                    close_startup_settings(program)
                join(program, address)
                text = e.message_box(program.application())
                e.check("could not be started" in text and reason in text, "%s: the box says %r" % (name, text))
                e.check(not e.is_minimised(), name + ": the main window was minimised")
                e.press("Portolan", "Return")
                program.window("Settings", pyatspi.ROLE_DIALOG)
                e.check(not e.is_minimised(), name + ": the main window was minimised")
                e.check(program.process.poll() is None, name + ": the program ended")
            finally:
                program.stop()

        # A game that starts: joined, and the window is minimised.
        program = e.Portolan("-master", sim.master, game=game.path)
        try:
            frame = join(program, address)
            started = game.wait_started("the game to start")
            e.check("+connect" in started, "the game was started with %r" % started)
            e.wait_for("the main window to be minimised", lambda: e.is_minimised(), timeout=10)
            e.check(not e.find(program.application(), pyatspi.ROLE_ALERT), "a message box came up")
        finally:
            program.stop()
    finally:
        sim.stop()
        game.remove()


e.run(main)
