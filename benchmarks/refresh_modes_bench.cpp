// SPDX-License-Identifier: GPL-2.0-or-later
// One "Refresh all" against a master, timed from the master query to the last
// server handed over, in one of three forms:
//   window  the main window's own refresh, drained by the Qt event loop;
//   engine  the server list alone, as portolan-query runs it;
//   floor   the master query, then one socket with every status query in
//           flight at once and every reply read: what the network allows.
// Usage: bench_refresh window|engine|floor HOST:PORT WORKERS
// Prints: MODE WORKERS SECONDS SERVERS ANSWERED
#include "forms/main_window.h"
#include "platform/main_thread.h"
#include "platform/udp_socket.h"
#include "quake/address.h"
#include "quake/server_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <utility>

namespace {

// Room for the open sockets of every worker, as the window's -threads allows.
constexpr std::uint64_t SpareOpenFiles = 256;

struct TResult
{
    double Seconds = 0;
    int Servers = 0;
    int Answered = 0;
};

TResult RefreshWindow(const TServerAddress& AMaster, int AWorkers)
{
    TFrmMain window(QStringList(), QStringLiteral("/usr/bin/portolan"));
    window.Servers = std::make_unique<TQuakeServerList>();
    window.MasterHost = AMaster.Host;
    window.MasterPort = AMaster.Port;
    window.QueryThreads = AWorkers;
    window.show();
    QCoreApplication::processEvents();

    TResult result;
    QElapsedTimer clock;
    QEventLoop loop;
    // The window's own handler, counted on the way.
    window.Servers->SetOnReceived([&](TQuakeServer* ASender, TQuakeServer* AServer) {
        window.OnServer(ASender, AServer);
        result.Answered += !AServer->IsTimeout();
        if (++result.Servers == window.Servers->ServerCount()) {
            result.Seconds = double(clock.nsecsElapsed()) / 1e9;
            loop.quit();
        }
    });
    clock.start();
    window.RefreshServerAllExecute(nullptr);
    loop.exec();
    return result;
}

TResult RefreshEngine(const TServerAddress& AMaster, int AWorkers)
{
    TQuakeServerList list;
    TResult result;
    QElapsedTimer clock;
    clock.start();
    list.MasterQuery(AMaster.Host, AMaster.Port);
    const int total = list.GetServerCount();
    int finished = 0;
    list.SetOnReceived([&](TQuakeServer*, TQuakeServer* AServer) {
        result.Answered += !AServer->IsTimeout();
        if (++result.Servers == total)
            result.Seconds = double(clock.nsecsElapsed()) / 1e9;
    });
    list.QueryAllAsync([&] { ++finished; }, AWorkers);
    while (finished < AWorkers)
        platform::CheckSynchronize(100);
    list.SetOnReceived({});
    return result;
}

TResult RefreshFloor(const TServerAddress& AMaster)
{
    TQuakeServerList list;
    TResult result;
    QElapsedTimer clock;
    clock.start();
    list.MasterQuery(AMaster.Host, AMaster.Port);

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int buffer = 8 << 20;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    static const char Request[] = "\xFF\xFF\xFF\xFFgetstatus";
    for (int i = 0; TQuakeServer* server = list.GetServer(i); ++i) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server->Port);
        if (::inet_pton(AF_INET, server->Host.toLatin1().constData(), &to.sin_addr) != 1)
            continue;
        while (::sendto(socket, Request, sizeof(Request) - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) < 0 &&
               errno == EAGAIN)
            ::usleep(100);
        ++result.Servers;
    }
    // A server that has not answered 1000 ms after the last query counts as silent.
    const qint64 deadline = clock.elapsed() + TQuakeServer::ReplyWaitMs;
    std::set<std::pair<in_addr_t, in_port_t>> answered;
    char reply[TQuakeServer::BufferSize];
    while (int(answered.size()) < result.Servers) {
        pollfd ready{socket, POLLIN, 0};
        const qint64 left = deadline - clock.elapsed();
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
            break;
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        while (::recvfrom(socket, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &length) > 0) {
            answered.emplace(from.sin_addr.s_addr, from.sin_port);
            length = sizeof(from);
        }
    }
    result.Seconds = double(clock.nsecsElapsed()) / 1e9;
    result.Answered = int(answered.size());
    ::close(socket);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc == 4 ? QByteArray(argv[1]) : QByteArray();
    const bool window = mode == "window";
    if (!window && mode != "engine" && mode != "floor") {
        std::fprintf(stderr, "usage: bench_refresh window|engine|floor HOST:PORT WORKERS\n");
        return 2;
    }
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    // Nothing the window does may touch the user's own settings.
    QStandardPaths::setTestModeEnabled(true);

    const auto master = ParseServerAddress(QString::fromLocal8Bit(argv[2]), TQuakeServerList::DefaultMasterPort);
    const int workers = QByteArray(argv[3]).toInt();
    if (!master || workers < 1) {
        std::fprintf(stderr, "bench_refresh: bad master or worker count\n");
        return 2;
    }
    platform::AllowOpenFiles(std::uint64_t(workers) + SpareOpenFiles);

    const TResult result = window ? RefreshWindow(*master, workers)
                           : mode == "engine" ? RefreshEngine(*master, workers)
                                              : RefreshFloor(*master);
    std::printf("%s %d %.3f %d %d\n", mode.constData(), workers, result.Seconds, result.Servers, result.Answered);
    return 0;
}
