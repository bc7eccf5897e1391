# SPDX-License-Identifier: GPL-2.0-or-later
"""Server links as browsers and chat programs write them, percent-encoded:
the real program in link mode decodes the host, port and password, hands the
game what the link meant and refuses, with a failure status, what it would
refuse written plainly. A "%" that is no clean escape of UTF-8 stays as it is."""

import os
import re
from urllib.parse import unquote

import portolan_e2e as e


def starts(game):
    """The starts the stand-in game recorded, each as its list of arguments."""
    if not os.path.exists(game.log):
        return []
    with open(game.log, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    i = 0
    while i + 1 < len(lines) and lines[i + 1].isdigit():
        count = int(lines[i + 1])
        found.append(lines[i + 2:i + 2 + count])
        i += 2 + count
    return found


def server_link(user, host_port):
    return "portolan://%s@%s/" % (user, host_port)


def encoded(text):
    return "".join("%%%02X" % ord(c) for c in text)


def main():
    game = e.StandInGame()
    server = e.GameServer(need_pass=True)
    port = str(server.port)
    address = server.address
    # Each link, and what the game is handed as password and address, or the
    # words of the refusal.
    cases = [(server_link(u, h), u.split(":", 1)[1], expected) for u, h, expected in [
        ("me:open%20sesame", address, ("open sesame", address)),
        ("me:p%40ss", address, ("p@ss", address)),
        ("me:a%3Ab%3ac", address, ("a:b:c", address)),
        ("me:100%25", address, ("100%", address)),
        ("me:p%C3x", address, ("p%C3x", address)),
        ("me:p%zz%4", address, ("p%zz%4", address)),
        ("me:%E2%82%AC", address, ("\u20ac", address)),
        ("me:pw", encoded("127.0.0.1") + ":" + encoded(port), ("pw", address)),
        ("me:x%3Bquit", address, "password of the server link holds"),
        ("me:a%22b", address, "password of the server link holds"),
        ("me:a%0Ab", address, "password of the server link holds"),
        ("me:p%2Bss", address, 'holds a "+"'),
        ("me:s3cret", "127.0.0.1:" + encoded("65536"), 'port "65536"'),
        # Hosts that are no host: a password's raw "@", a port, commands,
        # characters that reorder or hide, raw or encoded.
        ("me:s3cret", "a%20quit:" + port, "not a host name"),
        ("me:hun@ter2", address, "not a host name"),
        ("me:s3cret", "127.0.0.1%3A27961:" + port, "not a host name"),
        ("me:s3cret", "127.0.0.1%3A" + port, "not a host name"),
        ("me:s3cret", "127.0.0.1%3B:" + port, "not a host name"),
        ("me:s3cret", "\u202e1.0.0.721:" + port, "not a host name"),
        ("me:s3cret", "%E2%80%AE1.0.0.721:" + port, "not a host name"),
        ("me:s3cret", "127.0.0.1\u200b:" + port, "not a host name"),
        ("me:s3cret", "127.0.0.1%E2%80%8B:" + port, "not a host name"),
        # A raw "/" of the password cuts the server part short.
        ("me:hun/ter2", address, 'port "********"'),
    ]]
    # Links that cannot be parsed at all quote no password either.
    cases += [("portolan:me:s3cret@127.0.0.1:" + port, "s3cret", '"://"'),
              ("me:s3cret@127.0.0.1:" + port, "s3cret", '"://"')]
    try:
        for link, secret, expected in cases:
            before = len(starts(game))
            program = e.Portolan("-url", link, game=game.path)
            try:
                if isinstance(expected, tuple):
                    code = program.exit_code()
                    e.check(code == 0, "%s: the program ended with status %d" % (link, code))
                    started = starts(game)
                    e.check(len(started) == before + 1, "%s: the game was started %d times" % (
                        link, len(started) - before))
                    args = started[-1]
                    password, joined = expected
                    e.check(args[6:9] == ["+set", "password", password] and args[-2:] == ["+connect", joined],
                            "%s: the game was started with %r" % (link, args))
                else:
                    text = e.message_box(program.application())
                    e.check(expected in text, "%s: the box says %r" % (link, text))
                    for piece in re.split("[/@]", secret) + [unquote(secret)]:
                        e.check(piece not in text, "%s: the box shows the password: %r" % (link, text))
                    e.check("\u202e" not in text and "\u200b" not in text,
                            "%s: the box holds a character that reorders or hides text: %r" % (link, text))
                    e.press("Portolan", "Return")
                    code = program.exit_code()
                    e.check(code == 1, "%s: refused with status %d" % (link, code))
                    printed = program.printed()
                    for piece in re.split("[/@]", secret) + [unquote(secret)]:
                        e.check(piece not in printed, "%s: the program printed the password: %r" % (link, printed))
                    e.check(len(starts(game)) == before, "%s: the game was started" % link)
            finally:
                program.stop()
    finally:
        server.stop()
        game.remove()


e.run(main)
