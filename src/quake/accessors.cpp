// SPDX-License-Identifier: GPL-2.0-or-later
#include "helper/helper.h"
#include "quake/cvar_names.h"
#include "quake/integer_text.h"
#include "quake/server.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace {

// The first band that holds wins, so a good ping is never coloured as fair. Example: 75 ms fails
// the good test (at most 50) but passes the fair one (at most 100), giving "^3"; 120 ms fails both
// and gets "^1".
QString PingColor(bool AGood, bool AFair)
{
    return AGood ? QStringLiteral("^2") : AFair ? QStringLiteral("^3") : QStringLiteral("^1");
}

} // namespace

// Locks, then defers to the unlocked test, which the server's counters call for each player while
// they hold the server's lock.
bool TQuakePlayer::IsBot()
{
    platform::TReadLock lock(Sync);
    return IsBotUnlocked();
}

bool TQuakePlayer::IsBotUnlocked() const
{
    // Any one of three tests makes a bot: ping 0, a Tld that parses as a 64-bit integer, or team 3
    // with Time above 600. Example: a team-3 player with ping 40 and Time 601 is a bot, but at
    // Time 600 it is not.
    return Ping == 0 || ReadInteger64(Tld).has_value() || (Team == 3 && Time > 600);
}

QString TQuakePlayer::GetName(TStripModes AMode)
{
    platform::TReadLock lock(Sync);
    return StripColors(Name, AMode);
}

QString TQuakePlayer::GetFormatedPing(TStripModes AMode)
{
    platform::TReadLock lock(Sync);
    // The trailing "^7" switches back to colour entry 7 before the unit, so only the number takes
    // the band colour.
    return StripColors(PingColor(Ping <= 50, Ping <= 100) + QString::number(Ping) + QStringLiteral("^7ms"), AMode);
}

QString TQuakePlayer::GetFormatedTeam(TStripModes AMode)
{
    platform::TReadLock lock(Sync);
    // Team names are shown only when the server's ts_version reads as 2.2 or above; otherwise the
    // result is empty.
    if (!Server->IsNewVersion())
        return {};
    switch (Team) {
    case 1: return StripColors(QStringLiteral("^1") + QCoreApplication::translate("TQuakePlayer", "Red"), AMode);
    case 2: return StripColors(QStringLiteral("^4") + QCoreApplication::translate("TQuakePlayer", "Blue"), AMode);
    case 3:
        return StripColors(QStringLiteral("^3") + QCoreApplication::translate("TQuakePlayer", "Spectator"), AMode);
    // Any team value other than 1-3, including 0 and negatives, lands here without a colour code.
    default: return StripColors(QCoreApplication::translate("TQuakePlayer", "Free"), AMode);
    }
}

bool TQuakeServer::IsUninitialized()
{
    platform::TReadLock lock(Sync);
    // A negative ping marks a server that has not answered yet.
    return Ping < 0;
}

bool TQuakeServer::IsTimeout()
{
    platform::TReadLock lock(Sync);
    return Timeout != 0;
}

bool TQuakeServer::IsFavourite()
{
    platform::TReadLock lock(Sync);
    return Favourite;
}

bool TQuakeServer::IsFull()
{
    platform::TReadLock lock(Sync);
    // Every entry in Players counts, bots included, against the public slots only. Example: 16 max
    // clients, 4 private, 12 entries gives full.
    return static_cast<std::int64_t>(Players.size()) >= GetSlots();
}

bool TQuakeServer::IsPassword()
{
    // A missing or non-numeric g_needpass reads as 0. Any other value, negatives included, means a
    // password is needed.
    return GetCvarInteger(CvarNames::NeedPass, 0) != 0;
}

bool TQuakeServer::IsPunkBuster()
{
    return GetCvarInteger(CvarNames::PunkBuster, 0) != 0;
}

QString TQuakeServer::GetMapName()
{
    return AsciiLower(GetCvar(CvarNames::MapName));
}

QString TQuakeServer::GetServerName(TStripModes AMode)
{
    return StripColors(GetCvar(CvarNames::HostName, QStringLiteral("noname")), AMode);
}

QString TQuakeServer::GetGameName()
{
    platform::TReadLock lock(Sync);
    // "baseq3" is used when the server sent no gamename.
    return AsciiLower(GetCvar(CvarNames::GameName, QStringLiteral("baseq3")));
}

QString TQuakeServer::GetGameType()
{
    // One lock around both reads, so that the type and the game come from one reply.
    platform::TReadLock lock(Sync);
    const std::int32_t type = GetCvarInteger(CvarNames::GameType, 0);
    static const QString Names[] = {QStringLiteral("FFA"), QStringLiteral("Duel"), QStringLiteral("SP"),
                                    QStringLiteral("TDM"), QStringLiteral("CTF"), QStringLiteral("RTF"),
                                    QStringLiteral("1 Flag"), QStringLiteral("CA"), QStringLiteral("TAG"),
                                    QStringLiteral("PTL")};
    // GetGameName compared without making its lower-case copy.
    const QString* game = FindCvar(CvarNames::GameName);
    const bool thunderstrike = game && TCaseComparer::Equals(*game, QStringLiteral("thunderstrike"));
    // Only the first five names apply to other games; thunderstrike, matched without regard to
    // case, uses all ten. Example: type 7 gives "FFA" on baseq3 and "CA" on thunderstrike;
    // negative types give "FFA".
    const std::int32_t known = thunderstrike ? 10 : 5;
    return type >= 0 && type < known ? Names[type] : Names[0];
}

std::int32_t TQuakeServer::GetSlots()
{
    // Public slots are sv_maxclients minus sv_privateClients, and each defaults to 0. Example: 16
    // and 4 give 12; a missing sv_maxclients with 2 private gives -2.
    platform::TReadLock lock(Sync);
    // Wraps like the 32-bit arithmetic it stands for, without undefined overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetCvarInteger(CvarNames::MaxClients, 0))
                                     - static_cast<std::uint32_t>(GetPrivateSlots()));
}

std::int32_t TQuakeServer::GetPrivateSlots()
{
    return GetCvarInteger(CvarNames::PrivateClients, 0);
}

std::int32_t TQuakeServer::GetPlayersTotal()
{
    platform::TReadLock lock(Sync);
    return static_cast<std::int32_t>(Players.size());
}

std::int32_t TQuakeServer::GetBots()
{
    platform::TReadLock lock(Sync);
    // The server lock is already held, so the unlocked bot test is used for each player.
    // GetPlayers counts the complement.
    return static_cast<std::int32_t>(std::count_if(Players.begin(), Players.end(), [](const auto& APlayer) {
        return APlayer->IsBotUnlocked();
    }));
}

std::int32_t TQuakeServer::GetPlayers()
{
    platform::TReadLock lock(Sync);
    return static_cast<std::int32_t>(std::count_if(Players.begin(), Players.end(), [](const auto& APlayer) {
        return !APlayer->IsBotUnlocked();
    }));
}

QString TQuakeServer::GetFormatedPing(TStripModes AMode)
{
    // Copies the ping under the lock and formats it after the lock is released.
    double ping;
    {
        platform::TReadLock lock(Sync);
        ping = Ping;
    }
    // Fixed-point with the locale's decimal separator only: no group separators.
    const QString number = QString::number(ping, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
    // Example: 42.5 becomes "42.50", or "42,50" under a comma locale, prefixed "^2" because it is
    // at most 50.
    return StripColors(PingColor(ping <= 50.0, ping <= 100.0) + number + QStringLiteral("^7ms"), AMode);
}

QString TQuakeServer::GetFormatedPlayers(TStripModes AMode)
{
    QString text;
    {
        platform::TReadLock lock(Sync);
        // All the counts are taken inside one read lock, so they describe the same Players list.
        // Each getter also takes its own read lock inside this one.
        const std::int32_t slots = GetSlots();
        const std::int32_t humans = GetPlayers();
        const std::int32_t bots = GetBots();
        const std::int32_t privateSlots = GetPrivateSlots();
        // The prefix is "^1" when full, "^2" when any human plays, and "^3" when there are only
        // bots or no one.
        const QString prefix = IsFull() ? QStringLiteral("^1") : humans > 0 ? QStringLiteral("^2") : QStringLiteral("^3");
        text = prefix + QString::number(humans);
        if (bots > 0)
            text += QStringLiteral("^0+") + QString::number(bots);
        // The "^s" stop code ends the colours before the slash. Example: 12 slots, 3 humans and 2
        // bots give "^23^0+2 ^s/ ^212".
        text += QStringLiteral(" ^s/ ") + prefix + QString::number(slots);
        // Private slots are appended only once the public ones are taken. Example: 12 entries on
        // 12 slots with 4 private add "+4".
        if (privateSlots > 0 && GetPlayersTotal() >= slots)
            text += QLatin1Char('+') + QString::number(privateSlots);
    }
    return StripColors(text, AMode);
}

QString TQuakeServer::GetConfigName(TStripModes AMode)
{
    platform::TReadLock lock(Sync);
    const QString* version = FindCvar(CvarNames::Version);
    // The config name is the fourth blank-separated field of ts_version. It is empty when
    // ts_version is missing or below 2.2.
    if (!version || !IsNewVersionText(*version))
        return {};
    return StripColors(VersionField(*version, 3), AMode);
}
