// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's actions: what the tool bar, the menus, F5, F6, a double
// click in the server list and start-up run.
#include "forms/main_window.h"

#include "forms/connect_dialog.h"
#include "forms/settings_dialog.h"
#include "quake/server.h"
#include "quake/server_list.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QTimer>

void TFrmMain::ConnectActions()
{
    connect(RefreshServer, &QAction::triggered, this, [this] { RefreshServerExecute(RefreshServer); });
    connect(RefreshServerAll, &QAction::triggered, this, [this] { RefreshServerAllExecute(RefreshServerAll); });
    connect(JoinServer, &QAction::triggered, this, [this] { JoinServerExecute(JoinServer); });
    connect(FavouriteAdd, &QAction::triggered, this, [this] { FavouriteAddExecute(FavouriteAdd); });
    connect(FavouriteRemove, &QAction::triggered, this, [this] { FavouriteRemoveExecute(FavouriteRemove); });
    connect(OpenSettings, &QAction::triggered, this, [this] { OpenSettingsExecute(OpenSettings); });

    // The enable rule runs whenever the application falls idle, before it waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ActionListUpdate(); });
}

void TFrmMain::ActionListUpdate()
{
    TQuakeServer* server = Servers ? GetServer() : nullptr;
    const bool favourite = server && server->IsFavourite();
    JoinServer->setEnabled(server);
    RefreshServer->setEnabled(server);
    FavouriteAdd->setEnabled(server && !favourite);
    FavouriteRemove->setEnabled(server && favourite);
    // These have no handler yet, and an action without one is shown disabled.
    for (QAction* action : {ServerProperties, RemoteConsole, BudddyAdd, BuddyRemove, PlayerKick, PlayerBan})
        action->setEnabled(false);
}

void TFrmMain::RefreshServerExecute(QObject* /*ASender*/)
{
    TQuakeServer* server = Servers ? GetServer() : nullptr;
    if (!server)
        return;
    RefreshServer->setEnabled(false);
    server->StatusQueryAsync([this, server] {
        AddServer(server);
        RefreshServer->setEnabled(true);
    });
}

void TFrmMain::RefreshServerAllExecute(QObject* /*ASender*/)
{
    if (!Servers)
        return;
    RefreshServerAll->setEnabled(false);
    if (!Servers->OnReceived())
        Servers->SetOnReceived([this](TQuakeServer* ASender, TQuakeServer* AServer) { OnServer(ASender, AServer); });
    Servers->MasterQueryAsync(
        [this] {
            // The window may be on its way out: its list is gone first.
            if (Servers)
                Servers->QueryAllAsync([this] { RefreshServerAllFinished(); }, QueryThreads);
        },
        MasterHost, MasterPort);
}

void TFrmMain::RefreshServerAllFinished()
{
    if (!Servers)
        return;
    RefreshServerAll->setEnabled(true);
    // Every worker reports the end; with hundreds of them the reports would
    // sort the whole list hundreds of times, so the ones that come together
    // share one sort.
    if (FSortPending)
        return;
    FSortPending = true;
    QTimer::singleShot(0, this, [this] {
        FSortPending = false;
        if (Servers)
            SortServers();
    });
}

void TFrmMain::JoinServerExecute(QObject* /*ASender*/)
{
    TQuakeServer* server = Servers ? GetServer() : nullptr;
    if (!server)
        return;
    // The dialog frees itself; an empty password keeps the one stored on the server.
    new TFrmConnect(ConnectOwner(), server, QString());
}

void TFrmMain::SetFavourite(bool AFavourite)
{
    TQuakeServer* server = Servers ? GetServer() : nullptr;
    if (!server)
        return;
    {
        platform::TWriteLock lock(server->Sync);
        server->Favourite = AFavourite;
    }
    SortServers();
    UpdateNode(GetNode(), false);
}

void TFrmMain::FavouriteAddExecute(QObject* /*ASender*/)
{
    SetFavourite(true);
}

void TFrmMain::FavouriteRemoveExecute(QObject* /*ASender*/)
{
    SetFavourite(false);
}

void TFrmMain::OpenSettingsExecute(QObject* /*ASender*/)
{
    TFrmSettings::Create(this);
}
