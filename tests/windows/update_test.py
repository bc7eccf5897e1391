#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The update under Wine: a program around the real update dialog, installed
as C:\\Program Files\\Portolan\\portolan.exe, takes the signed build 65 that a
loopback update service offers, moves itself to portolan.bak, puts the
download in its place and, on Close, starts it through the shell and ends
with status 0. The new build is the stand-in game, which records its start."""

import http.server
import os
import subprocess
import tempfile
import threading

import portolan_e2e as e
import wine_e2e as w

# The version resource's key, then dwSignature of its VS_FIXEDFILEINFO; the
# signature's bytes alone also occur in code that reads version resources.
VERSION_INFO = "VS_VERSION_INFO".encode("utf-16-le")
FIXED_INFO = b"\xbd\x04\xef\xfe"


def with_build(image, build):
    """The image with `build` as the fourth part of its file version."""
    key = image.find(VERSION_INFO)
    at = image.find(FIXED_INFO, key) if key >= 0 else -1
    e.check(at >= 0, "the stand-in game carries no version resource")
    return image[:at + 12] + build.to_bytes(2, "little") + image[at + 14:]


def signed_build(build):
    """The stand-in game stamped with `build` and signed by a new key: (bytes, public key in hex)."""
    sign = os.path.join(os.environ["PORTOLAN_BIN_DIR"], "portolan-sign")
    folder = tempfile.mkdtemp(prefix="portolan-update-")
    key = os.path.join(folder, "secret.key")
    public = subprocess.run([sign, "keygen", key], capture_output=True, text=True, check=True).stdout.split()[-1]
    image = os.path.join(folder, "portolan.exe")
    with open(image, "wb") as out:
        out.write(with_build(open(os.environ["PORTOLAN_FAKE_GAME"], "rb").read(), build))
    subprocess.run([sign, "sign", key, image], check=True, capture_output=True)
    return open(image, "rb").read(), public


class UpdateService(http.server.BaseHTTPRequestHandler):
    body = b""

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("X-Portolan-Version", "65")
        self.end_headers()

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *arguments):
        pass


def main():
    UpdateService.body, public = signed_build(65)
    service = http.server.ThreadingHTTPServer(("127.0.0.1", 0), UpdateService)
    threading.Thread(target=service.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d" % service.server_address[1]

    for leftover in ("portolan.bak", "portolan.tmp", "portolan.exe.log"):
        if os.path.exists(os.path.join(w.INSTALL, leftover)):
            os.remove(os.path.join(w.INSTALL, leftover))
    program = w.WinePortolan(url, public, exe=os.environ["PORTOLAN_UPDATE_HOST"])
    exe = os.path.join(w.INSTALL, "portolan.exe")
    old = open(os.environ["PORTOLAN_UPDATE_HOST"], "rb").read()
    try:
        code = program.exit_code(timeout=150)
        e.check(code == 0, "the updated program ended with %d" % code)
        log = exe + ".log"
        e.wait_for("the new build to start", lambda: os.path.exists(log) and open(log).read())
        record = open(log).read().split("\n")
        e.check(record[1] == "0", "the new build was started with arguments: %r" % record)
        e.check(open(exe, "rb").read() == UpdateService.body, "portolan.exe is not the new build")
        e.check(open(os.path.join(w.INSTALL, "portolan.bak"), "rb").read() == old, "the old build is not the backup")
        e.check(not os.path.exists(os.path.join(w.INSTALL, "portolan.tmp")), "the download stayed")
    finally:
        program.stop()
        service.shutdown()
    program.check_heap()


e.run(main)
