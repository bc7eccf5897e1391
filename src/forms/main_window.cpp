// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/main_window.h"

#include "forms/application.h"
#include "forms/command_line.h"
#include "forms/connect_dialog.h"
#include "forms/settings_dialog.h"
#include "forms/settings_file.h"
#include "forms/update_dialog.h"
#include "platform/desktop_names.h"
#include "platform/scheme_registration.h"
#include "platform/udp_socket.h"
#include "quake/address.h"
#include "quake/server_list.h"
#include "update/update.h"

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

// Set by src/forms/CMakeLists.txt; a default here would hide a lost setting.
#if !defined(PORTOLAN_MASTER_HOST) || !defined(PORTOLAN_MASTER_PORT)
#error "PORTOLAN_MASTER_HOST and PORTOLAN_MASTER_PORT must be defined by the build"
#endif

namespace {

constexpr int ClientWidth = 1090;
constexpr int ClientHeight = 661;
constexpr int ToolBarHeight = 40;
constexpr int StatusBarHeight = 19;
constexpr int SplitterWidth = 3;
constexpr int ServerPanelHeight = 340;
constexpr int CvarListWidth = 442;
constexpr int MinimumListHeight = 100;

const char* const ErrorText = QT_TRANSLATE_NOOP(
    "TFrmMain", "An error occured!\r\n\r\nPlease submit a bug report with detailed steps to reproduce this.");

constexpr int PlacementWaitMs = 2000;
constexpr int SpareOpenFiles = 256;

// Runs the event loop until the window system shows AWindow, or ATimeoutMs pass.
void WaitUntilExposed(QWidget* AWindow, int ATimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20); // wakes the loop below while nothing else arrives
    while (!(AWindow->windowHandle() && AWindow->windowHandle()->isExposed()) && !clock.hasExpired(ATimeoutMs))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

platform::TVirtualList* CreateList(const char* AName, const QString& AAccessibleName, QWidget* AParent)
{
    auto* view = new platform::TVirtualList(AParent);
    view->setObjectName(QLatin1String(AName));
    view->setAccessibleName(AAccessibleName);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

} // namespace

TFrmMain::TFrmMain(QStringList AArguments, QString AExecutable)
{
    FArguments = std::move(AArguments);
    FExecutable = std::move(AExecutable);
    MasterHost = QStringLiteral(PORTOLAN_MASTER_HOST);
    MasterPort = PORTOLAN_MASTER_PORT;
    UpdateService = BuiltInUpdateService();

    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(tr("Portolan Alpha"));
    setWindowIcon(ApplicationIcon());
    CreateActions();
    CreateFrame();
    ConnectActions();
    // The position is left to the window manager.
    resize(ClientWidth, ClientHeight);
    FormCreate();
}

TFrmMain::~TFrmMain()
{
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()); app && FHandlerInstalled)
        app->SetOnException({});
    FormDestroy();
}

QAction* TFrmMain::AddAction(const char* AName, const char* ACategory, const QString& ACaption,
                             const QString& AHint, int AIcon)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QLatin1String(AName));
    action->setProperty("category", QLatin1String(ACategory));
    // Hints are tool tips only: nothing is ever written to the status bar.
    if (!AHint.isEmpty())
        action->setToolTip(AHint);
    if (AIcon >= 0)
        action->setIcon(CombinedIcon(IconsSmall, IconsBig, AIcon));
    // Added to the window so that shortcuts work while it is active.
    addAction(action);
    ActionList.append(action);
    return action;
}

void TFrmMain::CreateActions()
{
    RefreshServer = AddAction("RefreshServer", "Server", tr("Refresh"),
                              tr("Refresh server"), IconUpdate);
    RefreshServer->setShortcut(QKeySequence(Qt::Key_F5));
    RefreshServerAll = AddAction("RefreshServerAll", "Server", tr("Refresh all"),
                                 tr("Refresh all servers"), IconUpdate);
    RefreshServerAll->setShortcut(QKeySequence(Qt::Key_F6));
    JoinServer = AddAction("JoinServer", "Server", tr("Join server"),
                           tr("Connect to the server"), IconWalk);
    FavouriteAdd = AddAction("FavouriteAdd", "Server", tr("Add to favourites"), {}, IconHeartAdd);
    FavouriteRemove = AddAction("FavouriteRemove", "Server", tr("Remove from favourites"), {},
                                IconHeartDelete);
    ServerProperties = AddAction("ServerProperties", "Server", tr("Server Properties"), {},
                                 IconSettingTools);
    RemoteConsole = AddAction("RemoteConsole", "Server", tr("Remote Console"), {},
                              IconBlackboardDrawing);
    BudddyAdd = AddAction("BudddyAdd", "Player", tr("Add Buddy"), {}, IconUserAdd);
    BuddyRemove = AddAction("BuddyRemove", "Player", tr("Remove Buddy"), {}, IconUserDelete);
    PlayerKick = AddAction("PlayerKick", "Player", tr("Kick"), {}, -1);
    PlayerBan = AddAction("PlayerBan", "Player", tr("Ban"), {}, -1);
    OpenSettings = AddAction("OpenSettings", "Settings", QStringLiteral("OpenSettings"),
                             tr("Edit settings"), IconSettingTools);
    // Qt's generic Linux theme has no preferences key, so Ctrl+, is set here;
    // a desktop that has its own keeps it too.
    QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
        if (!settingsKeys.contains(key))
            settingsKeys.append(key);
    }
    OpenSettings->setShortcuts(settingsKeys);

    // These have a caption and an icon but nothing to do yet.
    for (QAction* action : {ServerProperties, RemoteConsole, BudddyAdd, BuddyRemove, PlayerKick, PlayerBan})
        action->setEnabled(false);

    RefreshPopup = new QMenu(this);
    RefreshPopup->setObjectName(QStringLiteral("RefreshPopup"));
    RefreshPopup->addActions({RefreshServer, RefreshServerAll});

    ServerPopup = new QMenu(this);
    ServerPopup->setObjectName(QStringLiteral("ServerPopup"));
    ServerPopup->addAction(JoinServer);
    ServerPopup->addSeparator();
    ServerPopup->addActions({RefreshServer, RefreshServerAll});
    ServerPopup->addSeparator();
    ServerPopup->addActions({FavouriteAdd, FavouriteRemove});
    ServerPopup->addSeparator();
    ServerPopup->addActions({RemoteConsole, ServerProperties});

    PlayerPopup = new QMenu(this);
    PlayerPopup->setObjectName(QStringLiteral("PlayerPopup"));
    PlayerPopup->addActions({BudddyAdd, BuddyRemove});
    PlayerPopup->addSeparator();
    PlayerPopup->addActions({PlayerKick, PlayerBan});
}

void TFrmMain::CreateFrame()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setFixedHeight(ToolBarHeight);
    ToolBar->setStyleSheet(QStringLiteral("QToolBar { border: none; border-bottom: 1px solid palette(mid); }"));
    addToolBar(Qt::TopToolBarArea, ToolBar);

    ToolBar->addAction(RefreshServerAll);
    ToolBar->addAction(JoinServer);
    QAction* separator = ToolBar->addSeparator();
    ToolBar->addAction(OpenSettings);

    RefreshButton = qobject_cast<QToolButton*>(ToolBar->widgetForAction(RefreshServerAll));
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RefreshButton->setMenu(RefreshPopup);
    RefreshButton->setPopupMode(QToolButton::MenuButtonPopup);
    for (QAction* action : {RefreshServerAll, JoinServer, OpenSettings}) {
        QWidget* button = ToolBar->widgetForAction(action);
        button->setFixedHeight(38);
        button->setMinimumWidth(39);
    }
    ToolBar->widgetForAction(JoinServer)->setFixedWidth(39);
    ToolBar->widgetForAction(OpenSettings)->setFixedWidth(39);
    // The caption is the action's internal name; screen readers say this.
    ToolBar->widgetForAction(OpenSettings)->setAccessibleName(tr("Settings"));
    ToolBar->widgetForAction(separator)->setFixedWidth(8);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(SplitterWidth);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);

    ServerTreeView = CreateList("ServerTreeView", tr("Servers"), Splitter1);
    ServerTreeView->setMinimumHeight(MinimumListHeight);
    SetupServerTreeView();
    connect(ServerTreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { ServerPopup->popup(ServerTreeView->viewport()->mapToGlobal(APos)); });

    ServerPanel = new QWidget(Splitter1);
    ServerPanel->setObjectName(QStringLiteral("ServerPanel"));
    ServerPanel->setMinimumHeight(MinimumListHeight);
    auto* panelLayout = new QVBoxLayout(ServerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, ServerPanel);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(SplitterWidth);
    Splitter2->setOpaqueResize(true);
    Splitter2->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter2);

    PlayerTreeView = CreateList("PlayerTreeView", tr("Players"), Splitter2);
    SetupPlayerTreeView();
    connect(PlayerTreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { PlayerPopup->popup(PlayerTreeView->viewport()->mapToGlobal(APos)); });
    CvarTreeView = CreateList("CvarTreeView", tr("Server variables"), Splitter2);
    SetupCvarTreeView();
    CvarTreeView->hide();
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // Kept by the splitter for when the cvar list is shown.
    Splitter2->setSizes({ClientWidth - SplitterWidth - CvarListWidth, CvarListWidth});

    // The server list takes every change of the window's height.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    const int listHeight = ClientHeight - ToolBarHeight - StatusBarHeight - SplitterWidth - ServerPanelHeight;
    Splitter1->setSizes({listHeight, ServerPanelHeight});
    setCentralWidget(Splitter1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(StatusBarHeight);
    setStatusBar(StatusBar);
}

void TFrmMain::FormCreate()
{
    setFont(QApplication::font());
}

void TFrmMain::Initialize()
{
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        app->SetOnException([this](QObject* ASender, std::exception_ptr AException) {
            ExceptionHandler(ASender, AException);
        });
        FHandlerInstalled = true;
    }
    Servers = std::make_unique<TQuakeServerList>();
    FirstTime = !ReadSettings();

    // The menu entry starts "portolan -url %u", and a launcher drops %u when it
    // has no link to hand over: a "-url" with nothing after it is a start from
    // the menu, and the browser comes up.
    const std::optional<QString> link = SwitchArgument(FArguments, QStringLiteral("-url"));
    if (link && !IsSwitchWithoutArgument(FArguments, QStringLiteral("-url"))) {
        QString problem;
        const std::optional<TServerLink> server = ReadServerLink(*link, problem);
        if (!server) {
            Refuse(problem);
            return;
        }
        // The game would read what follows a semicolon or a quote in its
        // command line as console commands of the link's choosing.
        if (!TFrmConnect::IsSafePassword(server->Password)) {
            Refuse(tr("The password of the server link holds a double quote, a semicolon or a control "
                      "character, which the game would take for commands. Nothing was started."));
            return;
        }
        // The game's command line cannot carry a "+": it would join with another password.
        if (server->Password.contains(QLatin1Char('+'))) {
            Refuse(tr("The password of the server link holds a \"+\", which the game's command line cannot "
                      "carry. Nothing was started."));
            return;
        }
        JoinLink(*server);
        return;
    }

    if (const std::optional<QString> master = SwitchArgument(FArguments, QStringLiteral("-master"))) {
        const std::optional<TServerAddress> address = ParseServerAddress(*master, PORTOLAN_MASTER_PORT);
        if (!address) {
            Refuse(tr("The master server \"%1\" is not a host with an optional port from 1 to 65535.")
                       .arg(*master));
            return;
        }
        MasterHost = address->Host;
        MasterPort = address->Port;
    }

    if (const std::optional<QString> threads = SwitchArgument(FArguments, QStringLiteral("-threads"))) {
        const std::optional<std::int32_t> count = QueryThreadCount(*threads);
        if (!count) {
            Refuse(tr("The thread count \"%1\" is not a number from 1 to %2.")
                       .arg(*threads)
                       .arg(MaxQueryThreads));
            return;
        }
        QueryThreads = *count;
        // Every worker holds a socket while it waits; the rest is Qt's and the other queries'.
        platform::AllowOpenFiles(static_cast<std::uint64_t>(QueryThreads) + SpareOpenFiles);
    }

    RegisterProtocol();
    show();
    if (!QFileInfo(QuakePath).isFile()) {
        // Centred on the main window only once the window manager has placed it.
        WaitUntilExposed(this, PlacementWaitMs);
        TFrmSettings::Create(this);
    }
    RefreshServerAll->trigger();
    if (!UpdateService.isEmpty()) {
        TUpdateTarget target = TUpdateTarget::Running();
        target.BaseURL = UpdateService;
        TFrmUpdate::Create(this, target);
    }
}

void TFrmMain::ShowProblem(const QString& AProblem)
{
    // Over the main window when it is on screen; in link mode it never is.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Portolan"), AProblem, QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.setObjectName(QStringLiteral("ProblemBox"));
    // Problems quote links and paths, which must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TFrmMain::Refuse(const QString& AProblem)
{
    ShowProblem(AProblem);
    FExitCode = 1;
    close();
}

void TFrmMain::JoinLink(const TServerLink& ALink)
{
    // A link may be a new player's very first step, before any game is
    // chosen: the settings are the way on, and closing them gives up.
    bool givenUp = false;
    TConnectOwner owner = ConnectOwner();
    owner.OnGameNotStarted = [this, &givenUp](const QString& AProblem) {
        const std::optional<QString> game = GameNotStarted(AProblem);
        givenUp = !game;
        return game;
    };
    new TFrmConnect(std::move(owner), ALink.Host, ALink.Port, ALink.Password);
    if (givenUp)
        FExitCode = 1;
    close();
}

std::optional<QString> TFrmMain::GameNotStarted(const QString& AProblem)
{
    ShowProblem(AProblem);
    if (!TFrmSettings::Create(this))
        return std::nullopt;
    return QuakePath;
}

TConnectOwner TFrmMain::ConnectOwner()
{
    return {Servers.get(), QuakePath, [this](const QString& AProblem) { return GameNotStarted(AProblem); }};
}

bool TFrmMain::RegisterProtocol()
{
    platform::TSchemeHandler handler;
    handler.Scheme = QStringLiteral("portolan");
    handler.Name = QStringLiteral("Portolan");
    handler.Comment = QStringLiteral("Portolan Thunderstrike Server Browser");
    handler.Executable = FExecutable;
    handler.Switch = QStringLiteral("-url");
    handler.Icon = QLatin1String(platform::AppId);
    handler.DesktopFileName = QLatin1String(platform::LinkEntryFileName);
    handler.FormerDesktopFileName = QLatin1String(platform::FormerLinkEntryFileName);
    return platform::RegisterSchemeHandler(handler);
}

bool TFrmMain::ReadSettings()
{
    return ReadSettingsFile(SettingsFileName(), QuakePath);
}

bool TFrmMain::WriteSettings()
{
    return WriteSettingsFile(SettingsFileName(), QuakePath);
}

void TFrmMain::ExceptionHandler(QObject* /*ASender*/, std::exception_ptr /*AException*/)
{
    // The exception's own message is deliberately not shown.
    QMessageBox box(QMessageBox::Critical, tr("Error"), tr(ErrorText));
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.addButton(tr("Close"), QMessageBox::RejectRole);
    box.exec();
}

void TFrmMain::closeEvent(QCloseEvent* AEvent)
{
    FormClose();
    FClosed = true;
    QMainWindow::closeEvent(AEvent);
}

void TFrmMain::FormClose()
{
    WriteSettings();
}

void TFrmMain::FormDestroy()
{
    // Servers is empty before the list goes, so that results its workers hand
    // over while it waits for them are dropped.
    std::unique_ptr<TQuakeServerList> servers = std::move(Servers);
    servers.reset();
}
