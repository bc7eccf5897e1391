// SPDX-License-Identifier: GPL-2.0-or-later
// The player list of the selected server and the hidden cvar list.
#include "forms/list_cells.h"
#include "forms/main_window.h"

#include "helper/helper.h"
#include "quake/server.h"

using platform::NoColumn;
using platform::TNode;
using platform::TSortDirection;
using platform::TVirtualList;

namespace {

// The values are the positions of the columns handed to SetColumns in SetupPlayerTreeView, and
// every switch below maps a column number through them, so the two lists must keep the same order.
enum TPlayerColumn : int {
    ColumnFlag,
    ColumnName,
    ColumnPing,
    ColumnScore,
    ColumnTeam,
};

// The player at ANode while the caller holds the server's lock; nullptr when
// the reply changed and the row points past the players.
TQuakePlayer* PlayerAt(TQuakeServer& AServer, TNode ANode)
{
    // Both bounds are checked in signed 64-bit arithmetic, so node 5 on a reply with 5 players, or
    // any negative node, yields nullptr instead of an index past the vector.
    if (ANode < 0 || ANode >= std::int64_t(AServer.Players.size()))
        return nullptr;
    return AServer.Players[ANode].get();
}

} // namespace

// Rows are indexes into the Players of the server GetServer() returns for the selected row. Each
// handler below looks that server up again and takes its lock, so no player pointer is kept
// between calls.
void TFrmMain::SetupPlayerTreeView()
{
    const TSortDirection up = TSortDirection::Ascending;
    const TSortDirection down = TSortDirection::Descending;
    // Text, hint, icon, alignment, width, minimum width, first direction, clickable.
    PlayerTreeView->SetColumns({
        {tr("Flag"), tr("Flag"), IconsSmall.Icon(IconLocate), Qt::AlignLeft, 28, 28, up, true},
        {tr("Name"), {}, {}, Qt::AlignLeft, 200, 200, up, true},
        {tr("Ping"), {}, {}, Qt::AlignRight, 80, 80, up, true},
        {tr("Score"), {}, {}, Qt::AlignHCenter, 80, 80, down, true},
        {tr("Team"), {}, {}, Qt::AlignLeft, 255, 80, up, false},
    });
    // The Team column takes the width left over, down to its minimum of 80. The list opens sorted
    // by score, highest first, which is the direction the Score header's first click gives.
    PlayerTreeView->SetAutoSizeIndex(ColumnTeam);
    PlayerTreeView->SetMainColumn(ColumnName);
    PlayerTreeView->SetSortColumn(ColumnScore);
    PlayerTreeView->SetSortDirection(down);
    PlayerTreeView->SetEmptyListMessage(tr("Playerlist empty..."));

    PlayerTreeView->OnCompareNodes = [this](TVirtualList* ASender, TNode A, TNode B, int AColumn, int& AResult) {
        PlayerTreeViewCompareNodes(ASender, A, B, AColumn, AResult);
    };
    PlayerTreeView->OnDrawNode = [this](TVirtualList* ASender, const platform::TPaintInfo& AInfo) {
        PlayerTreeViewDrawNode(ASender, AInfo);
    };
    PlayerTreeView->OnGetNodeWidth = [this](TVirtualList* ASender, platform::TListCanvas& ACanvas, TNode ANode,
                                            int AColumn, int& AWidth) {
        PlayerTreeViewGetNodeWidth(ASender, ACanvas, ANode, AColumn, AWidth);
    };
    PlayerTreeView->OnHeaderClick = [this](QHeaderView* ASender, const platform::THitInfo& AHitInfo) {
        PlayerTreeViewHeaderClick(ASender, AHitInfo);
    };
    PlayerTreeView->OnGetText = [this](TVirtualList* ASender, TNode ANode, int AColumn) {
        return PlayerTreeViewGetText(ASender, ANode, AColumn);
    };
}

// The Value column absorbs the spare width, and the headers cannot be dragged into another order.
void TFrmMain::SetupCvarTreeView()
{
    // Kept for its row count only: it has no handlers and is never shown.
    CvarTreeView->SetColumns({
        {tr("Key"), {}, {}, Qt::AlignLeft, 150, 150, TSortDirection::Ascending, true},
        {tr("Value"), {}, {}, Qt::AlignLeft, 290, 10, TSortDirection::Ascending, true},
    });
    CvarTreeView->SetAutoSizeIndex(1);
    CvarTreeView->SetSortColumn(0);
    CvarTreeView->header()->setSectionsMovable(false);
    CvarTreeView->SetEmptyListMessage(tr("Cvarlist empty..."));
}

// Re-sorts with the current column and direction. UpdateNode calls it after loading a server's row
// count, and the header click calls it after changing the sort.
void TFrmMain::SortPlayers()
{
    PlayerTreeView->Sort(PlayerTreeView->SortColumn(), PlayerTreeView->SortDirection());
}

// Result starts at 0, so when no server is selected or either row is past the players, the two
// rows count as equal.
void TFrmMain::PlayerTreeViewCompareNodes(TVirtualList* Sender, TNode Node1, TNode Node2, int Column, int& Result)
{
    Result = 0;
    TQuakeServer* server = GetServer();
    if (!server)
        return;
    // A single read lock covers both lookups and every comparison, so both players come from the
    // same reply.
    platform::TReadLock lock(server->Sync);
    TQuakePlayer* p1 = PlayerAt(*server, Node1);
    TQuakePlayer* p2 = PlayerAt(*server, Node2);
    if (!p1 || !p2)
        return;
    // Teams lowest first in both directions: the sort negates for descending.
    Result = CompareInteger(p1->Team, p2->Team);
    // Example: team 1 against team 2 gives -1. In a descending sort it becomes 1 here, the sort
    // negates it back to -1, and team 1 stays above team 2.
    if (Sender->SortDirection() == TSortDirection::Descending)
        Result = -Result;
    if (Result != 0)
        return;
    switch (Column) {
    case ColumnFlag: Result = CompareNatural(p1->Tld, p2->Tld); break;
    case ColumnName: Result = CompareNatural(p1->GetName(ConfigSortSet), p2->GetName(ConfigSortSet)); break;
    case ColumnPing: Result = CompareInteger(p1->Ping, p2->Ping); break;
    case ColumnScore: Result = CompareInteger(p1->Score, p2->Score); break;
    // Reached only when the team comparison above returned 0.
    case ColumnTeam: Result = CompareInteger(p1->Team, p2->Team); break;
    default: break;
    }
}

// Only a left click on a column changes the sort. Clicking the sorted column flips its direction,
// and clicking another starts it in that column's first direction: with Score descending, a click
// on Name sorts names ascending.
void TFrmMain::PlayerTreeViewHeaderClick(QHeaderView* /*Sender*/, const platform::THitInfo& HitInfo)
{
    if (HitInfo.Column == NoColumn || HitInfo.Button != Qt::LeftButton)
        return;
    TSortDirection direction = PlayerTreeView->SortDirection() == TSortDirection::Ascending
                                   ? TSortDirection::Descending
                                   : TSortDirection::Ascending;
    if (HitInfo.Column != PlayerTreeView->SortColumn())
        direction = PlayerTreeView->Column(HitInfo.Column).FirstDirection;
    PlayerTreeView->SetSortColumn(HitInfo.Column);
    PlayerTreeView->SetSortDirection(direction);
    SortPlayers();
}

// NodeWidth is left as the caller passed it when no server is selected or the row is past the
// players.
void TFrmMain::PlayerTreeViewGetNodeWidth(TVirtualList* /*Sender*/, platform::TListCanvas& TargetCanvas, TNode Node,
                                          int Column, int& NodeWidth)
{
    TQuakeServer* server = GetServer();
    if (!server)
        return;
    platform::TReadLock lock(server->Sync);
    TQuakePlayer* player = PlayerAt(*server, Node);
    if (!player)
        return;
    // The window font is set before measuring because DrawNode paints with the same font. Each
    // column measures the same string GetText returns for it.
    TargetCanvas.SetFont(font());
    switch (Column) {
    case ColumnFlag: NodeWidth = TargetCanvas.TextWidth(player->Tld); break;
    case ColumnName: NodeWidth = TargetCanvas.TextWidth(player->GetName(ConfigSet)); break;
    case ColumnPing: NodeWidth = TargetCanvas.TextWidth(player->GetFormatedPing(PlainSet)); break;
    case ColumnScore: NodeWidth = TargetCanvas.TextWidth(QString::number(player->Score)); break;
    case ColumnTeam: NodeWidth = TargetCanvas.TextWidth(player->GetFormatedTeam(PlainSet)); break;
    default: break;
    }
}

// The canvas is prepared before the lock, which is then held for the lookup and the whole paint.
// Name, ping and team go through DrawColoredText, while flag and score are drawn as plain text.
void TFrmMain::PlayerTreeViewDrawNode(TVirtualList* /*Sender*/, const platform::TPaintInfo& PaintInfo)
{
    TQuakeServer* server = GetServer();
    if (!server)
        return;
    platform::TListCanvas& canvas = PaintInfo.Canvas;
    canvas.SetFont(font());
    const int x = CellX(PaintInfo);
    const int y = PaintInfo.ContentRect.top();
    platform::TReadLock lock(server->Sync);
    TQuakePlayer* player = PlayerAt(*server, PaintInfo.Node);
    if (!player)
        return;
    switch (PaintInfo.Column) {
    case ColumnFlag: canvas.TextOut(x, y, player->Tld); break;
    case ColumnName: DrawColoredText(canvas, x, y, player->GetName({smMultiWhiteSpace}), CellDrawModes); break;
    case ColumnPing: DrawColoredText(canvas, x, y, player->GetFormatedPing({}), CellDrawModes); break;
    case ColumnScore: canvas.TextOut(x, y, QString::number(player->Score)); break;
    case ColumnTeam: DrawColoredText(canvas, x, y, player->GetFormatedTeam({}), CellDrawModes); break;
    default: break;
    }
}

// Returns the plain text of a cell, the same strings GetNodeWidth measures. It is empty when no
// server is selected or the row is past the players.
QString TFrmMain::PlayerTreeViewGetText(TVirtualList* /*Sender*/, TNode Node, int Column)
{
    TQuakeServer* server = GetServer();
    if (!server)
        return {};
    platform::TReadLock lock(server->Sync);
    TQuakePlayer* player = PlayerAt(*server, Node);
    if (!player)
        return {};
    switch (Column) {
    case ColumnFlag: return player->Tld;
    case ColumnName: return player->GetName(ConfigSet);
    case ColumnPing: return player->GetFormatedPing(PlainSet);
    case ColumnScore: return QString::number(player->Score);
    case ColumnTeam: return player->GetFormatedTeam(PlainSet);
    default: return {};
    }
}
