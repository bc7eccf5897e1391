// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "forms/connect_dialog.h"
#include "forms/main_window.h"
#include "quake/server_list.h"
#include "support/fake_game.h"
#include "support/game_server.h"

#include "forms/gui_helpers.h"

#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Counts how often a connect dialog is shown, modal or not.
class TConnectShowCounter : public QObject
{
public:
    TConnectShowCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TConnectShowCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int Count = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show && qobject_cast<TFrmConnect*>(AWatched))
            ++Count;
        return false;
    }
};

// A main window with a server list and the stand-in game as its game.
class ConnectTest : public testing::Test
{
protected:
    ConnectTest()
    {
        Main->Servers = std::make_unique<TQuakeServerList>();
        Main->QuakePath = Game.Path();
    }

    void SetUp() override { ASSERT_TRUE(Game.Ready()); }

    // Joins the server at APort like a link would; AOnShown acts on the
    // dialog once it is shown and must end it. True when the dialog object
    // was gone after the join.
    bool Join(std::uint16_t APort, const QString& APassword, std::function<void(TFrmConnect*)> AOnShown = {})
    {
        TOnModal<TFrmConnect> onShown(
            [&](TFrmConnect* ADialog) {
                if (AOnShown)
                    AOnShown(ADialog);
            },
            15000);
        const QPointer<TFrmConnect> dialog = new TFrmConnect(Main->ConnectOwner(), QStringLiteral("127.0.0.1"), APort, APassword);
        ProcessDeferredDeletes();
        return dialog.isNull();
    }

    TQuakeServer* Record(std::uint16_t APort)
    {
        return Main->Servers->GetServer(QStringLiteral("127.0.0.1"), APort, false);
    }

    // The arguments a join of the server at APort hands to the game.
    static QStringList Arguments(std::uint16_t APort, const QStringList& APassword = {})
    {
        QStringList args = {QStringLiteral("+set"), QStringLiteral("fs_game"), QStringLiteral("baseq3"),
                            QStringLiteral("+set"), QStringLiteral("com_hunkMegs"), QStringLiteral("128")};
        if (!APassword.isEmpty())
            args << QStringLiteral("+set") << QStringLiteral("password") << APassword;
        return args << QStringLiteral("+connect") << QStringLiteral("127.0.0.1:%1").arg(APort);
    }

    QString GameFolder() const { return QDir(Folder.path()).canonicalPath(); }

    TTempXdg Xdg;
    QTemporaryDir Folder;
    TFakeGame Game{Folder.path()};
    std::unique_ptr<TFrmMain> Main = std::make_unique<TFrmMain>(QStringList(), QStringLiteral("/usr/bin/portolan"));
    TConnectShowCounter Shown;
};
