#pragma once

#include <QFont>
#include <QStringList>

// The default font of every window, from the installed font families:
// Calibri 11 (or its metric twin Carlito), else Tahoma 10, else Arial 10.
QFont ChooseDefaultFont(const QStringList& AFamilies);
