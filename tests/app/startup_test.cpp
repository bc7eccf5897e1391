// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/main_window.h"
#include "forms/settings_dialog.h"
#include "forms/settings_file.h"
#include "forms/update_dialog.h"

#include "forms/gui_helpers.h"
#include "support/fake_game.h"
#include "support/game_server.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Executable = QStringLiteral("/opt/Portolan Games/it's \"here\"/portolan");

QString ReadText(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class Startup : public testing::Test
{
protected:
    // Runs start-up with AArguments; a message box that comes up is answered
    // and its text kept in Message. Unless told otherwise, a master on a closed
    // loopback port comes first, so that no refresh leaves the machine; the
    // update service is UpdateService, never the build's.
    void Start(const QStringList& AArguments, bool ALoopbackMaster = true)
    {
        const QStringList loopback = {QStringLiteral("-master"), QStringLiteral("127.0.0.1:9")};
        Main = std::make_unique<TFrmMain>(ALoopbackMaster ? loopback + AArguments : AArguments, Executable);
        Main->UpdateService = UpdateService;
        RefreshAll = std::make_unique<QSignalSpy>(Main->RefreshServerAll, &QAction::triggered);
        TOnModal<QMessageBox> onMessage([this](QMessageBox* ABox) {
            Message = ABox->text();
            MessageFormat = ABox->textFormat();
            ABox->done(QMessageBox::Ok);
        });
        TOnModal<TFrmSettings> onSettings([this](TFrmSettings* ADialog) {
            SettingsShown = true;
            MessageBeforeSettings = Message;
            RefreshesBeforeSettingsClosed = RefreshAll->count();
            if (GameToSave.isEmpty()) {
                ADialog->done(QDialog::Rejected);
                return;
            }
            ADialog->EditQuakePath->setText(GameToSave);
            ADialog->ButtonSave->click();
        });
        Main->Initialize();
    }

    bool Registered() const
    {
        return QFileInfo::exists(Xdg.DesktopEntry()) || QFileInfo::exists(Xdg.MimeApps());
    }

    TTempXdg Xdg;
    QString UpdateService;
    std::unique_ptr<TFrmMain> Main;
    std::unique_ptr<QSignalSpy> RefreshAll;
    QString Message;
    Qt::TextFormat MessageFormat = Qt::AutoText;
    bool SettingsShown = false;
    QString MessageBeforeSettings;
    // What the settings dialog saves when it comes up; empty: it is closed.
    QString GameToSave;
    int RefreshesBeforeSettingsClosed = -1;
};

} // namespace

TEST_F(Startup, FirstStartInBrowserModeAsksForTheGameThenWritesAnEightByteFile)
{
    Start({});
    EXPECT_TRUE(QFileInfo(Xdg.DataHome() + QStringLiteral("/Portolan")).isDir()) << "created by the read";
    EXPECT_TRUE(Main->FirstTime);
    EXPECT_TRUE(SettingsShown);
    EXPECT_EQ(RefreshesBeforeSettingsClosed, 0) << "the refresh waits for the settings dialog";
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(Registered());
    EXPECT_EQ(RefreshAll->count(), 1);
    ASSERT_NE(Main->Servers, nullptr);
    EXPECT_FALSE(QFileInfo::exists(Xdg.SettingsFile()));

    Main->close();
    EXPECT_TRUE(Main->IsClosed());
    EXPECT_EQ(Main->ExitCode(), 0);
    EXPECT_EQ(QFileInfo(Xdg.SettingsFile()).size(), 8);
}

TEST_F(Startup, AStoredExistingGameOpensNoDialog)
{
    const QString game = StoreExistingGame(Xdg);
    ASSERT_FALSE(game.isEmpty());
    Start({QStringLiteral("-something"), QStringLiteral("else")});
    EXPECT_FALSE(Main->FirstTime);
    EXPECT_EQ(Main->QuakePath, game);
    EXPECT_FALSE(SettingsShown);
    EXPECT_TRUE(Message.isEmpty());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(RefreshAll->count(), 1);
    EXPECT_FALSE(Main->RefreshServerAll->isEnabled()) << "the refresh is under way";
}

// A build without self-update (the distribution package's) or without an
// update host has no service, and then no update dialog exists to check.
TEST_F(Startup, TheUpdateCheckStartsOnlyWithAnUpdateService)
{
    ASSERT_FALSE(StoreExistingGame(Xdg).isEmpty());
    for (const QString& service : {QString(), QStringLiteral("http://127.0.0.1:9")}) {
        SCOPED_TRACE(service.toStdString());
        UpdateService = service;
        Start({});
        EXPECT_TRUE(Main->isVisible());
        EXPECT_EQ(RefreshAll->count(), 1);
        EXPECT_EQ(Main->findChild<TFrmUpdate*>() != nullptr, !service.isEmpty());
    }
}

// The menu entry's "-url %u" without a link: the launcher drops %u.
TEST_F(Startup, AMenuStartWithNothingAfterTheSwitchIsABrowserStart)
{
    const QString game = StoreExistingGame(Xdg);
    ASSERT_FALSE(game.isEmpty());
    // A master on a closed loopback port keeps the refresh off the network.
    const QString master = QStringLiteral("127.0.0.1:9");
    for (const QStringList& arguments : {QStringList{QStringLiteral("-master"), master, QStringLiteral("-url")},
                                         QStringList{QStringLiteral("-MASTER"), master, QStringLiteral("x"),
                                                     QStringLiteral("-URL")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        Message.clear();
        Start(arguments);
        EXPECT_TRUE(Message.isEmpty()) << Message.toStdString();
        EXPECT_TRUE(Main->isVisible());
        EXPECT_TRUE(Registered());
        EXPECT_EQ(RefreshAll->count(), 1);
    }
}

TEST_F(Startup, AnEmptyStoredPathOrANewerFileOpensTheDialog)
{
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), QString()));
    Start({});
    EXPECT_FALSE(Main->FirstTime) << "an empty path reads successfully";
    EXPECT_TRUE(SettingsShown) << "but no file exists at it";
}

TEST_F(Startup, LinkModeJoinsTheFirstLinkAndEndsWithoutRegisteringOrRefreshing)
{
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    TFakeGameServer server;
    const QString port = QString::number(server.Port());
    const QStringList argumentLists[] = {
        {QStringLiteral("-url"), QStringLiteral("portolan://127.0.0.1:") + port},
        {QStringLiteral("first"), QStringLiteral("-Url"), QStringLiteral("portolan://pw:x@127.0.0.1:%1/").arg(port)},
        {QStringLiteral("-uRl"), QStringLiteral("s://127.0.0.1:") + port, QStringLiteral("-url"), QStringLiteral("bad")},
        {QStringLiteral("-URL"), QStringLiteral("s://127.0.0.1:$%1").arg(server.Port(), 0, 16)},
    };
    std::size_t joins = 0;
    for (const QStringList& arguments : argumentLists) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), game.Path()));
        Start(arguments);
        EXPECT_TRUE(Message.isEmpty()) << Message.toStdString();
        EXPECT_TRUE(Main->IsClosed());
        EXPECT_EQ(Main->ExitCode(), 0);
        EXPECT_FALSE(Main->isVisible());
        EXPECT_FALSE(SettingsShown);
        EXPECT_FALSE(Registered());
        EXPECT_EQ(RefreshAll->count(), 0);
        EXPECT_EQ(Main->findChild<TFrmUpdate*>(), nullptr) << "no update check";
        EXPECT_EQ(QFileInfo(Xdg.SettingsFile()).size(), 8 + 2 * game.Path().size()) << "the settings are written on exit";
        ASSERT_TRUE(game.WaitForStarts(++joins));
        EXPECT_EQ(game.Starts().back().Args.mid(6),
                  QStringList({QStringLiteral("+connect"), QStringLiteral("127.0.0.1:") + port}));
    }
}

// The game reads a semicolon or a quote in its command line as the start of
// console commands, so a link must not be able to smuggle them in.
TEST_F(Startup, ALinkWhosePasswordCouldRunCommandsIsRefusedAndStartsNothing)
{
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), game.Path()));
    TFakeGameServer server(TFakeGameServer::TState{.NeedPass = true});
    for (const QString& password : {QStringLiteral("x;quit"), QStringLiteral("a\"b"), QStringLiteral("tab\tbed"),
                                   QStringLiteral("nul\x01")}) {
        SCOPED_TRACE(password.toStdString());
        Message.clear();
        Start({QStringLiteral("-url"), QStringLiteral("portolan://name:%1@127.0.0.1:%2").arg(password).arg(server.Port())});
        EXPECT_TRUE(Message.contains(QLatin1String("password"))) << Message.toStdString();
        EXPECT_FALSE(Message.contains(password)) << "the password is not shown";
        EXPECT_TRUE(Main->IsClosed());
        EXPECT_NE(Main->ExitCode(), 0);
    }
    // The game's command line drops a "+": the join would use another password.
    Message.clear();
    Start({QStringLiteral("-url"), QStringLiteral("portolan://name:p%2Bss@127.0.0.1:%1").arg(server.Port())});
    EXPECT_TRUE(Message.contains(QLatin1String("holds a \"+\""))) << Message.toStdString();
    EXPECT_FALSE(Message.contains(QLatin1String("p+ss")));
    EXPECT_NE(Main->ExitCode(), 0);
    EXPECT_EQ(server.RequestCount(), 0);
    QTest::qWait(100);
    EXPECT_TRUE(game.Starts().empty());
}

TEST_F(Startup, ALinkWithoutAUsablePortIsRefusedWithAMessageAndAFailureStatus)
{
    struct TBadLink
    {
        QStringList Arguments;
        const char* Named; // a part of the message that names the problem
    };
    const TBadLink links[] = {
        {{QStringLiteral("-url"), QString()}, "No server link"},
        {{QStringLiteral("-url"), QStringLiteral("127.0.0.1:27960")}, "://"},
        {{QStringLiteral("-url"), QStringLiteral("portolan://host:")}, "port \"\""},
        {{QStringLiteral("-url"), QStringLiteral("portolan://host:abc")}, "port \"abc\""},
        {{QStringLiteral("-url"), QStringLiteral("portolan://host:0")}, "port \"0\""},
        {{QStringLiteral("-url"), QStringLiteral("portolan://host:65536")}, "port \"65536\""},
        {{QStringLiteral("-url"), QStringLiteral("portolan://host:-1")}, "port \"-1\""},
        {{QStringLiteral("-url"), QStringLiteral("portolan://:27960")}, "names no server"},
        {{QStringLiteral("-url"), QStringLiteral("portolan://[::1")}, "not a host name"},
        {{QStringLiteral("-URL"), QStringLiteral("x://h:1x"), QStringLiteral("-url"), QStringLiteral("s://h:5")},
         "port \"1x\""},
    };
    for (const TBadLink& link : links) {
        SCOPED_TRACE(link.Arguments.join(QLatin1Char(' ')).toStdString());
        Message.clear();
        Start(link.Arguments);
        EXPECT_TRUE(Message.contains(QLatin1String(link.Named))) << Message.toStdString();
        EXPECT_TRUE(Main->IsClosed());
        EXPECT_NE(Main->ExitCode(), 0);
        EXPECT_FALSE(Main->isVisible());
        EXPECT_FALSE(Registered());
        EXPECT_EQ(RefreshAll->count(), 0);
    }
}

// The game's command line is split at blanks: a host with a blank or a
// control character would hand the game arguments of the link's choosing.
// The refusal quotes the link, but never its password.
TEST_F(Startup, ALinkWhoseHostIsNoHostNameIsRefusedWithoutShowingThePassword)
{
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), game.Path()));
    const QString password = QStringLiteral("s3cret");
    for (const QString& host : {QStringLiteral("a\tquit"), QStringLiteral("a quit"), QStringLiteral("bell\a"),
                                QStringLiteral("a\nb"), QStringLiteral("nb\u00a0sp")}) {
        SCOPED_TRACE(host.toStdString());
        Message.clear();
        Start({QStringLiteral("-url"), QStringLiteral("portolan://me:%1@%2:27961").arg(password, host)});
        EXPECT_TRUE(Message.contains(QLatin1String("not a host name"))) << Message.toStdString();
        EXPECT_TRUE(Message.contains(QLatin1String("portolan://********@"))) << "the link is quoted";
        EXPECT_FALSE(Message.contains(password)) << Message.toStdString();
        EXPECT_TRUE(Main->IsClosed());
        EXPECT_NE(Main->ExitCode(), 0);
    }
    // Refusals for other reasons keep the password out too.
    for (const QString& link : {QStringLiteral("portolan://me:%1@host:0"), QStringLiteral("portolan://me:%1@:27960")}) {
        SCOPED_TRACE(link.toStdString());
        Message.clear();
        Start({QStringLiteral("-url"), link.arg(password)});
        EXPECT_FALSE(Message.isEmpty());
        EXPECT_FALSE(Message.contains(password)) << Message.toStdString();
    }
    QTest::qWait(100);
    EXPECT_TRUE(game.Starts().empty());
}

// A link may be a new player's first step, before any game is chosen: the
// message says why the game did not start, then the settings dialog comes
// up. A game saved there joins the link; closing it ends with a failure status.
TEST_F(Startup, ALinkWithoutAGameOpensTheSettingsAndJoinsWithTheGameSavedThere)
{
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    TFakeGameServer server;
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "closed");
        Message.clear();
        SettingsShown = false;
        GameToSave = save ? game.Path() : QString();
        Start({QStringLiteral("-url"), QStringLiteral("portolan://127.0.0.1:%1").arg(server.Port())});
        EXPECT_TRUE(MessageBeforeSettings.startsWith(QLatin1String("The game could not be started. No game executable")))
            << MessageBeforeSettings.toStdString();
        EXPECT_TRUE(SettingsShown);
        EXPECT_TRUE(Main->IsClosed());
        EXPECT_EQ(Main->ExitCode(), save ? 0 : 1);
        EXPECT_FALSE(Main->isVisible());
        EXPECT_FALSE(Registered());
        EXPECT_EQ(RefreshAll->count(), 0);
        if (save) {
            ASSERT_TRUE(game.WaitForStarts(1));
        }
        EXPECT_EQ(game.Starts().size(), save ? 1u : 0u);
    }
    ASSERT_EQ(game.Starts().size(), 1u);
    EXPECT_EQ(game.Starts().back().Args.mid(6),
              QStringList({QStringLiteral("+connect"), QStringLiteral("127.0.0.1:%1").arg(server.Port())}));
    EXPECT_EQ(QFileInfo(Xdg.SettingsFile()).size(), 8 + 2 * game.Path().size());
}

// The refusal quotes the link; markup in it must not turn into a live link.
TEST_F(Startup, ARefusalShowsTheLinkAsPlainText)
{
    const QString link = QStringLiteral("portolan://host:<a href=\"file:///etc\">open</a>");
    Start({QStringLiteral("-url"), link});
    EXPECT_TRUE(Message.contains(link)) << Message.toStdString();
    EXPECT_EQ(MessageFormat, Qt::PlainText);
    EXPECT_NE(Main->ExitCode(), 0);
}

TEST_F(Startup, MasterSwitchChoosesTheMasterOfThisRun)
{
    const QString game = StoreExistingGame(Xdg);
    ASSERT_FALSE(game.isEmpty());
    struct TMasterCase
    {
        QStringList Arguments;
        const char* Host; // empty: refused
        std::uint16_t Port;
    };
    // The built-in master, read without starting: a test never asks it.
    EXPECT_EQ(TFrmMain({}, Executable).MasterHost, QLatin1String(PORTOLAN_MASTER_HOST_FOR_TESTS));
    EXPECT_EQ(TFrmMain({}, Executable).MasterPort, 27950);
    const TMasterCase cases[] = {
        {{QStringLiteral("-master"), QStringLiteral("127.0.0.1:27999")}, "127.0.0.1", 27999},
        {{QStringLiteral("-MASTER"), QStringLiteral("127.0.0.1")}, "127.0.0.1", 27950},
        // Queries go out over IPv4 only, so an IPv6 master is refused.
        {{QStringLiteral("-master"), QStringLiteral("[::1]:1234")}, "", 0},
        {{QStringLiteral("-master"), QStringLiteral("::1")}, "", 0},
        {{QStringLiteral("-master"), QStringLiteral("host:0")}, "", 0},
        {{QStringLiteral("-master"), QStringLiteral("host:")}, "", 0},
        {{QStringLiteral("-master"), QStringLiteral(":27950")}, "", 0},
        {{QStringLiteral("-master")}, "", 0},
    };
    for (const TMasterCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        Message.clear();
        Start(c.Arguments, false);
        if (*c.Host) {
            EXPECT_TRUE(Message.isEmpty());
            EXPECT_EQ(Main->MasterHost, QLatin1String(c.Host));
            EXPECT_EQ(Main->MasterPort, c.Port);
            EXPECT_EQ(RefreshAll->count(), 1);
        } else {
            EXPECT_TRUE(Message.contains(QStringLiteral("master server"))) << Message.toStdString();
            EXPECT_TRUE(Main->IsClosed());
            EXPECT_NE(Main->ExitCode(), 0);
            EXPECT_EQ(RefreshAll->count(), 0);
        }
    }
}

TEST_F(Startup, ThreadsSwitchSetsTheWorkersOfRefreshAllForThisRun)
{
    const QString game = StoreExistingGame(Xdg);
    ASSERT_FALSE(game.isEmpty());
    struct TThreadsCase
    {
        QStringList Arguments;
        std::int32_t Threads; // 0: refused
    };
    const TThreadsCase cases[] = {
        {{}, -1},
        {{QStringLiteral("-threads"), QStringLiteral("1")}, 1},
        {{QStringLiteral("-Threads"), QStringLiteral("256")}, 256},
        {{QStringLiteral("-threads"), QStringLiteral("1024")}, 1024},
        {{QStringLiteral("-threads"), QStringLiteral("64"), QStringLiteral("-threads"), QStringLiteral("x")}, 64},
        {{QStringLiteral("-threads"), QStringLiteral("0")}, 0},
        {{QStringLiteral("-threads"), QStringLiteral("-8")}, 0},
        {{QStringLiteral("-threads"), QStringLiteral("1025")}, 0},
        {{QStringLiteral("-threads"), QStringLiteral("99999999999")}, 0},
        {{QStringLiteral("-threads"), QStringLiteral("eight")}, 0},
        {{QStringLiteral("-threads"), QStringLiteral("$10")}, 0},
        {{QStringLiteral("-threads"), QString()}, 0},
        {{QStringLiteral("-threads")}, 0},
    };
    for (const TThreadsCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        Message.clear();
        Start(c.Arguments);
        if (c.Threads != 0) {
            EXPECT_TRUE(Message.isEmpty()) << Message.toStdString();
            EXPECT_EQ(Main->QueryThreads, c.Threads);
            EXPECT_EQ(RefreshAll->count(), 1);
        } else {
            EXPECT_TRUE(Message.contains(QStringLiteral("thread count"))) << Message.toStdString();
            EXPECT_TRUE(Main->IsClosed());
            EXPECT_NE(Main->ExitCode(), 0);
            EXPECT_FALSE(Main->isVisible());
            EXPECT_EQ(RefreshAll->count(), 0);
        }
    }
}

TEST_F(Startup, BrowserModeRegistersTheSchemeForThisExecutable)
{
    const QString game = StoreExistingGame(Xdg);
    ASSERT_FALSE(game.isEmpty());
    Start({});
    const QString entry = ReadText(Xdg.DesktopEntry());
    EXPECT_TRUE(entry.contains(
        QStringLiteral("\nExec=\"/opt/Portolan Games/it's \\\\\"here\\\\\"/portolan\" -url %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/portolan;\n")));
    EXPECT_EQ(ReadText(Xdg.MimeApps()),
              QStringLiteral("[Default Applications]\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=org.portolan.Portolan\n")));
}

// The link entry of earlier builds, which had another name.
TEST_F(Startup, BrowserModeRemovesTheFormerLinkEntryOfOursAndNoOtherFile)
{
    ASSERT_FALSE(StoreExistingGame(Xdg).isEmpty());
    const QString former = Xdg.DataHome() + QStringLiteral("/applications/portolan.desktop");
    const QString foreign = QStringLiteral("[Desktop Entry]\nType=Application\nName=Portolan Charts\n"
                                           "Exec=/usr/bin/charts --open %u\nMimeType=x-scheme-handler/portolan;\n");
    const QString ours = QStringLiteral("[Desktop Entry]\nType=Application\nName=Portolan\n"
                                        "Exec=\"/home/ana/build/bin/portolan\" -url %u\nTerminal=false\n"
                                        "NoDisplay=true\nMimeType=x-scheme-handler/portolan;\n");
    for (const QString& text : {foreign, ours}) {
        QDir().mkpath(QFileInfo(former).absolutePath());
        QFile file(former);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        Start({});
        EXPECT_TRUE(Registered());
        EXPECT_EQ(ReadText(former), text == ours ? QString() : text);
        EXPECT_EQ(QFileInfo::exists(former), text != ours);
    }
}

TEST_F(Startup, RegisterProtocolFailsWhenTheFilesCannotBeWritten)
{
    Main = std::make_unique<TFrmMain>(QStringList(), Executable);
    // A regular file where the applications folder belongs.
    QDir().mkpath(Xdg.DataHome());
    QFile blocker(Xdg.DataHome() + QStringLiteral("/applications"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Main->RegisterProtocol());
    QFile::remove(blocker.fileName());
    EXPECT_TRUE(Main->RegisterProtocol());
}
