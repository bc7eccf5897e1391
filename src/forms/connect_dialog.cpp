// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/connect_dialog.h"

#include "forms/default_font.h"
#include "forms/image_list.h"
#include "forms/left_to_right.h"
#include "forms/text_fit.h"
#include "platform/rwlock.h"
#include "platform/start_program.h"
#include "quake/server.h"
#include "quake/server_list.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace {

constexpr int ClientWidth = 425;
constexpr int ClientHeight = 158;
constexpr int PanelHeight = 61;
constexpr int Margin = 16;
constexpr int MessageTop = 64;
// The least room between the message's last line and the button bar.
constexpr int MessageGap = 8;
constexpr int PollIntervalMs = 2000;
constexpr int GateRetryMs = 10;

// Every mode but the background and the sort order.
const TStripModes CaptionModes = {smColor, smExtColor, smBlink, smFade, smReplace,
                                  smAlpha, smTeam, smStop, smMultiWhiteSpace, smDoubleCarrets};

// Refuses, typed or pasted, what the password box must not hold.
class TPasswordValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& AInput, int&) const override
    {
        return TFrmConnect::IsSafePassword(AInput) ? Acceptable : Invalid;
    }
};

QString GameStartProblem(const QString& APath, const platform::TStartOutcome& AOutcome)
{
    QString reason;
    switch (AOutcome.Result) {
    case platform::TStartResult::NoProgram:
        reason = TFrmConnect::tr("No game executable is chosen in the settings.");
        break;
    case platform::TStartResult::NotFound:
        reason = TFrmConnect::tr("The game executable \"%1\" does not exist.").arg(APath);
        break;
    case platform::TStartResult::NotExecutable:
        reason = TFrmConnect::tr("\"%1\" is not an executable file.").arg(APath);
        break;
    case platform::TStartResult::Failed:
    case platform::TStartResult::Started:
        reason = TFrmConnect::tr("Starting \"%1\" failed: %2.").arg(APath, AOutcome.Reason);
        break;
    }
    return TFrmConnect::tr("The game could not be started. %1").arg(reason);
}

} // namespace

TFrmConnect::TFrmConnect(TConnectOwner AOwner, const QString& AHost, std::uint16_t APort, const QString& APassword)
    : TFrmConnect(AOwner, AOwner.Servers->GetServer(AHost, APort, true), APassword)
{
}

TFrmConnect::TFrmConnect(TConnectOwner AOwner, TQuakeServer* AServer, const QString& APassword)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Server(AServer)
    , FOwner(std::move(AOwner))
{
    setObjectName(QStringLiteral("FrmConnect"));
    setWindowTitle(tr("Connecting..."));
    setWindowIcon(ApplicationIcon());
    setFixedSize(ClientWidth, ClientHeight);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    CreateControls();

    if (!APassword.isEmpty()) {
        platform::TWriteLock lock(Server->Sync);
        Server->Password = APassword;
    }
    // The end of a join frees the dialog; its owner never sees it again.
    FormCreate();
    deleteLater();
}

void TFrmConnect::CreateControls()
{
    LabelHeading = new QLabel(tr("Connecting..."), this);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    LabelHeading->setFont(CalibriFont(22, true));
    // It shows the link's host: outside text, never markup.
    LabelHeading->setTextFormat(Qt::PlainText);
    // The theme's colour of links, the nearest to the desktop's hot-light colour.
    LabelHeading->setForegroundRole(QPalette::Link);
    LabelHeading->move(Margin, Margin);
    LabelHeading->adjustSize();

    LabelMessage = new QLabel(tr("Querying server..."), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setFont(CalibriFont(16));
    LabelMessage->setTextFormat(Qt::PlainText);
    // A translation may need more than the one line the English takes.
    LabelMessage->setWordWrap(true);
    LabelMessage->move(Margin, MessageTop);
    LabelMessage->hide();

    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setValidator(new TPasswordValidator(EditPassword));
    EditPassword->setGeometry(Margin, MessageTop, 200, 24);
    EditPassword->hide();

    LabelPassword = new QLabel(tr("Server requires a password:"), this);
    LabelPassword->setObjectName(QStringLiteral("LabelPassword"));
    LabelPassword->setBuddy(EditPassword);
    LabelPassword->adjustSize();
    LabelPassword->move(Margin, MessageTop - LabelPassword->height() - 2);
    LabelPassword->hide();

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setBackgroundRole(QPalette::Window);
    Panel->setAutoFillBackground(true);
    Panel->setStyleSheet(QStringLiteral("QFrame#Panel { border: none; border-top: 1px solid palette(mid); }"));
    auto* buttons = new QHBoxLayout(Panel);
    buttons->setContentsMargins(Margin, 0, Margin, 0);
    buttons->setSpacing(8);
    buttons->addStretch();

    Button2 = new QPushButton(tr("Force connect"), Panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    Button2->setMinimumSize(97, 25);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(Button2);

    Button1 = new QPushButton(tr("Cancel"), Panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Button1);

    setTabOrder(EditPassword, Button2);
    setTabOrder(Button2, Button1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(PollIntervalMs);
    // A coarse timer may tick up to a twentieth early.
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &TFrmConnect::TimerTimer);

    // Esc, Cancel and the close box reject, Force connect accepts: either way
    // no poll result may reach the dialog from now on.
    connect(this, &QDialog::finished, this, &TFrmConnect::FormClose);
}

void TFrmConnect::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    Panel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
}

void TFrmConnect::FormCreate()
{
    setFont(QApplication::font());
    Server->StatusQuery();
    Timer->start();
    TryConnect();
    Timer->stop();
    if (result() != QDialog::Accepted)
        return;
    if (EditPassword->isVisibleTo(this)) {
        platform::TWriteLock lock(Server->Sync);
        Server->Password = EditPassword->text();
    }
    StartQuake();
}

void TFrmConnect::FormClose()
{
    Timer->stop();
}

void TFrmConnect::TryConnect()
{
    if (!Timer->isActive())
        return;

    enum class TState { Querying, Offline, Password, Full, Joinable };
    TState state;
    {
        platform::TReadLock lock(Server->Sync);
        setWindowTitle(Server->GetServerName(CaptionModes));
        const QString address = Server->GetHostName();
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        LabelHeading->setText(
            tr("Connecting to %1 (%2ms)").arg(LeftToRight(address), locale.toString(Server->Ping, 'f', 2)));
        LabelHeading->adjustSize();
        // Wide enough for the heading with its ping, also when the state
        // shows it without: the dialog never narrows.
        FitContent();

        if (Server->IsUninitialized())
            state = TState::Querying;
        else if (Server->IsTimeout())
            state = TState::Offline;
        else if (Server->IsPassword() && Server->Password.isEmpty())
            state = TState::Password;
        else if (Server->IsFull())
            state = TState::Full;
        else
            state = TState::Joinable;

        if (state == TState::Querying) {
            LabelHeading->setText(tr("Connecting to %1").arg(LeftToRight(address)));
            LabelHeading->adjustSize();
        }
    }

    const auto showMessage = [this](const QString& AText) {
        LabelMessage->setText(AText);
        LabelMessage->show();
        LabelPassword->hide();
        EditPassword->hide();
    };
    switch (state) {
    case TState::Querying:
        showMessage(tr("Querying server..."));
        break;
    case TState::Offline:
        showMessage(tr("Server seems to be offline."));
        break;
    case TState::Password:
        LabelMessage->hide();
        LabelPassword->show();
        EditPassword->show();
        break;
    case TState::Full:
        showMessage(tr("Server is full. Will auto-connect as a slot gets available."));
        break;
    case TState::Joinable:
        if (isVisible())
            done(QDialog::Accepted);
        else
            setResult(QDialog::Accepted);
        return;
    }

    FitContent();
    if (isVisible())
        return;
    CenterOnDesktop();
    if (EditPassword->isVisibleTo(this))
        EditPassword->setFocus();
    else
        Button2->setFocus();
    exec();
}

void TFrmConnect::FitContent()
{
    // The design's size is the least; the dialog grows, and never shrinks,
    // to show the whole heading, message and buttons.
    int width = std::max({this->width(), LabelHeading->width() + 2 * LabelHeading->x(),
                          LabelPassword->width() + 2 * Margin, Panel->layout()->sizeHint().width()});
    LabelMessage->resize(width - 2 * Margin, LabelHeight(*LabelMessage, width - 2 * Margin, 0));
    int bottom = EditPassword->geometry().bottom() + 1;
    if (LabelMessage->isVisibleTo(this))
        bottom = std::max(bottom, LabelMessage->geometry().bottom() + 1);
    const int height = std::max(this->height(), bottom + MessageGap + PanelHeight);
    if (QSize(width, height) != size())
        setFixedSize(width, height);
}

void TFrmConnect::CenterOnDesktop()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmConnect::TimerTimer()
{
    if (!Timer->isActive())
        return;
    // The server turns away a query until two whole seconds have passed since
    // its last one; a tick that comes a moment early asks again shortly
    // instead of losing a whole interval.
    if (!Server->CanQuery()) {
        QTimer::singleShot(GateRetryMs, Qt::PreciseTimer, this, &TFrmConnect::TimerTimer);
        return;
    }
    // A completion that comes after the dialog has gone finds the pointer empty.
    const QPointer<TFrmConnect> self(this);
    Server->StatusQueryAsync([self] {
        if (self)
            self->StatusQueryDone();
    });
}

void TFrmConnect::StatusQueryDone()
{
    if (!Timer->isActive())
        return;
    // The next poll comes a full interval after this result.
    Timer->start();
    TryConnect();
}

bool TFrmConnect::StartQuake()
{
    for (;;) {
        const QString path = FOwner.QuakePath;
        const platform::TStartOutcome outcome =
            platform::StartProgram(path, Server->GetCommandParams(), QFileInfo(path).absolutePath());
        if (outcome.Result == platform::TStartResult::Started)
            break;
        // The join was decided, forced perhaps: a game chosen now goes on with it.
        const std::optional<QString> chosen =
            FOwner.OnGameNotStarted ? FOwner.OnGameNotStarted(GameStartProblem(path, outcome)) : std::nullopt;
        if (!chosen)
            return false;
        FOwner.QuakePath = *chosen;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            window->showMinimized();
    }
    return true;
}

bool TFrmConnect::IsSafePassword(const QString& APassword)
{
    return std::none_of(APassword.begin(), APassword.end(), [](QChar AChar) {
        return AChar == QLatin1Char('"') || AChar == QLatin1Char(';') || AChar.category() == QChar::Other_Control;
    });
}
