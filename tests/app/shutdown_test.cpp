// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/main_window.h"
#include "quake/server_list.h"
#include "support/udp_fixture.h"

#include "forms/gui_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Destroying the window while workers wait to hand results over must not
// deadlock, and those results must find Servers already empty.
TEST(ShutDown, ServesWaitingWorkersAndDropsTheirResults)
{
    TTempXdg xdg;
    auto window = std::make_unique<TFrmMain>(QStringList(), QStringLiteral("/usr/bin/portolan"));
    ASSERT_FALSE(StoreExistingGame(xdg).isEmpty());
    window->Initialize();
    TFrmMain* main = window.get();
    constexpr int ServerCount = 8;
    constexpr int WorkerCount = 4;
    std::vector<std::unique_ptr<TFakeUdpServer>> games;
    for (int i = 0; i < ServerCount; ++i) {
        games.push_back(std::make_unique<TFakeUdpServer>([](const QByteArray&) {
            return std::vector<TFakeUdpServer::TReply>{{StatusReply("\\sv_hostname\\game\n")}};
        }));
        ASSERT_NE(main->Servers->GetServer(QStringLiteral("127.0.0.1"), games.back()->Port(), true), nullptr);
    }
    const auto requests = [&] {
        int count = 0;
        for (const auto& game : games)
            count += game->RequestCount();
        return count;
    };

    int seenLive = 0;
    int dropped = 0;
    bool destroying = false;
    main->Servers->SetOnReceived([&](TQuakeServer*, TQuakeServer*) {
        if (!destroying)
            return;
        if (main->Servers)
            ++seenLive;
        else
            ++dropped;
    });
    main->Servers->QueryAllAsync({}, WorkerCount);
    // Without the event loop each worker that has sent its query ends up
    // blocked in the hand-over of its result.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (requests() < WorkerCount && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(requests(), WorkerCount);

    destroying = true;
    window->close();
    window.reset();
    EXPECT_EQ(seenLive, 0);
    EXPECT_GT(dropped, 0);
}
