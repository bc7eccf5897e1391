// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/server_board.h"
#include "support/recording_list_canvas.h"

#include <gtest/gtest.h>

using platform::TNode;
using platform::TSortDirection;

namespace {

constexpr TSortDirection Up = TSortDirection::Ascending;
constexpr TSortDirection Down = TSortDirection::Descending;

// One player of a made-up reply. Score, Ping and Name go into the reply text, while Team and Tld
// are written onto the parsed player afterwards.
struct TPlayerLine
{
    const char* Name;
    int Score;
    int Ping;
    int Team;
    const char* Tld;
};

class PlayerView : public testing::Test, public TServerBoard
{
protected:
    // A server of a version with teams whose players are ALines in reply order.
    TQuakeServer& AddWithPlayers(const char* ALabel, std::initializer_list<TPlayerLine> ALines)
    {
        TQuakeServer& server = Add(ALabel);
        // The first line carries the cvars. Its three cvars are the three rows the header-click
        // test expects in the cvar list.
        QByteArray reply = "\\sv_hostname\\" + QByteArray(ALabel) + "\\ts_version\\2.2 c m x\\sv_maxclients\\16\n";
        for (const TPlayerLine& line : ALines)
            reply += QByteArray::number(line.Score) + " " + QByteArray::number(line.Ping) + " \"" + line.Name + "\"\n";
        // AnswerStatus turns the reply into the server's Players, one per player line in the same
        // order, so index i below is the i-th entry of ALines.
        AnswerStatus(server, reply, 10);
        // Team and Tld are written under the server's write lock, which is taken only after
        // AnswerStatus has filled Players and is released when the function returns.
        platform::TWriteLock lock(server.Sync);
        int i = 0;
        for (const TPlayerLine& line : ALines) {
            server.Players[i]->Team = line.Team;
            server.Players[i++]->Tld = QLatin1String(line.Tld);
        }
        return server;
    }

    TQuakeServer& AddSeven()
    {
        // Seven players on four teams, chosen so that each column has ties and mixed-case names.
        // Zed and Bob share score and ping on team 1, Dan2 and dan10 share ping on team 0, and
        // onlooker alone is on team 3 and has no Tld.
        return AddWithPlayers("seven", {
                                           {"^1Zed", 5, 40, 1, "de"},
                                           {"amy", 9, 120, 0, "us"},
                                           {"Bob", 5, 40, 1, "at"},
                                           {"onlooker", 0, 80, 3, ""},
                                           {"carl", 12, 10, 2, "fr"},
                                           {"Dan2", 1, 60, 0, "uk"},
                                           {"dan10", 7, 60, 0, "ca"},
                                       });
    }

    // Updates and selects the server's row. The tests rely on this to refill the player list with
    // the current sort column and direction.
    void SelectServer(TQuakeServer& AServer) { Main.UpdateNode(Main.GetNode(&AServer), true); }

    // The players' names, colour codes stripped, in display order.
    QString Order()
    {
        // Player nodes are indices into the selected server's Players, so each row's node picks
        // the player whose name is read.
        TQuakeServer* server = Main.GetServer();
        QStringList names;
        for (int i = 0; i < Main.PlayerTreeView->RowCount(); ++i)
            names << server->Players[Main.PlayerTreeView->NodeAt(i)]->GetName(TStripModes::FromBits(479));
        return names.join(QLatin1Char(' '));
    }
};

TEST_F(PlayerView, TeamsLowestFirstThenTheSortColumnInEitherDirection)
{
    TQuakeServer& server = AddSeven();
    struct TCase
    {
        int Column;
        TSortDirection Direction;
        const char* Order;
    };
    const TCase cases[] = {
        // The initial sort; Zed and Bob tie on score and keep reply order.
        {3, Down, "amy dan10 Dan2 Zed Bob carl onlooker"},
        {3, Up, "Dan2 dan10 amy Zed Bob carl onlooker"},
        // Colour codes and letter case aside, digit runs by value.
        {1, Up, "amy Dan2 dan10 Bob Zed carl onlooker"},
        {1, Down, "dan10 Dan2 amy Zed Bob carl onlooker"},
        {2, Up, "Dan2 dan10 amy Zed Bob carl onlooker"},
        {2, Down, "amy Dan2 dan10 Zed Bob carl onlooker"},
        {0, Up, "dan10 Dan2 amy Bob Zed carl onlooker"},
        {0, Down, "amy Dan2 dan10 Zed Bob carl onlooker"},
        {4, Up, "amy Dan2 dan10 Zed Bob carl onlooker"},
        {4, Down, "amy Dan2 dan10 Zed Bob carl onlooker"},
    };
    // The initial sort is column 3 descending. The loop below then sets both values for each case.
    ASSERT_EQ(Main.PlayerTreeView->SortColumn(), 3);
    ASSERT_EQ(Main.PlayerTreeView->SortDirection(), Down);
    // Team order is never reversed: in every row of the table team 0 comes first and onlooker, on
    // team 3, comes last. Only the order inside a team follows the column and direction. Column 4
    // gives the same order both ways because all players of a team tie on it and keep reply order.
    for (const TCase& test : cases) {
        Main.PlayerTreeView->SetSortColumn(test.Column);
        Main.PlayerTreeView->SetSortDirection(test.Direction);
        // Every fill starts from reply order.
        SelectServer(server);
        // Example for column 2 ascending: Dan2 and dan10 both ping 60 and amy pings 120, so team 0
        // reads Dan2 dan10 amy. Dan2 precedes dan10 because it came first in the reply.
        EXPECT_EQ(Order(), QLatin1String(test.Order))
            << "column " << test.Column << (test.Direction == Up ? " ascending" : " descending");
    }
}

TEST_F(PlayerView, HeaderClicksSortAndSelectingAnotherServerKeepsTheSort)
{
    TQuakeServer& seven = AddSeven();
    // A second server with two players, used to check that the sort chosen on seven carries over.
    TQuakeServer& two = AddWithPlayers("two", {{"zoe", 1, 10, 0, ""}, {"abe", 2, 20, 0, ""}});
    // The window is shown so that header clicks reach the header's viewport.
    Main.show();
    SelectServer(seven);
    struct TClick
    {
        int Column;
        Qt::MouseButton Button;
        int SortColumn;
        TSortDirection Direction;
        const char* Order;
    };
    // A left click on the sort column flips the direction, and a left click on a new column starts
    // ascending. A click on column 4, or a click with the right button, changes nothing. Each row
    // is checked right after its click, so every row depends on the clicks before it.
    const TClick clicks[] = {
        {3, Qt::LeftButton, 3, Up, "Dan2 dan10 amy Zed Bob carl onlooker"},
        {4, Qt::LeftButton, 3, Up, "Dan2 dan10 amy Zed Bob carl onlooker"},
        {1, Qt::RightButton, 3, Up, "Dan2 dan10 amy Zed Bob carl onlooker"},
        {1, Qt::LeftButton, 1, Up, "amy Dan2 dan10 Bob Zed carl onlooker"},
        {1, Qt::LeftButton, 1, Down, "dan10 Dan2 amy Zed Bob carl onlooker"},
        {0, Qt::LeftButton, 0, Up, "dan10 Dan2 amy Bob Zed carl onlooker"},
    };
    for (const TClick& click : clicks) {
        ClickHeader(Main.PlayerTreeView, click.Column, click.Button);
        EXPECT_EQ(Main.PlayerTreeView->SortColumn(), click.SortColumn) << "click on " << click.Column;
        EXPECT_EQ(Main.PlayerTreeView->SortDirection(), click.Direction) << "click on " << click.Column;
        // The header's sort indicator follows the sort column.
        EXPECT_EQ(Main.PlayerTreeView->header()->sortIndicatorSection(), click.SortColumn);
        EXPECT_EQ(Order(), QLatin1String(click.Order)) << "click on " << click.Column;
    }

    // The sort was column 0 ascending, so this click moves it to column 1, ascending.
    ClickHeader(Main.PlayerTreeView, 1);
    SelectServer(two);
    // two is filled with the name sort, so abe comes before zoe although zoe came first in the
    // reply.
    EXPECT_EQ(Order(), QStringLiteral("abe zoe"));
    // The cvar list is refilled too, with the three cvars of AddWithPlayers's reply, while it is
    // not visible.
    EXPECT_EQ(Main.CvarTreeView->RowCount(), 3);
    EXPECT_FALSE(Main.CvarTreeView->isVisible());
    SelectServer(seven);
    // Back on seven, column 1 ascending still holds, so Bob now precedes Zed by name.
    EXPECT_EQ(Order(), QStringLiteral("amy Dan2 dan10 Bob Zed carl onlooker"));
}

TEST_F(PlayerView, NoSelectedServerOrNoPlayersLeavesTheListEmpty)
{
    // A server that never got a reply: its row exists, but it has no players or cvars.
    Add("never");
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 0);
    // GetServer(0) is that one server, the only one in Servers.
    SelectServer(*Main.Servers->GetServer(0));
    EXPECT_EQ(Main.PlayerTreeView->RowCount(), 0);
    EXPECT_EQ(Main.CvarTreeView->RowCount(), 0);
}

// Draws one player cell the way the view does. It measures the content width first, then paints
// into an 80 by 20 cell at (10, 40) with the column's alignment, and returns what was recorded.
TRecordingListCanvas DrawPlayerCell(TFrmMain& AMain, TNode ANode, int AColumn)
{
    TRecordingListCanvas canvas;
    int width = 0;
    AMain.PlayerTreeViewGetNodeWidth(AMain.PlayerTreeView, canvas, ANode, AColumn, width);
    const platform::TPaintInfo info{canvas, ANode, AColumn, QRect(10, 40, 80, 20), width,
                                    AMain.PlayerTreeView->Column(AColumn).Alignment};
    AMain.PlayerTreeViewDrawNode(AMain.PlayerTreeView, info);
    return canvas;
}

// The draws DrawColoredText records for AText at (AX, AY), used as the expected value for coloured
// cells.
std::vector<TRecordingCanvas::TDrawn> Colored(int AX, int AY, const QString& AText)
{
    TRecordingCanvas canvas;
    DrawColoredText(canvas, AX, AY, AText, {cdColor, cdReplace});
    return canvas.Drawn;
}

TEST_F(PlayerView, CellsAreDrawnAtTheirAlignment)
{
    // One player whose name holds a colour code and a double blank.
    SelectServer(AddWithPlayers("one", {{"^1Ze  d", 5, 40, 1, "de"}}));
    const std::vector<TRecordingCanvas::TDrawn> plain = {{10, 40, QStringLiteral("de"), platform::clWindowText, false,
                                                          platform::TFontQuality::Default}};
    // Column 0 draws the Tld as one plain, left-aligned text in the window text colour.
    EXPECT_EQ(DrawPlayerCell(Main, 0, 0).Texts.Drawn, plain);
    // The name keeps its colour codes for DrawColoredText but loses the double blank.
    EXPECT_EQ(DrawPlayerCell(Main, 0, 1).Texts.Drawn, Colored(10, 40, QStringLiteral("^1Ze d")));
    // Right-aligned: ends at 90; "40ms" is 8 + 9 + 10 + 6 px wide in the recording canvas.
    EXPECT_EQ(DrawPlayerCell(Main, 0, 2).Texts.Drawn, Colored(90 - 33, 40, QStringLiteral("^240^7ms")));
    // Centred: 10 + half(80) − half(9), the half of 9 rounding to the even 4.
    const std::vector<TRecordingCanvas::TDrawn> score = {{46, 40, QStringLiteral("5"), platform::clWindowText, false,
                                                          platform::TFontQuality::Default}};
    EXPECT_EQ(DrawPlayerCell(Main, 0, 3).Texts.Drawn, score);
    // Team 1 is drawn as the coloured text ^1Red, in the window's own font.
    EXPECT_EQ(DrawPlayerCell(Main, 0, 4).Texts.Drawn, Colored(10, 40, QStringLiteral("^1Red")));
    EXPECT_EQ(DrawPlayerCell(Main, 0, 4).Font, Main.font());
}

TEST_F(PlayerView, RowsPastANewerReplyDrawNothingAndCompareEqual)
{
    TQuakeServer& server = AddSeven();
    SelectServer(server);
    // A reply with fewer players arrives before the list is rebuilt.
    AnswerStatus(server, "\\sv_hostname\\x\n" + Players(2, 0), 10);
    // A row past the end draws nothing, while row 1 still exists and draws its name.
    EXPECT_TRUE(DrawPlayerCell(Main, 6, 1).Texts.Drawn.empty());
    EXPECT_FALSE(DrawPlayerCell(Main, 1, 1).Texts.Drawn.empty());
    // result starts at 5 so that the expected 0 shows the comparison wrote it: a row past the end
    // compares equal.
    int result = 5;
    Main.PlayerTreeViewCompareNodes(Main.PlayerTreeView, 6, 0, 1, result);
    EXPECT_EQ(result, 0);
}

} // namespace
