// SPDX-License-Identifier: GPL-2.0-or-later
// Sorting, painting and memory of the server list with thousands of servers.
#include "forms/main_window.h"
#include "quake/server_list.h"

#include "support/status_fixture.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

namespace {

constexpr int ServerCount = 5000;

// A reply like the ones a public master lists: coloured names, a few maps and
// types, up to 24 players with some bots.
QByteArray Reply(std::mt19937& ARandom)
{
    static const char* const Names[] = {"^1Red^7Team", "^xFF8800Sunset ^7| ^3CTF ^7| ^2Europe", "^4Blue^^Cat [TS] Public #",
                                        "Fragland", "^a5^bFancy^B ^fServer^F", "^7[^1CLAN^7] ^2Someone's Duel "};
    QByteArray reply = QByteArray("\\sv_hostname\\") + Names[ARandom() % 6] + QByteArray::number(ARandom() % 1000) +
                       "\\mapname\\ts_map" + QByteArray::number(ARandom() % 40) + "\\g_gametype\\" +
                       QByteArray::number(ARandom() % 10) + "\\gamename\\thunderstrike\\sv_maxclients\\24" +
                       "\\sv_punkbuster\\" + QByteArray::number(ARandom() % 2) + "\\g_needpass\\" +
                       QByteArray::number(ARandom() % 4 == 0) + "\\ts_version\\2.2 c m ^3Conf " +
                       QByteArray::number(ARandom() % 30) + "\n";
    const int players = int(ARandom() % 25);
    for (int i = 0; i < players; ++i)
        reply += QByteArray::number(ARandom() % 50) + " " + QByteArray::number(i % 5 == 0 ? 0 : 20 + ARandom() % 200) +
                 " \"^" + QByteArray::number(i % 8) + "player" + QByteArray::number(i) + "\"\n";
    return reply;
}

// The main window with 5,000 servers: one in ten never answered, one in fifty a favourite.
TFrmMain& Board()
{
    static TFrmMain* main = [] {
        auto* window = new TFrmMain(QStringList(), QStringLiteral("/usr/bin/portolan"));
        window->Servers = std::make_unique<TQuakeServerList>();
        std::mt19937 random(1);
        for (int i = 0; i < ServerCount; ++i) {
            TQuakeServer* server =
                window->Servers->GetServer(QStringLiteral("host%1.test").arg(i % 250), std::uint16_t(27960 + i), true);
            if (i % 10 != 0)
                AnswerStatus(*server, Reply(random), double(random() % 300) + double(random() % 100) / 100.0);
            if (i % 50 == 0) {
                platform::TWriteLock lock(server->Sync);
                server->Favourite = true;
            }
            window->AddServer(server);
        }
        return window;
    }();
    return *main;
}

void BM_SortServers(benchmark::State& AState)
{
    TFrmMain& main = Board();
    main.ServerTreeView->SetSortColumn(int(AState.range(0)));
    bool descending = false;
    for (auto _ : AState) {
        // Each run reverses the order the previous one left.
        main.ServerTreeView->SetSortDirection(descending ? platform::TSortDirection::Descending
                                                         : platform::TSortDirection::Ascending);
        descending = !descending;
        main.SortServers();
    }
    static const char* const Columns[] = {"PunkBuster", "Password", "Favourite", "Location", "Name", "Ping",
                                          "Player", "Map", "Gametype", "Config", "Address"};
    AState.SetLabel(Columns[AState.range(0)]);
    AState.SetItemsProcessed(AState.iterations() * ServerCount);
}
BENCHMARK(BM_SortServers)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// One paint of every visible row of the server list, in a window of the given size.
void BM_RepaintRows(benchmark::State& AState)
{
    TFrmMain& main = Board();
    main.resize(int(AState.range(0)), int(AState.range(1)));
    main.show();
    QCoreApplication::processEvents();
    QWidget* viewport = main.ServerTreeView->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState)
        viewport->render(&image);
    AState.counters["rows"] = double(viewport->height()) / platform::TVirtualList::RowHeight;
}
BENCHMARK(BM_RepaintRows)->Args({1090, 661})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Heap taken by the rows of a shown list: the row order and the view's own layout.
void BM_MemoryPerRow(benchmark::State& AState)
{
    const int rows = int(AState.range(0));
    double perRow = 0;
    for (auto _ : AState) {
        platform::TVirtualList list;
        platform::TVirtualColumn column;
        list.SetColumns({column, column});
        list.resize(800, 600);
        list.show();
        QCoreApplication::processEvents();
        const std::size_t before = mallinfo2().uordblks;
        list.SetRowCount(rows);
        QCoreApplication::processEvents();
        list.scrollToBottom();
        QCoreApplication::processEvents();
        perRow = double(mallinfo2().uordblks - before) / rows;
    }
    AState.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_MemoryPerRow)->Arg(5000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
