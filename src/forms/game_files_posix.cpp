// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/game_files.h"

#include <QCoreApplication>

// The game's binaries here carry no extension, only the names of the usual builds.
QStringList GameFileFilters()
{
    return {
        QStringLiteral("Quake 3 (quake3 quake3.x86 quake3.x86_64 ioquake3 ioquake3.x86 ioquake3.x86_64"
                       " quake3e quake3e.x64 quake3e.x86_64)"),
        QCoreApplication::translate("TFrmSettings", "Other Quake 3 Engines") + QStringLiteral(" (*)"),
    };
}

QString GameFileSuffix()
{
    return {};
}
