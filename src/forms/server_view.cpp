// SPDX-License-Identifier: GPL-2.0-or-later
// The server list: one row per server of Servers, every cell read afresh.
#include "forms/list_cells.h"
#include "forms/main_window.h"

#include "helper/helper.h"
#include "quake/server_list.h"

#include <QAction>

#include <algorithm>
#include <cmath>

using platform::NoColumn;
using platform::NoNode;
using platform::TNode;
using platform::TSortDirection;
using platform::TVirtualList;

namespace {

// Column positions as handed to SetColumns in SetupServerTreeView, and every switch below relies
// on that order. Location has a case only in the width handler, so it compares as equal, draws
// nothing and has no text.
enum TServerColumn : int {
    ColumnPunkBuster,
    ColumnPassword,
    ColumnFavourite,
    ColumnLocation,
    ColumnName,
    ColumnPing,
    ColumnPlayer,
    ColumnMap,
    ColumnGametype,
    ColumnConfig,
    ColumnAddress,
};

// Orders false before true: Compare(false, true) is -1, Compare(true, false) is 1, and equal
// values give 0.
int Compare(bool A, bool B)
{
    return int(A) - int(B);
}

int CompareValue(double A, double B)
{
    // The tolerance is one part in 10^12 of the smaller magnitude, with 1e-12 as a floor. For 100
    // and 100.00000000001 the tolerance is 1e-10 and the difference is 1e-11, so the pings count
    // as equal.
    const double epsilon = std::max(1e-12, std::min(std::fabs(A), std::fabs(B)) * 1e-12);
    if (std::fabs(A - B) <= epsilon)
        return 0;
    return A < B ? -1 : 1;
}

} // namespace

// Rows are indexes into Servers->Servers, and each handler resolves its row through GetServer and
// reads that server afresh.
void TFrmMain::SetupServerTreeView()
{
    using platform::TVirtualColumn;
    const auto icon = [this](int AIndex) { return IconsSmall.Icon(AIndex); };
    const TSortDirection up = TSortDirection::Ascending;
    const TSortDirection down = TSortDirection::Descending;
    // Text, hint, icon, alignment, width, minimum width, first direction, clickable.
    ServerTreeView->SetColumns({
        {tr("PunkBuster"), tr("PunkBuster"), icon(IconShield), Qt::AlignHCenter, 28, 28, down, true},
        {tr("Password"), tr("Password"), icon(IconKey), Qt::AlignHCenter, 28, 28, down, true},
        {tr("Favourite"), tr("Favourite"), icon(IconHeart), Qt::AlignHCenter, 28, 28, down, false},
        {tr("Location"), tr("Location"), icon(IconLocate), Qt::AlignHCenter, 28, 28, up, true},
        {tr("Name"), {}, {}, Qt::AlignLeft, 500, 200, up, true},
        {tr("Ping"), {}, {}, Qt::AlignRight, 80, 80, up, true},
        {tr("Player"), {}, {}, Qt::AlignHCenter, 80, 80, down, true},
        {tr("Map"), {}, {}, Qt::AlignLeft, 150, 100, up, true},
        {tr("Gametype"), {}, {}, Qt::AlignLeft, 100, 100, up, true},
        {tr("Config"), {}, {}, Qt::AlignLeft, 200, 100, up, true},
        {tr("Address"), {}, {}, Qt::AlignLeft, 100, 100, up, true},
    });
    // The Address column fills the spare width. The list opens sorted by player count, most first,
    // which is the direction the Player header's first click gives.
    ServerTreeView->SetAutoSizeIndex(ColumnAddress);
    ServerTreeView->SetMainColumn(ColumnName);
    ServerTreeView->SetSortColumn(ColumnPlayer);
    ServerTreeView->SetSortDirection(down);
    ServerTreeView->SetEmptyListMessage(tr("Serverlist empty..."));

    ServerTreeView->OnCompareNodes = [this](TVirtualList* ASender, TNode A, TNode B, int AColumn, int& AResult) {
        ServerTreeViewCompareNodes(ASender, A, B, AColumn, AResult);
    };
    ServerTreeView->OnDrawNode = [this](TVirtualList* ASender, const platform::TPaintInfo& AInfo) {
        ServerTreeViewDrawNode(ASender, AInfo);
    };
    ServerTreeView->OnFocusChanged = [this](TVirtualList* ASender, TNode ANode, int AColumn) {
        ServerTreeViewFocusChanged(ASender, ANode, AColumn);
    };
    ServerTreeView->OnGetNodeWidth = [this](TVirtualList* ASender, platform::TListCanvas& ACanvas, TNode ANode,
                                            int AColumn, int& AWidth) {
        ServerTreeViewGetNodeWidth(ASender, ACanvas, ANode, AColumn, AWidth);
    };
    ServerTreeView->OnHeaderClick = [this](QHeaderView* ASender, const platform::THitInfo& AHitInfo) {
        ServerTreeViewHeaderClick(ASender, AHitInfo);
    };
    ServerTreeView->OnIncrementalSearch = [this](TVirtualList* ASender, TNode ANode, const QString& AText,
                                                 int& AResult) {
        ServerTreeViewIncrementalSearch(ASender, ANode, AText, AResult);
    };
    ServerTreeView->OnGetText = [this](TVirtualList* ASender, TNode ANode, int AColumn) {
        return ServerTreeViewGetText(ASender, ANode, AColumn);
    };
    ServerTreeView->OnGetDescription = [this](TVirtualList* ASender, TNode ANode, int AColumn) {
        return ServerTreeViewGetDescription(ASender, ANode, AColumn);
    };
    // Directly, not through the action: the enable rule may not have run since
    // the click or key that selected the row.
    const auto join = [this] { JoinServerExecute(ServerTreeView); };
    ServerTreeView->OnDblClick = join;
    ServerTreeView->OnReturnKey = join;
}

// NoNode means the first selected row. The result is nullptr when nothing is selected or the list
// is gone; otherwise it is whatever Servers->GetServer returns for that index.
TQuakeServer* TFrmMain::GetServer(TNode ANode)
{
    if (ANode == NoNode)
        ANode = ServerTreeView->GetFirstSelected();
    if (ANode == NoNode || !Servers)
        return nullptr;
    return Servers->GetServer(ANode);
}

// Without a server it returns the first selected row. Otherwise it searches the list under its
// read lock for the entry owning AServer and uses that entry's position as the node.
TNode TFrmMain::GetNode(TQuakeServer* AServer)
{
    if (!AServer)
        return ServerTreeView->GetFirstSelected();
    if (!Servers)
        return NoNode;
    TNode index = NoNode;
    {
        platform::TReadLock lock(Servers->Sync);
        const auto& servers = Servers->Servers;
        const auto found = std::find_if(servers.begin(), servers.end(),
                                        [AServer](const auto& AEntry) { return AEntry.get() == AServer; });
        if (found != servers.end())
            index = TNode(found - servers.begin());
    }
    // The index is returned only when the view gives it a position of 0 or more; a server not
    // found in the list stays NoNode.
    return ServerTreeView->PositionOf(index) >= 0 ? index : NoNode;
}

// Called from OnServer for each reply a full refresh receives, and after a single server's
// refresh. It returns the server's row, or NoNode when there is none.
TNode TFrmMain::AddServer(TQuakeServer* AServer)
{
    // Servers is gone or empty only while the window is being destroyed.
    if (!Servers || Servers->ServerCount() == 0)
        return NoNode;
    // The row count is raised to the list's size before GetNode, so a server just added to the
    // list already has a row for PositionOf to find.
    ServerTreeView->SetRowCount(Servers->ServerCount());
    const TNode node = GetNode(AServer);
    UpdateNode(node, false);
    return node;
}

void TFrmMain::OnServer(TQuakeServer* /*Sender*/, TQuakeServer* Server)
{
    AddServer(Server);
}

// Every call repaints the row. The rest runs only for the selected row or a forced selection: it
// scrolls to the row, selects it if forced, and reloads the player and cvar lists for that server.
void TFrmMain::UpdateNode(TNode ANode, bool ForceSelect)
{
    if (ANode == NoNode)
        return;
    ServerTreeView->RepaintNode(ANode);
    if (!ForceSelect && !ServerTreeView->IsSelected(ANode))
        return;
    ServerTreeView->ScrollIntoView(ANode);
    if (ForceSelect)
        ServerTreeView->Select(ANode);
    // Both lists are emptied first, so they stay empty rather than showing the old server's rows
    // if the lookup below fails.
    PlayerTreeView->SetRowCount(0);
    CvarTreeView->SetRowCount(0);
    TQuakeServer* server = GetServer(ANode);
    if (!server)
        return;
    // The counts come from the server's current reply, and the players are then re-sorted with the
    // current settings.
    PlayerTreeView->SetRowCount(server->PlayerCount());
    CvarTreeView->SetRowCount(server->CvarCount());
    SortPlayers();
}

void TFrmMain::SortServers()
{
    // Called from the header click, after a full refresh ends and when a favourite changes, since
    // each of these can move rows.
    ServerTreeView->Sort(ServerTreeView->SortColumn(), ServerTreeView->SortDirection());
}

void TFrmMain::ServerTreeViewCompareNodes(TVirtualList* Sender, TNode Node1, TNode Node2, int Column, int& Result)
{
    // Rows that resolve to no server compare as equal.
    TQuakeServer* s1 = GetServer(Node1);
    TQuakeServer* s2 = GetServer(Node2);
    if (!s1 || !s2) {
        Result = 0;
        return;
    }
    const bool descending = Sender->SortDirection() == TSortDirection::Descending;
    // Answering servers first and favourites first in both directions; the
    // sort negates for descending, so these results are negated beforehand.
    Result = Compare(s1->IsTimeout(), s2->IsTimeout());
    if (Result != 0) {
        // Example: a timed-out server against an answering one gives 1. A descending sort turns it
        // into -1 here and negates it back to 1, so the timed-out server stays below.
        if (descending)
            Result = -Result;
        return;
    }
    Result = Compare(s1->IsFavourite(), s2->IsFavourite());
    if (Result != 0) {
        // A favourite against a non-favourite gives 1, which is negated to -1 for ascending and
        // puts the favourite first. Descending keeps 1, which the sort turns into -1, so
        // favourites lead there too.
        if (!descending)
            Result = -Result;
        return;
    }
    switch (Column) {
    case ColumnPunkBuster: Result = Compare(s1->IsPunkBuster(), s2->IsPunkBuster()); break;
    case ColumnPassword: Result = Compare(s1->IsPassword(), s2->IsPassword()); break;
    // Reached only when the favourite comparison above returned 0.
    case ColumnFavourite: Result = Compare(s1->IsFavourite(), s2->IsFavourite()); break;
    case ColumnName: Result = CompareNatural(s1->GetServerName(SortSet), s2->GetServerName(SortSet)); break;
    case ColumnPing: {
        double ping1, ping2;
        {
            // Each ping is read under its own server's lock, one after the other, so two server
            // locks are never held at once here.
            platform::TReadLock lock(s1->Sync);
            ping1 = s1->Ping;
        }
        {
            platform::TReadLock lock(s2->Sync);
            ping2 = s2->Ping;
        }
        Result = CompareValue(ping1, ping2);
        break;
    }
    case ColumnPlayer: Result = CompareInteger(s1->GetPlayers(), s2->GetPlayers()); break;
    case ColumnMap: Result = CompareNatural(s1->GetMapName(), s2->GetMapName()); break;
    case ColumnGametype: Result = CompareNatural(s1->GetGameType(), s2->GetGameType()); break;
    case ColumnConfig: {
        const QString config1 = s1->GetConfigName(ConfigSortSet);
        const QString config2 = s2->GetConfigName(ConfigSortSet);
        // The natural comparison is overridden when exactly one name is empty. Example: an empty
        // configuration against "ffa" gives 1 ascending, so the empty one sorts after. Descending
        // gives -1, which the sort negates to 1, so it still sorts after.
        Result = CompareNatural(config1, config2);
        // Servers without a configuration go last in both directions.
        if (config1.isEmpty() && !config2.isEmpty())
            Result = descending ? -1 : 1;
        else if (!config1.isEmpty() && config2.isEmpty())
            Result = descending ? 1 : -1;
        break;
    }
    case ColumnAddress: Result = CompareNatural(s1->GetHostName(), s2->GetHostName()); break;
    default: Result = 0; break;
    }
}

// Same rule as the player list: only left clicks count. The sorted column toggles, and another
// column starts in its first direction, so clicking Ping while Player sorts descending sorts pings
// ascending.
void TFrmMain::ServerTreeViewHeaderClick(QHeaderView* /*Sender*/, const platform::THitInfo& HitInfo)
{
    if (HitInfo.Column == NoColumn || HitInfo.Button != Qt::LeftButton)
        return;
    TSortDirection direction = ServerTreeView->SortDirection() == TSortDirection::Ascending
                                   ? TSortDirection::Descending
                                   : TSortDirection::Ascending;
    if (HitInfo.Column != ServerTreeView->SortColumn())
        direction = ServerTreeView->Column(HitInfo.Column).FirstDirection;
    ServerTreeView->SetSortColumn(HitInfo.Column);
    ServerTreeView->SetSortDirection(direction);
    SortServers();
}

// Unknown and timed-out servers get 1, so they never compare equal to the search text. Otherwise
// the sort name is cut to the typed length first: typing "qu" compares "qu" with the first two
// characters of the name.
void TFrmMain::ServerTreeViewIncrementalSearch(TVirtualList* /*Sender*/, TNode Node, const QString& SearchText,
                                               int& Result)
{
    TQuakeServer* server = GetServer(Node);
    if (!server || server->IsTimeout()) {
        Result = 1;
        return;
    }
    Result = CompareNatural(server->GetServerName(SortSet).left(SearchText.size()), SearchText);
}

// Moving the focus selects the row and loads its players and cvars.
void TFrmMain::ServerTreeViewFocusChanged(TVirtualList* /*Sender*/, TNode Node, int /*Column*/)
{
    UpdateNode(Node, true);
}

// The four icon columns report the fixed icon width. The text columns measure the plain forms of
// their strings with the window font, and NodeWidth stays unchanged when the row has no server.
void TFrmMain::ServerTreeViewGetNodeWidth(TVirtualList* /*Sender*/, platform::TListCanvas& TargetCanvas, TNode Node,
                                          int Column, int& NodeWidth)
{
    TQuakeServer* server = GetServer(Node);
    if (!server)
        return;
    TargetCanvas.SetFont(font());
    switch (Column) {
    case ColumnPunkBuster:
    case ColumnPassword:
    case ColumnFavourite:
    case ColumnLocation: NodeWidth = IconWidth; break;
    case ColumnName: NodeWidth = TargetCanvas.TextWidth(server->GetServerName(MeasureSet)); break;
    case ColumnPing: NodeWidth = TargetCanvas.TextWidth(server->GetFormatedPing(PlainSet)); break;
    case ColumnPlayer: NodeWidth = TargetCanvas.TextWidth(server->GetFormatedPlayers(PlainSet)); break;
    case ColumnMap: NodeWidth = TargetCanvas.TextWidth(server->GetMapName()); break;
    case ColumnGametype: NodeWidth = TargetCanvas.TextWidth(server->GetGameType()); break;
    case ColumnConfig: NodeWidth = TargetCanvas.TextWidth(server->GetConfigName(ConfigSet)); break;
    case ColumnAddress: NodeWidth = TargetCanvas.TextWidth(server->GetHostName()); break;
    default: break;
    }
}

void TFrmMain::ServerTreeViewDrawNode(TVirtualList* /*Sender*/, const platform::TPaintInfo& PaintInfo)
{
    TQuakeServer* server = GetServer(PaintInfo.Node);
    if (!server)
        return;
    platform::TListCanvas& canvas = PaintInfo.Canvas;
    canvas.SetFont(font());
    // One reply for the whole cell; the accessors take this lock again.
    platform::TReadLock lock(server->Sync);
    const bool timeout = server->IsTimeout();
    // A timed-out server is painted in the button shadow colour. Its name and ping are drawn as
    // plain text, and its player count and game type are not drawn at all.
    if (timeout)
        canvas.SetFontColor(platform::clBtnShadow);
    const int x = CellX(PaintInfo);
    const int y = PaintInfo.ContentRect.top();
    switch (PaintInfo.Column) {
    case ColumnPunkBuster:
        if (server->IsPunkBuster())
            canvas.Draw(x, y + IconDrop, IconsSmall.Pixmap(IconShield));
        break;
    case ColumnPassword:
        if (server->IsPassword())
            canvas.Draw(x, y + IconDrop, IconsSmall.Pixmap(IconKey));
        break;
    case ColumnFavourite:
        // The flag is read directly here, under the lock held above.
        if (server->Favourite)
            canvas.Draw(x, y + IconDrop, IconsSmall.Pixmap(IconHeart));
        break;
    case ColumnName:
        if (timeout)
            canvas.TextOut(x, y, server->GetServerName(MeasureSet));
        else
            DrawColoredText(canvas, x, y, server->GetServerName(NameDrawSet), CellDrawModes);
        break;
    case ColumnPing:
        if (timeout)
            canvas.TextOut(x, y, server->GetFormatedPing(PlainSet));
        else
            DrawColoredText(canvas, x, y, server->GetFormatedPing({}), CellDrawModes);
        break;
    case ColumnPlayer:
        if (!timeout)
            DrawColoredText(canvas, x, y, server->GetFormatedPlayers({}), CellDrawModes);
        break;
    case ColumnMap: canvas.TextOut(x, y, server->GetMapName()); break;
    case ColumnGametype:
        if (!timeout)
            canvas.TextOut(x, y, server->GetGameType());
        break;
    case ColumnConfig: canvas.TextOut(x, y, server->GetConfigName(ConfigSet)); break;
    case ColumnAddress: canvas.TextOut(x, y, server->GetHostName()); break;
    default: break;
    }
}

// Text is empty for a missing server, and for the player count and game type of a timed-out
// server, matching the cells the paint handler leaves blank. The flag columns give their caption
// only when the flag is set.
QString TFrmMain::ServerTreeViewGetText(TVirtualList* /*Sender*/, TNode Node, int Column)
{
    TQuakeServer* server = GetServer(Node);
    if (!server)
        return {};
    platform::TReadLock lock(server->Sync);
    const bool timeout = server->IsTimeout();
    switch (Column) {
    case ColumnPunkBuster: return server->IsPunkBuster() ? tr("PunkBuster") : QString();
    case ColumnPassword: return server->IsPassword() ? tr("Password") : QString();
    case ColumnFavourite: return server->Favourite ? tr("Favourite") : QString();
    case ColumnName: return server->GetServerName(MeasureSet);
    case ColumnPing: return server->GetFormatedPing(PlainSet);
    case ColumnPlayer: return timeout ? QString() : server->GetFormatedPlayers(PlainSet);
    case ColumnMap: return server->GetMapName();
    case ColumnGametype: return timeout ? QString() : server->GetGameType();
    case ColumnConfig: return server->GetConfigName(ConfigSet);
    case ColumnAddress: return server->GetHostName();
    default: return {};
    }
}

// Returns the hint for a cell: a sentence for each set flag, and for a timed-out server's name,
// the host that gave no answer. Every other cell has no hint.
QString TFrmMain::ServerTreeViewGetDescription(TVirtualList* /*Sender*/, TNode Node, int Column)
{
    TQuakeServer* server = GetServer(Node);
    if (!server)
        return {};
    platform::TReadLock lock(server->Sync);
    switch (Column) {
    case ColumnPunkBuster: return server->IsPunkBuster() ? tr("Protected by PunkBuster") : QString();
    case ColumnPassword: return server->IsPassword() ? tr("Password required") : QString();
    case ColumnFavourite: return server->Favourite ? tr("Favourite server") : QString();
    // Its name is only the placeholder "noname".
    case ColumnName: return server->IsTimeout() ? tr("No answer from %1").arg(server->GetHostName()) : QString();
    default: return {};
    }
}
