#include "report.h"

#include "quake/server.h"

#include <QJsonArray>

#include <algorithm>
#include <map>

namespace {

// Cvars in a stable order, so output can be compared between runs.
std::map<QString, QString> SortedCvars(const TQuakeServer& AServer)
{
    return {AServer.Cvars.begin(), AServer.Cvars.end()};
}

} // namespace

QJsonObject ServerToJson(TQuakeServer& AServer, bool AAnswered)
{
    const QString address = AServer.GetHostName();
    platform::TReadLock lock(AServer.Sync);
    QJsonObject cvars;
    for (const auto& [key, value] : SortedCvars(AServer))
        cvars.insert(key, value);
    QJsonArray players;
    for (const auto& p : AServer.Players) {
        players.append(QJsonObject{
            {QStringLiteral("name"), p->Name},
            {QStringLiteral("score"), p->Score},
            {QStringLiteral("ping"), p->Ping},
            {QStringLiteral("team"), p->Team},
            {QStringLiteral("flags"), p->Flags},
            {QStringLiteral("tld"), p->Tld},
            {QStringLiteral("time"), p->Time},
        });
    }
    return QJsonObject{
        {QStringLiteral("address"), address},
        {QStringLiteral("answered"), AAnswered},
        {QStringLiteral("ping"), AServer.Ping},
        {QStringLiteral("timeout"), AServer.Timeout},
        {QStringLiteral("mapTime"), AServer.MapTime},
        {QStringLiteral("mapStatus"), AServer.MapStatus},
        {QStringLiteral("scoreRed"), AServer.ScoreRed},
        {QStringLiteral("scoreBlue"), AServer.ScoreBlue},
        {QStringLiteral("cvars"), cvars},
        {QStringLiteral("players"), players},
    };
}

QString ServerToText(TQuakeServer& AServer, bool AAnswered)
{
    const QString address = AServer.GetHostName();
    platform::TReadLock lock(AServer.Sync);
    QString out;
    out += QStringLiteral("address    %1\n").arg(address);
    out += QStringLiteral("answered   %1\n").arg(AAnswered ? QStringLiteral("yes") : QStringLiteral("no"));
    out += QStringLiteral("ping       %1 ms\n").arg(AServer.Ping, 0, 'f', 1);
    out += QStringLiteral("timeout    %1\n").arg(AServer.Timeout);
    out += QStringLiteral("map time   %1, map status %2\n").arg(AServer.MapTime).arg(AServer.MapStatus);
    out += QStringLiteral("score      red %1, blue %2\n").arg(AServer.ScoreRed).arg(AServer.ScoreBlue);
    out += QStringLiteral("cvars      %1\n").arg(AServer.Cvars.size());
    for (const auto& [key, value] : SortedCvars(AServer))
        out += QStringLiteral("  %1 = %2\n").arg(key, value);
    out += QStringLiteral("players    %1\n").arg(AServer.Players.size());
    for (const auto& p : AServer.Players) {
        out += QStringLiteral("  \"%1\" score %2 ping %3 team %4 flags %5 tld %6 time %7\n")
                   .arg(p->Name)
                   .arg(p->Score)
                   .arg(p->Ping)
                   .arg(p->Team)
                   .arg(p->Flags)
                   .arg(p->Tld.isEmpty() ? QStringLiteral("-") : p->Tld)
                   .arg(p->Time);
    }
    return out;
}
