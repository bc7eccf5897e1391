// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/connect_dialog.h"
#include "forms/main_window.h"
#include "quake/server_list.h"

#include "forms/gui_helpers.h"
#include "support/fake_game.h"
#include "support/pump.h"
#include "support/sim_process.h"

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int ColumnName = 4;

// Lets the event loop fall idle (it blocks waiting for the timer), which is
// when the actions are updated.
void Idle(int AMs = 30)
{
    QEventLoop loop;
    QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves hand-overs and window events until ADone holds; false on a hang.
bool WaitUntil(const std::function<bool()>& ADone, int ATimeoutMs = 30'000)
{
    return PumpUntil([&] {
        QCoreApplication::processEvents();
        return ADone();
    }, ATimeoutMs);
}

class MainWindowActions : public testing::Test
{
protected:
    // A main window on the simulated network AArgs describes, not yet refreshed.
    void Open(const QStringList& AArgs)
    {
        Sim = std::make_unique<TSim>(AArgs);
        ASSERT_FALSE(Sim->Master.isEmpty()) << qPrintable(Sim->Line);
        Main = std::make_unique<TFrmMain>(QStringList(), QStringLiteral("/usr/bin/portolan"));
        Main->Servers = std::make_unique<TQuakeServerList>();
        Main->MasterHost = Sim->MasterHost;
        Main->MasterPort = Sim->MasterPort;
        Main->show();
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    }

    // The servers of the network as rows, without querying any of them.
    void ListWithoutQuerying()
    {
        ASSERT_TRUE(Main->Servers->MasterQuery(Sim->MasterHost, Sim->MasterPort));
        for (int i = 0; i < Main->Servers->ServerCount(); ++i)
            Main->AddServer(Main->Servers->GetServer(i));
    }

    bool Refreshing() const { return !Main->RefreshServerAll->isEnabled(); }

    // F6, then the refresh to its end.
    void RefreshAll()
    {
        QTest::keyClick(Main.get(), Qt::Key_F6);
        ASSERT_TRUE(Refreshing());
        // The button comes back once the first worker runs out of servers to
        // hand out; the others may still wait for their last reply.
        ASSERT_TRUE(WaitUntil([&] {
            if (Refreshing())
                return false;
            for (int i = 0; i < Main->Servers->ServerCount(); ++i) {
                if (Main->Servers->GetServer(i)->IsUninitialized())
                    return false;
            }
            return true;
        }));
        Idle();
    }

    TQuakeServer* ServerAt(int APosition) { return Main->GetServer(Main->ServerTreeView->NodeAt(APosition)); }

    void SelectAt(int APosition)
    {
        Main->UpdateNode(Main->ServerTreeView->NodeAt(APosition), true);
        Idle();
    }

    TTempXdg Xdg;
    std::unique_ptr<TSim> Sim;
    std::unique_ptr<TFrmMain> Main;
};

} // namespace

TEST_F(MainWindowActions, EnableRuleFollowsTheSelectionWhenIdle)
{
    Open({QStringLiteral("--servers"), QStringLiteral("4"), QStringLiteral("--delay"), QStringLiteral("0")});
    ListWithoutQuerying();
    TQuakeServer* favourite = Main->Servers->GetServer(1);
    favourite->Favourite = true;
    QAction* const withoutHandler[] = {Main->ServerProperties, Main->RemoteConsole, Main->BudddyAdd,
                                       Main->BuddyRemove, Main->PlayerKick, Main->PlayerBan};
    // One left enabled by mistake is put right at the next update.
    Main->RemoteConsole->setEnabled(true);

    struct TCase
    {
        int Node; // -1: nothing selected
        bool Join, Refresh, Add, Remove;
    };
    const TCase cases[] = {
        {-1, false, false, false, false},
        {0, true, true, true, false},
        {1, true, true, false, true},
        {2, true, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Node);
        if (c.Node < 0)
            Main->ServerTreeView->clearSelection();
        else
            Main->UpdateNode(c.Node, true);
        Idle();
        EXPECT_EQ(Main->JoinServer->isEnabled(), c.Join);
        EXPECT_EQ(Main->RefreshServer->isEnabled(), c.Refresh);
        EXPECT_EQ(Main->FavouriteAdd->isEnabled(), c.Add);
        EXPECT_EQ(Main->FavouriteRemove->isEnabled(), c.Remove);
        for (QAction* action : withoutHandler) {
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
        EXPECT_TRUE(Main->RefreshServerAll->isEnabled());
        EXPECT_TRUE(Main->OpenSettings->isEnabled());
    }
    // Without a selection the handlers do nothing, even when called directly.
    Main->ServerTreeView->clearSelection();
    ASSERT_EQ(Main->GetServer(), nullptr);
    Main->JoinServerExecute(nullptr);
    Main->RefreshServerExecute(nullptr);
    Main->FavouriteRemoveExecute(nullptr);
    Pump(200);
    EXPECT_TRUE(favourite->IsFavourite());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (int i = 0; i < Main->Servers->ServerCount(); ++i) {
        EXPECT_TRUE(Main->Servers->GetServer(i)->IsUninitialized()) << "server " << i << " was asked";
    }
}

TEST_F(MainWindowActions, F6ListsEveryServerAtTheFirstResultAndSortsAtTheEnd)
{
    Open({QStringLiteral("--servers"), QStringLiteral("40"), QStringLiteral("--silent"), QStringLiteral("20"),
          QStringLiteral("--delay"), QStringLiteral("0-30"), QStringLiteral("--seed"), QStringLiteral("5")});
    QSignalSpy triggered(Main->RefreshServerAll, &QAction::triggered);
    QTest::keyClick(Main.get(), Qt::Key_F6);
    ASSERT_EQ(triggered.count(), 1);

    // While it runs, Refresh all is off on the tool bar, in both menus and for F6.
    EXPECT_FALSE(Main->RefreshButton->isEnabled());
    for (QMenu* menu : {Main->RefreshPopup, Main->ServerPopup}) {
        ASSERT_TRUE(menu->actions().contains(Main->RefreshServerAll));
        EXPECT_FALSE(Main->RefreshServerAll->isEnabled());
    }
    QTest::keyClick(Main.get(), Qt::Key_F6);
    EXPECT_EQ(triggered.count(), 1) << "F6 ran again during the refresh";

    // The master's reply is complete before the first row appears, and that
    // first result makes a row for every listed server at once.
    int rowsAtFirst = -1, answeredAtFirst = -1, listedAtFirst = -1;
    ASSERT_TRUE(WaitUntil([&] {
        if (rowsAtFirst < 0 && Main->ServerTreeView->RowCount() > 0) {
            rowsAtFirst = Main->ServerTreeView->RowCount();
            listedAtFirst = Main->Servers->ServerCount();
            answeredAtFirst = 0;
            for (int i = 0; i < listedAtFirst; ++i)
                answeredAtFirst += Main->Servers->GetServer(i)->IsUninitialized() ? 0 : 1;
        }
        return !Refreshing();
    }));
    EXPECT_EQ(listedAtFirst, Sim->Servers);
    EXPECT_EQ(rowsAtFirst, Sim->Servers);
    EXPECT_LT(answeredAtFirst, Sim->Servers - Sim->Silent) << "values come with the results, not all at once";
    Idle();

    // Every answering server has its values; the order is Player, descending,
    // answering servers first.
    EXPECT_TRUE(Main->RefreshButton->isEnabled());
    const int rows = Main->ServerTreeView->RowCount();
    ASSERT_EQ(rows, Sim->Servers);
    int answered = 0;
    for (int position = 0; position < rows; ++position) {
        TQuakeServer* server = ServerAt(position);
        ASSERT_NE(server, nullptr);
        if (server->IsTimeout()) {
            for (int later = position; later < rows; ++later) {
                EXPECT_TRUE(ServerAt(later)->IsTimeout()) << "answering server below a silent one at " << later;
            }
            break;
        }
        ++answered;
        if (position > 0) {
            EXPECT_GE(ServerAt(position - 1)->GetPlayers(), server->GetPlayers()) << "at " << position;
        }
    }
    EXPECT_EQ(answered, Sim->Servers - Sim->Silent);
}

TEST_F(MainWindowActions, F5RefreshesOnlyTheSelectedServerAndItsPlayers)
{
    Open({QStringLiteral("--servers"), QStringLiteral("6"), QStringLiteral("--delay"), QStringLiteral("0"),
          QStringLiteral("--seed"), QStringLiteral("8")});
    ListWithoutQuerying();
    const int count = Main->Servers->ServerCount();
    ASSERT_EQ(count, 6);
    // Server after server until one has players for the player list to show.
    for (int position = 0; position < count; ++position) {
        SCOPED_TRACE(position);
        SelectAt(position);
        TQuakeServer* server = Main->GetServer();
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->IsUninitialized());
        EXPECT_EQ(Main->PlayerTreeView->RowCount(), 0);

        QTest::keyClick(Main.get(), Qt::Key_F5);
        EXPECT_FALSE(Main->RefreshServer->isEnabled()) << "off while its query runs";
        ASSERT_TRUE(WaitUntil([&] { return Main->RefreshServer->isEnabled() && !server->IsUninitialized(); }));
        EXPECT_FALSE(server->IsTimeout());
        EXPECT_EQ(Main->PlayerTreeView->RowCount(), server->PlayerCount());
        for (int later = position + 1; later < count; ++later) {
            EXPECT_TRUE(ServerAt(later)->IsUninitialized()) << "the server at " << later << " was asked too";
        }
        if (server->PlayerCount() > 0)
            return;
    }
    ADD_FAILURE() << "no server of the network has players";
}

TEST_F(MainWindowActions, AFavouriteMovesAboveItsGroupAtOnceAndBackWhenUnmarked)
{
    Open({QStringLiteral("--servers"), QStringLiteral("12"), QStringLiteral("--silent"), QStringLiteral("30"),
          QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("4")});
    RefreshAll();
    const int rows = Main->ServerTreeView->RowCount();
    ASSERT_EQ(rows, 12);
    int firstSilent = 0;
    while (firstSilent < rows && !ServerAt(firstSilent)->IsTimeout())
        ++firstSilent;
    ASSERT_GT(firstSilent, 1);
    ASSERT_LT(firstSilent, rows - 1);

    // The last answering server goes to the top; the last silent one to the
    // top of the silent ones, still below every answering server.
    struct TCase
    {
        int From;
        int To;
    };
    for (const TCase c : {TCase{firstSilent - 1, 0}, TCase{rows - 1, firstSilent}}) {
        SCOPED_TRACE(c.From);
        const int topPlayers = ServerAt(0)->GetPlayers();
        SelectAt(c.From);
        TQuakeServer* server = Main->GetServer();
        const platform::TNode node = Main->GetNode();
        EXPECT_TRUE(Main->FavouriteAdd->isEnabled());
        Main->FavouriteAdd->trigger();
        EXPECT_TRUE(server->IsFavourite());
        EXPECT_EQ(Main->ServerTreeView->PositionOf(node), c.To);
        EXPECT_EQ(Main->GetServer(), server) << "the selection stays with the server";
        Idle();
        EXPECT_FALSE(Main->FavouriteAdd->isEnabled());
        EXPECT_TRUE(Main->FavouriteRemove->isEnabled());

        // Back among the others of its group, in the order of its players.
        Main->FavouriteRemove->trigger();
        EXPECT_FALSE(server->IsFavourite());
        const int back = Main->ServerTreeView->PositionOf(node);
        const bool silent = server->IsTimeout();
        EXPECT_EQ(back >= firstSilent, silent);
        if (back > (silent ? firstSilent : 0)) {
            EXPECT_GE(ServerAt(back - 1)->GetPlayers(), server->GetPlayers());
        }
        if (back + 1 < (silent ? rows : firstSilent)) {
            EXPECT_LE(ServerAt(back + 1)->GetPlayers(), server->GetPlayers());
        }
        if (!silent && server->GetPlayers() < topPlayers) {
            EXPECT_GT(back, 0) << "still on top";
        }
    }

    // Marks live in memory only: a new window on the same network has none.
    Main->close();
    Open({QStringLiteral("--servers"), QStringLiteral("12"), QStringLiteral("--silent"), QStringLiteral("30"),
          QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("4")});
    RefreshAll();
    for (int i = 0; i < Main->Servers->ServerCount(); ++i) {
        EXPECT_FALSE(Main->Servers->GetServer(i)->IsFavourite());
    }
}

TEST_F(MainWindowActions, ADoubleClickOrEnterOnARowJoinsItsServer)
{
    Open({QStringLiteral("--servers"), QStringLiteral("3"), QStringLiteral("--delay"), QStringLiteral("0"),
          QStringLiteral("--seed"), QStringLiteral("2")});
    QTemporaryDir folder;
    TFakeGame game(folder.path());
    ASSERT_TRUE(game.Ready());
    Main->QuakePath = game.Path();
    RefreshAll();

    platform::TVirtualList* list = Main->ServerTreeView;
    // A server that can be joined at once: the join then starts the game directly.
    int position = 0;
    while (position < list->RowCount() && (ServerAt(position)->IsPassword() || ServerAt(position)->IsFull()))
        ++position;
    ASSERT_LT(position, list->RowCount());
    const QString address = ServerAt(position)->GetHostName();
    const QRect row = list->visualRect(list->model()->index(position, ColumnName));
    ASSERT_TRUE(row.isValid());

    const std::pair<const char*, std::function<void()>> ways[] = {
        // The first click selects the row; the second, without any idle
        // moment between, joins it.
        {"double click", [&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center()); }},
        {"Return", [&] { QTest::keyClick(list, Qt::Key_Return); }},
        {"Enter", [&] { QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
    std::size_t joins = 0;
    for (const auto& [name, join] : ways) {
        SCOPED_TRACE(name);
        Main->showNormal();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        join();
        ASSERT_TRUE(game.WaitForStarts(++joins));
        const QStringList arguments = game.Starts().back().Args;
        EXPECT_TRUE(arguments.join(QLatin1Char(' ')).contains(address)) << qPrintable(arguments.join(QLatin1Char(' ')));
    }
    // With a modifier the key is not a join.
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(200);
    EXPECT_EQ(game.Starts().size(), joins);
}
