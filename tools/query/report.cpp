// SPDX-License-Identifier: GPL-2.0-or-later
#include "report.h"

#include "quake/server.h"

#include <QJsonArray>

#include <cstdio>
#include <map>

namespace {

// Cvars in a stable order, so output can be compared between runs.
std::map<QString, QString> SortedCvars(const TQuakeServer& AServer)
{
    // Copying into a std::map orders the cvars by QString's operator<, which compares UTF-16 code
    // units, so upper-case keys sort before lower-case ones.
    return {AServer.Cvars.begin(), AServer.Cvars.end()};
}

// The plain and configuration-name strip sets the lists use.
constexpr TStripModes PlainModes = TStripModes::FromBits(479);
constexpr TStripModes ConfigModes = TStripModes::FromBits(991);

// The version as its shortest decimal (2.3, not the float's 2.2999999523).
double Version(TQuakeServer& AServer)
{
    // QString::number uses six significant digits by default, so the float 2.2999999523 becomes
    // "2.3", which reads back as 2.3.
    return QString::number(AServer.GetVersion()).toDouble();
}

QString YesNo(bool AValue)
{
    return AValue ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

// Writes the bytes unchanged, with no newline added; callers pass UTF-8 text.
void Print(const QByteArray& AText)
{
    std::fwrite(AText.constData(), 1, static_cast<std::size_t>(AText.size()), stdout);
}

bool IsAnswered(TQuakeServer& AServer)
{
    platform::TReadLock lock(AServer.Sync);
    // A Timeout of 0 is the only state counted as answered.
    return AServer.Timeout == 0;
}

// GetHostName is read before the lock is taken. Every other value comes from one lock hold, so all
// of them come from the same reply.
QJsonObject ServerToJson(TQuakeServer& AServer)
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
            {QStringLiteral("plainName"), p->GetName(NameModes)},
            {QStringLiteral("bot"), p->IsBot()},
            {QStringLiteral("teamName"), p->GetFormatedTeam(PlainModes)},
        });
    }
    // Raw values sit beside derived ones, e.g. "name" and "plainName" for each player.
    return QJsonObject{
        {QStringLiteral("address"), address},
        {QStringLiteral("answered"), IsAnswered(AServer)},
        {QStringLiteral("ping"), AServer.Ping},
        {QStringLiteral("timeout"), AServer.Timeout},
        {QStringLiteral("mapTime"), AServer.MapTime},
        {QStringLiteral("mapStatus"), AServer.MapStatus},
        {QStringLiteral("scoreRed"), AServer.ScoreRed},
        {QStringLiteral("scoreBlue"), AServer.ScoreBlue},
        {QStringLiteral("cvars"), cvars},
        {QStringLiteral("players"), players},
        {QStringLiteral("name"), AServer.GetServerName(NameModes)},
        {QStringLiteral("map"), AServer.GetMapName()},
        {QStringLiteral("gametype"), AServer.GetGameType()},
        {QStringLiteral("game"), AServer.GetGameName()},
        {QStringLiteral("slots"), AServer.GetSlots()},
        {QStringLiteral("privateSlots"), AServer.GetPrivateSlots()},
        {QStringLiteral("humans"), AServer.GetPlayers()},
        {QStringLiteral("bots"), AServer.GetBots()},
        {QStringLiteral("password"), AServer.IsPassword()},
        {QStringLiteral("punkbuster"), AServer.IsPunkBuster()},
        {QStringLiteral("version"), Version(AServer)},
        {QStringLiteral("config"), AServer.GetConfig()},
        {QStringLiteral("configName"), AServer.GetConfigName(ConfigModes)},
        {QStringLiteral("full"), AServer.IsFull()},
    };
}

// Same values as ServerToJson, each on a line whose label is padded to eleven columns, with cvars
// and players listed after their counts.
QString ServerToText(TQuakeServer& AServer)
{
    const QString address = AServer.GetHostName();
    platform::TReadLock lock(AServer.Sync);
    QString out;
    out += QStringLiteral("address    %1\n").arg(address);
    out += QStringLiteral("answered   %1\n").arg(YesNo(IsAnswered(AServer)));
    // One decimal place: a ping of 42.27 prints as "42.3 ms".
    out += QStringLiteral("ping       %1 ms\n").arg(AServer.Ping, 0, 'f', 1);
    out += QStringLiteral("timeout    %1\n").arg(AServer.Timeout);
    out += QStringLiteral("map time   %1, map status %2\n").arg(AServer.MapTime).arg(AServer.MapStatus);
    out += QStringLiteral("score      red %1, blue %2\n").arg(AServer.ScoreRed).arg(AServer.ScoreBlue);
    out += QStringLiteral("name       %1\n").arg(AServer.GetServerName(NameModes));
    out += QStringLiteral("map        %1\n").arg(AServer.GetMapName());
    out += QStringLiteral("gametype   %1\n").arg(AServer.GetGameType());
    out += QStringLiteral("game       %1\n").arg(AServer.GetGameName());
    out += QStringLiteral("slots      %1, private %2, full %3\n")
               .arg(AServer.GetSlots())
               .arg(AServer.GetPrivateSlots())
               .arg(YesNo(AServer.IsFull()));
    out += QStringLiteral("humans     %1, bots %2\n").arg(AServer.GetPlayers()).arg(AServer.GetBots());
    // The two-string arg fills %1 and %2 in one pass.
    out += QStringLiteral("password   %1, punkbuster %2\n").arg(YesNo(AServer.IsPassword()), YesNo(AServer.IsPunkBuster()));
    // arg(Version) fills %1 first; the two-string arg then fills the lowest remaining markers, %2
    // and %3.
    out += QStringLiteral("version    %1, config %2, config name \"%3\"\n")
               .arg(Version(AServer))
               .arg(AServer.GetConfig(), AServer.GetConfigName(ConfigModes));
    // The counts come from the same containers the lines below walk, so each header matches its
    // line count.
    out += QStringLiteral("cvars      %1\n").arg(AServer.Cvars.size());
    for (const auto& [key, value] : SortedCvars(AServer))
        out += QStringLiteral("  %1 = %2\n").arg(key, value);
    out += QStringLiteral("players    %1\n").arg(AServer.Players.size());
    for (const auto& p : AServer.Players) {
        // An empty tld prints as "-" so the field stays visible between the spaces.
        out += QStringLiteral("  \"%1\" score %2 ping %3 team %4 flags %5 tld %6 time %7 plain \"%8\" bot %9 team name %10\n")
                   // One pass: a name such as "%2" must not take the place of a later value.
                   .arg(p->Name, QString::number(p->Score), QString::number(p->Ping), QString::number(p->Team),
                        QString::number(p->Flags), p->Tld.isEmpty() ? QStringLiteral("-") : p->Tld,
                        QString::number(p->Time), p->GetName(NameModes), YesNo(p->IsBot()),
                        p->GetFormatedTeam(PlainModes));
    }
    return out;
}
