// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/game_files.h"

#include <QCoreApplication>

// Windows file-dialog filters: the stock quake3.exe first, then any .exe for other engines.
QStringList GameFileFilters()
{
    return {
        QStringLiteral("Quake 3 (quake3.exe)"),
        QCoreApplication::translate("TFrmSettings", "Other Quake 3 Engines") + QStringLiteral(" (*.exe)"),
    };
}

QString GameFileSuffix()
{
    // Given without a leading dot.
    return QStringLiteral("exe");
}
