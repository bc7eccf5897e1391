#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// A private X server for a test that needs a real window system: what only
// real windows show (modal dialogs, focus, keys and clicks from outside).
class TXvfb
{
public:
    TXvfb()
    {
        // -displayfd picks a free display and tells its number on stdout.
        FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!FServer.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(10000))
            number += FServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~TXvfb()
    {
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // Empty when the server did not start.
    QString Display() const { return FDisplay; }

    // AEnvironment with the display set and the Qt platform left to the X server.
    QProcessEnvironment Environment(QProcessEnvironment AEnvironment = QProcessEnvironment::systemEnvironment()) const
    {
        AEnvironment.insert(QStringLiteral("DISPLAY"), FDisplay);
        AEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return AEnvironment;
    }

    // Runs xdotool against this display; its output, or nothing when it
    // failed or did not end within ATimeoutMs.
    std::optional<QString> XDoTool(const QStringList& AArguments, int ATimeoutMs = 15000) const
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(QStringLiteral("xdotool"), AArguments);
        if (!tool.waitForFinished(ATimeoutMs)) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

private:
    QProcess FServer;
    QString FDisplay;
};
