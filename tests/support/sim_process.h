// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <QStringList>

// A running portolan-sim (from PORTOLAN_BIN_DIR) on free ports, ended with the
// object; its first line tells where the master listens and what it serves.
class TSim
{
public:
    explicit TSim(const QStringList& AArgs)
    {
        FProcess.start(QStringLiteral(PORTOLAN_BIN_DIR "/portolan-sim"),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--server-port"),
                                   QStringLiteral("0"), QStringLiteral("--lifetime"), QStringLiteral("90")}
                           + AArgs);
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
        }
        Line = QString::fromUtf8(FProcess.readLine()).trimmed();
        const auto match =
            QRegularExpression(QStringLiteral("master (127\\.0\\.0\\.1):(\\d+), (\\d+) servers .*, (\\d+) silent, (\\d+) players"))
                .match(Line);
        if (match.hasMatch()) {
            Master = match.captured(1) + QLatin1Char(':') + match.captured(2);
            MasterHost = match.captured(1);
            MasterPort = static_cast<std::uint16_t>(match.captured(2).toUInt());
            Servers = match.captured(3).toInt();
            Silent = match.captured(4).toInt();
            Players = match.captured(5).toInt();
        }
    }
    ~TSim()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    TSim(const TSim&) = delete;
    TSim& operator=(const TSim&) = delete;

    QString Line;
    QString Master; // "127.0.0.1:port"; empty when the simulator did not start
    QString MasterHost;
    std::uint16_t MasterPort = 0;
    int Servers = -1;
    int Silent = -1;
    int Players = -1;

private:
    QProcess FProcess;
};
