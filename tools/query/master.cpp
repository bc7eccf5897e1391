// SPDX-License-Identifier: GPL-2.0-or-later
#include "master.h"

#include "filters.h"
#include "report.h"
#include "usage.h"

#include "platform/main_thread.h"
#include "platform/thread.h"
#include "platform/udp_socket.h"
#include "quake/address.h"
#include "quake/server_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Upper bound for --threads; the help text states the same range.
constexpr int MaxThreads = 4096;
// Open files beside the workers' sockets: the standard streams, the master
// query's socket and what Qt keeps open.
constexpr std::uint64_t SpareOpenFiles = 64;

// Servers done of all, rewritten in place; only for a person at a terminal.
class TProgress
{
public:
    // Progress is drawn only when stderr is a terminal, so redirected output never receives the
    // carriage-return lines.
    explicit TProgress(int ATotal) : FTotal(ATotal), FShown(::isatty(STDERR_FILENO) == 1) {}
    void Add(bool AAnswered)
    {
        ++FDone;
        // The bool adds 0 or 1.
        FAnswered += AAnswered;
        if (FShown)
            std::fprintf(stderr, "\r%d of %d servers done, %d answered", FDone, FTotal, FAnswered);
    }
    void End()
    {
        // Ends the progress line with a newline only if a line was drawn.
        if (FShown && FDone > 0)
            std::fputc('\n', stderr);
    }

private:
    int FTotal;
    bool FShown;
    int FDone = 0;
    int FAnswered = 0;
};

// Each player of the server's JSON gets "found", true for those at AFound.
void MarkFound(QJsonObject& AServer, const std::vector<std::size_t>& AFound)
{
    // QJsonValue accessors return copies, so each player is changed in a copy and written back,
    // and then the whole array replaces the old one.
    QJsonArray players = AServer[QStringLiteral("players")].toArray();
    for (qsizetype i = 0; i < players.size(); ++i) {
        QJsonObject p = players[i].toObject();
        // Linear search per player: with AFound {0, 2}, players 0 and 2 get true and player 1 gets
        // false.
        p.insert(QStringLiteral("found"), std::find(AFound.begin(), AFound.end(), std::size_t(i)) != AFound.end());
        players[i] = p;
    }
    AServer.insert(QStringLiteral("players"), players);
}

// The plain names of the players at AFound, each in quotes.
QString FoundNames(TQuakeServer& AServer, const std::vector<std::size_t>& AFound)
{
    QStringList names;
    // Reads Players under the server's lock, as FoundPlayers does.
    platform::TReadLock lock(AServer.Sync);
    for (const std::size_t i : AFound)
        names << QLatin1Char('"') + AServer.Players[i]->GetName(NameModes) + QLatin1Char('"');
    return names.join(QStringLiteral(", "));
}

// The bulk refresh on AThreads workers; returns once every worker has reported.
void RefreshAll(TQuakeServerList& AList, int AThreads)
{
    // -1 means --threads was not given; it becomes four workers per logical processor, e.g. 32
    // with 8 processors.
    const int workers = AThreads == -1 ? static_cast<int>(4 * platform::LogicalProcessorCount()) : AThreads;
    // Every worker holds a socket while it waits; past the soft limit of open
    // files a socket cannot be made, and its server would count as silent.
    platform::AllowOpenFiles(static_cast<std::uint64_t>(workers) + SpareOpenFiles);
    TProgress progress(AList.GetServerCount());
    // Only the second server pointer is used. Each report moves the progress on by one server.
    AList.SetOnReceived([&](TQuakeServer*, TQuakeServer* AServer) { progress.Add(IsAnswered(*AServer)); });
    int finished = 0;
    // The callback increments finished; the loop below ends only after it has run once per worker.
    AList.QueryAllAsync([&] { ++finished; }, workers);
    while (finished < workers)
        platform::CheckSynchronize(100);
    // The handler holds progress by reference, so it is removed before progress goes out of scope.
    AList.SetOnReceived({});
    progress.End();
}

} // namespace

// Options are read in order; then the master is queried, every listed server refreshed, and the
// servers that pass the filter printed with their master ids.
int RunMaster(const QStringList& AArgs)
{
    bool json = false;
    int threads = -1;
    TServerFilter filter;
    QStringList positional;
    for (int i = 0; i < AArgs.size(); ++i) {
        const QString& arg = AArgs[i];
        QString error;
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--threads")) {
            bool ok = false;
            // A missing value leaves ok false, so a trailing "--threads" is refused like
            // "--threads 0" or "--threads 5000".
            threads = i + 1 < AArgs.size() ? AArgs[++i].toInt(&ok) : 0;
            if (!ok || threads < 1 || threads > MaxThreads)
                return UsageError(QStringLiteral("--threads takes a number from 1 to %1").arg(MaxThreads));
        } else if (IsHelpOption(arg)) {
            return PrintHelp();
        } else if (ReadFilterOption(AArgs, i, filter, error)) {
            if (!error.isEmpty())
                return UsageError(error);
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return UsageError(QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 1)
        return UsageError(QStringLiteral("master takes one HOST[:PORT]"));
    const auto address = ParseServerAddress(positional.front(), TQuakeServerList::DefaultMasterPort);
    if (!address)
        return UsageError(QStringLiteral("bad address '%1'").arg(positional.front()));

    TQuakeServerList list;
    const bool answered = list.MasterQuery(address->Host, address->Port);
    // With no listed servers, no workers are started.
    if (list.GetServerCount() > 0)
        RefreshAll(list, threads);

    const bool filtered = filter.IsSet();
    std::vector<TQuakeServer*> shown;
    // The loop stops at the first null from GetServer.
    for (int i = 0; TQuakeServer* server = list.GetServer(i); ++i) {
        if (!filtered || filter.Matches(*server))
            shown.push_back(server);
    }

    const QString master = QStringLiteral("%1:%2").arg(address->Host).arg(address->Port);
    QJsonArray servers;
    if (!json) {
        QString head = QStringLiteral("master     %1\nservers    %2\n").arg(master).arg(list.GetServerCount());
        if (filtered)
            head += QStringLiteral("matched    %1\n").arg(shown.size());
        Print(head.toUtf8());
    }
    for (TQuakeServer* server : shown) {
        std::int32_t masterId;
        {
            platform::TReadLock lock(list.Sync); // the list's lock guards MasterId
            masterId = server->MasterId;
        }
        // Empty unless Find is set, and it is used below only when filter.Find is set.
        const std::vector<std::size_t> found = filter.FoundPlayers(*server);
        if (json) {
            QJsonObject o = ServerToJson(*server);
            o.insert(QStringLiteral("masterId"), masterId);
            if (filter.Find)
                MarkFound(o, found);
            servers.append(o);
        } else {
            QString text = QStringLiteral("\nmaster id  %1\n").arg(masterId);
            if (filter.Find)
                text += QStringLiteral("found      %1\n").arg(FoundNames(*server, found));
            Print((text + ServerToText(*server)).toUtf8());
        }
    }
    if (json) {
        QJsonObject o{{QStringLiteral("master"), master}, {QStringLiteral("servers"), servers}};
        // "listed" is added only with a filter; without one, "servers" already holds every listed
        // server.
        if (filtered)
            o.insert(QStringLiteral("listed"), list.GetServerCount());
        Print(QJsonDocument(o).toJson(QJsonDocument::Indented));
    }
    if (filtered)
        return answered && !shown.empty() ? ExitAnswered : ExitNoReply;
    return answered ? ExitAnswered : ExitNoReply;
}
