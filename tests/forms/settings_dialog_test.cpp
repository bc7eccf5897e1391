// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/game_files.h"
#include "forms/main_window.h"
#include "forms/settings_dialog.h"
#include "forms/settings_file.h"

#include "forms/gui_helpers.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SettingsDialog : public testing::Test
{
protected:
    // Each test starts from the same old path, "/old/quake3", so the tests can tell whether Save
    // changed Main.QuakePath or left it alone.
    SettingsDialog()
        : Main(QStringList(), QStringLiteral("/usr/bin/portolan"))
    {
        Main.QuakePath = QStringLiteral("/old/quake3");
    }

    // Opens the dialog, lets AAction work on it, and returns once it has closed.
    bool Run(const std::function<void(TFrmSettings*)>& AAction)
    {
        // The handler is set up before Create so that it is in place when the dialog shows. It
        // also keeps the dialog in Dialog, so that a test can later see the QPointer go null once
        // the dialog is deleted.
        TOnModal<TFrmSettings> onModal([&](TFrmSettings* ADialog) {
            Dialog = ADialog;
            AAction(ADialog);
        });
        TFrmSettings::Create(&Main);
        // Ran() is false if the dialog never came up modally, which is why every test wraps Run in
        // ASSERT_TRUE.
        return onModal.Ran();
    }

    // In the fresh temporary data home the settings file is absent. It appears only when something
    // writes it, so tests that must not save expect false here.
    bool SettingsFileExists() const { return QFileInfo::exists(Xdg.SettingsFile()); }

    // Xdg is declared before Main, so it is constructed before the main window and destroyed after
    // it.
    TTempXdg Xdg;
    TFrmMain Main;
    QPointer<TFrmSettings> Dialog;
};

// A file the chooser can pick.
QString CreateGame(const TTempXdg& AXdg)
{
    // The folder name holds a space, and the file really exists, which the chooser's ExistingFile
    // mode needs.
    return AXdg.CreateFile(QStringLiteral("game dir/quake3.x86_64"));
}

// Picks APath through the real chooser, opened by the folder button embedded in the path box,
// rather than by setting the text directly.
void ChooseFile(TFrmSettings* ADialog, const QString& APath)
{
    TOnModal<QFileDialog> onChooser([&](QFileDialog* AChooser) {
        // As if the user typed the full path into the chooser's name box.
        auto* name = AChooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A failed ASSERT here only leaves the lambda. The chooser then stays open, and
        // onChooser.Ran() still reports that the handler ran.
        ASSERT_NE(name, nullptr);
        name->setText(APath);
        // Calls the chooser's accept slot by name, as pressing its Open button would.
        QMetaObject::invokeMethod(AChooser, "accept");
    });
    ADialog->EditQuakePathRightButton->click();
    EXPECT_TRUE(onChooser.Ran());
}

} // namespace

// Checks the fixed layout, the accessibility names, the Tab order from the initially focused Close
// button, and the chooser's filters and mode.
TEST_F(SettingsDialog, ShowsTheLayoutWithThePathAndCloseFocused)
{
    ASSERT_TRUE(Run([](TFrmSettings* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(d->size(), QSize(426, 161));
        EXPECT_EQ(d->LabelQuakePath->text(), QStringLiteral("Quake 3 Arena"));
        EXPECT_EQ(d->EditQuakePath->text(), QStringLiteral("/old/quake3"));
        EXPECT_TRUE(d->EditQuakePath->isReadOnly());
        EXPECT_EQ(d->EditQuakePath->geometry(), QRect(16, 48, 393, 26));
        EXPECT_EQ(d->ButtonSave->text(), QStringLiteral("Save"));
        EXPECT_EQ(d->ButtonSave->geometry(), QRect(240, 120, 75, 25));
        EXPECT_EQ(d->ButtonClose->text(), QStringLiteral("Close"));
        EXPECT_EQ(d->ButtonClose->geometry(), QRect(334, 120, 75, 25));
        // Because Close is the default button, Enter in the dialog closes it rather than saving.
        // The Enter cases below rely on this.
        EXPECT_TRUE(d->ButtonClose->isDefault());
        EXPECT_EQ(d->EditQuakePathRightButton->parentWidget(), d->EditQuakePath) << "the embedded folder button";
        // The folder button's geometry is relative to its parent, the path box. Shifting it by the
        // box's position, (16,48), puts it in dialog coordinates so it can be tested against the
        // box's rectangle (16,48,393,26).
        EXPECT_TRUE(d->EditQuakePath->geometry().contains(
            d->EditQuakePathRightButton->geometry().translated(d->EditQuakePath->pos())));
        // Screen readers name the path box after its label.
        EXPECT_EQ(d->LabelQuakePath->buddy(), d->EditQuakePath);
        EXPECT_EQ(d->EditQuakePath->accessibleName(), QStringLiteral("Quake 3 Arena"));
        EXPECT_FALSE(d->EditQuakePathRightButton->accessibleName().isEmpty());

        EXPECT_EQ(d->focusWidget(), d->ButtonClose);
        // Tab order: Close, then the path box, then the folder button, then Save.
        QTest::keyClick(d->ButtonClose, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->EditQuakePath);
        EXPECT_FALSE(d->EditQuakePath->hasSelectedText()) << "the path is not selected on entry";
        QTest::keyClick(d->EditQuakePath, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->EditQuakePathRightButton);
        QTest::keyClick(d->EditQuakePathRightButton, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->ButtonSave);

        const QStringList filters = d->OpenDialog->nameFilters();
        ASSERT_EQ(filters.size(), 2);
        EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Quake 3 (quake3 ")));
        EXPECT_EQ(filters[1], QStringLiteral("Other Quake 3 Engines (*)"));
        // The dialog's filters must match the shared GameFileFilters() list, not only the two
        // shapes checked above.
        EXPECT_EQ(filters, GameFileFilters());
        EXPECT_EQ(d->OpenDialog->fileMode(), QFileDialog::ExistingFile);
        // Closing the dialog ends Run. Without it the modal loop would not return.
        d->ButtonClose->click();
    }));
}

TEST_F(SettingsDialog, SaveStoresThePathAndWritesTheFile)
{
    const QString game = CreateGame(Xdg);
    ASSERT_TRUE(Run([&](TFrmSettings* d) {
        ChooseFile(d, game);
        EXPECT_EQ(d->EditQuakePath->text(), game);
        d->ButtonSave->click();
    }));
    // Save changes both the main window's path and the file on disk.
    EXPECT_EQ(Main.QuakePath, game);
    QString stored;
    ASSERT_TRUE(ReadSettingsFile(Xdg.SettingsFile(), stored));
    EXPECT_EQ(stored, game);
}

TEST_F(SettingsDialog, SaveWithTheUnchangedPathRewritesTheFile)
{
    // The file did not exist before, so reading it back proves that Save writes even when the path
    // has not changed.
    ASSERT_TRUE(Run([](TFrmSettings* d) { d->ButtonSave->click(); }));
    QString stored;
    ASSERT_TRUE(ReadSettingsFile(Xdg.SettingsFile(), stored));
    EXPECT_EQ(stored, QStringLiteral("/old/quake3"));
}

TEST_F(SettingsDialog, CloseEnterAndTheCloseBoxLeaveThePathAndTheFileAlone)
{
    const QString game = CreateGame(Xdg);
    // Each way is paired with a trace name, so a failure reports which way of leaving broke.
    const std::pair<const char*, std::function<void(TFrmSettings*)>> ways[] = {
        {"Close", [](TFrmSettings* d) { d->ButtonClose->click(); }},
        {"Enter on the focused Close", [](TFrmSettings* d) { QTest::keyClick(d->ButtonClose, Qt::Key_Return); }},
        {"Enter in the path box", [](TFrmSettings* d) {
             // The path box is read-only, so Enter there falls through to the default button,
             // Close.
             d->EditQuakePath->setFocus();
             QTest::keyClick(d->EditQuakePath, Qt::Key_Return);
         }},
        {"close box", [](TFrmSettings* d) { d->close(); }},
    };
    for (const auto& [name, finish] : ways) {
        SCOPED_TRACE(name);
        // finish is bound by an init-capture because structured bindings could not be captured by
        // lambdas before C++20.
        ASSERT_TRUE(Run([&, &finish = finish](TFrmSettings* d) {
            ChooseFile(d, game);
            finish(d);
        }));
        // The path is picked first in every way, so an unchanged path shows that leaving without
        // Save threw the choice away.
        EXPECT_EQ(Main.QuakePath, QStringLiteral("/old/quake3"));
        EXPECT_FALSE(SettingsFileExists());
    }
}

TEST_F(SettingsDialog, EscapeAndTypingDoNothing)
{
    ASSERT_TRUE(Run([](TFrmSettings* d) {
        // Esc on the dialog must not close it. Only Save, Close or the close box end it.
        QTest::keyClick(d->ButtonClose, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible()) << "Esc does not close the dialog";
        d->EditQuakePath->setFocus();
        QTest::keyClicks(d->EditQuakePath, QStringLiteral("typed"));
        // Typing into the read-only box leaves its text as it was, so the Save that follows stores
        // nothing new.
        EXPECT_EQ(d->EditQuakePath->text(), QStringLiteral("/old/quake3"));
        d->ButtonSave->click();
    }));
    EXPECT_EQ(Main.QuakePath, QStringLiteral("/old/quake3"));
}

// The keyboard reaches the chooser: Space or Enter on the focused folder
// button opens it, and the path chosen there is saved.
TEST_F(SettingsDialog, SpaceOrEnterOnTheFolderButtonOpensTheChooser)
{
    const QString game = CreateGame(Xdg);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // QKeySequence turns the key into a readable name for the trace.
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(Run([&](TFrmSettings* d) {
            d->EditQuakePathRightButton->setFocus();
            // Set up before the key press, because the key opens the chooser modally and the press
            // only returns after the chooser closes.
            TOnModal<QFileDialog> onChooser([&](QFileDialog* AChooser) {
                AChooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(game);
                QMetaObject::invokeMethod(AChooser, "accept");
            });
            QTest::keyClick(d->EditQuakePathRightButton, key);
            EXPECT_TRUE(onChooser.Ran());
            // Return could reach the default button, Close. The dialog must still be open, so that
            // the key opened the chooser instead.
            EXPECT_TRUE(d->isVisible()) << "the key did not close the dialog";
            d->ButtonSave->click();
        }));
        EXPECT_EQ(Main.QuakePath, game);
        // Resets the path so that the second key has to save its own choice.
        Main.QuakePath = QStringLiteral("/old/quake3");
    }
}

TEST_F(SettingsDialog, CancellingTheChooserKeepsThePath)
{
    ASSERT_TRUE(Run([](TFrmSettings* d) {
        // Rejecting the chooser cancels it. The path box must keep the old text.
        TOnModal<QFileDialog> onChooser([](QFileDialog* AChooser) { AChooser->reject(); });
        d->EditQuakePathRightButton->click();
        EXPECT_TRUE(onChooser.Ran());
        EXPECT_EQ(d->EditQuakePath->text(), QStringLiteral("/old/quake3"));
        d->ButtonClose->click();
    }));
}

TEST_F(SettingsDialog, FreesItselfOnceClosed)
{
    ASSERT_TRUE(Run([](TFrmSettings* d) { d->ButtonClose->click(); }));
    // Runs pending deleteLater deletions, after which the QPointer is null and Main has no
    // TFrmSettings child left.
    ProcessDeferredDeletes();
    EXPECT_TRUE(Dialog.isNull());
    EXPECT_TRUE(Main.findChildren<TFrmSettings*>().isEmpty());
}
