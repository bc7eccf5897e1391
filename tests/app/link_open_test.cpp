// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/settings_file.h"
#include "platform/desktop_names.h"
#include "support/fake_game.h"
#include "support/game_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

// A link clicked in a browser reaches the program through the desktop's
// launcher, which reads the entry that the program's start wrote. The real
// program writes it here, from a folder without and with a blank; then a
// stand-in that records its arguments takes the program's place, and the
// launchers open a link.
namespace {

const QString Link = QStringLiteral("portolan://pw:x@127.0.0.1:27960/");

QString ReadText(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteExecutable(const QString& AFileName, const QString& AText)
{
    QFile::remove(AFileName);
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(AText.toUtf8()) != AText.toUtf8().size())
        return false;
    file.close();
    return QFile::setPermissions(AFileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class LinkOpen : public testing::Test
{
protected:
    QString Data() const { return Home.path() + QStringLiteral("/data"); }
    QString Config() const { return Home.path() + QStringLiteral("/config"); }
    QString Entry() const { return Data() + QStringLiteral("/applications/") + QLatin1String(platform::LinkEntryFileName); }
    QString Recorded() const { return Home.path() + QStringLiteral("/arguments"); }

    // A desktop session's environment with this test's folders, and no
    // desktop named unless ADesktop is given; DISPLAY only has to be set.
    QProcessEnvironment Environment(const QString& ADesktop = QString()) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), Home.path());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Data());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
        // No entries of the machine's own take part.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), Home.path() + QStringLiteral("/system-data"));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), Home.path() + QStringLiteral("/system-config"));
        environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        if (!ADesktop.isEmpty())
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), ADesktop);
        return environment;
    }

    // The built program under AFolder, started as a browser until it has
    // registered; its path.
    QString StartProgramIn(const QString& AFolder)
    {
        if (!QDir().mkpath(AFolder))
            return QString();
        const QString program = AFolder + QStringLiteral("/portolan");
        // The program registers the path it runs from, so a hard link (or a
        // copy) stands in the folder, not a symbolic link.
        const QByteArray built = QFile::encodeName(QStringLiteral(PORTOLAN_BIN_DIR "/portolan"));
        if (::link(built.constData(), QFile::encodeName(program).constData()) != 0
            && !QFile::copy(QString::fromLocal8Bit(built), program))
            return QString();

        QProcess process;
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // A master on a closed loopback port keeps the run off the network.
        process.start(program, {QStringLiteral("-master"), QStringLiteral("127.0.0.1:9")});
        if (!process.waitForStarted())
            return QString();
        const QString mimeApps = Config() + QStringLiteral("/mimeapps.list");
        for (int i = 0; i < 1200 && !(QFileInfo::exists(Entry()) && QFileInfo::exists(mimeApps)); ++i)
            QThread::msleep(25);
        process.kill();
        process.waitForFinished();
        return QFileInfo::exists(mimeApps) ? program : QString();
    }

    // Opens the link with ALauncher; the arguments the program was started
    // with, its own path first.
    QStringList Open(const QStringList& ALauncher, const QProcessEnvironment& AEnvironment)
    {
        QFile::remove(Recorded());
        QProcess launcher;
        launcher.setProcessEnvironment(AEnvironment);
        launcher.start(ALauncher.first(), ALauncher.mid(1) << Link);
        if (!launcher.waitForFinished(20000)) {
            launcher.kill();
            launcher.waitForFinished();
        }
        EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
        // A launcher need not wait for the program it started.
        QStringList arguments;
        for (int i = 0; i < 800 && arguments.size() < 3; ++i) {
            arguments = ReadText(Recorded()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (arguments.size() < 3)
                QThread::msleep(25);
        }
        return arguments;
    }

    void ReplaceByRecorder(const QString& AProgram)
    {
        ASSERT_TRUE(WriteExecutable(AProgram, QStringLiteral("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '")
                                                  + Recorded() + QStringLiteral("'\n")));
    }

    QTemporaryDir Home;
};

} // namespace

TEST_F(LinkOpen, XdgOpenAndGioOpenStartTheProgramFromAFolderWithoutBlanks)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (xdgOpen.isEmpty() || gio.isEmpty())
        GTEST_SKIP() << "xdg-utils or libglib2.0-bin is not installed (scripts/install-deps)";

    const QString program = StartProgramIn(Home.path() + QStringLiteral("/games/portolan-1.1"));
    ASSERT_FALSE(program.isEmpty());
    // Nothing in this path calls for quotes, and simple launchers take the
    // first word of Exec as it stands.
    EXPECT_TRUE(ReadText(Entry()).contains(QStringLiteral("\nExec=") + program + QStringLiteral(" -url %u\n")))
        << ReadText(Entry()).toStdString();
    ReplaceByRecorder(program);

    const QStringList expected{program, QStringLiteral("-url"), Link};
    // Without a desktop environment xdg-open reads the entry itself.
    EXPECT_EQ(Open({xdgOpen}, Environment()), expected) << "xdg-open";
    EXPECT_EQ(Open({gio, QStringLiteral("open")}, Environment()), expected) << "gio open";
}

TEST_F(LinkOpen, GioOpenStartsExactlyTheProgramFromAFolderWithABlank)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (xdgOpen.isEmpty() || gio.isEmpty())
        GTEST_SKIP() << "xdg-utils or libglib2.0-bin is not installed (scripts/install-deps)";

    const QString folder = Home.path() + QStringLiteral("/my games");
    const QString program = StartProgramIn(folder);
    ASSERT_FALSE(program.isEmpty());
    EXPECT_TRUE(ReadText(Entry()).contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" -url %u\n")))
        << ReadText(Entry()).toStdString();
    ReplaceByRecorder(program);
    // What a launcher that split the path at the blank would start.
    ASSERT_TRUE(WriteExecutable(Home.path() + QStringLiteral("/my"),
                                QStringLiteral("#!/bin/sh\ntouch '") + Recorded() + QStringLiteral(".wrong'\n")));

    const QStringList expected{program, QStringLiteral("-url"), Link};
    EXPECT_EQ(Open({gio, QStringLiteral("open")}, Environment()), expected) << "gio open";
    // In a GNOME session xdg-open hands the link to gio.
    EXPECT_EQ(Open({xdgOpen}, Environment(QStringLiteral("GNOME"))), expected) << "xdg-open in GNOME";
    EXPECT_FALSE(QFileInfo::exists(Recorded() + QStringLiteral(".wrong")));
}

// Browsers percent-encode a blank and an "@" in a link. The program that the
// registered handler starts hands the game the password the link meant.
TEST_F(LinkOpen, XdgOpenHandsTheGameAnEncodedPasswordDecoded)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed (scripts/install-deps)";

    ASSERT_FALSE(StartProgramIn(Home.path() + QStringLiteral("/games/portolan")).isEmpty());
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    const QString settings = Data() + QStringLiteral("/Portolan/settings.dat");
    ASSERT_TRUE(WriteSettingsFile(settings, game.Path()));
    TFakeGameServer server(TFakeGameServer::TState{.NeedPass = true});

    QProcessEnvironment environment = Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.start(xdgOpen, {QStringLiteral("portolan://me:p%40ss%20x@127.0.0.1:%1/").arg(server.Port())});
    ASSERT_TRUE(launcher.waitForFinished(30000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    ASSERT_TRUE(game.WaitForStarts(1, 20000));
    EXPECT_EQ(game.Starts()[0].Args.mid(6),
              QStringList({QStringLiteral("+set"), QStringLiteral("password"), QStringLiteral("p@ss x"),
                           QStringLiteral("+connect"), QStringLiteral("127.0.0.1:%1").arg(server.Port())}));
}
