// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The steps of ReplaceExecutable that each platform takes its own way.

void RemoveFile(const QString& AFile);
// Writes AData as a new file with the permissions of AModel, durable before
// it is renamed; on failure nothing is left at AFile.
bool WriteNewFileLike(const QString& AFile, const QByteArray& AData, const QString& AModel);
// Gives the executable the backup name. Linux keeps its own name too; Windows
// moves it, since a running program's file can be renamed but not replaced.
bool MakeBackup(const QString& AExeFile, const QString& ABackup);
// Undoes MakeBackup when the new file could not take the executable's place.
bool UndoBackup(const QString& AExeFile, const QString& ABackup);
