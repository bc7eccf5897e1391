// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// The build number (fourth part of the file version) that the build stamps into
// every executable as an ELF note. AFileName empty means the running program.
// 0 when the file carries no readable stamp: not ELF, truncated, or foreign.
// Any file is judged in time linear in its size.
int GetFileBuild(const QString& AFileName);
// The same for the bytes of a whole file already in memory.
int GetImageBuild(QByteArrayView AImage);
