// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "quake/colors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class TQuakeServer;

inline constexpr int ExitAnswered = 0;
inline constexpr int ExitNoReply = 1;

// The strip set the lists measure names with: no codes, no extra blanks.
inline constexpr TStripModes NameModes = TStripModes::FromBits(2015);

void Print(const QByteArray& AText);

// Any datagram from the server counts as an answer; only a status reply as a
// successful query.
bool IsAnswered(TQuakeServer& AServer);

// The record as a player or a script reads it; both forms carry the same values.
QJsonObject ServerToJson(TQuakeServer& AServer);
QString ServerToText(TQuakeServer& AServer);
