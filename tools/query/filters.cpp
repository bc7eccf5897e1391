// SPDX-License-Identifier: GPL-2.0-or-later
#include "filters.h"

#include "report.h"

#include "quake/server.h"

// True when any filter was given. RunMaster uses this to call Matches at all and to add its match
// counts.
bool TServerFilter::IsSet() const
{
    return Find || NotEmpty || NotFull || NoPassword || MaxPingMs || GameType || Map;
}

bool TServerFilter::Matches(TQuakeServer& AServer) const
{
    // One lock around every test, so that all values come from the same reply.
    platform::TReadLock lock(AServer.Sync);
    if (!IsAnswered(AServer))
        return false;
    // The help describes --not-empty as counting bots too; the test uses GetPlayersTotal.
    if (NotEmpty && AServer.GetPlayersTotal() == 0)
        return false;
    if (NotFull && AServer.IsFull())
        return false;
    if (NoPassword && AServer.IsPassword())
        return false;
    // A ping equal to the limit passes: with --max-ping 80, a ping of 80 matches and 80.5 does
    // not.
    if (MaxPingMs && AServer.Ping > *MaxPingMs)
        return false;
    // Whole-string comparison, not containment: --map dm17 does not match q3dm17.
    if (GameType && AServer.GetGameType().compare(*GameType, Qt::CaseInsensitive) != 0)
        return false;
    if (Map && AServer.GetMapName().compare(*Map, Qt::CaseInsensitive) != 0)
        return false;
    // Reached only when every other test passed; with Find set, at least one player's name must
    // contain the text.
    return !Find || !FoundPlayers(AServer).empty();
}

std::vector<std::size_t> TServerFilter::FoundPlayers(TQuakeServer& AServer) const
{
    std::vector<std::size_t> found;
    if (!Find)
        return found;
    platform::TReadLock lock(AServer.Sync);
    // Positions rather than copies, so callers can later mark or name the same players in Players.
    for (std::size_t i = 0; i < AServer.Players.size(); ++i) {
        if (AServer.Players[i]->GetName(NameModes).contains(*Find, Qt::CaseInsensitive))
            found.push_back(i);
    }
    return found;
}

// The name picks a target: a bool for switches, an optional string for text filters, or MaxPingMs
// when neither pointer is set. An unknown name returns false with nothing changed, so the caller
// can try its other options.
bool ReadFilterOption(const QStringList& AArgs, int& AIndex, TServerFilter& AFilter, QString& AError)
{
    const QString& name = AArgs[AIndex];
    bool* flag = nullptr;
    std::optional<QString>* text = nullptr;
    if (name == QLatin1String("--not-empty"))
        flag = &AFilter.NotEmpty;
    else if (name == QLatin1String("--not-full"))
        flag = &AFilter.NotFull;
    else if (name == QLatin1String("--no-password"))
        flag = &AFilter.NoPassword;
    else if (name == QLatin1String("--find"))
        text = &AFilter.Find;
    else if (name == QLatin1String("--gametype"))
        text = &AFilter.GameType;
    else if (name == QLatin1String("--map"))
        text = &AFilter.Map;
    else if (name != QLatin1String("--max-ping"))
        return false;

    // A second value would either replace the first or, under AND, match
    // nothing: neither is what the user meant.
    if (flag ? *flag : text ? text->has_value() : AFilter.MaxPingMs.has_value()) {
        AError = QStringLiteral("%1 is given twice").arg(name);
        return true;
    }
    if (flag) {
        *flag = true;
        return true;
    }
    // The next argument is taken even if it starts with '-', so "--find --json" searches for
    // "--json". An empty one counts as missing.
    if (AIndex + 1 >= AArgs.size() || AArgs[AIndex + 1].isEmpty()) {
        AError = QStringLiteral("%1 takes a value").arg(name);
        return true;
    }
    // AIndex now points at the value, so the caller's loop increment resumes after it.
    const QString& value = AArgs[++AIndex];
    if (text) {
        *text = value;
        return true;
    }
    bool ok = false;
    // toInt accepts only whole numbers, so "80ms" or "8.5" is refused. A negative number is
    // refused too, while 0 is accepted.
    const int ms = value.toInt(&ok);
    if (!ok || ms < 0)
        AError = QStringLiteral("--max-ping takes a number of milliseconds, not '%1'").arg(value);
    else
        AFilter.MaxPingMs = ms;
    // True even after a bad value: the option was recognised, and the non-empty AError tells the
    // caller to stop.
    return true;
}
