// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "quake/server.h"
#include "quake/status_reply.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

// Fills AServer from the status reply whose cvar line and player lines are
// ABody (without the header), as an answered query does: the reply is
// parsed, the server counts as answering and its ping is APing.
inline bool AnswerStatus(TQuakeServer& AServer, const QByteArray& ABody, double APing)
{
    const QByteArray datagram = QByteArray("\xFF\xFF\xFF\xFFstatusResponse\n") + ABody;
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    std::copy(datagram.begin(), datagram.begin() + std::min<qsizetype>(datagram.size(), buffer.size() - 1),
              buffer.begin());
    platform::TWriteLock lock(AServer.Sync);
    const bool parsed = ParseStatusReply(AServer, buffer.data(), buffer.size()) == TStatusReply::Parsed;
    AServer.Ping = APing;
    AServer.Timeout = 0;
    return parsed;
}
