// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/server_board.h"
#include "support/recording_list_canvas.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::NoColumn;
using platform::NoNode;
using platform::TNode;
using platform::TSortDirection;

// Readable failures of recorded draws.
void PrintTo(const TRecordingCanvas::TDrawn& ADrawn, std::ostream* AOut)
{
    *AOut << "(" << ADrawn.X << "," << ADrawn.Y << " \"" << ADrawn.Text.toStdString() << "\" " << std::hex
          << ADrawn.Color << std::dec << (ADrawn.Bold ? " bold" : "") << ")";
}

namespace {

constexpr TSortDirection Up = TSortDirection::Ascending;
constexpr TSortDirection Down = TSortDirection::Descending;

// The fixture is itself a board, so a test can add servers and read Order and Selected directly.
class ServerView : public testing::Test, public TServerBoard
{
};

TEST_F(ServerView, EveryColumnOrdersInBothDirections)
{
    struct TCase
    {
        int Column;
        TSortDirection Direction;
        const char* Order;
    };
    // Answering servers first, favourites first inside both groups; ties keep the row order.
    const TCase cases[] = {
        {0, Up, "fav b c a fav_to to"},    {0, Down, "fav a b c fav_to to"},
        {1, Up, "fav a c b fav_to to"},    {1, Down, "fav b a c fav_to to"},
        {2, Up, "fav a b c fav_to to"},    {2, Down, "fav a b c fav_to to"},
        {3, Up, "fav a b c fav_to to"},    {3, Down, "fav a b c fav_to to"},
        // Colour codes and letter case aside; digit runs by value.
        {4, Up, "fav a c b fav_to to"},    {4, Down, "fav b c a fav_to to"},
        // a's ping is b's plus a rounding error: equal, so a stays first.
        {5, Up, "fav a b c fav_to to"},    {5, Down, "fav c a b fav_to to"},
        // Bots do not count.
        {6, Up, "fav c a b fav_to to"},    {6, Down, "fav a b c fav_to to"},
        {7, Up, "fav b c a fav_to to"},    {7, Down, "fav a b c fav_to to"},
        {8, Up, "fav a c b fav_to to"},    {8, Down, "fav b c a fav_to to"},
        // No configuration goes last both ways.
        {9, Up, "fav b a c fav_to to"},    {9, Down, "fav a b c fav_to to"},
        {10, Up, "fav c a b fav_to to"},   {10, Down, "fav b a c fav_to to"},
    };
    // Example for column 10: the addresses are a.test:27961, b.test:27960 and a.test:9. Ascending
    // gives c a b, because 9 is less than 27961 by value and a.test comes before b.test.
    for (const TCase& test : cases) {
        // A new board for each case, so ties start from AddSix's row order rather than from the
        // previous case's result.
        TServerBoard fixture;
        fixture.AddSix();
        fixture.Main.ServerTreeView->SetSortColumn(test.Column);
        fixture.Main.ServerTreeView->SetSortDirection(test.Direction);
        fixture.Main.SortServers();
        EXPECT_EQ(fixture.Order().join(QLatin1Char(' ')), QLatin1String(test.Order))
            << "column " << test.Column << (test.Direction == Up ? " ascending" : " descending");
    }
}

TEST_F(ServerView, LocationKeepsThePreviousOrderInsideEachGroup)
{
    AddSix();
    Main.ServerTreeView->SetSortColumn(4);
    Main.ServerTreeView->SetSortDirection(Down);
    // Sorting by name descending first sets an order that column 3 must then keep.
    Main.SortServers();
    ASSERT_EQ(Order().join(QLatin1Char(' ')), QStringLiteral("fav b c a fav_to to"));
    Main.ServerTreeView->SetSortColumn(3);
    // All six tie on column 3, so the previous order stands inside each group.
    Main.SortServers();
    EXPECT_EQ(Order().join(QLatin1Char(' ')), QStringLiteral("fav b c a fav_to to"));
}

TEST_F(ServerView, ConfigurationNamesLastInBothDirectionsAlsoAmongFavourites)
{
    // Compared in the Config column only once both are favourites.
    TQuakeServer& none = Add("none");
    // none has no ts_version and named has a configuration; both have answered.
    AnswerStatus(none, "\\sv_hostname\\x\n", 10);
    TQuakeServer& named = Add("named");
    AnswerStatus(named, "\\sv_hostname\\x\\ts_version\\2.2 c m Zed\n", 10);
    // Both are favourites and both answered, so only column 9 separates them.
    SetFavourite(none);
    SetFavourite(named);
    for (const TSortDirection direction : {Up, Down}) {
        Main.ServerTreeView->SetSortColumn(9);
        Main.ServerTreeView->SetSortDirection(direction);
        Main.SortServers();
        // named comes first in both directions.
        EXPECT_EQ(Order(), QStringList({QStringLiteral("named"), QStringLiteral("none")}));
    }
}

TEST_F(ServerView, HeaderClicksFlipOrTakeTheFirstDirection)
{
    AddSix();
    // The window is shown so that the clicks reach the header.
    Main.show();
    QTreeView* view = Main.ServerTreeView;
    // The initial sort is column 6 descending.
    ASSERT_EQ(Main.ServerTreeView->SortColumn(), 6);
    ASSERT_EQ(Main.ServerTreeView->SortDirection(), Down);

    struct TClick
    {
        int Column;
        Qt::MouseButton Button;
        int SortColumn;
        TSortDirection Direction;
        const char* Order;
    };
    // A click on the sort column flips its direction. A click on a new column takes that column's
    // first direction, which is ascending for column 4 and descending for column 0. Each row
    // depends on the clicks before it.
    const TClick clicks[] = {
        {6, Qt::LeftButton, 6, Up, "fav c a b fav_to to"},
        {4, Qt::LeftButton, 4, Up, "fav a c b fav_to to"},
        {4, Qt::LeftButton, 4, Down, "fav b c a fav_to to"},
        {0, Qt::LeftButton, 0, Down, "fav a b c fav_to to"},
        // The Favourite header and other buttons leave everything as it was.
        {2, Qt::LeftButton, 0, Down, "fav a b c fav_to to"},
        {4, Qt::RightButton, 0, Down, "fav a b c fav_to to"},
        {4, Qt::MiddleButton, 0, Down, "fav a b c fav_to to"},
    };
    for (const TClick& click : clicks) {
        ClickHeader(Main.ServerTreeView, click.Column, click.Button);
        EXPECT_EQ(Main.ServerTreeView->SortColumn(), click.SortColumn) << "click on " << click.Column;
        EXPECT_EQ(Main.ServerTreeView->SortDirection(), click.Direction) << "click on " << click.Column;
        // The header's sort indicator follows the sort column.
        EXPECT_EQ(view->header()->sortIndicatorSection(), click.SortColumn);
        EXPECT_EQ(Order().join(QLatin1Char(' ')), QLatin1String(click.Order)) << "click on " << click.Column;
    }
}

TEST_F(ServerView, IncrementalSearchSelectsTheFirstAnsweringServerByItsStrippedName)
{
    AddSix();
    // A second server whose stripped name also starts with bra. Its four players put it right
    // after fav when sorted by players descending.
    TQuakeServer& second = Add("bravo2");
    AnswerStatus(second, "\\sv_hostname\\^2BRAVO 2\n" + Players(4, 0), 10);
    Main.SortServers();
    ASSERT_EQ(Order().join(QLatin1Char(' ')), QStringLiteral("fav bravo2 a b c fav_to to"));
    // A fake clock in milliseconds decides whether a keystroke extends the search text or starts a
    // new one.
    double now = 1000;
    Main.ServerTreeView->SetClock([&now] { return now; });
    const auto type = [&](const char* AText, double AAfterMs) {
        now += AAfterMs;
        QTest::keyClicks(Main.ServerTreeView, QLatin1String(AText));
    };

    // Both bravo2 and b start with bra. bravo2 is chosen as the first in display order, and
    // selecting it fills its four players.
    type("bra", 0);
    EXPECT_EQ(Selected(), QStringLiteral("bravo2"));
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 4);
    // Case ignored; c's name is "bravo 9".
    type("VO 9", 500);
    // A 500 ms pause still extends the text, which is kept exactly as typed.
    EXPECT_EQ(Main.ServerTreeView->SearchText(), QStringLiteral("braVO 9"));
    EXPECT_EQ(Selected(), QStringLiteral("c"));
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 0);
    // A longer pause starts a new text. "alpha" matches while typed; "alpha t"
    // only matches the timed-out "Alpha timed", so the selection stays.
    type("alpha t", 501);
    // After 501 ms the search text starts again.
    EXPECT_EQ(Main.ServerTreeView->SearchText(), QStringLiteral("alpha t"));
    // The selection stays on a, which matched while alpha was being typed.
    EXPECT_EQ(Selected(), QStringLiteral("a"));
    type("z", 600);
    // ^3Zulu stripped starts with z, and its one player fills the list.
    EXPECT_EQ(Selected(), QStringLiteral("fav"));
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 1);
    type("a", 600);
    // Here a finds alpha, the first answering server in display order whose name starts with a.
    // Its 3 humans and 1 bot make 4 rows.
    EXPECT_EQ(Selected(), QStringLiteral("a"));
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 4);
}

TEST_F(ServerView, AddServerFollowsServersAndKeepsNewRowsAtTheEnd)
{
    // one answers with a single player and is sorted before the other servers exist.
    AnswerStatus(Add("one"), "\\sv_hostname\\one\n" + Players(1, 0), 10);
    Main.SortServers();
    // Rows for servers that the master query added without a result yet.
    Main.Servers->GetServer(QStringLiteral("x.test"), 1, true);
    TQuakeServer* busy = Main.Servers->GetServer(QStringLiteral("y.test"), 2, true);
    // Looked up again with false, x's server is found rather than created, so its label can be
    // set.
    Labels[Main.Servers->GetServer(QStringLiteral("x.test"), 1, false)] = QStringLiteral("x");
    Labels[busy] = QStringLiteral("y");
    // busy answers with five players before it has a row.
    AnswerStatus(*busy, "\\sv_hostname\\busy\n" + Players(5, 0), 10);
    // AddServer adds rows for every server in Servers that has none yet, in Servers order, and
    // returns busy's node. x gets node 1 and y gets node 2.
    EXPECT_EQ(Main.AddServer(busy), 2);
    EXPECT_EQ(Main.ServerTreeView->RowCount(), 3);
    EXPECT_EQ(Order().join(QLatin1Char(' ')), QStringLiteral("one x y"));
    Main.SortServers();
    // Sorting by the default column 6 descending puts y's five players first and the unanswered x
    // last.
    EXPECT_EQ(Order().join(QLatin1Char(' ')), QStringLiteral("y one x"));
    // Sorting moves rows but keeps node numbers.
    EXPECT_EQ(Main.GetNode(busy), 2);

    // During shut-down Servers is empty and nothing happens.
    TQuakeServer stranger(QStringLiteral("z.test"), 3);
    // A server outside Servers has no node.
    EXPECT_EQ(Main.GetNode(&stranger), NoNode);
    Main.Servers = std::make_unique<TQuakeServerList>();
    // With an empty server list, AddServer returns NoNode and the existing rows stay.
    EXPECT_EQ(Main.AddServer(&stranger), NoNode);
    EXPECT_EQ(Main.ServerTreeView->RowCount(), 3);
}

TEST_F(ServerView, ResultForTheSelectedServerRebuildsTheLowerListsAndScrollsToIt)
{
    std::vector<TQuakeServer*> servers;
    // Sixty servers are more than fit in the 600 px window, so row 50 starts below the visible
    // area.
    for (int i = 0; i < 60; ++i) {
        const std::string label = "s" + std::to_string(i);
        servers.push_back(&Add(label.c_str()));
        AnswerStatus(*servers.back(), "\\sv_hostname\\" + QByteArray::number(i) + "\n" + Players(1, 0), 10);
    }
    Main.resize(800, 600);
    Main.show();
    QScrollBar* bar = Main.ServerTreeView->verticalScrollBar();
    // Selecting s50 scrolls to it. The scroll bar is then put back to the top so that the later
    // scroll can be seen.
    Main.UpdateNode(Main.GetNode(servers[50]), true);
    EXPECT_EQ(Selected(), QStringLiteral("s50"));
    ASSERT_GT(bar->value(), 0);
    bar->setValue(0);

    // Another server's result repaints its row and nothing else.
    QSignalSpy repaints(Main.ServerTreeView->model(), &QAbstractItemModel::dataChanged);
    AnswerStatus(*servers[3], "\\sv_hostname\\3\\cvar\\x\n" + Players(3, 0), 10);
    // s3 is not selected. Because nothing was sorted, row 3 is s3, and its result gives one
    // dataChanged for that row, no scroll, and a player list that still shows s50's one player.
    Main.OnServer(nullptr, servers[3]);
    ASSERT_EQ(repaints.count(), 1);
    EXPECT_EQ(repaints[0][0].value<QModelIndex>().row(), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 1);

    // The selected server's result: row count, cvars, players, scrolled into view.
    AnswerStatus(*servers[50], "\\sv_hostname\\50\\a\\1\\b\\2\n" + Players(2, 1), 10);
    // s50's reply has the cvars sv_hostname, a and b, plus two humans and a bot, so both lower
    // lists get three rows.
    Main.OnServer(nullptr, servers[50]);
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 3);
    EXPECT_EQ(Main.CvarTreeView->RowCount(), 3);
    // Row 50 must lie inside the viewport.
    const QRect row = Main.ServerTreeView->visualRect(Main.ServerTreeView->model()->index(50, 0));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), Main.ServerTreeView->viewport()->height());
    // The least scrolling: the row ends at the bottom edge.
    EXPECT_GE(row.bottom(), Main.ServerTreeView->viewport()->height() - platform::TVirtualList::RowHeight);
}

TEST_F(ServerView, RightClickSelectsTheRowAndFillsThePlayers)
{
    AddSix();
    Main.show();
    // Row 1 is b, because AddSix's rows stay in adding order without a sort. The click hits the
    // centre of its column 4 cell.
    const QRect row = Main.ServerTreeView->visualRect(Main.ServerTreeView->model()->index(1, 4));
    QTest::mouseClick(Main.ServerTreeView->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_EQ(Selected(), QStringLiteral("b"));
    // b's three players fill the list.
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 3);
}

struct TCellCase
{
    int Column;
    const char* Texts; // the texts drawn, joined by '|'
};

// Draws AColumn of ANode into a fresh recording canvas whose content
// rectangle starts at (10, 40) and is AWidth wide.
TRecordingListCanvas DrawCell(TFrmMain& AMain, TNode ANode, int AColumn, int AWidth)
{
    TRecordingListCanvas canvas;
    int width = 0;
    // The width is measured first and handed to TPaintInfo, which the alignment uses.
    AMain.ServerTreeViewGetNodeWidth(AMain.ServerTreeView, canvas, ANode, AColumn, width);
    const platform::TPaintInfo info{canvas, ANode, AColumn, QRect(10, 40, AWidth, 20), width,
                                    AMain.ServerTreeView->Column(AColumn).Alignment};
    AMain.ServerTreeViewDrawNode(AMain.ServerTreeView, info);
    return canvas;
}

// What DrawColoredText records for AText at (AX, AY).
std::vector<TRecordingCanvas::TDrawn> Colored(int AX, int AY, const QString& AText)
{
    TRecordingCanvas canvas;
    DrawColoredText(canvas, AX, AY, AText, {cdColor, cdReplace});
    return canvas.Drawn;
}

// Width of AText as the recording canvas measures it.
int Width(const QString& AText)
{
    return TRecordingCanvas().TextWidth(AText);
}

// Passed to GetFormatedPing and GetFormatedPlayers to get the plain text whose width places a
// right-aligned or centred cell.
constexpr TStripModes PlainSet = TStripModes::FromBits(479);

TEST_F(ServerView, CellsOfAnAnsweringServer)
{
    // Host s and port 5, so the address cell reads s.test:5.
    TQuakeServer& server = Add("s", "s", 5);
    AnswerStatus(server,
                 "\\sv_hostname\\^1Big  Name\\sv_punkbuster\\1\\g_needpass\\1\\mapname\\Q3DM17\\g_gametype\\4"
                 "\\sv_maxclients\\8\\ts_version\\2.2 c m ^2My  Conf\n" + Players(2, 1),
                 42.5);
    SetFavourite(server);

    // Icons centred in 28 px wide cells (content 20 px: x = 10 + 10 − 8) and 2 px low.
    const std::pair<int, int> icons[] = {{0, IconShield}, {1, IconKey}, {2, IconHeart}};
    // Columns 0 to 2 show icons for punkbuster, password and favourite. Each draws one picture and
    // no text.
    for (const auto& [column, icon] : icons) {
        const TRecordingListCanvas canvas = DrawCell(Main, 0, column, 20);
        ASSERT_EQ(canvas.Pictures.size(), 1u) << column;
        EXPECT_EQ(canvas.Pictures[0].X, 12);
        EXPECT_EQ(canvas.Pictures[0].Y, 42);
        EXPECT_EQ(canvas.Pictures[0].Key, Main.IconsSmall.Pixmap(icon).cacheKey());
        EXPECT_TRUE(canvas.Texts.Drawn.empty());
    }
    // Column 3 draws nothing for this server.
    EXPECT_TRUE(DrawCell(Main, 0, 3, 20).Pictures.empty());
    EXPECT_TRUE(DrawCell(Main, 0, 3, 20).Texts.Drawn.empty());

    // Colour codes drawn; the double blank goes.
    EXPECT_EQ(DrawCell(Main, 0, 4, 300).Texts.Drawn, Colored(10, 40, QStringLiteral("^1Big Name")));
    // Right-aligned: ends at the right edge; the plain text decides the width.
    const QString ping = server.GetFormatedPing({});
    // The ping has two decimals with the locale's decimal point, so 42.5 becomes 42.50, wrapped in
    // colour codes.
    EXPECT_EQ(ping, QStringLiteral("^242") + QLocale().decimalPoint() + QStringLiteral("50^7ms"));
    // The right edge is 10 + 100 = 110, less the width of the plain ping.
    EXPECT_EQ(DrawCell(Main, 0, 5, 100).Texts.Drawn,
              Colored(110 - Width(server.GetFormatedPing(PlainSet)), 40, ping));
    // Centred: 10 + half(100) − half(56).
    ASSERT_EQ(server.GetFormatedPlayers(PlainSet), QStringLiteral("2+1 / 8"));
    ASSERT_EQ(Width(QStringLiteral("2+1 / 8")), 56);
    // Two humans, one bot and maxclients 8, drawn as coloured text but centred on the width of the
    // plain text.
    EXPECT_EQ(DrawCell(Main, 0, 6, 100).Texts.Drawn, Colored(32, 40, QStringLiteral("^22^0+1 ^s/ ^28")));
    const struct
    {
        int Column;
        const char* Text;
    } plain[] = {{7, "q3dm17"}, {8, "CTF"}, {9, "My Conf"}, {10, "s.test:5"}};
    // The map is shown in lower case, gametype 4 as CTF, and the configuration without its colour
    // and double blank. Each cell is one plain draw at the cell's left edge in the window text
    // colour and font.
    for (const auto& cell : plain) {
        const TRecordingListCanvas canvas = DrawCell(Main, 0, cell.Column, 300);
        ASSERT_EQ(canvas.Texts.Drawn.size(), 1u) << cell.Column;
        EXPECT_EQ(canvas.Texts.Drawn[0].Text, QString::fromUtf8(cell.Text));
        EXPECT_EQ(canvas.Texts.Drawn[0].X, 10);
        EXPECT_EQ(canvas.Texts.Drawn[0].Y, 40);
        EXPECT_EQ(canvas.Texts.Drawn[0].Color, platform::clWindowText);
        EXPECT_EQ(canvas.Font, Main.font());
    }
}

TEST_F(ServerView, CellsOfATimedOutServerAreGreyAndFewer)
{
    // A server that never answered, with host n and port 7.
    Add("never", "n", 7);
    struct TCell
    {
        int Column;
        const char* Text; // nullptr: nothing drawn
    };
    // The name falls back to noname, columns 7 and 9 draw an empty text, and the other columns
    // draw nothing.
    const TCell cells[] = {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, "noname"}, {5, nullptr},
                           {6, nullptr}, {7, ""},      {8, nullptr}, {9, ""},      {10, "n.test:7"}};
    // The ping's colour codes are stripped, not drawn.
    const QString ping = QStringLiteral("-1") + QLocale().decimalPoint() + QStringLiteral("00ms");
    for (const TCell& cell : cells) {
        const TRecordingListCanvas canvas = DrawCell(Main, 0, cell.Column, 300);
        EXPECT_TRUE(canvas.Pictures.empty());
        // Column 5 is listed as nullptr but checked separately, because it draws the stripped
        // ping.
        if (!cell.Text && cell.Column != 5) {
            EXPECT_TRUE(canvas.Texts.Drawn.empty()) << cell.Column;
            continue;
        }
        ASSERT_EQ(canvas.Texts.Drawn.size(), 1u) << cell.Column;
        EXPECT_EQ(canvas.Texts.Drawn[0].Text, cell.Column == 5 ? ping : QString::fromUtf8(cell.Text)) << cell.Column;
        // Every drawn text is grey.
        EXPECT_EQ(canvas.Texts.Drawn[0].Color, platform::clBtnShadow) << cell.Column;
    }
}

TEST_F(ServerView, CentredCellsRoundExactHalvesToEven)
{
    // Content width W and cell width decide x = 10 + half(cell) − half(W).
    struct TCase
    {
        int CellWidth;
        int NodeWidth;
        int X;
    };
    const TCase cases[] = {
        {81, 16, 42},  // 40.5 → 40
        {83, 16, 44},  // 41.5 → 42
        {80, 23, 38},  // 11.5 → 12
        {80, 21, 40},  // 10.5 → 10
        {10, 30, 10},  // wider than the cell: starts at the left edge
    };
    // A favourite, so that column 2 draws its heart.
    SetFavourite(Add("s"));
    for (const TCase& test : cases) {
        TRecordingListCanvas canvas;
        // The favourite's heart shows where x lands.
        const platform::TPaintInfo heart{canvas, 0, 2, QRect(10, 40, test.CellWidth, 20), test.NodeWidth,
                                         Qt::AlignHCenter};
        // The node width is given directly rather than measured, so each case sets the content
        // width W itself.
        Main.ServerTreeViewDrawNode(Main.ServerTreeView, heart);
        ASSERT_EQ(canvas.Pictures.size(), 1u);
        EXPECT_EQ(canvas.Pictures[0].X, test.X) << test.CellWidth << " " << test.NodeWidth;
    }
}

} // namespace

namespace {

// A text wider than its column ends in an ellipsis inside the cell, in the
// colour of the last glyph before it, and the cell's tooltip holds the whole
// text; a text that fits is drawn whole and has no tooltip.
TEST_F(ServerView, ATextWiderThanItsColumnEndsInAnEllipsisAndItsTooltipIsWhole)
{
    // Host 127.1.0 and port 43131 give the address 127.1.0.test:43131, which is too wide for its
    // column, next to a long coloured name.
    TQuakeServer& server = Add("long", "127.1.0", 43131);
    AnswerStatus(server, "\\sv_hostname\\^1Euro ^2Legends ^3Insta #54, a name wider than its column"
                         "\\mapname\\q3dm17\n", 20.0);
    platform::TVirtualList* view = Main.ServerTreeView;
    QHeaderView* header = view->header();
    // Column 4 is set to 200 px so that the name is cut as well.
    header->resizeSection(4, 200);
    const QString address = QStringLiteral("127.1.0.test:43131");
    const QString name = QStringLiteral("Euro Legends Insta #54, a name wider than its column");
    const QString ellipsis = QStringLiteral("\u2026");
    // Both cells are drawn at their header widths.
    for (const int column : {10, 4}) {
        SCOPED_TRACE(column);
        const QRect cell(0, 0, header->sectionSize(column), platform::TVirtualList::RowHeight);
        TRecordingListCanvas canvas;
        // DrawNode returns true when it has cut the text.
        EXPECT_TRUE(view->DrawNode(canvas, 0, column, cell, Qt::black));
        const auto& drawn = canvas.Texts.Drawn;
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back().Text, ellipsis);
        // The ellipsis takes the colour of the glyph before it.
        EXPECT_EQ(drawn.back().Color, drawn[drawn.size() - 2].Color) << "the ellipsis takes another colour";
        QString shown;
        // Joins every piece except the final ellipsis.
        for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
            shown += drawn[i].Text;
        const QString whole = column == 10 ? address : name;
        // What is shown must be a proper start of the whole text, which has no colour codes.
        EXPECT_TRUE(whole.startsWith(shown) && shown.size() < whole.size()) << shown.toStdString();
        // Each piece ends at or before the cell's right edge, since QRect::right is one less than
        // left plus width.
        for (const auto& text : drawn)
            EXPECT_LE(text.X + canvas.TextWidth(text.Text), cell.right() + 1);
        // The tooltip holds the whole text.
        EXPECT_EQ(view->model()->data(view->model()->index(0, column), Qt::ToolTipRole).toString(), whole);
    }

    const QRect wide(0, 0, 300, platform::TVirtualList::RowHeight);
    TRecordingListCanvas canvas;
    // In a 300 px cell the address fits, so DrawNode returns false and draws it whole, once.
    EXPECT_FALSE(view->DrawNode(canvas, 0, 10, wide, Qt::black));
    ASSERT_EQ(canvas.Texts.Drawn.size(), 1u);
    EXPECT_EQ(canvas.Texts.Drawn[0].Text, address);
    // The map fits its column, so it has no tooltip.
    EXPECT_FALSE(view->model()->data(view->model()->index(0, 7), Qt::ToolTipRole).isValid()) << "the map fits";
}

} // namespace
