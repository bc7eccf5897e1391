#pragma once

#include <QJsonObject>
#include <QString>

class TQuakeServer;

// The record as a player or a script reads it; both forms carry the same values.
QJsonObject ServerToJson(TQuakeServer& AServer, bool AAnswered);
QString ServerToText(TQuakeServer& AServer, bool AAnswered);
