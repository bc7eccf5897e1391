// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/main_window.h"
#include "forms/progress_bar.h"
#include "forms/update_dialog.h"
#include "helper/helper.h"
#include "platform/signature.h"
#include "support/http_server.h"
#include "support/pump.h"
#include "update/replace.h"
#include "update/stamp_fixture.h"
#include "update/update.h"

#include "forms/gui_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace stamp_fixture;
using namespace std::chrono_literals;

// Sets the download's bound: the real one is too large for a test to reach.
struct TUpdateTestAccess
{
    // Writes the private bound directly. EndlessDownloadFailsAtTheBound calls it on the shown
    // dialog's Update before clicking "Update", so the bound is in place when the transfer begins.
    static void SetMaxDownloadSize(TUpdate& AUpdate, std::int64_t ASize) { AUpdate.FMaxDownloadSize = ASize; }
};

namespace {

// The heading while an update is on offer. Download pumps until the heading differs from this, so
// any change of heading marks the end of the download, whether it succeeded or failed.
const QString Offered = QStringLiteral("New Update is available");

// What the loopback update service answers; set by the test before the dialog asks.
struct TService
{
    // Guards Version, Body, SendOnly, Stall and Endless, which the test writes on its own thread
    // and Serve reads on the server's thread; the atomics below need no lock.
    std::mutex Lock;
    // One above Target.Version (64), so by default the check finds a newer build; it is sent as
    // the X-Portolan-Version header of the HEAD answer.
    std::string Version = "65";
    QByteArray Body;
    // Only this many bytes of the body are sent, though all are announced.
    qsizetype SendOnly = -1;
    // Keeps the connection open after the part sent, until the client goes.
    bool Stall = false;
    // Sends the body over and over without end, its size not announced.
    bool Endless = false;
    // The answer to the check waits while this is False.
    std::atomic<bool> Answer{true};
    // Set by Serve when a send fails while the server is not stopping; tests pump until it is true
    // to show that the client dropped the transfer.
    std::atomic<bool> ClientGone{false};
    // Counts only GET requests, never the HEAD check, so zero proves that no download was started.
    std::atomic<int> Gets{0};

    // Runs on the server's thread for each request: HEAD is the version check, and any other
    // method is served as the download.
    void Serve(const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection)
    {
        // Also leaves on Stopping so that a held answer cannot block the server from shutting
        // down.
        while (!Answer && !AConnection.Stopping())
            std::this_thread::sleep_for(10ms);
        std::unique_lock guard(Lock);
        // The check gets a 200 answer with only the version header and no body.
        if (ARequest.Method == "HEAD") {
            AConnection.Send(TTestHttpServer::Reply(200, {{"X-Portolan-Version", Version}}));
            return;
        }
        ++Gets;
        // The fields are copied under the lock and the lock is released before sending, so a long
        // or stalled send never blocks the test thread when it changes the service.
        const std::string body = Body.toStdString();
        const size_t sent = SendOnly < 0 ? body.size() : size_t(SendOnly);
        const bool stall = Stall;
        const bool endless = Endless;
        guard.unlock();
        if (endless) {
            // The reply is sent without an announced size, then the body follows again and again
            // until a send fails.
            if (AConnection.Send(TTestHttpServer::Reply(200, {}, {}, false)))
                while (AConnection.Send(body)) {
                }
            // A failed send counts as the client going only if the server itself is not stopping.
            ClientGone = !AConnection.Stopping();
            return;
        }
        // The reply is built with the whole body so its announced length covers all of it, then
        // cut to the part that is really sent. Example: 100 header bytes, a 1000-byte body and
        // SendOnly 500 give 1100 bytes cut to 600.
        std::string reply = TTestHttpServer::Reply(200, {}, body);
        reply.resize(reply.size() - body.size() + sent);
        // The client may go while the first part is still on its way.
        if (!AConnection.Send(reply)) {
            ClientGone = true;
            return;
        }
        // Sends one zero byte every 20 ms only to notice when the client closes; the transfer
        // never completes.
        while (stall && !AConnection.Stopping()) {
            // A closed connection refuses the next byte sooner or later.
            if (!AConnection.Send(std::string(1, '\0'))) {
                ClientGone = true;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
};

// Each test gets a new main window, service, loopback server and temporary folder. The program to
// update is a copy of the running executable at version 64, and the service offers it at build 65,
// signed with the fixture's key.
class UpdateDialog : public testing::Test
{
protected:
    UpdateDialog()
        : Main(QStringList(), QStringLiteral("/usr/bin/portolan"))
        , Server([this](const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection) {
            Service.Serve(ARequest, AConnection);
        })
    {
        // The program being updated lives in the temporary folder, so an install can only touch
        // this copy.
        Exe = Dir.filePath(QStringLiteral("portolan"));
        Old = OwnExecutable();
        EXPECT_TRUE(WriteFile(Exe, Old));
        Target.Executable = Exe;
        Target.Version = 64;
        Target.BaseURL = Server.BaseURL();
        Target.PublisherKey = Key.Public;
        // Signed with Key, whose public half is Target.PublisherKey, so the default download
        // passes verification.
        Service.Body = SignedBuild(65, Key);
    }

    // The running program's bytes stamped with ABuild and signed by AKey.
    QByteArray SignedBuild(std::uint16_t ABuild, const platform::TKeyPair& AKey)
    {
        // SignFile works on a file, so the stamped bytes are written, signed in place, read back
        // and the file removed.
        const QString scratch = Dir.filePath(QStringLiteral("scratch"));
        EXPECT_TRUE(WriteFile(scratch, WithBuild(Old, ABuild)));
        EXPECT_TRUE(platform::SignFile(scratch, AKey.Seed));
        const QByteArray data = ReadFile(scratch);
        QFile::remove(scratch);
        return data;
    }

    // Creates the dialog and returns once it has freed itself; AOnShown works
    // on it while it is shown. True when it was shown.
    bool Run(const std::function<void(TFrmUpdate*)>& AOnShown)
    {
        // Created before the dialog so it is in place whenever the dialog is shown; Ran reports
        // afterwards whether the callback ran.
        TOnModal<TFrmUpdate> onShown(AOnShown);
        // The QPointer turns null when the dialog is deleted, which is how Run tells that the
        // dialog has freed itself.
        QPointer<TFrmUpdate> dialog = TFrmUpdate::Create(&Main, Target);
        EXPECT_TRUE(PumpUntil([&] {
            // Deferred deletions are processed on each round so that a dialog freed by a deferred
            // delete really goes.
            ProcessDeferredDeletes();
            return dialog.isNull();
        })) << "the dialog did not free itself";
        return onShown.Ran();
    }

    // Clicks "Update" and serves the download until it has been judged.
    static void Download(TFrmUpdate* ADialog)
    {
        // An ASSERT here returns only from Download; the caller's callback goes on.
        ASSERT_TRUE(ADialog->ButtonUpdate->isVisible());
        ADialog->ButtonUpdate->click();
        // Checked right after the click, before any pumping: the click itself disables the button
        // and sets the message.
        EXPECT_FALSE(ADialog->ButtonUpdate->isEnabled());
        EXPECT_EQ(ADialog->LabelMessage->text(), QStringLiteral("Download in progress..."));
        EXPECT_TRUE(PumpUntil([&] { return ADialog->LabelHeading->text() != Offered; }));
    }

    // Closing a completed update restarts, which would end this test program
    // with status 0 and hide every failure: stop loudly instead.
    static void Close(TFrmUpdate* ADialog)
    {
        // Tells a completed update apart from a failed one before clicking "Close", since clicking
        // it after a completed update would restart the program.
        if (ADialog->IsUpdateCompleted()) {
            ADD_FAILURE() << "the update completed where it must not";
            // _Exit skips destructors and exit handlers, and status 1 marks the run as failed.
            std::_Exit(1);
        }
        ADialog->ButtonClose->click();
    }

    TTempXdg Xdg;
    TFrmMain Main;
    TService Service;
    // Declared after Service, so the server, whose handler calls Service, is destroyed before
    // Service is.
    TTestHttpServer Server;
    QTemporaryDir Dir;
    QString Exe;
    QByteArray Old;
    platform::TKeyPair Key = platform::MakeKeyPair();
    TUpdateTarget Target;
};

// No check with a version at or below 64, or a version that is not a number, shows the dialog.
// When the service is unreachable nothing is shown, and no case ever downloads.
TEST_F(UpdateDialog, NoNewerBuildShowsNothing)
{
    const struct
    {
        const char* Name;
        std::string Version;
    } cases[] = {
        {"the program's own build", "64"},
        {"an older build", "63"},
        {"no number", ""},
        {"a negative number", "-65"},
    };
    for (const auto& c : cases) {
        Service.Version = c.Version;
        // The callback runs only if the dialog is shown, so Run returns false when nothing was
        // offered.
        EXPECT_FALSE(Run([](TFrmUpdate* ADialog) { Close(ADialog); })) << c.Name;
    }
    Server.StopListening();
    EXPECT_FALSE(Run([](TFrmUpdate* ADialog) { Close(ADialog); })) << "service unreachable";
    EXPECT_EQ(Service.Gets, 0);
    EXPECT_EQ(ReadFile(Exe), Old);
}

TEST_F(UpdateDialog, NewerBuildIsOfferedWithTheUpdateButton)
{
    // Shows up in the check's query as f=1.
    Main.FirstTime = true;
    const bool shown = Run([&](TFrmUpdate* ADialog) {
        EXPECT_EQ(ADialog->windowTitle(), QStringLiteral("Update"));
        EXPECT_EQ(ADialog->size(), QSize(473, 206));
        EXPECT_EQ(ADialog->parentWidget(), &Main);
        EXPECT_EQ(ADialog->LabelHeading->text(), Offered);
        EXPECT_EQ(ADialog->LabelHeading->font().pixelSize(), 22);
        EXPECT_EQ(ADialog->LabelHeading->foregroundRole(), QPalette::Link);
        EXPECT_EQ(ADialog->LabelMessage->text(), QStringLiteral("Do you want to update?"));
        EXPECT_TRUE(ADialog->LabelProgress->text().isEmpty());
        EXPECT_EQ(ADialog->LabelProgress->foregroundRole(), QPalette::Dark);
        // QRect::right is left + width - 1, so adding 1 gives the right edge: 457 = 16 + 441, the
        // same edge as the progress bar.
        EXPECT_EQ(ADialog->LabelProgress->geometry().right() + 1, 457);
        EXPECT_EQ(ADialog->ProgressBar->geometry(), QRect(16, 97, 441, 17));
        EXPECT_TRUE(ADialog->ButtonUpdate->isVisible());
        EXPECT_TRUE(ADialog->ButtonUpdate->isEnabled());
        EXPECT_TRUE(ADialog->ButtonClose->isDefault());
        EXPECT_EQ(ADialog->Update->UpdateVersion(), 65);
        Close(ADialog);
    });
    EXPECT_TRUE(shown);
    const auto requests = Server.Requests();
    // Only the HEAD check is sent; nothing is downloaded before "Update" is clicked.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "/portolan/update.php?f=1");
    // The user agent carries Target.Version.
    EXPECT_EQ(requests[0].Header("user-agent"), "Portolan 64");
    EXPECT_EQ(ReadFile(Exe), Old);
}

TEST_F(UpdateDialog, FolderWithoutWritePermissionOnlyOffersClose)
{
    // A folder in which nobody, root included, can create a file.
    Target.Executable = QStringLiteral("/proc/portolan");
    // If /proc were writable the test would prove nothing, so it stops here.
    ASSERT_FALSE(IsDirectoryWritable(QStringLiteral("/proc")));
    const bool shown = Run([&](TFrmUpdate* ADialog) {
        EXPECT_EQ(ADialog->LabelHeading->text(), Offered);
        EXPECT_EQ(ADialog->LabelMessage->text(),
                  QStringLiteral("But you don't have write permission to the application directory."));
        // Without write permission only "Close" is offered, and no download starts.
        EXPECT_FALSE(ADialog->ButtonUpdate->isVisible());
        EXPECT_TRUE(ADialog->ButtonClose->isVisible());
        Close(ADialog);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(Service.Gets, 0);
}

TEST_F(UpdateDialog, ProgressReportsMoveTheBarAndTheRateLabel)
{
    // With version 0 the check finds nothing newer and the dialog is never shown; the test feeds
    // UpdateProgress by hand before pumping.
    Service.Version = "0";
    TFrmUpdate* dialog = TFrmUpdate::Create(&Main, Target);
    const struct
    {
        std::int64_t Cur, Max;
        double BPS;
        int Value, Maximum;
        std::int64_t Rate;
    } cases[] = {
        {300, 1000, 1536.4, 300, 1000, 1536},
        {1000, 1000, 1536.5, 1000, 1000, 1536},
        {20, 40, 2.5, 20, 40, 2},
        {30, 40, 3.5, 30, 40, 4},
        {0, 0, 0, 0, 0, 0},
        {3'000'000'000, 4'000'000'000, 1e9, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
         1'000'000'000},
    };
    for (const auto& c : cases) {
        dialog->UpdateProgress(dialog->Update.get(), c.Cur, c.Max, c.BPS);
        EXPECT_EQ(dialog->ProgressBar->value(), c.Value) << c.BPS;
        EXPECT_EQ(dialog->ProgressBar->maximum(), c.Maximum) << c.BPS;
        EXPECT_EQ(dialog->LabelProgress->text(), FormatByteSize(c.Rate) + QStringLiteral("/s")) << c.BPS;
    }
    // The dialog frees itself once the check ends; pumping until then keeps it from outliving the
    // fixture.
    QPointer<TFrmUpdate> gone(dialog);
    EXPECT_TRUE(PumpUntil([&] {
        ProcessDeferredDeletes();
        return gone.isNull();
    }));
}

// Every download that fails verification must leave the executable unchanged and leave no download
// or backup file behind. The hard-linked leftover also shows that the download is written to a new
// file rather than into an existing one.
TEST_F(UpdateDialog, RejectedDownloadFailsAndLeavesTheExecutable)
{
    const platform::TKeyPair other = platform::MakeKeyPair();
    const QByteArray good = Service.Body;
    const struct
    {
        const char* Name;
        QByteArray Body;
        qsizetype SendOnly;
    } cases[] = {
        {"wrong build number", SignedBuild(66, Key), -1},
        {"without a signature", WithBuild(Old, 65), -1},
        {"signed by another key", SignedBuild(65, other), -1},
        {"cut short", good, good.size() / 2},
        {"signature cut off", good, good.size() - 10},
    };
    const QString download = GetDownloadFileName(Exe);
    const QString victim = Dir.filePath(QStringLiteral("victim"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Service.Body = c.Body;
        Service.SendOnly = c.SendOnly;
        // A leftover download sharing its data with another file: deleting the
        // name leaves that file alone, writing into it would not.
        ASSERT_TRUE(WriteFile(victim, "left from an earlier attempt"));
        QFile::remove(download);
        // ::link makes the download name a second name for victim's data; it returns 0 on success.
        ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(download).constData()), 0);
        const bool shown = Run([&](TFrmUpdate* ADialog) {
            Download(ADialog);
            EXPECT_EQ(ADialog->LabelHeading->text(), QStringLiteral("Update failed!"));
            EXPECT_EQ(ADialog->LabelMessage->text(), QStringLiteral("The update could not complete."));
            EXPECT_EQ(ADialog->ProgressBar->State(), TProgressBar::TState::Error);
            // On failure the bar is shown full, in the error state.
            EXPECT_GT(ADialog->ProgressBar->maximum(), 0);
            EXPECT_EQ(ADialog->ProgressBar->value(), ADialog->ProgressBar->maximum());
            EXPECT_FALSE(ADialog->ButtonUpdate->isEnabled());
            // The download file is removed once the failure is shown, before "Close" is clicked.
            EXPECT_FALSE(QFileInfo::exists(download));
            Close(ADialog);
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ReadFile(victim) == "left from an earlier attempt") << "the leftover was written into";
        EXPECT_EQ(ReadFile(Exe), Old);
        EXPECT_FALSE(QFileInfo::exists(GetBackupFileName(Exe)));
    }
}

TEST_F(UpdateDialog, EndlessDownloadFailsAtTheBound)
{
    Service.Endless = true;
    const bool shown = Run([&](TFrmUpdate* ADialog) {
        // Ten times the body size lets an endless transfer reach the bound quickly.
        TUpdateTestAccess::SetMaxDownloadSize(*ADialog->Update, 10 * Service.Body.size());
        Download(ADialog);
        EXPECT_EQ(ADialog->LabelHeading->text(), QStringLiteral("Update failed!"));
        EXPECT_EQ(ADialog->ProgressBar->State(), TProgressBar::TState::Error);
        EXPECT_FALSE(QFileInfo::exists(GetDownloadFileName(Exe)));
        Close(ADialog);
    });
    EXPECT_TRUE(shown);
    // The server's sends must start failing, which proves the client dropped the connection rather
    // than reading on.
    EXPECT_TRUE(PumpUntil([&] { return Service.ClientGone.load(); })) << "the transfer goes on";
    EXPECT_EQ(ReadFile(Exe), Old);
}

TEST_F(UpdateDialog, ClosingDuringTheDownloadAbortsItAndInstallsNothing)
{
    // A third is sent while the whole size is announced, then the connection stalls, so the dialog
    // is shown with a partial, ongoing download.
    Service.SendOnly = Service.Body.size() / 3;
    Service.Stall = true;
    const bool shown = Run([&](TFrmUpdate* ADialog) {
        ADialog->ButtonUpdate->click();
        ASSERT_TRUE(PumpUntil([&] { return ADialog->ProgressBar->value() > 0; }));
        // The maximum follows the announced size, not the bytes that arrived.
        EXPECT_EQ(ADialog->ProgressBar->maximum(), Service.Body.size());
        EXPECT_LT(ADialog->ProgressBar->value(), ADialog->ProgressBar->maximum());
        EXPECT_TRUE(ADialog->LabelProgress->text().endsWith(QStringLiteral("/s")));
        Close(ADialog);
    });
    EXPECT_TRUE(shown);
    // Closing the dialog must also drop the connection.
    EXPECT_TRUE(PumpUntil([&] { return Service.ClientGone.load(); })) << "the transfer goes on";
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFileInfo::exists(GetDownloadFileName(Exe)));
    EXPECT_FALSE(QFileInfo::exists(GetBackupFileName(Exe)));
}

TEST_F(UpdateDialog, CheckEndingWhileTheProgramShutsDownShowsNothing)
{
    // The answer arrives after the main window has closed.
    Service.Answer = false;
    // The dialog must never be shown, so this callback is only a backstop that closes it if it is.
    TOnModal<TFrmUpdate> onShown([](TFrmUpdate* ADialog) { Close(ADialog); }, 1000);
    QPointer<TFrmUpdate> dialog = TFrmUpdate::Create(&Main, Target);
    // The check is known to be waiting for its answer before the main window closes.
    ASSERT_TRUE(PumpUntil([&] { return Server.Requests().size() == 1; }));
    Main.close();
    // The answer is released only after the window has closed, so it arrives during shutdown.
    Service.Answer = true;
    EXPECT_TRUE(PumpUntil([&] {
        ProcessDeferredDeletes();
        return dialog.isNull();
    }));
    EXPECT_FALSE(onShown.Ran());
}

TEST_F(UpdateDialog, ShutDownDuringTheCheckDoesNotWaitForTheAnswer)
{
    // A service that keeps the answer coming for ever, a byte at a time: only
    // a client that gives up ends the exchange.
    std::atomic<bool> clientGone{false};
    // The header line never ends, so the answer is never complete.
    TTestHttpServer endless([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        if (!AConnection.Send("HTTP/1.1 200 OK\r\nX-Padding: "))
            return;
        while (!AConnection.Stopping()) {
            if (!AConnection.Send("a")) {
                clientGone = true;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    // This test uses its own server, not the fixture's.
    Target.BaseURL = endless.BaseURL();
    auto main = std::make_unique<TFrmMain>(QStringList(), QStringLiteral("/usr/bin/portolan"));
    TOnModal<TFrmUpdate> onShown([](TFrmUpdate* ADialog) { Close(ADialog); }, 1000);
    // The dialog's parent is this main window, which is destroyed below.
    QPointer<TFrmUpdate> dialog = TFrmUpdate::Create(main.get(), Target);
    ASSERT_TRUE(PumpUntil([&] { return endless.Requests().size() == 1; }));
    main->close();
    main.reset();
    // The main window was deleted by reset and Qt deletes its child widgets with it, so the dialog
    // is gone at once without any pumping.
    EXPECT_TRUE(dialog.isNull());
    // The server's sends fail only if the abandoned check closed its connection.
    EXPECT_TRUE(PumpUntil([&] { return clientGone.load(); })) << "the check was not abandoned";
    EXPECT_FALSE(onShown.Ran());
}

} // namespace
