// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/settings_file.h"
#include "platform/desktop_names.h"
#include "platform/scheme_registration.h"
#include "support/fake_game.h"
#include "support/game_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// The real program, started as a user or the desktop would start it.
namespace {

class Program : public testing::Test
{
protected:
    Program()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Data());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Process.setProcessEnvironment(environment);
        Process.setProgram(Executable);
    }
    ~Program() override
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }

    QString Data() const { return Home.path() + QStringLiteral("/data"); }
    QString DesktopEntry() const
    {
        return Data() + QStringLiteral("/applications/") + QLatin1String(platform::LinkEntryFileName);
    }

    const QString Executable = QStringLiteral(PORTOLAN_BIN_DIR "/portolan");
    QTemporaryDir Home;
    QProcess Process;
};

} // namespace

TEST_F(Program, AJoinableLinkStartsTheGameAndEndsTheProgram)
{
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    const QString settings = Data() + QStringLiteral("/Portolan/settings.dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    ASSERT_TRUE(WriteSettingsFile(settings, game.Path()));
    TFakeGameServer server(TFakeGameServer::TState{.NeedPass = true});

    Process.setArguments({QStringLiteral("-URL"),
                          QStringLiteral("portolan://me:open%20sesame@127.0.0.1:%1").arg(server.Port())});
    Process.start();
    ASSERT_TRUE(Process.waitForFinished(20000));
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 0);
    ASSERT_TRUE(game.WaitForStarts(1));
    const auto starts = game.Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].WorkingDir, QDir(folder.path()).canonicalPath());
    EXPECT_EQ(starts[0].Args,
              QStringList({QStringLiteral("+set"), QStringLiteral("fs_game"), QStringLiteral("baseq3"),
                           QStringLiteral("+set"), QStringLiteral("com_hunkMegs"), QStringLiteral("128"),
                           QStringLiteral("+set"), QStringLiteral("password"), QStringLiteral("open sesame"),
                           QStringLiteral("+connect"), QStringLiteral("127.0.0.1:%1").arg(server.Port())}));
    EXPECT_EQ(QFileInfo(settings).size(), 8 + 2 * game.Path().size());
    EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));
}

TEST_F(Program, BrowserModeRegistersItsOwnExecutableAtStart)
{
    // A master on a closed loopback port keeps the run off the network.
    Process.setArguments({QStringLiteral("-master"), QStringLiteral("127.0.0.1:9")});
    Process.start();
    ASSERT_TRUE(Process.waitForStarted());
    // The window stays open; the registration is done before it shows.
    for (int i = 0; i < 400 && !QFileInfo::exists(DesktopEntry()); ++i)
        QThread::msleep(25);
    QFile entry(DesktopEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString expected = QStringLiteral("Exec=") + platform::QuoteExecArgument(QFileInfo(Executable).canonicalFilePath())
        + QStringLiteral(" -url %u");
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(expected)) << expected.toStdString();
    EXPECT_EQ(Process.state(), QProcess::Running);
}

// Asked for its switches or its version, the program answers on standard
// output and ends: on a terminal without any display, where a window, and so
// a start as the browser, could not even begin.
TEST_F(Program, HelpAndVersionPrintAndExitWithoutADisplay)
{
    QProcessEnvironment environment = Process.processEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const struct
    {
        const char* Language;
        QStringList Arguments;
        QStringList Expected; // parts of the output
    } cases[] = {
        {"en", {QStringLiteral("--help")},
         {QStringLiteral("Usage: portolan"), QStringLiteral("-master HOST[:PORT]"), QStringLiteral("-threads N"),
          QStringLiteral("-url LINK"), QStringLiteral("--help"), QStringLiteral("--version")}},
        {"en", {QStringLiteral("-master"), QStringLiteral("127.0.0.1"), QStringLiteral("--HELP")},
         {QStringLiteral("Usage: portolan")}},
        {"de", {QStringLiteral("--help")}, {QStringLiteral("Aufruf: portolan"), QStringLiteral("-threads N")}},
        {"en", {QStringLiteral("--version")}, {QStringLiteral("portolan " PORTOLAN_VERSION "\n")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString() + " in " + c.Language);
        environment.insert(QStringLiteral("LANGUAGE"), QLatin1String(c.Language));
        Process.setProcessEnvironment(environment);
        Process.setArguments(c.Arguments);
        Process.start();
        ASSERT_TRUE(Process.waitForFinished(20000));
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(Process.readAllStandardOutput());
        for (const QString& part : c.Expected)
            EXPECT_TRUE(out.contains(part)) << part.toStdString() << " not in:\n" << out.toStdString();
        EXPECT_TRUE(Process.readAllStandardError().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/Portolan")));
}
