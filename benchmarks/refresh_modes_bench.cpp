// SPDX-License-Identifier: GPL-2.0-or-later
// One "Refresh all" against a master, timed from the master query to the last
// server handed over, in one of four forms:
//   window  the main window's own refresh, drained by the Qt event loop;
//   engine  the server list alone, as portolan-query runs it;
//   floor   the master query, then one socket with every status query in
//           flight at once and every reply read: what the network allows;
//   held    the window's refresh of a filled list twice, first with no cell
//           of the server list held by assistive technology, then with every
//           cell held, while a key is pressed every 20 ms. Needs a platform
//           whose accessibility is on (xcb with the accessibility bus and
//           QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; see held_cells_bench.sh).
// Usage: bench_refresh window|engine|floor|held HOST:PORT WORKERS
// Prints: MODE WORKERS SECONDS SERVERS ANSWERED
//   held: held-none SECONDS SLOWEST_KEY_MS, then held-all SECONDS SLOWEST_KEY_MS CELLS
#include "forms/main_window.h"
#include "platform/main_thread.h"
#include "platform/udp_socket.h"
#include "quake/address.h"
#include "quake/server_list.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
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

// The main window of a benchmark, pointed at AMaster.
struct TBenchWindow
{
    TBenchWindow(const TServerAddress& AMaster, int AWorkers)
    {
        Window.Servers = std::make_unique<TQuakeServerList>();
        Window.MasterHost = AMaster.Host;
        Window.MasterPort = AMaster.Port;
        Window.QueryThreads = AWorkers;
        Window.show();
        QCoreApplication::processEvents();
    }

    // One Refresh all, from the master query to the last server handed over.
    TResult Refresh()
    {
        TResult result;
        QElapsedTimer clock;
        QEventLoop loop;
        // The window's own handler, counted on the way.
        Window.Servers->SetOnReceived([&](TQuakeServer* ASender, TQuakeServer* AServer) {
            Window.OnServer(ASender, AServer);
            result.Answered += !AServer->IsTimeout();
            if (++result.Servers == Window.Servers->ServerCount()) {
                result.Seconds = double(clock.nsecsElapsed()) / 1e9;
                loop.quit();
            }
        });
        clock.start();
        Window.RefreshServerAllExecute(nullptr);
        loop.exec();
        Window.Servers->SetOnReceived([this](TQuakeServer* ASender, TQuakeServer* AServer) {
            Window.OnServer(ASender, AServer);
        });
        return result;
    }

    TFrmMain Window{QStringList(), QStringLiteral("/usr/bin/portolan")};
};

TResult RefreshWindow(const TServerAddress& AMaster, int AWorkers)
{
    TBenchWindow bench(AMaster, AWorkers);
    return bench.Refresh();
}

double NowMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

// A key pressed every 20 ms from outside the main thread, as the window
// system delivers one; the longest a press waited for the list to take it.
class TKeyPresser : public QObject
{
public:
    explicit TKeyPresser(QWidget* ATarget) : FTarget(ATarget) { FTarget->installEventFilter(this); }
    ~TKeyPresser() override { Stop(); }

    void Start()
    {
        FSlowestMs = 0;
        FRunning = true;
        FThread = std::thread([this] {
            for (bool down = true; FRunning; down = !down) {
                // Down and up again, so the selection stays near the top.
                auto* key = new QKeyEvent(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
                key->setTimestamp(quint64(NowMs() * 1000.0));
                QCoreApplication::postEvent(FTarget, key);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    void Stop()
    {
        FRunning = false;
        if (FThread.joinable())
            FThread.join();
    }

    double SlowestMs() const { return FSlowestMs; }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AObject == FTarget && AEvent->type() == QEvent::KeyPress)
            FSlowestMs = std::max(FSlowestMs, NowMs() - double(static_cast<QKeyEvent*>(AEvent)->timestamp()) / 1000.0);
        return false;
    }

private:
    QWidget* FTarget;
    std::atomic<bool> FRunning{false};
    std::thread FThread;
    double FSlowestMs = 0;
};

// Every cell of the list read as a screen reader reads it, which keeps it.
int HoldEveryCell(QWidget* AList)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(AList);
    QAccessibleTableInterface* table = view ? view->tableInterface() : nullptr;
    if (!table)
        return 0;
    int held = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            cell->text(QAccessible::Name);
            held += cell->child(0) != nullptr;
        }
    }
    return held;
}

int RefreshHeld(const TServerAddress& AMaster, int AWorkers)
{
    // The bridge turns accessibility on once it has reached the accessibility bus.
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (!QAccessible::isActive()) {
        std::fprintf(stderr, "bench_refresh: accessibility is off on this platform; see held_cells_bench.sh\n");
        return 2;
    }
    TBenchWindow bench(AMaster, AWorkers);
    bench.Refresh();
    TKeyPresser keys(bench.Window.ServerTreeView);

    keys.Start();
    const TResult none = bench.Refresh();
    keys.Stop();
    QCoreApplication::processEvents();
    std::printf("held-none %.3f %.1f\n", none.Seconds, keys.SlowestMs());

    const int cells = HoldEveryCell(bench.Window.ServerTreeView);
    keys.Start();
    const TResult all = bench.Refresh();
    keys.Stop();
    QCoreApplication::processEvents();
    std::printf("held-all %.3f %.1f %d\n", all.Seconds, keys.SlowestMs(), cells);
    return 0;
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
    const bool held = mode == "held";
    const bool window = mode == "window" || held;
    if (!window && mode != "engine" && mode != "floor") {
        std::fprintf(stderr, "usage: bench_refresh window|engine|floor|held HOST:PORT WORKERS\n");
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

    if (held)
        return RefreshHeld(*master, workers);
    const TResult result = window ? RefreshWindow(*master, workers)
                           : mode == "engine" ? RefreshEngine(*master, workers)
                                              : RefreshFloor(*master);
    std::printf("%s %d %.3f %d %d\n", mode.constData(), workers, result.Seconds, result.Servers, result.Answered);
    return 0;
}
