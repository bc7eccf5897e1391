// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/default_font.h"
#include "forms/image_list.h"
#include "forms/main_window.h"

#include "forms/gui_helpers.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Renders the icon at ASize by ASize and converts it to ARGB32, so that comparing it with an
// image-list pixmap converted the same way does not fail on a difference of pixel format alone.
QImage IconImage(const QIcon& AIcon, int ASize)
{
    return AIcon.pixmap(ASize, ASize).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True at the first pixel whose alpha is above 128 of 255; a fully transparent or only faint
// pixmap gives false, so a blank icon fails the check.
bool HasOpaquePixels(const QPixmap& APixmap)
{
    const QImage image = APixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

// The entries of a menu, with an empty name for a separator.
QStringList Entries(const QMenu* AMenu)
{
    QStringList names;
    for (const QAction* action : AMenu->actions())
        names << (action->isSeparator() ? QString() : action->objectName());
    return names;
}

// Members are built in declaration order, so Xdg exists before Main is constructed and is
// destroyed after it.
class MainWindowFrame : public testing::Test
{
protected:
    MainWindowFrame()
        : Main(QStringList(), QStringLiteral("/usr/bin/portolan"))
    {
        // Refresh all may run here: its master is a closed loopback port.
        Main.MasterHost = QStringLiteral("127.0.0.1");
        Main.MasterPort = 9;
    }

    TTempXdg Xdg;
    TFrmMain Main;
};

} // namespace

TEST_F(MainWindowFrame, HasTheActionsWithTheirCaptionsHintsIconsAndShortcuts)
{
    // One expected action. Icon is an index into both image lists, with -1 meaning no icon.
    // Enabled is the state straight after the window is built, before any idle update.
    struct TActionRow
    {
        const char* Name;
        const char* Category;
        const char* Caption;
        const char* Hint;
        int Icon;
        QKeySequence Shortcut;
        bool Enabled;
    };
    // The rows follow the order of ActionList, because the loop pairs row i with action i rather
    // than looking actions up by name.
    const TActionRow rows[] = {
        {"RefreshServer", "Server", "Refresh", "Refresh server", IconUpdate, QKeySequence(Qt::Key_F5), true},
        {"RefreshServerAll", "Server", "Refresh all", "Refresh all servers", IconUpdate, QKeySequence(Qt::Key_F6), true},
        {"JoinServer", "Server", "Join server", "Connect to the server", IconWalk, {}, true},
        {"FavouriteAdd", "Server", "Add to favourites", "", IconHeartAdd, {}, true},
        {"FavouriteRemove", "Server", "Remove from favourites", "", IconHeartDelete, {}, true},
        {"ServerProperties", "Server", "Server Properties", "", IconSettingTools, {}, false},
        {"RemoteConsole", "Server", "Remote Console", "", IconBlackboardDrawing, {}, false},
        {"BudddyAdd", "Player", "Add Buddy", "", IconUserAdd, {}, false},
        {"BuddyRemove", "Player", "Remove Buddy", "", IconUserDelete, {}, false},
        {"PlayerKick", "Player", "Kick", "", -1, {}, false},
        {"PlayerBan", "Player", "Ban", "", -1, {}, false},
        // Ctrl+, by hand: the generic Linux theme has no preferences key.
        {"OpenSettings", "Settings", "OpenSettings", "Edit settings", IconSettingTools,
         QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
    };
    // Checked first as a fatal assertion, because the loop indexes rows by ActionList position and
    // a longer list would read past the array.
    ASSERT_EQ(Main.ActionList.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < Main.ActionList.size(); ++i) {
        const TActionRow& row = rows[i];
        const QAction* action = Main.ActionList[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(action->objectName(), QLatin1String(row.Name));
        EXPECT_EQ(action->property("category").toString(), QLatin1String(row.Category));
        EXPECT_EQ(action->text(), QLatin1String(row.Caption));
        // An empty hint skips the check, because Qt derives a tool tip from the action text when
        // none is set.
        if (*row.Hint) {
            EXPECT_EQ(action->toolTip(), QLatin1String(row.Hint));
        }
        EXPECT_EQ(action->shortcut(), row.Shortcut);
        EXPECT_EQ(action->isEnabled(), row.Enabled);
        // An action without an icon has no image to compare, so the size checks below are skipped.
        if (row.Icon < 0) {
            EXPECT_TRUE(action->icon().isNull());
            continue;
        }
        // The menus draw the small image and the tool bar the big one.
        EXPECT_EQ(IconImage(action->icon(), 16), Main.IconsSmall.Pixmap(row.Icon).toImage().convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(IconImage(action->icon(), 32), Main.IconsBig.Pixmap(row.Icon).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Shows that the member points to the same action the window owns as a child under that object
    // name.
    EXPECT_EQ(Main.findChild<QAction*>(QStringLiteral("RefreshServer")), Main.RefreshServer);
}

TEST_F(MainWindowFrame, ToolBarHoldsRefreshAllWithItsMenuJoinAndSettings)
{
    const QList<QAction*> actions = Main.ToolBar->actions();
    // Refresh all, Join, a separator and Settings; the Refresh server action appears only in the
    // drop-down menu.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], Main.RefreshServerAll);
    EXPECT_EQ(actions[1], Main.JoinServer);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3], Main.OpenSettings);
    EXPECT_EQ(Main.ToolBar->iconSize(), QSize(32, 32));
    EXPECT_EQ(Main.ToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(Main.RefreshButton->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(Main.RefreshButton->menu(), Main.RefreshPopup);
    // Pins the button size that a 32-pixel icon gets; the 40-pixel tool bar height in the layout
    // test is built around it.
    EXPECT_EQ(Main.ToolBar->widgetForAction(Main.JoinServer)->size(), QSize(39, 38));

    QSignalSpy refreshAll(Main.RefreshServerAll, &QAction::triggered);
    // Clicking the button part of a MenuButtonPopup button, not its arrow, triggers its default
    // action instead of opening the menu.
    Main.RefreshButton->click();
    EXPECT_EQ(refreshAll.count(), 1) << "the button itself runs Refresh all";
}

TEST_F(MainWindowFrame, MenusListTheirEntriesInOrder)
{
    EXPECT_EQ(Entries(Main.RefreshPopup), (QStringList{QStringLiteral("RefreshServer"), QStringLiteral("RefreshServerAll")}));
    EXPECT_EQ(Entries(Main.ServerPopup),
              (QStringList{QStringLiteral("JoinServer"), {}, QStringLiteral("RefreshServer"),
                           QStringLiteral("RefreshServerAll"), {}, QStringLiteral("FavouriteAdd"),
                           QStringLiteral("FavouriteRemove"), {}, QStringLiteral("RemoteConsole"),
                           QStringLiteral("ServerProperties")}));
    EXPECT_EQ(Entries(Main.PlayerPopup),
              (QStringList{QStringLiteral("BudddyAdd"), QStringLiteral("BuddyRemove"), {},
                           QStringLiteral("PlayerKick"), QStringLiteral("PlayerBan")}));
}

TEST_F(MainWindowFrame, LaysOutListsSplittersPanelAndStatusBar)
{
    Main.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Main.windowTitle(), QStringLiteral("Portolan Alpha"));
    EXPECT_EQ(Main.size(), QSize(1090, 661));
    EXPECT_EQ(Main.ToolBar->height(), 40);
    EXPECT_EQ(Main.StatusBar->height(), 19);
    EXPECT_TRUE(Main.StatusBar->currentMessage().isEmpty());
    EXPECT_EQ(Main.ServerPanel->height(), 340);
    EXPECT_EQ(Main.Splitter1->handleWidth(), 3);
    // The heights stack up as server list, splitter handle of 3, panel of 340, tool bar of 40 and
    // status bar of 19. At 661 this leaves 661 - 402 = 259 pixels for the server list.
    EXPECT_EQ(Main.ServerTreeView->height() + 3 + 340 + 40 + 19, 661);
    EXPECT_TRUE(Main.PlayerTreeView->isVisible());
    EXPECT_FALSE(Main.CvarTreeView->isVisible());

    // A taller window gives all of its extra height to the server list.
    Main.resize(1090, 861);
    QCoreApplication::processEvents();
    // The panel keeps its 340 pixels, so the server list grows from 259 to 459.
    EXPECT_EQ(Main.ServerPanel->height(), 340);
    EXPECT_EQ(Main.ServerTreeView->height() + 3 + 340 + 40 + 19, 861);

    // Only the cvar list was hidden at first, so until now the player list filled the panel on its
    // own.
    Main.CvarTreeView->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Main.CvarTreeView->width(), 442);
    // Shown side by side, the player list takes the panel width less the 3-pixel handle and the
    // 442 pixels of the cvar list.
    EXPECT_EQ(Main.PlayerTreeView->width() + 3 + 442, Main.ServerPanel->width());
}

TEST_F(MainWindowFrame, F5AndF6TriggerTheirActionsInTheActiveWindow)
{
    // Window shortcuts reach only the active window, so the test waits for activation before
    // sending any key.
    Main.show();
    Main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    QSignalSpy refresh(Main.RefreshServer, &QAction::triggered);
    QSignalSpy refreshAll(Main.RefreshServerAll, &QAction::triggered);
    // The key goes to the server list, which does not consume F5, so the window-level shortcut
    // still triggers its action.
    QTest::keyClick(Main.ServerTreeView, Qt::Key_F5);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(refreshAll.count(), 0);
    QTest::keyClick(Main.ServerTreeView, Qt::Key_F6);
    EXPECT_EQ(refreshAll.count(), 1);

    Main.RefreshServerAll->setEnabled(false);
    QTest::keyClick(Main.ServerTreeView, Qt::Key_F6);
    EXPECT_EQ(refreshAll.count(), 1) << "a disabled action ignores its shortcut";
}

TEST(ImageList, HoldsTheTwentyFourNamedIconsInBothSizes)
{
    const char* const names[] = {
        "shield", "key", "locate", "heart", "heart_add", "heart_delete", "star", "update",
        "walk", "cancel", "error", "exclamation", "help", "information", "joystick", "user",
        "user_add", "user_delete", "user_edit", "user_gray", "world_link", "blackboard_drawing",
        "setting_tools", "folder",
    };
    // Both lists hold the same 24 images at different sizes; indexes 0 to 23 follow the names
    // above.
    const TImageList small(16);
    const TImageList big(32);
    ASSERT_EQ(small.Count(), 24);
    ASSERT_EQ(big.Count(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(TImageList::Name(i), QLatin1String(names[i]));
        EXPECT_EQ(small.Pixmap(i).size(), QSize(16, 16));
        EXPECT_EQ(big.Pixmap(i).size(), QSize(32, 32));
        EXPECT_TRUE(HasOpaquePixels(small.Pixmap(i)));
        EXPECT_TRUE(HasOpaquePixels(big.Pixmap(i)));
        // Only the small pixmaps are required to carry an alpha channel.
        EXPECT_TRUE(small.Pixmap(i).hasAlphaChannel());
    }
    // Index 24, one past the end, gives a null pixmap, and -1 gives a null icon, instead of either
    // failing.
    EXPECT_TRUE(small.Pixmap(24).isNull());
    EXPECT_TRUE(small.Icon(-1).isNull());
    EXPECT_FALSE(ApplicationIcon().isNull());
}

TEST(DefaultFont, CalibriElseTahomaElseArial)
{
    // Chosen holds the expected families list only when it has more than one entry; otherwise just
    // its first name is compared with family().
    struct TFontCase
    {
        QStringList Families;
        QStringList Chosen; // the font's families, the first one being its family
        int PointSize;
    };
    const QString sans = QStringLiteral("DejaVu Sans");
    // Calibri wins over every other font and Carlito over Tahoma, both at 11 points; Tahoma beats
    // Arial at 10 points. The lower-case "arial" still yields the proper name "Arial", so the
    // match ignores case.
    const TFontCase cases[] = {
        {{QStringLiteral("Arial"), QStringLiteral("Tahoma"), QStringLiteral("Calibri"), sans}, {QStringLiteral("Calibri")}, 11},
        {{QStringLiteral("Carlito"), QStringLiteral("Tahoma"), sans}, {QStringLiteral("Carlito")}, 11},
        {{QStringLiteral("Calibri"), QStringLiteral("Carlito"), sans}, {QStringLiteral("Calibri")}, 11},
        {{QStringLiteral("Tahoma"), QStringLiteral("Arial"), sans}, {QStringLiteral("Tahoma")}, 10},
        {{QStringLiteral("arial"), sans}, {QStringLiteral("Arial")}, 10},
        // Arial is not there to take: the installed fallback stands behind it.
        {{sans}, {QStringLiteral("Arial"), sans}, 10},
    };
    for (const TFontCase& c : cases) {
        SCOPED_TRACE(c.Families.join(QLatin1Char(',')).toStdString());
        // sans is passed as the installed fallback, which only appears in the result when none of
        // the preferred fonts is present.
        const QFont font = ChooseDefaultFont(c.Families, sans);
        EXPECT_EQ(font.family(), c.Chosen.first());
        if (c.Chosen.size() > 1) {
            EXPECT_EQ(font.families(), c.Chosen);
        }
        EXPECT_EQ(font.pointSize(), c.PointSize);
    }
    // Without a fallback the rule alone decides.
    EXPECT_EQ(ChooseDefaultFont({}).family(), QStringLiteral("Arial"));
}

TEST(DefaultFont, HeadingsFallBackOnTheApplicationFont)
{
    // The application font is process-wide, so it is saved here and put back before the checks,
    // leaving later tests unaffected.
    const QFont previous = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 10));
    const QFont heading = CalibriFont(22, true);
    QApplication::setFont(previous);
    // The heading prefers Calibri, then Carlito, and ends with the family of the application font
    // at that moment, here Tahoma.
    EXPECT_EQ(heading.families(),
              (QStringList{QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("Tahoma")}));
    // The size is set in pixels, not points, so pointSize would not give 22.
    EXPECT_EQ(heading.pixelSize(), 22);
    EXPECT_TRUE(heading.bold());
}

TEST(DefaultFont, EveryWindowTakesTheApplicationFont)
{
    TTempXdg xdg;
    const QFont previous = QApplication::font();
    // Set before the window is built, so the window picks up this font when it is constructed.
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 10));
    {
        // The inner block destroys the window before the previous font is restored.
        TFrmMain main(QStringList(), QStringLiteral("/usr/bin/portolan"));
        EXPECT_EQ(main.font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(main.font().pointSize(), 10);
    }
    QApplication::setFont(previous);
}
