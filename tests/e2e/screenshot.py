# SPDX-License-Identifier: GPL-2.0-or-later
"""Takes docs/main-window.png: the real window on a simulated network, both
lists filled, as a player sees it. Run by hand, not by CTest:
    PORTOLAN_BIN_DIR=build/bin tests/e2e/run_in_x.sh tests/e2e/screenshot.py docs/main-window.png
"""

import os
import struct
import subprocess
import sys
import time
import zlib

import pyatspi

import portolan_e2e as e


def xwd_to_png(xwd, path):
    """Writes the 24- or 32-bit true-colour image of an xwd dump as a PNG file."""
    fields = struct.unpack(">25I", xwd[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    e.check(bits_per_pixel == 32, "xwd wrote %d bits per pixel" % bits_per_pixel)
    data = xwd[header_size + 12 * ncolors:]
    fmt = "<I" if byte_order == 0 else ">I"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + 4 * width]
        row = bytearray(b"\0")
        for (pixel,) in struct.iter_unpack(fmt, line):
            row += bytes((pixel & m) >> s for m, s in zip(masks, shifts))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "main-window.png"
    sim = e.Sim(servers=60, silent=15, seed=7)
    game = os.path.join(os.environ.get("TMPDIR", "/tmp"), "portolan-screenshot-game")
    open(game, "w").close()
    program = e.Portolan("-master", sim.master, game=game)
    try:
        frame = program.window()
        refresh = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Refresh all")
        time.sleep(1)
        e.wait_for("the refresh to end", lambda: e.is_sensitive(refresh))
        time.sleep(1)
        # The first row's players fill the lower list.
        lists = [t for t in e.find_all(frame, pyatspi.ROLE_TABLE) if t.queryTable().nColumns > 5]
        servers = max(lists, key=lambda t: t.queryTable().nColumns)
        x, y = e.cell_centre(servers, 0, 4)
        e.xdotool("mousemove", "--sync", x, y)
        e.xdotool("click", 1)
        e.xdotool("mousemove", "--sync", 5, 5)
        time.sleep(1)
        wid = e.window_id("Portolan Alpha")
        xwd = subprocess.run(["xwd", "-silent", "-id", wid], capture_output=True, check=True).stdout
        xwd_to_png(xwd, out)
        print("wrote", out)
    finally:
        program.stop()
        sim.stop()
        os.remove(game)


e.run(main)
