// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFont>
#include <QStringList>

// The default font of every window, from the installed font families:
// Calibri 11 (or its metric twin Carlito), else Tahoma 10, else Arial 10.
// Where not even Arial is installed (a bare Wine), AFallbackFamily, an
// installed family such as the system's own, stands behind it: an unknown
// family would otherwise resolve to whatever the system maps it to, serif too.
QFont ChooseDefaultFont(const QStringList& AFamilies, const QString& AFallbackFamily = {});

// Calibri at APixelSize, or its metric twin where it is not installed, else
// the application's default font: the font that dialogs' headings and
// messages keep of their own.
QFont CalibriFont(int APixelSize, bool ABold = false);
