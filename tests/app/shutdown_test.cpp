#include "forms/main_window.h"
#include "forms/settings_file.h"
#include "quake/server_list.h"
#include "support/udp_fixture.h"

#include "forms/gui_helpers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// Destroying the window while workers wait to hand results over must not
// deadlock, and those results must find Servers already empty.
TEST(ShutDown, ServesWaitingWorkersAndDropsTheirResults)
{
    TTempXdg xdg;
    auto window = std::make_unique<TFrmMain>(QStringList(), QStringLiteral("/usr/bin/portolan"));
    // A game that exists keeps the settings dialog from opening.
    const QString game = xdg.Root() + QStringLiteral("/quake3");
    QFile(game).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), game));
    window->Initialize();
    TFrmMain* main = window.get();
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(main->Servers->GetServer(QStringLiteral("127.0.0.1"), TFakeUdpServer::ClosedPort(), true), nullptr);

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
    main->Servers->QueryAllAsync({}, 4);
    // Without the event loop the workers end up blocked in their hand-over.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    destroying = true;
    window->close();
    window.reset();
    EXPECT_EQ(seenLive, 0);
    EXPECT_GT(dropped, 0);
}
