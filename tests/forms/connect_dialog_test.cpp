// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/connect_helpers.h"

#include "platform/rwlock.h"

#include "forms/settings_dialog.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using TState = TFakeGameServer::TState;

// Two decimals, the locale's decimal separator and no grouping of thousands.
QString PingText(double APing)
{
    return QString::number(APing, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Runs AAction from the dialog's own event loop as soon as ADone holds.
void When(TFrmConnect* ADialog, std::function<bool()> ADone, std::function<void()> AAction)
{
    auto* timer = new QTimer(ADialog);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ADone, AAction] {
        if (!ADone())
            return;
        timer->stop();
        AAction();
    });
    timer->start(10);
}

} // namespace

TEST_F(ConnectTest, AJoinableServerStartsTheGameInItsFolderWithoutADialog)
{
    TFakeGameServer server(TState{.Players = 3});
    Main->show();
    EXPECT_TRUE(Join(server.Port(), QString()));
    EXPECT_EQ(Shown.Count, 0);
    ASSERT_TRUE(Game.WaitForStarts(1));
    const auto starts = Game.Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].WorkingDir, GameFolder());
    EXPECT_EQ(starts[0].Args, Arguments(server.Port()));
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_EQ(server.RequestCount(), 1);
}

// A join that cannot start the game says why, minimises nothing and opens
// the settings dialog, so the player can choose the game there.
TEST_F(ConnectTest, AGameThatCannotStartIsReportedAndTheSettingsFollow)
{
    const QString folder = Folder.path();
    const auto writeFile = [&](const char* AName, const QByteArray& AText, QFile::Permissions APermissions) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(AName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
        file.close();
        file.setPermissions(APermissions);
        return file.fileName();
    };
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    struct TCase
    {
        const char* Name;
        QString Path;
        const char* Reason; // part of the message
    };
    const TCase cases[] = {
        {"no game chosen", QString(), "No game executable is chosen"},
        {"missing", folder + QStringLiteral("/gone/quake3"), "does not exist"},
        {"not executable", writeFile("plain", "data", readable), "is not an executable file"},
        {"a folder", folder, "is not an executable file"},
        // Marked executable, but in no format the system can run.
        {"refused by the system", writeFile("broken", "\x01\x02", readable | QFile::ExeOwner), "Exec format error"},
    };
    Main->show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeGameServer server(TState{.Players = 1});
        Main->QuakePath = c.Path;
        QString message;
        Qt::TextFormat format = Qt::AutoText;
        bool settingsShown = false;
        TOnModal<QMessageBox> onBox([&](QMessageBox* ABox) {
            message = ABox->text();
            format = ABox->textFormat();
            EXPECT_FALSE(Main->isMinimized());
            ABox->accept();
        });
        TOnModal<TFrmSettings> onSettings([&](TFrmSettings* ADialog) {
            settingsShown = true;
            ADialog->ButtonClose->click();
        });
        EXPECT_TRUE(Join(server.Port(), QString()));
        EXPECT_TRUE(message.startsWith(QStringLiteral("The game could not be started."))) << qPrintable(message);
        EXPECT_TRUE(message.contains(QLatin1String(c.Reason))) << qPrintable(message);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_TRUE(settingsShown);
        EXPECT_FALSE(Main->isMinimized());
    }
    EXPECT_TRUE(Game.Starts().empty());
}

// A join forced before any game was chosen goes on with the game saved in
// the settings that follow, without waiting or forcing again; closing the
// settings gives it up.
TEST_F(ConnectTest, AForcedJoinGoesOnWithTheGameSavedInTheSettings)
{
    Main->show();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "closed");
        TFakeGameServer server(TState{.Players = 4, .MaxClients = 4});
        Main->QuakePath.clear();
        Main->showNormal();
        const int shownBefore = Shown.Count;
        bool asked = false;
        TOnModal<QMessageBox> onBox([](QMessageBox* ABox) { ABox->accept(); });
        TOnModal<TFrmSettings> onSettings([&](TFrmSettings* ADialog) {
            asked = true;
            if (!save) {
                ADialog->ButtonClose->click();
                return;
            }
            ADialog->EditQuakePath->setText(Game.Path());
            ADialog->ButtonSave->click();
        });
        EXPECT_TRUE(Join(server.Port(), QString(), [](TFrmConnect* ADialog) { ADialog->Button2->click(); }));
        EXPECT_TRUE(asked);
        EXPECT_EQ(Shown.Count - shownBefore, 1) << "the dialog came back";
        if (save) {
            ASSERT_TRUE(Game.WaitForStarts(1));
            EXPECT_EQ(Game.Starts()[0].Args, Arguments(server.Port()));
            EXPECT_TRUE(Main->isMinimized());
        } else {
            EXPECT_FALSE(Main->isMinimized());
        }
        EXPECT_EQ(server.RequestCount(), 1) << "the server was asked again";
    }
    QTest::qWait(100);
    EXPECT_EQ(Game.Starts().size(), 1u);
}

// What the open dialog shows for a server that cannot be joined yet, and
// that every way of ending it without a join starts nothing.
TEST_F(ConnectTest, AServerThatCannotBeJoinedShowsWhyAndCancellingStartsNothing)
{
    struct TCase
    {
        const char* Name;
        TState State;
        const char* Caption;
        const char* Message; // nullptr: the password box instead
        std::function<void(TFrmConnect*)> End;
    };
    const TCase cases[] = {
        {"silent", {.Answering = false}, "noname", "Server seems to be offline.",
         [](TFrmConnect* ADialog) { QTest::keyClick(ADialog, Qt::Key_Escape); }},
        {"full", {.Players = 4, .MaxClients = 4, .Name = "^1Full ^7house"}, "Full house",
         "Server is full. Will auto-connect as a slot gets available.",
         [](TFrmConnect* ADialog) { ADialog->Button1->click(); }},
        {"passworded", {.NeedPass = true}, "Fixture", nullptr, [](TFrmConnect* ADialog) { ADialog->close(); }},
        {"full and passworded", {.Players = 9, .MaxClients = 8, .NeedPass = true}, "Fixture", nullptr,
         [](TFrmConnect* ADialog) { QTest::keyClick(ADialog->EditPassword, Qt::Key_Escape); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeGameServer server(c.State);
        bool seen = false;
        EXPECT_TRUE(Join(server.Port(), QString(), [&](TFrmConnect* ADialog) {
            seen = true;
            TQuakeServer* record = ADialog->Server;
            EXPECT_EQ(ADialog->windowTitle(), QLatin1String(c.Caption));
            EXPECT_EQ(ADialog->LabelHeading->text(),
                      QStringLiteral("Connecting to \u2066127.0.0.1:%1\u2069 (%2ms)")
                          .arg(server.Port())
                          .arg(PingText(record->Ping)));
            if (!c.State.Answering) {
                EXPECT_GE(record->Ping, 990.0) << "the time the unanswered query waited";
            }
            EXPECT_EQ(ADialog->LabelMessage->isVisible(), c.Message != nullptr);
            EXPECT_EQ(ADialog->EditPassword->isVisible(), c.Message == nullptr);
            if (c.Message) {
                EXPECT_EQ(ADialog->LabelMessage->text(), QLatin1String(c.Message));
            } else {
                EXPECT_EQ(ADialog->focusWidget(), ADialog->EditPassword);
            }
            c.End(ADialog);
        }));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(Record(server.Port())->Password.isEmpty());
    }
    QTest::qWait(100);
    EXPECT_TRUE(Game.Starts().empty());
}

TEST_F(ConnectTest, AServerNeverMeasuredShowsQueryingWithoutAPing)
{
    TFakeGameServer server(TState{.Players = 8, .MaxClients = 8});
    EXPECT_TRUE(Join(server.Port(), QString(), [](TFrmConnect* ADialog) { ADialog->Button1->click(); }));
    // Within two seconds of that query the next join does not query again, so
    // the record still holds what it is given here.
    TQuakeServer* record = Record(server.Port());
    {
        platform::TWriteLock lock(record->Sync);
        record->Ping = -1.0;
    }
    bool seen = false;
    EXPECT_TRUE(Join(server.Port(), QString(), [&](TFrmConnect* ADialog) {
        seen = true;
        EXPECT_EQ(ADialog->LabelHeading->text(), QStringLiteral("Connecting to \u2066127.0.0.1:%1\u2069").arg(server.Port()))
            << "the address is isolated from the sentence";
        EXPECT_EQ(ADialog->LabelMessage->text(), QStringLiteral("Querying server..."));
        EXPECT_TRUE(ADialog->LabelMessage->isVisible());
        ADialog->Button1->click();
    }));
    EXPECT_TRUE(seen);
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(ConnectTest, AFullServerThatFreesASlotIsJoinedByThePolling)
{
    TFakeGameServer server(TState{.Players = 6, .MaxClients = 6});
    bool seen = false;
    EXPECT_TRUE(Join(server.Port(), QString(), [&](TFrmConnect*) {
        seen = true;
        server.Change([](TState& AState) { AState.Players = 5; });
    }));
    EXPECT_TRUE(seen);
    ASSERT_TRUE(Game.WaitForStarts(1));
    EXPECT_EQ(Game.Starts()[0].Args, Arguments(server.Port()));
    EXPECT_GE(server.RequestCount(), 2);
}

// Polls while the server stays full restart the count and keep the dialog
// open; only the free slot ends it.
TEST_F(ConnectTest, PollingKeepsTheDialogOpenWhileTheServerStaysFull)
{
    TFakeGameServer server(TState{.Players = 2, .MaxClients = 2});
    EXPECT_TRUE(Join(server.Port(), QString(), [&](TFrmConnect* ADialog) {
        When(ADialog, [&server] { return server.RequestCount() >= 3; },
             [&server, ADialog] {
                 EXPECT_TRUE(ADialog->isVisible());
                 EXPECT_TRUE(ADialog->Timer->isActive());
                 server.Change([](TState& AState) { AState.Players = 0; });
             });
    }));
    ASSERT_TRUE(Game.WaitForStarts(1));
    EXPECT_GE(server.RequestCount(), 3);
}

TEST_F(ConnectTest, ForceConnectJoinsInEveryState)
{
    struct TCase
    {
        const char* Name;
        TState State;
        std::function<void(TFrmConnect*)> Force;
    };
    const TCase cases[] = {
        {"offline", {.Answering = false}, [](TFrmConnect* ADialog) { ADialog->Button2->click(); }},
        {"full", {.Players = 1, .MaxClients = 1}, [](TFrmConnect* ADialog) { QTest::keyClick(ADialog, Qt::Key_Return); }},
        {"password with an empty box", {.NeedPass = true},
         [](TFrmConnect* ADialog) { QTest::keyClick(ADialog->EditPassword, Qt::Key_Enter); }},
    };
    std::size_t joins = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeGameServer server(c.State);
        EXPECT_TRUE(Join(server.Port(), QString(), c.Force));
        ++joins;
        ASSERT_TRUE(Game.WaitForStarts(joins));
        EXPECT_EQ(Game.Starts().back().Args, Arguments(server.Port()));
        EXPECT_TRUE(Record(server.Port())->Password.isEmpty());
    }
    EXPECT_EQ(Game.Starts().size(), joins);
}

TEST_F(ConnectTest, ATypedPasswordDropsQuotesAndSemicolonsAndStaysWithTheServer)
{
    TFakeGameServer server(TState{.Players = 8, .MaxClients = 8, .NeedPass = true});
    EXPECT_TRUE(Join(server.Port(), QString(), [](TFrmConnect* ADialog) {
        QTest::keyClicks(ADialog->EditPassword, QStringLiteral("se\"cr;et"));
        EXPECT_EQ(ADialog->EditPassword->text(), QStringLiteral("secret"));
        ADialog->EditPassword->clear();
        ADialog->EditPassword->insert(QStringLiteral("x;quit"));
        EXPECT_EQ(ADialog->EditPassword->text(), QString()) << "nor can they be pasted";
        ADialog->EditPassword->insert(QStringLiteral("tab\tbed"));
        EXPECT_EQ(ADialog->EditPassword->text(), QString()) << "nor control characters";
        QTest::keyClicks(ADialog->EditPassword, QStringLiteral("se cret"));
        QTest::keyClick(ADialog->EditPassword, Qt::Key_Return);
    }));
    ASSERT_TRUE(Game.WaitForStarts(1));
    EXPECT_EQ(Game.Starts()[0].Args, Arguments(server.Port(), {QStringLiteral("se cret")}));

    // Full but with a password stored: the full message, not the box; forced.
    bool seen = false;
    EXPECT_TRUE(Join(server.Port(), QString(), [&](TFrmConnect* ADialog) {
        seen = true;
        EXPECT_FALSE(ADialog->EditPassword->isVisible());
        EXPECT_TRUE(ADialog->LabelMessage->isVisible());
        ADialog->Button2->click();
    }));
    EXPECT_TRUE(seen);
    ASSERT_TRUE(Game.WaitForStarts(2));
    EXPECT_EQ(Game.Starts()[1].Args, Arguments(server.Port(), {QStringLiteral("se cret")}));
}

TEST_F(ConnectTest, ALinkPasswordIsStoredBeforeTheFirstLookAndAnEmptyOneKeepsTheStoredOne)
{
    TFakeGameServer server(TState{.NeedPass = true});
    EXPECT_TRUE(Join(server.Port(), QStringLiteral("from link")));
    EXPECT_EQ(Shown.Count, 0);
    ASSERT_TRUE(Game.WaitForStarts(1));
    EXPECT_EQ(Game.Starts()[0].Args, Arguments(server.Port(), {QStringLiteral("from link")}));

    EXPECT_TRUE(Join(server.Port(), QString()));
    EXPECT_EQ(Shown.Count, 0);
    ASSERT_TRUE(Game.WaitForStarts(2));
    EXPECT_EQ(Game.Starts()[1].Args, Arguments(server.Port(), {QStringLiteral("from link")}));
    EXPECT_EQ(Record(server.Port())->Password, QStringLiteral("from link"));
}

TEST_F(ConnectTest, TheHeadingWidensTheDialogAndALaterShortOneDoesNotNarrowIt)
{
    TFakeGameServer server(TState{.Answering = false});
    EXPECT_TRUE(Join(server.Port(), QString(), [](TFrmConnect* ADialog) {
        const auto margin = [ADialog] { return ADialog->width() - ADialog->LabelHeading->geometry().right() - 1; };
        EXPECT_GE(ADialog->width(), 425);
        EXPECT_EQ(ADialog->height(), 158);
        EXPECT_GE(margin(), 16);
        EXPECT_EQ(ADialog->LabelHeading->x(), 16);

        const auto setPing = [ADialog](double APing) {
            platform::TWriteLock lock(ADialog->Server->Sync);
            ADialog->Server->Ping = APing;
        };
        setPing(123456789012.0);
        ADialog->TryConnect();
        EXPECT_TRUE(ADialog->LabelHeading->text().endsWith(QStringLiteral("(%1ms)").arg(PingText(123456789012.0))))
            << ADialog->LabelHeading->text().toStdString();
        const int wide = ADialog->width();
        EXPECT_EQ(margin(), 16) << "widened to keep 16 px on the right";
        EXPECT_EQ(ADialog->Panel->width(), wide);
        EXPECT_EQ(ADialog->Button1->mapTo(ADialog, QPoint(ADialog->Button1->width(), 0)).x(), wide - 16);

        setPing(1.0);
        ADialog->TryConnect();
        EXPECT_EQ(ADialog->width(), wide);
        EXPECT_GT(margin(), 16);
        ADialog->Button1->click();
    }));
}

TEST_F(ConnectTest, TheLayoutKeepsItsTabOrderFontsAndButtons)
{
    TFakeGameServer server(TState{.NeedPass = true});
    EXPECT_TRUE(Join(server.Port(), QString(), [](TFrmConnect* ADialog) {
        const auto nextTabStop = [ADialog](QWidget* AFrom) {
            QWidget* next = AFrom->nextInFocusChain();
            while (next != AFrom && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(ADialog)))
                next = next->nextInFocusChain();
            return next;
        };
        EXPECT_EQ(nextTabStop(ADialog->EditPassword), ADialog->Button2);
        EXPECT_EQ(nextTabStop(ADialog->Button2), ADialog->Button1);
        EXPECT_EQ(nextTabStop(ADialog->Button1), ADialog->EditPassword);
        EXPECT_TRUE(ADialog->Button2->isDefault());
        EXPECT_EQ(ADialog->Button2->text(), QStringLiteral("Force connect"));
        EXPECT_EQ(ADialog->Button1->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(ADialog->LabelHeading->font().pixelSize(), 22);
        EXPECT_TRUE(ADialog->LabelHeading->font().bold());
        EXPECT_EQ(ADialog->LabelMessage->font().pixelSize(), 16);
        EXPECT_EQ(ADialog->font(), QApplication::font());
        EXPECT_EQ(ADialog->LabelHeading->palette().color(ADialog->LabelHeading->foregroundRole()),
                  ADialog->palette().color(QPalette::Link));
        EXPECT_EQ(ADialog->EditPassword->pos(), QPoint(16, 64));
        EXPECT_EQ(ADialog->LabelMessage->pos(), QPoint(16, 64));
        EXPECT_EQ(ADialog->Panel->height(), 61);
        EXPECT_EQ(ADialog->Panel->geometry().bottom(), ADialog->height() - 1);
        EXPECT_EQ(ADialog->parentWidget(), nullptr) << "a window of its own, even with the main window hidden";
        EXPECT_TRUE(ADialog->isModal());
        ADialog->Button1->click();
    }));
}
