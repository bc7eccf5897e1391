// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "support/udp_fixture.h"

#include <QByteArray>

#include <functional>
#include <mutex>

// A game server on 127.0.0.1 whose state the test sets at any time: whether it
// answers, how many players it has against sv_maxclients, whether it needs a
// password, its name and how late its replies come.
struct TFakeGameState
{
    bool Answering = true;
    int Players = 0;
    int MaxClients = 8;
    bool NeedPass = false;
    QByteArray Name = "Fixture";
    int DelayMs = 0;
};

class TFakeGameServer
{
public:
    using TState = TFakeGameState;

    explicit TFakeGameServer(TState AState = {})
        : FState(AState)
        , FServer([this](const QByteArray&) { return Reply(); })
    {
    }

    std::uint16_t Port() const { return FServer.Port(); }
    int RequestCount() const { return FServer.RequestCount(); }

    void Change(const std::function<void(TState&)>& AChange)
    {
        std::lock_guard lock(FLock);
        AChange(FState);
    }

private:
    std::vector<TFakeUdpServer::TReply> Reply()
    {
        std::lock_guard lock(FLock);
        if (!FState.Answering)
            return {};
        QByteArray text = "\\sv_hostname\\" + FState.Name + "\\sv_maxclients\\" + QByteArray::number(FState.MaxClients)
                        + "\\g_needpass\\" + (FState.NeedPass ? "1" : "0") + "\n";
        for (int i = 0; i < FState.Players; ++i)
            text += "0 50 \"player" + QByteArray::number(i) + "\"\n";
        return {{StatusReply(text), false, FState.DelayMs}};
    }

    std::mutex FLock;
    TState FState;
    TFakeUdpServer FServer; // last: its thread calls Reply until it is destroyed
};
