// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TRun
{
    int Exit = -1; // -1 when the program crashed or did not end in time
    QByteArray Out;
    QByteArray Err;
};

// Runs the program at AProgram to its end, at most ATimeoutMs.
inline TRun RunTool(const QString& AProgram, const QStringList& AArgs, int ATimeoutMs = 60000)
{
    QProcess p;
    p.start(AProgram, AArgs);
    // A program still running reports a normal exit with code 0: kill it first.
    if (!p.waitForFinished(ATimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
