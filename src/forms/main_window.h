// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "forms/image_list.h"
#include "platform/virtual_list.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class TQuakeServer;
class TQuakeServerList;
struct TConnectOwner;
struct TServerLink;

// The main window: owner of the server list and of the one setting, the game
// executable's path, and the frame around the three lists.
class TFrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // AArguments are the command-line arguments after the program's name;
    // AExecutable is the path that the URL-scheme registration starts.
    TFrmMain(QStringList AArguments, QString AExecutable);
    ~TFrmMain() override;

    // Called once by the program's entry after creation: link mode or browser mode.
    void Initialize();

    bool RegisterProtocol();
    bool ReadSettings();
    bool WriteSettings();
    void ExceptionHandler(QObject* ASender, std::exception_ptr AException);

    // Says why the game of a join did not start, then opens the settings
    // dialog; the game saved there, or nothing when it was closed.
    std::optional<QString> GameNotStarted(const QString& AProblem);
    // What a join from this window needs: the server list, the game, and
    // GameNotStarted to hear of a game that did not start.
    TConnectOwner ConnectOwner();

    // Whether the window has been closed, which ends the program, and with what status.
    bool IsClosed() const { return FClosed; }
    int ExitCode() const { return FExitCode; }

    std::unique_ptr<TQuakeServerList> Servers;
    bool FirstTime = false;
    QString QuakePath;
    // The master server of this run: the built-in one unless -master names another.
    QString MasterHost;
    std::uint16_t MasterPort = 0;
    // Workers of "Refresh all" for this run: -1 is the list's default, -threads sets it.
    std::int32_t QueryThreads = -1;
    // The update service that start-up asks; empty: no update check at all.
    QString UpdateService;

    TImageList IconsSmall{16};
    TImageList IconsBig{32};

    QToolBar* ToolBar = nullptr;
    QToolButton* RefreshButton = nullptr;
    platform::TVirtualList* ServerTreeView = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* ServerPanel = nullptr;
    QSplitter* Splitter2 = nullptr;
    platform::TVirtualList* PlayerTreeView = nullptr;
    platform::TVirtualList* CvarTreeView = nullptr;
    QStatusBar* StatusBar = nullptr;

    QMenu* RefreshPopup = nullptr;
    QMenu* ServerPopup = nullptr;
    QMenu* PlayerPopup = nullptr;

    QAction* RefreshServer = nullptr;
    QAction* RefreshServerAll = nullptr;
    QAction* JoinServer = nullptr;
    QAction* FavouriteAdd = nullptr;
    QAction* FavouriteRemove = nullptr;
    QAction* ServerProperties = nullptr;
    QAction* RemoteConsole = nullptr;
    QAction* BudddyAdd = nullptr;
    QAction* BuddyRemove = nullptr;
    QAction* PlayerKick = nullptr;
    QAction* PlayerBan = nullptr;
    QAction* OpenSettings = nullptr;
    QList<QAction*> ActionList;

    // --- Server list (forms/server_view.cpp) ---
    // The server of ANode; with no row given, of the selected row.
    TQuakeServer* GetServer(platform::TNode ANode = platform::NoNode);
    // The row of AServer; with no server given, the selected row.
    platform::TNode GetNode(TQuakeServer* AServer = nullptr);
    platform::TNode AddServer(TQuakeServer* AServer);
    void OnServer(TQuakeServer* Sender, TQuakeServer* Server);
    void UpdateNode(platform::TNode ANode, bool ForceSelect);
    void SortServers();

    void ServerTreeViewCompareNodes(platform::TVirtualList* Sender, platform::TNode Node1, platform::TNode Node2,
                                    int Column, int& Result);
    void ServerTreeViewDrawNode(platform::TVirtualList* Sender, const platform::TPaintInfo& PaintInfo);
    void ServerTreeViewFocusChanged(platform::TVirtualList* Sender, platform::TNode Node, int Column);
    void ServerTreeViewGetNodeWidth(platform::TVirtualList* Sender, platform::TListCanvas& TargetCanvas,
                                    platform::TNode Node, int Column, int& NodeWidth);
    void ServerTreeViewHeaderClick(QHeaderView* Sender, const platform::THitInfo& HitInfo);
    void ServerTreeViewIncrementalSearch(platform::TVirtualList* Sender, platform::TNode Node,
                                         const QString& SearchText, int& Result);
    QString ServerTreeViewGetText(platform::TVirtualList* Sender, platform::TNode Node, int Column);
    QString ServerTreeViewGetDescription(platform::TVirtualList* Sender, platform::TNode Node, int Column);

    // --- Player and cvar lists (forms/player_view.cpp) ---
    void SortPlayers();

    void PlayerTreeViewCompareNodes(platform::TVirtualList* Sender, platform::TNode Node1, platform::TNode Node2,
                                    int Column, int& Result);
    void PlayerTreeViewDrawNode(platform::TVirtualList* Sender, const platform::TPaintInfo& PaintInfo);
    void PlayerTreeViewGetNodeWidth(platform::TVirtualList* Sender, platform::TListCanvas& TargetCanvas,
                                    platform::TNode Node, int Column, int& NodeWidth);
    void PlayerTreeViewHeaderClick(QHeaderView* Sender, const platform::THitInfo& HitInfo);
    QString PlayerTreeViewGetText(platform::TVirtualList* Sender, platform::TNode Node, int Column);

    // The enable rule of the server actions; run whenever the application falls idle.
    void ActionListUpdate();
    void RefreshServerExecute(QObject* ASender);
    void RefreshServerAllExecute(QObject* ASender);
    // Also what a double click in the server list runs, whatever the action's state.
    void JoinServerExecute(QObject* ASender);
    void FavouriteAddExecute(QObject* ASender);
    void FavouriteRemoveExecute(QObject* ASender);
    void OpenSettingsExecute(QObject* ASender);

protected:
    void closeEvent(QCloseEvent* AEvent) override;

    void FormCreate();
    void FormClose();
    void FormDestroy();

private:
    void CreateActions();
    void CreateFrame();
    void SetupServerTreeView();
    void SetupPlayerTreeView();
    void SetupCvarTreeView();
    void ConnectActions();
    // Each worker of "Refresh all" reports here once the list is worked through.
    void RefreshServerAllFinished();
    void SetFavourite(bool AFavourite);
    QAction* AddAction(const char* AName, const char* ACategory, const QString& ACaption,
                       const QString& AHint, int AIcon);
    void ShowProblem(const QString& AProblem);
    // Shows AProblem and closes the window with a failure status.
    void Refuse(const QString& AProblem);
    // Joins the server of a link, then closes the window.
    void JoinLink(const TServerLink& ALink);

    QStringList FArguments;
    QString FExecutable;
    bool FClosed = false;
    int FExitCode = 0;
    bool FHandlerInstalled = false;
    bool FSortPending = false;
};
