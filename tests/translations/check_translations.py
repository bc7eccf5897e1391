#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the translation sources (.ts): every message is translated, and no
translation drops or adds a %1-style argument or a mnemonic "&". With
--lupdate, the sources are first read into a copy of each file as the
update target reads them, so that a text that is new in the code (or gone
from it) fails the check until the .ts file is brought up to date.

Usage: check_translations.py [--lupdate LUPDATE SOURCE_DIR [OPTION...] --] FILE.ts..."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ARGUMENT = re.compile(r"%L?(\d{1,2})")


def text_of(node):
    """The text of a <source> or <translation>, with lupdate's <byte value="xd"/> for bytes XML cannot hold."""
    if node is None:
        return None
    parts = [node.text or ""]
    for child in node:
        if child.tag == "byte":
            parts.append(chr(int(child.get("value").lstrip("x"), 16)))
        parts.append(child.tail or "")
    return "".join(parts)


def arguments(text):
    return sorted(ARGUMENT.findall(text))


def mnemonics(text):
    """How many "&" mark a shortcut letter; "&&" is a plain ampersand."""
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def problems(path):
    """One line for every fault of the .ts file at path."""
    found = []
    root = ET.parse(path).getroot()
    # The declared language sets the plural rules; lupdate adds a region ("de_DE").
    language = os.path.basename(path).rsplit(".", 1)[0].split("_", 1)[-1]
    declared = root.get("language") or ""
    if declared.split("_")[0] != language.split("_")[0]:
        found.append("the file declares language %r, its name says %r" % (declared, language))
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = text_of(message.find("source"))
            where = "%s: %r" % (name, source)
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "missing"
            if kind in ("vanished", "obsolete"):
                found.append("%s is no longer in the code (remove it: run the update target)" % where)
                continue
            forms = [] if translation is None else \
                [text_of(f) for f in translation.iter("numerusform")] or [text_of(translation)]
            if kind is not None or not all(forms):
                found.append("%s is not translated" % where)
                continue
            for text in forms:
                if arguments(text) != arguments(source):
                    found.append("%s: the translation %r has the arguments %s, not %s"
                                 % (where, text, arguments(text), arguments(source)))
                if mnemonics(text) != mnemonics(source):
                    found.append("%s: the translation %r has %d mnemonic \"&\", the source %d"
                                 % (where, text, mnemonics(text), mnemonics(source)))
    return found


def updated_copies(lupdate, source_dir, options, files, folder):
    """Copies of files brought up to date with the sources, as lupdate does it."""
    copies = []
    for path in files:
        copy = os.path.join(folder, os.path.basename(path))
        shutil.copyfile(path, copy)
        subprocess.run([lupdate, *options, "-I", source_dir, source_dir, "-ts", copy],
                       check=True, stdout=subprocess.DEVNULL)
        copies.append(copy)
    return copies


def main(argv):
    files = argv
    with tempfile.TemporaryDirectory() as folder:
        if argv[:1] == ["--lupdate"]:
            end = argv.index("--")
            lupdate, source_dir, options, files = argv[1], argv[2], argv[3:end], argv[end + 1:]
            files = updated_copies(lupdate, source_dir, options, files, folder)
        if not files:
            print("check_translations: no .ts file given", file=sys.stderr)
            return 2
        faults = [(os.path.basename(f), p) for f in files for p in problems(f)]
    for name, problem in faults:
        print("%s: %s" % (name, problem), file=sys.stderr)
    if faults:
        return 1
    print("check_translations: %s complete" % ", ".join(os.path.basename(f) for f in files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
