# SPDX-License-Identifier: GPL-2.0-or-later
"""Server links as a browser hands them over: the connect dialog of a server
that does not answer is cancelled with Esc or its Cancel button, which ends
the program without starting the game; a host that holds markup, a blank or
a control character is refused with a message that shows the link as the
text it is, but not the link's password."""

import pyatspi

import portolan_e2e as e


def cancel_with_escape(program, dialog):
    e.press("noname", "Escape")


def cancel_with_button(program, dialog):
    e.click(e.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))


def main():
    game = e.StandInGame()
    silent = e.GameServer(answering=False)
    try:
        for cancel in (cancel_with_escape, cancel_with_button):
            program = e.Portolan("-url", "portolan://" + silent.address, game=game.path)
            try:
                dialog = program.window("noname", pyatspi.ROLE_DIALOG)
                cancel(program, dialog)
                code = program.exit_code()
                e.check(code == 0, "%s: the program ended with status %d" % (cancel.__name__, code))
            finally:
                program.stop()

        # A host that holds markup, blanks or control characters is no host:
        # the refusal shows the link as the text it is, without its password.
        for host, shown in (("<b>x<b>y", "<b>x<b>y:27961"), ("a\tquit", "quit:27961"), ("bell\a", "bell"),
                            ("a quit", "a quit:27961")):
            program = e.Portolan("-url", "portolan://me:s3cret@%s:27961" % host, game=game.path)
            try:
                text = e.message_box(program.application())
                e.check("not a host name" in text and shown in text, "%r: the box says %r" % (host, text))
                e.check("s3cret" not in text, "%r: the box shows the password: %r" % (host, text))
                e.press("Portolan", "Return")
                code = program.exit_code()
                e.check(code != 0, "%r: refused with status %d" % (host, code))
            finally:
                program.stop()
        e.check(game.records() == "", "the game was started: %r" % game.records())
    finally:
        silent.stop()
        game.remove()


e.run(main)
