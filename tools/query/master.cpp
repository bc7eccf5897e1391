#include "master.h"

#include "report.h"

#include "platform/main_thread.h"
#include "platform/thread.h"
#include "quake/address.h"
#include "quake/server_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int MaxThreads = 4096;

// Servers done of all, rewritten in place; only for a person at a terminal.
class TProgress
{
public:
    explicit TProgress(int ATotal) : FTotal(ATotal), FShown(::isatty(STDERR_FILENO) == 1) {}
    void Add(bool AAnswered)
    {
        ++FDone;
        FAnswered += AAnswered;
        if (FShown)
            std::fprintf(stderr, "\r%d of %d servers done, %d answered", FDone, FTotal, FAnswered);
    }
    void End()
    {
        if (FShown && FDone > 0)
            std::fputc('\n', stderr);
    }

private:
    int FTotal;
    bool FShown;
    int FDone = 0;
    int FAnswered = 0;
};

// The bulk refresh on AThreads workers; returns once every worker has reported.
void RefreshAll(TQuakeServerList& AList, int AThreads)
{
    const int workers = AThreads == -1 ? static_cast<int>(4 * platform::LogicalProcessorCount()) : AThreads;
    TProgress progress(AList.GetServerCount());
    AList.SetOnReceived([&](TQuakeServer*, TQuakeServer* AServer) { progress.Add(IsAnswered(*AServer)); });
    int finished = 0;
    AList.QueryAllAsync([&] { ++finished; }, workers);
    while (finished < workers)
        platform::CheckSynchronize(100);
    AList.SetOnReceived({});
    progress.End();
}

} // namespace

int RunMaster(const QStringList& AArgs, const std::function<int(const QString&)>& AUsageError)
{
    bool json = false;
    int threads = -1;
    QStringList positional;
    for (int i = 0; i < AArgs.size(); ++i) {
        const QString& arg = AArgs[i];
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--threads")) {
            bool ok = false;
            threads = i + 1 < AArgs.size() ? AArgs[++i].toInt(&ok) : 0;
            if (!ok || threads < 1 || threads > MaxThreads)
                return AUsageError(QStringLiteral("--threads takes a number from 1 to %1").arg(MaxThreads));
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return AUsageError(QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 1)
        return AUsageError(QStringLiteral("master takes one HOST[:PORT]"));
    const auto address = ParseServerAddress(positional.front(), TQuakeServerList::DefaultMasterPort);
    if (!address)
        return AUsageError(QStringLiteral("bad address '%1'").arg(positional.front()));

    TQuakeServerList list;
    const bool answered = list.MasterQuery(address->Host, address->Port);
    if (list.GetServerCount() > 0)
        RefreshAll(list, threads);

    const QString master = QStringLiteral("%1:%2").arg(address->Host).arg(address->Port);
    QJsonArray servers;
    if (!json)
        Print(QStringLiteral("master     %1\nservers    %2\n").arg(master).arg(list.GetServerCount()).toUtf8());
    for (int i = 0; TQuakeServer* server = list.GetServer(i); ++i) {
        std::int32_t masterId;
        {
            platform::TReadLock lock(list.Sync); // the list's lock guards MasterId
            masterId = server->MasterId;
        }
        if (json) {
            QJsonObject o = ServerToJson(*server);
            o.insert(QStringLiteral("masterId"), masterId);
            servers.append(o);
        } else {
            Print((QStringLiteral("\nmaster id  %1\n").arg(masterId) + ServerToText(*server)).toUtf8());
        }
    }
    if (json) {
        const QJsonObject o{{QStringLiteral("master"), master}, {QStringLiteral("servers"), servers}};
        Print(QJsonDocument(o).toJson(QJsonDocument::Indented));
    }
    return answered ? ExitAnswered : ExitNoReply;
}
