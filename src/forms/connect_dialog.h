// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TQuakeServer;
class TQuakeServerList;

// What the window that starts a join lends the connect dialog.
struct TConnectOwner
{
    // Where a server named by host and port is looked up, or added.
    TQuakeServerList* Servers = nullptr;
    QString QuakePath;
    // Told why the game did not start; answers the game the player has chosen
    // since, which the join then starts, or nothing to give the join up.
    std::function<std::optional<QString>(const QString& AProblem)> OnGameNotStarted;
};

// Joins one game server. The whole join runs inside the constructor: a
// joinable server is joined at once without the dialog ever showing;
// otherwise the dialog shows why, polls the server every 2000 ms and joins as
// soon as it can, or when the user forces it. The object frees itself once
// control is back in the event loop, so callers keep no pointer to it.
//
// The dialog is a top-level window of its own (no parent widget), so it has a
// task-bar entry even while the main window is hidden.
class TFrmConnect : public QDialog
{
    Q_OBJECT

public:
    // Looks the server up in AOwner's list, adding it when it is not there.
    TFrmConnect(TConnectOwner AOwner, const QString& AHost, std::uint16_t APort, const QString& APassword);
    // A non-empty APassword replaces the server's stored one.
    TFrmConnect(TConnectOwner AOwner, TQuakeServer* AServer, const QString& APassword);

    // One evaluation of the server's state. Shows the dialog modally (and
    // returns when it has ended) unless it is already visible; a joinable
    // server ends the dialog with the result to connect.
    void TryConnect();
    // Starts the game for Server and minimises the program's windows; a game
    // that cannot start is reported to the owner, and tried again with the
    // game it answers; given up, nothing is minimised.
    bool StartQuake();

    // Whether APassword may be handed to the game: a double quote, a semicolon
    // or a control character would let it end the value or start console
    // commands of its own.
    static bool IsSafePassword(const QString& APassword);

    TQuakeServer* Server = nullptr;

    QLabel* LabelHeading = nullptr;
    QLabel* LabelMessage = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* EditPassword = nullptr;
    QFrame* Panel = nullptr;
    QPushButton* Button2 = nullptr; // "Force connect"
    QPushButton* Button1 = nullptr; // "Cancel"
    QTimer* Timer = nullptr;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

    void FormCreate();
    void FormClose();
    void TimerTimer();
    void StatusQueryDone();

private:
    void CreateControls();
    void FitContent();
    void CenterOnDesktop();

    TConnectOwner FOwner;
};
