// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/desktop_names.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// Points the XDG data and config folders at a fresh temporary folder for the
// life of the object, so that settings and registrations never touch the user's.
class TTempXdg
{
public:
    TTempXdg()
        : FOldData(qgetenv("XDG_DATA_HOME"))
        , FOldConfig(qgetenv("XDG_CONFIG_HOME"))
        , FHadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , FHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    }
    ~TTempXdg()
    {
        Restore("XDG_DATA_HOME", FHadData, FOldData);
        Restore("XDG_CONFIG_HOME", FHadConfig, FOldConfig);
    }
    TTempXdg(const TTempXdg&) = delete;
    TTempXdg& operator=(const TTempXdg&) = delete;

    QString Root() const { return FDir.path(); }
    QString DataHome() const { return FDir.path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return FDir.path() + QStringLiteral("/config"); }
    QString SettingsFile() const { return DataHome() + QStringLiteral("/Portolan/settings.dat"); }
    QString DesktopEntry() const
    {
        return DataHome() + QStringLiteral("/applications/") + QLatin1String(platform::LinkEntryFileName);
    }
    QString MimeApps() const { return ConfigHome() + QStringLiteral("/mimeapps.list"); }

    // An empty file at ARelativePath under Root(), with its folders; its full
    // path, or an empty text when it could not be made.
    QString CreateFile(const QString& ARelativePath) const
    {
        const QString path = Root() + QLatin1Char('/') + ARelativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

private:
    static void Restore(const char* AName, bool AWasSet, const QByteArray& AValue)
    {
        if (AWasSet)
            qputenv(AName, AValue);
        else
            qunsetenv(AName);
    }

    QTemporaryDir FDir;
    QByteArray FOldData;
    QByteArray FOldConfig;
    bool FHadData;
    bool FHadConfig;
};
