// The main window's actions: what the tool bar, the menus, F5, F6 and start-up run.
#include "forms/main_window.h"

#include "forms/settings_dialog.h"
#include "quake/server_list.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QTimer>

void TFrmMain::ConnectActions()
{
    connect(RefreshServerAll, &QAction::triggered, this, [this] { RefreshServerAllExecute(RefreshServerAll); });
    connect(OpenSettings, &QAction::triggered, this, [this] { OpenSettingsExecute(OpenSettings); });

    // The enable rule runs whenever the application falls idle, before it waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ActionListUpdate(); });
}

void TFrmMain::ActionListUpdate()
{
    // These have no handler yet, and an action without one is shown disabled.
    for (QAction* action : {ServerProperties, RemoteConsole, BudddyAdd, BuddyRemove, PlayerKick, PlayerBan})
        action->setEnabled(false);
}

void TFrmMain::RefreshServerAllExecute(QObject* /*ASender*/)
{
    if (!Servers)
        return;
    RefreshServerAll->setEnabled(false);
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
}

void TFrmMain::OpenSettingsExecute(QObject* /*ASender*/)
{
    TFrmSettings::Create(this);
}
