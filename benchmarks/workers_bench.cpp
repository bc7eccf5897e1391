// SPDX-License-Identifier: GPL-2.0-or-later
// What a query worker costs: the stack one status query needs, the time the
// creating thread spends starting workers, and the memory each one takes.
#include "platform/thread.h"
#include "quake/server.h"

#include "support/udp_fixture.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned char Paint = 0xA5;

// Bytes of stack the calling thread has used by the time ATask returns, found
// by painting the free part of the stack beforehand and looking for the
// lowest byte the task overwrote.
[[gnu::noinline]] std::size_t StackUsedBy(const std::function<void()>& ATask)
{
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    void* base = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &base, &size);
    pthread_attr_destroy(&attributes);
    auto* low = static_cast<unsigned char*>(base);
    unsigned char* const top = low + size;
    // Well below this frame, so that painting does not overwrite memset's own.
    unsigned char* const paintEnd = static_cast<unsigned char*>(__builtin_frame_address(0)) - 4096;
    std::memset(low, Paint, static_cast<std::size_t>(paintEnd - low));
    ATask();
    const unsigned char* used = low;
    while (used < paintEnd && *used == Paint)
        ++used;
    return static_cast<std::size_t>(top - used);
}

// A status reply as large as a query reads: the cvars and as many players as fit.
QByteArray FullReply()
{
    QByteArray text = "\\sv_hostname\\^1Big ^2Server\\mapname\\q3dm17\\g_gametype\\4\\sv_maxclients\\64"
                      "\\ts_version\\2.2 c m ^3Conf\n";
    for (int i = 0; text.size() < int(TQuakeServer::BufferSize) - 64; ++i)
        text += QByteArray::number(i) + " " + QByteArray::number(20 + i) + " \"^" + QByteArray::number(i % 8) +
                "player" + QByteArray::number(i) + "\"\n";
    return StatusReply(text);
}

// The deepest stack of a worker running one status query, answered with a
// full reply, by address and by a name the system resolves.
void BM_QueryStack(benchmark::State& AState)
{
    const QByteArray reply = FullReply();
    TFakeUdpServer server([&](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{reply}}; });
    const QString host = AState.range(0) == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    std::size_t used = 0;
    for (auto _ : AState) {
        TQuakeServer record(host, server.Port());
        bool answered = false;
        platform::TThread worker([&](platform::TThread&) {
            used = std::max(used, StackUsedBy([&] { answered = record.StatusQuery(); }));
        });
        worker.Start();
        worker.WaitFor();
        if (!answered)
            AState.SkipWithError("the query was not answered");
    }
    AState.SetLabel(AState.range(0) == 0 ? "by address" : "by name");
    AState.counters["stack_KiB"] = double(used) / 1024;
}
BENCHMARK(BM_QueryStack)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

long ResidentPages()
{
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident;
}

// Starting W workers, as a bulk refresh does, timed on the starting thread;
// they wait until all have started, then end. Arguments: W, stack in KiB (0:
// the system's default).
void BM_StartWorkers(benchmark::State& AState)
{
    const auto count = static_cast<std::size_t>(AState.range(0));
    const auto stack = static_cast<std::size_t>(AState.range(1)) * 1024;
    double bytesPerWorker = 0;
    for (auto _ : AState) {
        // The workers block until all have started, as real ones block on their sockets.
        std::mutex lock;
        std::condition_variable changed;
        bool go = false;
        std::size_t running = 0;
        std::vector<std::unique_ptr<platform::TThread>> workers(count);
        const long before = ResidentPages();
        for (auto& worker : workers) {
            worker = std::make_unique<platform::TThread>(
                [&](platform::TThread&) {
                    platform::BindCurrentThreadToProcessor(0);
                    std::unique_lock guard(lock);
                    ++running;
                    changed.notify_all();
                    changed.wait(guard, [&] { return go; });
                },
                stack);
            worker->Start();
        }
        AState.PauseTiming();
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return running == count; });
            bytesPerWorker = double(ResidentPages() - before) * double(::sysconf(_SC_PAGESIZE)) / double(count);
            go = true;
        }
        changed.notify_all();
        workers.clear();
        AState.ResumeTiming();
    }
    AState.SetLabel(stack == 0 ? "system stack" : "own stack");
    AState.counters["resident_KiB_per_worker"] = bytesPerWorker / 1024;
}
BENCHMARK(BM_StartWorkers)
    ->ArgsProduct({{8, 256, 1024}, {0, long(TQuakeServer::QueryStackSize / 1024)}})
    ->Unit(benchmark::kMillisecond);

} // namespace
