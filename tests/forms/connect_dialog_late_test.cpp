// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/connect_helpers.h"

#include "support/pump.h"

#include <QPushButton>
#include <QTimer>

#include <atomic>

// A poll whose reply is slow completes after the user cancelled: whether the
// dialog object still exists or is already gone, the completion must touch
// nothing and start nothing.
TEST_F(ConnectTest, APollThatCompletesAfterTheDialogEndedIsIgnored)
{
    for (const bool destroyFirst : {false, true}) {
        SCOPED_TRACE(destroyFirst ? "dialog destroyed" : "dialog ended");
        // The reply comes late but within the query's wait, so the poll
        // completes; full, so the first look opens the dialog.
        TFakeGameServer server(TFakeGameServer::TState{.Players = 2, .MaxClients = 2, .DelayMs = 600});
        std::atomic<int> received{0};
        TQuakeServer* record = Main->Servers->GetServer(QStringLiteral("127.0.0.1"), server.Port(), true);
        record->SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });

        TOnModal<TFrmConnect> onShown(
            [&](TFrmConnect* ADialog) {
                // Cancel as soon as the first poll has reached the server.
                auto* timer = new QTimer(ADialog);
                QObject::connect(timer, &QTimer::timeout, ADialog, [&server, ADialog, timer] {
                    if (server.RequestCount() < 2)
                        return;
                    timer->stop();
                    ADialog->Button1->click();
                });
                timer->start(5);
            },
            15000);
        const QPointer<TFrmConnect> dialog =
            new TFrmConnect(Main->ConnectOwner(), QStringLiteral("127.0.0.1"), server.Port(), QString());
        EXPECT_TRUE(onShown.Ran());
        EXPECT_EQ(received.load(), 1) << "the poll is still waiting for its reply";
        if (destroyFirst) {
            ProcessDeferredDeletes();
            EXPECT_TRUE(dialog.isNull());
        }
        // Serves the worker's hand-over of the poll's result and completion.
        EXPECT_TRUE(PumpUntil([&] { return received.load() == 2; }));
        Pump(100);
        ProcessDeferredDeletes();
        EXPECT_TRUE(dialog.isNull());
        EXPECT_TRUE(Game.Starts().empty());
        record->SetOnReceived({});
    }
}
