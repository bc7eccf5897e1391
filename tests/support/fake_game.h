// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A stand-in game executable for tests that check what a join starts.
//
// The program (built as tests/portolan-fake-game) appends one record to
// "<its own path>.log" each time it runs and exits at once:
//     line 1   its working directory
//     line 2   the number N of arguments
//     N lines  the arguments, one per line
// with "\" written as "\\" and a line break as "\n" in every field.
//
// TFakeGame copies it into a folder of the test's choice (usually a
// QTemporaryDir) so that each test has its own record; set Path() as the
// game path and read Starts() after the join.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <vector>

#ifndef PORTOLAN_FAKE_GAME
#error "PORTOLAN_FAKE_GAME must name the built stand-in game"
#endif

struct TGameStart
{
    QString WorkingDir;
    QStringList Args;
};

class TFakeGame
{
public:
    // Copies the stand-in to ADir/AName, executable.
    explicit TFakeGame(const QString& ADir, const QString& AName = QStringLiteral("quake3.x86_64"))
        : FPath(ADir + QLatin1Char('/') + AName)
    {
        QFile::remove(FPath);
        QFile::remove(LogPath());
        FReady = QFile::copy(QStringLiteral(PORTOLAN_FAKE_GAME), FPath)
            && QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup);
    }

    bool Ready() const { return FReady; }
    QString Path() const { return FPath; }
    QString LogPath() const { return FPath + QStringLiteral(".log"); }

    // Every start recorded so far, oldest first; a record still being written is left out.
    std::vector<TGameStart> Starts() const
    {
        std::vector<TGameStart> starts;
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return starts;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The text ends with a line break, so the last piece is always empty.
        qsizetype i = 0;
        while (i + 1 < lines.size() - 1) {
            TGameStart start;
            start.WorkingDir = Unescaped(lines[i]);
            bool ok = false;
            const int count = lines[i + 1].toInt(&ok);
            if (!ok || count < 0 || i + 2 + count > lines.size() - 1)
                break;
            for (int a = 0; a < count; ++a)
                start.Args << Unescaped(lines[i + 2 + a]);
            starts.push_back(start);
            i += 2 + count;
        }
        return starts;
    }

    // Waits until at least ACount starts are recorded, serving the calling
    // thread's events meanwhile; false when the time ran out.
    bool WaitForStarts(std::size_t ACount = 1, int ATimeoutMs = 10'000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (Starts().size() < ACount) {
            if (timer.hasExpired(ATimeoutMs))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return true;
    }

private:
    static QString Unescaped(const QByteArray& AField)
    {
        QByteArray out;
        for (qsizetype i = 0; i < AField.size(); ++i) {
            if (AField[i] == '\\' && i + 1 < AField.size()) {
                ++i;
                out += AField[i] == 'n' ? '\n' : AField[i];
            } else {
                out += AField[i];
            }
        }
        return QString::fromUtf8(out);
    }

    QString FPath;
    bool FReady = false;
};
