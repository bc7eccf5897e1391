// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFont>
#include <QStringList>

// The default font of every window, from the installed font families:
// Calibri 11 (or its metric twin Carlito), else Tahoma 10, else Arial 10.
QFont ChooseDefaultFont(const QStringList& AFamilies);

// Calibri at APixelSize, or its metric twin where it is not installed: the
// font that dialogs' headings and messages keep of their own.
QFont CalibriFont(int APixelSize, bool ABold = false);
