#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The translation check finds what it is there to find, in small .ts files."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_translations  # noqa: E402


def ts_file(folder, messages, language="de", name="portolan_de.ts"):
    """A .ts file of one context holding (source, translation XML) pairs."""
    body = "".join("<message><source>%s</source>%s</message>" % m for m in messages)
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="%s">'
                "<context><name>TFrmMain</name>%s</context></TS>" % (language, body))
    return path


class CheckTranslationsTest(unittest.TestCase):
    def problems(self, messages, **file):
        with tempfile.TemporaryDirectory() as folder:
            return check_translations.problems(ts_file(folder, messages, **file))

    def test_faults_are_found(self):
        cases = [
            ("unfinished", ("Refresh", '<translation type="unfinished">Aktualisieren</translation>'),
             "not translated"),
            ("empty", ("Refresh", "<translation></translation>"), "not translated"),
            ("no translation element", ("Refresh", ""), "not translated"),
            ("vanished", ("Refresh", '<translation type="vanished">Aktualisieren</translation>'),
             "no longer in the code"),
            ("obsolete", ("Refresh", '<translation type="obsolete">Aktualisieren</translation>'),
             "no longer in the code"),
            ("argument dropped", ("Connecting to %1", "<translation>Verbinden</translation>"), "arguments"),
            ("argument added", ("Connecting to %1", "<translation>Verbinden mit %1 %2</translation>"),
             "arguments"),
            ("argument renumbered", ("From 1 to %2", "<translation>Von 1 bis %1</translation>"), "arguments"),
            ("mnemonic dropped", ("&amp;Save", "<translation>Speichern</translation>"), "mnemonic"),
            ("mnemonic added", ("Save", "<translation>&amp;Speichern</translation>"), "mnemonic"),
            ("a plural form untranslated",
             ("%n servers", "<translation><numerusform>%n Server</numerusform><numerusform></numerusform>"
                            "</translation>"), "not translated"),
        ]
        for name, message, expected in cases:
            with self.subTest(name):
                found = self.problems([message])
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_good_translations_pass(self):
        self.assertEqual(self.problems([
            ("Refresh", "<translation>Aktualisieren</translation>"),
            ("Port %2 of %1", "<translation>%1: Port %2</translation>"),
            ("&amp;Open", "<translation>Ö&amp;ffnen</translation>"),
            ("Tom &amp;&amp; Jerry", "<translation>Tom &amp;&amp; Jerry</translation>"),
            ('Line<byte value="xd"/>\nnext', '<translation>Zeile<byte value="xd"/>\nnächste</translation>'),
        ]), [])

    def test_language_must_match_the_file_name(self):
        good = ("Refresh", "<translation>Aktualisieren</translation>")
        self.assertEqual(self.problems([good], language="de_DE"), [])
        found = self.problems([good], language="fr")
        self.assertEqual(len(found), 1, found)
        self.assertIn("language", found[0])


if __name__ == "__main__":
    unittest.main()
