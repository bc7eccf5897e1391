// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "forms/main_window.h"
#include "quake/server_list.h"

#include "support/status_fixture.h"
#include "support/temp_xdg.h"

#include <QByteArray>
#include <QHeaderView>
#include <QTest>

#include <map>

// Player lines of a status reply: AHumans players with pings, then ABots with ping 0.
inline QByteArray Players(int AHumans, int ABots)
{
    QByteArray lines;
    for (int i = 0; i < AHumans; ++i)
        lines += QByteArray::number(10 + i) + " " + QByteArray::number(30 + i) + " \"human" + QByteArray::number(i) + "\"\n";
    for (int i = 0; i < ABots; ++i)
        lines += "0 0 \"bot\"\n";
    return lines;
}

// The main window with a server list of its own, without the start-up's refresh.
class TServerBoard
{
public:
    TServerBoard() : Main(QStringList(), QStringLiteral("/usr/bin/portolan"))
    {
        Main.Servers = std::make_unique<TQuakeServerList>();
    }

    // A new server in Servers and its row, labelled ALabel in the orders the tests read.
    TQuakeServer& Add(const char* ALabel, const char* AHost = nullptr, std::uint16_t APort = 27960)
    {
        TQuakeServer* server =
            Main.Servers->GetServer(QLatin1String(AHost ? AHost : ALabel) + QStringLiteral(".test"), APort, true);
        Labels[server] = QLatin1String(ALabel);
        Main.AddServer(server);
        return *server;
    }

    // The six servers of the order tests, in this row order: three answering
    // ones, an answering favourite, a favourite that never answered and a
    // server that timed out after it had answered.
    void AddSix()
    {
        AnswerStatus(Add("a", "a", 27961),
                     "\\sv_hostname\\alpha\\sv_punkbuster\\1\\mapname\\q3dm10\\g_gametype\\4"
                     "\\ts_version\\2.2 c m Beta\n" + Players(3, 1),
                     20.0000000000001);
        AnswerStatus(Add("b"),
                     "\\sv_hostname\\^1Bravo 10\\g_needpass\\1\\mapname\\q3dm9\\g_gametype\\3"
                     "\\ts_version\\2.2 c m alpha\n" + Players(3, 0),
                     20.0);
        AnswerStatus(Add("c", "a", 9), "\\sv_hostname\\bravo 9\\mapname\\Q3DM9\n", 150.0);
        TQuakeServer& fav = Add("fav");
        AnswerStatus(fav, "\\sv_hostname\\^3Zulu\\mapname\\q3dm2\n" + Players(1, 0), 80.0);
        SetFavourite(fav);
        SetFavourite(Add("fav_to"));
        TQuakeServer& timedOut = Add("to");
        AnswerStatus(timedOut, "\\sv_hostname\\Alpha timed\\mapname\\q3dm1\n" + Players(2, 0), 60.0);
        platform::TWriteLock lock(timedOut.Sync);
        timedOut.Timeout = 1;
    }

    static void SetFavourite(TQuakeServer& AServer)
    {
        platform::TWriteLock lock(AServer.Sync);
        AServer.Favourite = true;
    }

    QStringList Order()
    {
        QStringList labels;
        for (int i = 0; i < Main.ServerTreeView->RowCount(); ++i)
            labels << Labels[Main.GetServer(Main.ServerTreeView->NodeAt(i))];
        return labels;
    }

    QString Selected() { return Labels[Main.GetServer()]; }

    static void ClickHeader(platform::TVirtualList* AList, int AColumn, Qt::MouseButton AButton = Qt::LeftButton)
    {
        QHeaderView* header = AList->header();
        const QPoint at(header->sectionViewportPosition(AColumn) + header->sectionSize(AColumn) / 2, 10);
        QTest::mouseClick(header->viewport(), AButton, {}, at);
    }

    TTempXdg Xdg;
    TFrmMain Main;
    std::map<TQuakeServer*, QString> Labels;
};

