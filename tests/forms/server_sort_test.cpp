// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/server_board.h"
#include "support/recording_list_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>

using platform::TNode;
using platform::TSortDirection;
using platform::TVirtualList;

namespace {

// A status reply whose every sorted value comes from ASeed.
QByteArray RandomReply(std::uint32_t ASeed)
{
    // Each field takes the next draw of a generator seeded with ASeed, so one seed gives one
    // reply. The remainders bound the values, for example up to 5 humans and 1 bot.
    std::mt19937 random(ASeed);
    QByteArray reply = "\\sv_hostname\\^" + QByteArray::number(random() % 8) + "name " +
                       QByteArray::number(random() % 50) + "\\mapname\\q3dm" + QByteArray::number(random() % 20) +
                       "\\g_gametype\\" + QByteArray::number(random() % 5) + "\\sv_punkbuster\\" +
                       QByteArray::number(random() % 2) + "\\g_needpass\\" + QByteArray::number(random() % 2) +
                       "\\ts_version\\2.2 c m conf" + QByteArray::number(random() % 4) + "\n";
    return reply + Players(int(random() % 6), int(random() % 2));
}

// One window for the whole program: a second one would render its icons on
// Qt's image threads again, whose hand-offs ThreadSanitizer cannot see.
class TSortBoard : public TServerBoard
{
public:
    TSortBoard()
    {
        // Of the 300 servers, each one whose index is a multiple of 7 never answers, and each
        // multiple of 11 is a favourite, so s0 is both. The others answer with ping i % 90; for
        // example s95 gets 5.
        for (int i = 0; i < ServerCount; ++i) {
            const std::string label = "s" + std::to_string(i);
            TQuakeServer& server = Add(label.c_str());
            if (i % 7 != 0)
                AnswerStatus(server, RandomReply(std::uint32_t(i)), double(i % 90));
            if (i % 11 == 0)
                SetFavourite(server);
        }
    }

    // True only when the rows hold each node from 0 to 299 exactly once. A lost or repeated row
    // changes the sorted list.
    bool EveryRowOnce() const
    {
        std::vector<TNode> rows;
        for (int i = 0; i < Main.ServerTreeView->RowCount(); ++i)
            rows.push_back(Main.ServerTreeView->NodeAt(i));
        std::sort(rows.begin(), rows.end());
        std::vector<TNode> all(ServerCount);
        std::iota(all.begin(), all.end(), 0);
        return rows == all;
    }

    // A new reply, ping and timeout for a random server, as a status query writes it.
    void Rewrite(std::mt19937& ARandom)
    {
        // Picks a random server and gives it a new reply and a ping below 200. Then, under its
        // write lock, it sets a one-in-three timeout and a one-in-five favourite flag.
        TQuakeServer* server = Main.Servers->GetServer(int(ARandom() % ServerCount));
        AnswerStatus(*server, RandomReply(ARandom()), double(ARandom() % 200));
        platform::TWriteLock lock(server->Sync);
        server->Timeout = int(ARandom() % 3 == 0);
        server->Favourite = ARandom() % 5 == 0;
    }

    static constexpr int ServerCount = 300;
};

class ServerSort : public testing::Test
{
protected:
    // One board for the whole suite, made before the first test and deleted after the last.
    static void SetUpTestSuite() { Board = new TSortBoard; }
    static void TearDownTestSuite() { delete Board; }

    static TSortBoard* Board;
    // Bound for each test to the board that SetUpTestSuite has already created.
    TFrmMain& Main = Board->Main;
};

TSortBoard* ServerSort::Board = nullptr;

TEST_F(ServerSort, KeysChangedBetweenComparisonsLoseNoRow)
{
    // A fixed seed makes the sequence of rewrites the same on every run.
    std::mt19937 random(3);
    const platform::TCompareNodesEvent compare = Main.ServerTreeView->OnCompareNodes;
    // Each comparison is followed by a rewrite, so the sort keys change while the sort runs. The
    // check is that no row is lost or doubled.
    Main.ServerTreeView->OnCompareNodes = [&](TVirtualList* ASender, TNode A, TNode B, int AColumn, int& AResult) {
        Main.ServerTreeViewCompareNodes(ASender, A, B, AColumn, AResult);
        Board->Rewrite(random);
    };
    for (int column = 0; column < 11; ++column) {
        for (const TSortDirection direction : {TSortDirection::Ascending, TSortDirection::Descending}) {
            Main.ServerTreeView->SetSortColumn(column);
            Main.ServerTreeView->SetSortDirection(direction);
            Main.SortServers();
            ASSERT_TRUE(Board->EveryRowOnce()) << "column " << column;
        }
    }
    // Puts back the board's own comparison handler for the later tests that share the board.
    Main.ServerTreeView->OnCompareNodes = compare;
}

TEST_F(ServerSort, SortsAndPaintsWhileWorkersWriteTheServers)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Two workers keep rewriting random servers while this thread sorts and paints.
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&stop, w] {
            std::mt19937 random(100 + w);
            while (!stop.load())
                Board->Rewrite(random);
        });
    }
    for (int round = 0; round < 2; ++round) {
        for (int column = 0; column < 11; ++column) {
            Main.ServerTreeView->SetSortColumn(column);
            Main.ServerTreeView->SetSortDirection(round ? TSortDirection::Descending : TSortDirection::Ascending);
            Main.SortServers();
            EXPECT_TRUE(Board->EveryRowOnce()) << "column " << column;
            // Paints the first 40 nodes of the column, measuring each one first as the view does,
            // so drawing reads servers while the workers write them.
            for (TNode node = 0; node < 40; ++node) {
                TRecordingListCanvas canvas;
                int width = 0;
                Main.ServerTreeViewGetNodeWidth(Main.ServerTreeView, canvas, node, column, width);
                Main.ServerTreeViewDrawNode(Main.ServerTreeView,
                                            {canvas, node, column, QRect(0, 0, 100, 20), width, Qt::AlignLeft});
            }
        }
    }
    // The workers are stopped and joined before stop and the threads go out of scope. Destroying a
    // joinable std::thread would end the program.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace
