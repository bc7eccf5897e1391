#include "e2e/xvfb.h"
#include "forms/settings_file.h"
#include "support/fake_game.h"
#include "support/game_server.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// The real program in link mode on a real X server, with a server that does
// not answer: the connect dialog waits, and the user cancels it from outside.
namespace {

class LinkMode : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(X.Display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(Game.Ready());
        const QString settings = Home.path() + QStringLiteral("/data/Portolan/settings.dat");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
        ASSERT_TRUE(WriteSettingsFile(settings, Game.Path()));
        QProcessEnvironment environment = X.Environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path() + QStringLiteral("/config"));
        Program.setProcessEnvironment(environment);
        Program.setProgram(QStringLiteral(PORTOLAN_BIN_DIR "/portolan"));
        Program.setArguments({QStringLiteral("-url"), QStringLiteral("portolan://127.0.0.1:%1").arg(Server.Port())});
    }
    void TearDown() override
    {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished();
        }
    }

    // The id of the program's dialog once it is on screen; empty when none came.
    QString WaitForDialog()
    {
        // A server that never answered is named "noname" in the caption.
        return X.XDoTool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^noname$")},
                         30000)
            .value_or(QString())
            .section(QLatin1Char('\n'), 0, 0);
    }

    TXvfb X;
    QTemporaryDir Home;
    QTemporaryDir Folder;
    TFakeGame Game{Folder.path()};
    TFakeGameServer Server{TFakeGameServer::TState{.Answering = false}};
    QProcess Program;
};

} // namespace

TEST_F(LinkMode, CancellingTheDialogEndsTheProgramWithoutStartingTheGame)
{
    struct TCase
    {
        const char* Name;
        std::function<bool(const TXvfb&, const QString&)> Cancel;
    };
    const TCase cases[] = {
        {"Esc",
         [](const TXvfb& AX, const QString& AWindow) {
             return AX.XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), AWindow}).has_value()
                 && AX.XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}).has_value();
         }},
        {"Cancel button",
         [](const TXvfb& AX, const QString& AWindow) {
             const std::optional<QString> geometry =
                 AX.XDoTool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), AWindow});
             if (!geometry)
                 return false;
             int width = 0;
             int height = 0;
             for (const QString& line : geometry->split(QLatin1Char('\n'))) {
                 if (line.startsWith(QLatin1String("WIDTH=")))
                     width = line.mid(6).toInt();
                 if (line.startsWith(QLatin1String("HEIGHT=")))
                     height = line.mid(7).toInt();
             }
             // "Cancel" sits 16 px from the right edge in the middle of the 61 px button bar.
             return width > 0 && height > 0
                 && AX.XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), AWindow,
                                QString::number(width - 16 - 30), QString::number(height - 30), QStringLiteral("click"),
                                QStringLiteral("1")})
                        .has_value();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Program.start();
        ASSERT_TRUE(Program.waitForStarted());
        const QString window = WaitForDialog();
        ASSERT_FALSE(window.isEmpty()) << "no dialog came up";
        EXPECT_EQ(Program.state(), QProcess::Running);
        ASSERT_TRUE(c.Cancel(X, window));
        ASSERT_TRUE(Program.waitForFinished(20000));
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0);
    }
    QThread::msleep(200);
    EXPECT_TRUE(Game.Starts().empty());
}
