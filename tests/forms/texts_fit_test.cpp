// SPDX-License-Identifier: GPL-2.0-or-later
// Every window and dialog state shows its whole texts in English and in each
// translation the program carries, whose texts are often longer.
#include "forms/connect_helpers.h"
#include "forms/settings_dialog.h"
#include "forms/update_dialog.h"
#include "forms/whole_texts.h"
#include "platform/rwlock.h"

#include <QMessageBox>
#include <QTest>

namespace {

using TState = TFakeGameServer::TState;

// The update dialog without its check, so that a test sets its states.
class TUpdateStates : public TFrmUpdate
{
public:
    // TUpdateTarget() is default-constructed, and the test drives the dialog's states itself.
    explicit TUpdateStates(TFrmMain* AOwner) : TFrmUpdate(AOwner, TUpdateTarget()) {}
};

class TextsFit : public ConnectTest
{
};

TEST_F(TextsFit, EveryStateOfTheConnectDialog)
{
    for (const QString& language : TestLanguages()) {
        SCOPED_TRACE(language.toStdString());
        // Servers of their own for each language: each is new to the list.
        TFakeGameServer open(TState{.NeedPass = true});
        TFakeGameServer full(TState{.Players = 12, .MaxClients = 12, .Name = "Euro Legends Insta #54"});
        TFakeGameServer silent(TState{.Answering = false});
        const TLanguageScope scope(language);
        // The state's own text must show, whole like every other.
        const auto check = [](QLabel* TFrmConnect::*ALabel, const char* AText) {
            return [ALabel, AText](TFrmConnect* ADialog) {
                const QLabel* label = ADialog->*ALabel;
                EXPECT_TRUE(label->isVisible()) << AText;
                // Compared against the translation into the current language, so the check holds
                // in every tested language.
                EXPECT_EQ(label->text(), QCoreApplication::translate("TFrmConnect", AText));
                EXPECT_EQ(CutTexts(ADialog), "") << AText;
                ADialog->Button1->click();
            };
        };
        const auto message = &TFrmConnect::LabelMessage;
        EXPECT_TRUE(Join(open.Port(), QString(), check(&TFrmConnect::LabelPassword, "Server requires a password:")));
        EXPECT_TRUE(Join(full.Port(), QString(),
                         check(message, "Server is full. Will auto-connect as a slot gets available.")));
        EXPECT_TRUE(Join(silent.Port(), QString(), check(message, "Server seems to be offline.")));
        // Asked again within two seconds, a server is not queried: what the
        // record holds is shown, here a server never measured.
        TQuakeServer* record = Record(full.Port());
        {
            // The record is changed under its write lock, as the record's Sync guards it.
            platform::TWriteLock lock(record->Sync);
            record->Ping = -1.0;
        }
        EXPECT_TRUE(Join(full.Port(), QString(), check(message, "Querying server...")));
    }
    // Four joins per language, each of which must have shown the dialog.
    EXPECT_EQ(Shown.Count, 4 * TestLanguages().size());
    // None of these joins started the game.
    EXPECT_TRUE(Game.Starts().empty());
}

TEST_F(TextsFit, EveryStateOfTheUpdateDialog)
{
    // Later states are reached through the earlier ones, as the dialog would pass through them:
    // offer, then progress, then success or failure.
    const struct
    {
        const char* Name;
        std::function<void(TFrmUpdate*)> Reach;
    } states[] = {
        {"offer", [](TFrmUpdate* ADialog) { ADialog->ShowOffer(true); }},
        {"offer to a folder without write permission", [](TFrmUpdate* ADialog) { ADialog->ShowOffer(false); }},
        {"progress",
         [](TFrmUpdate* ADialog) {
             ADialog->ShowOffer(true);
             ADialog->ShowProgress();
             // 1 << 20 is 1 MiB, 4 << 20 is 4 MiB, and 1536.0 * 1024 is 1.5 MiB.
             ADialog->UpdateProgress(nullptr, 1 << 20, 4 << 20, 1536.0 * 1024);
         }},
        {"success",
         [](TFrmUpdate* ADialog) {
             ADialog->ShowOffer(true);
             ADialog->ShowProgress();
             ADialog->ShowSuccess();
         }},
        {"failure",
         [](TFrmUpdate* ADialog) {
             ADialog->ShowOffer(true);
             ADialog->ShowProgress();
             ADialog->ShowFailure();
         }},
    };
    for (const QString& language : TestLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const TLanguageScope scope(language);
        for (const auto& state : states) {
            SCOPED_TRACE(state.Name);
            // A fresh dialog for each state, so no text left over from an earlier state affects
            // the check.
            TUpdateStates dialog(Main.get());
            state.Reach(&dialog);
            dialog.show();
            // Lets the shown dialog lay itself out before its texts and size are measured.
            QCoreApplication::processEvents();
            EXPECT_EQ(CutTexts(&dialog), "");
            EXPECT_GE(dialog.width(), 473);
            EXPECT_GE(dialog.height(), 206);
        }
    }
}

// The main window's lists, then a problem box followed by the settings
// dialog, and the box of an unexpected error.
TEST_F(TextsFit, TheMainWindowTheSettingsAndTheMessageBoxes)
{
    // A new main window per language, so its texts are built in that language.
    for (const QString& language : TestLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const TLanguageScope scope(language);
        TFrmMain main(QStringList(), QStringLiteral("/usr/bin/portolan"));
        main.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(CutTexts(&main), "") << "main window";

        int boxes = 0;
        bool settings = false;
        {
            // GameNotStarted shows the problem box and then the settings dialog. Both handlers
            // must be set up before the call.
            TOnModal<QMessageBox> onProblem([&](QMessageBox* ABox) {
                ++boxes;
                EXPECT_EQ(CutTexts(ABox), "") << "problem box";
                ABox->accept();
            });
            TOnModal<TFrmSettings> onSettings([&](TFrmSettings* ADialog) {
                settings = true;
                EXPECT_EQ(CutTexts(ADialog), "") << "settings";
                ADialog->ButtonClose->click();
            });
            const QString problem = QCoreApplication::translate("TFrmConnect", "The game could not be started. %1")
                                        .arg(QCoreApplication::translate(
                                            "TFrmConnect", "No game executable is chosen in the settings."));
            // With the settings closed unchanged, GameNotStarted returns no value.
            EXPECT_EQ(main.GameNotStarted(problem), std::nullopt);
        }
        {
            TOnModal<QMessageBox> onError([&](QMessageBox* ABox) {
                ++boxes;
                EXPECT_EQ(CutTexts(ABox), "") << "error box";
                ABox->reject();
            });
            // Called with no exception, it still shows the error box, which the handler rejects.
            main.ExceptionHandler(nullptr, {});
        }
        // Exactly one problem box and one error box per language.
        EXPECT_EQ(boxes, 2);
        EXPECT_TRUE(settings);
        // Deletes what was scheduled with deleteLater before the next language begins.
        ProcessDeferredDeletes();
    }
}

} // namespace
