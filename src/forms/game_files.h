// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the settings dialog's file chooser offers as the game executable: the
// game's own file names first, then any program. Each platform names its
// executables its own way (game_files_posix.cpp, game_files_win.cpp).
QStringList GameFileFilters();
// The extension the chooser adds to a typed name; empty where programs have none.
QString GameFileSuffix();
