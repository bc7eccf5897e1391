// SPDX-License-Identifier: GPL-2.0-or-later
// A master reply of 100,000 addresses: reading its datagrams, and the whole
// master query that reads them from a loopback master and fills the list.
#include "quake/master_reply.h"
#include "quake/server_list.h"

#include "support/udp_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int Addresses = 100000;
// As many records as a public master puts in one datagram.
constexpr int RecordsPerDatagram = 196;

// The datagrams of a reply listing Addresses distinct servers, each followed
// by the zeros that the receive buffer holds after it.
std::vector<QByteArray> ReplyDatagrams()
{
    std::vector<QByteArray> datagrams;
    QByteArray current;
    for (int i = 0; i < Addresses; ++i) {
        if (i % RecordsPerDatagram == 0) {
            if (!current.isEmpty())
                datagrams.push_back(current);
            current = QByteArray("\xFF\xFF\xFF\xFFgetserversResponse");
        }
        // 10.x.y.z, ports from 27960 on: every address differs.
        const char record[] = {'\\',
                               10,
                               char((i >> 16) & 0xFF),
                               char((i >> 8) & 0xFF),
                               char(i & 0xFF),
                               char((27960 + i % 8) >> 8),
                               char((27960 + i % 8) & 0xFF)};
        current.append(record, sizeof(record));
    }
    current.append("\\EOT\0\0\0", 7);
    datagrams.push_back(current);
    return datagrams;
}

void BM_ReadMasterReply(benchmark::State& AState)
{
    std::vector<std::vector<char>> buffers;
    for (const QByteArray& datagram : ReplyDatagrams()) {
        std::vector<char> buffer(TQuakeServer::BufferSize, 0);
        std::copy(datagram.begin(), datagram.end(), buffer.begin());
        buffers.push_back(std::move(buffer));
    }
    for (auto _ : AState) {
        std::size_t records = 0;
        for (const auto& buffer : buffers)
            records += ReadMasterReply(buffer.data(), buffer.size())->size();
        if (records != std::size_t(Addresses))
            AState.SkipWithError("records lost");
    }
    AState.SetItemsProcessed(AState.iterations() * Addresses);
}
BENCHMARK(BM_ReadMasterReply)->Unit(benchmark::kMillisecond);

// The whole query: the request, every datagram sent back to back by a master
// on loopback, each record numbered and added, and the final 100 ms wait for
// further datagrams.
void BM_MasterQuery(benchmark::State& AState)
{
    const std::vector<QByteArray> datagrams = ReplyDatagrams();
    TFakeUdpServer master([&](TFakeUdpServer& AServer, const QByteArray&, const sockaddr_in& AFrom) {
        for (const QByteArray& datagram : datagrams)
            AServer.SendTo(AFrom, datagram);
    });
    for (auto _ : AState) {
        auto list = std::make_unique<TQuakeServerList>();
        list->MasterQuery(QStringLiteral("127.0.0.1"), master.Port());
        AState.PauseTiming();
        if (list->GetServerCount() != Addresses)
            AState.SkipWithError("the list does not hold every address");
        list.reset();
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * Addresses);
}
BENCHMARK(BM_MasterQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
