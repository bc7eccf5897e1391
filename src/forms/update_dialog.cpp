// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/update_dialog.h"

#include "forms/default_font.h"
#include "forms/main_window.h"
#include "forms/progress_bar.h"
#include "forms/text_fit.h"
#include "helper/helper.h"
#include "platform/file_version.h"
#include "platform/main_thread.h"
#include "platform/restart.h"
#include "update/replace.h"
#include "update/update.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixel sizes of the design layout; FitContent treats them as minimums and grows only when a text
// needs more.
constexpr int ClientWidth = 473;
constexpr int ClientHeight = 206;
constexpr int PanelHeight = 61;
constexpr int Margin = 16;
constexpr int HeadingTop = 8;
constexpr int HeadingHeight = 34;
constexpr int MessageHeight = 44;
constexpr int ProgressBarHeight = 17;
constexpr int ProgressLabelHeight = 20;
constexpr int ButtonTop = 16;
constexpr int DesignButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int RightMargin = 14;
constexpr int ButtonGap = 29;

// Negative values become 0, and anything above the int range is held at its top.
int ToBarValue(std::int64_t AValue)
{
    // The bar counts in 32 bits; it serves files below 2 GiB.
    return int(std::clamp<std::int64_t>(AValue, 0, std::numeric_limits<int>::max()));
}

} // namespace

// BaseURL stays empty here, so the built-in service is used.
TUpdateTarget TUpdateTarget::Running()
{
    TUpdateTarget target;
    target.Executable = QCoreApplication::applicationFilePath();
    target.Version = GetFileBuild(QString());
    target.PublisherKey = platform::PublisherKey();
    return target;
}

TFrmUpdate* TFrmUpdate::Create(TFrmMain* AOwner)
{
    return Create(AOwner, TUpdateTarget::Running());
}

// The dialog is not shown here; FormCreate only starts the check, and the dialog later deletes
// itself through FormClose.
TFrmUpdate* TFrmUpdate::Create(TFrmMain* AOwner, TUpdateTarget ATarget)
{
    auto* dialog = new TFrmUpdate(AOwner, std::move(ATarget));
    dialog->FormCreate();
    return dialog;
}

// Fixed size, with only a title and a close button on the frame.
TFrmUpdate::TFrmUpdate(TFrmMain* AOwner, TUpdateTarget ATarget)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FOwner(AOwner)
    , FTarget(std::move(ATarget))
{
    setObjectName(QStringLiteral("FrmUpdate"));
    setWindowTitle(tr("Update", "window title"));
    setFixedSize(ClientWidth, ClientHeight);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // The placeholder captions are replaced by ShowOffer, ShowSuccess or ShowFailure before the
    // dialog is ever shown.
    LabelHeading = new QLabel(QStringLiteral("LabelHeading"), this);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    LabelHeading->setFont(CalibriFont(22));
    LabelHeading->setForegroundRole(QPalette::Link);
    LabelHeading->setWordWrap(true);

    LabelMessage = new QLabel(QStringLiteral("LabelMessage"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelMessage->setWordWrap(true);

    ProgressBar = new TProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(tr("Download progress"));
    // Range 0 to 100 until the first progress report sets the maximum to the reported total.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    LabelProgress = new QLabel(this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setAccessibleName(tr("Download rate"));
    LabelProgress->setAlignment(Qt::AlignRight | Qt::AlignTop);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setBackgroundRole(QPalette::Window);
    Panel->setAutoFillBackground(true);
    FBevel = new QFrame(Panel);
    FBevel->setFrameShape(QFrame::HLine);
    FBevel->setFrameShadow(QFrame::Sunken);

    ButtonUpdate = new QPushButton(tr("Update", "button"), Panel);
    ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    // Stays hidden unless ShowOffer finds the program's folder writable.
    ButtonUpdate->hide();
    connect(ButtonUpdate, &QPushButton::clicked, this, &TFrmUpdate::ButtonUpdateClick);

    ButtonClose = new QPushButton(tr("Close"), Panel);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    // As the default, Enter closes; reject ends exec and emits finished, which runs FormClose.
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    // finished is emitted for every way exec ends through done or reject; FormClose's own guard
    // keeps it to one run.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
    FitContent();
}

TFrmUpdate::~TFrmUpdate()
{
    FormDestroy();
}

void TFrmUpdate::FormCreate()
{
    // The font changes every text's metrics, so FitContent has to run again afterwards.
    setFont(QApplication::font());
    LabelProgress->setForegroundRole(QPalette::Dark);
    LabelProgress->clear();
    FitContent();
    // The check needs the dialog fully set up, since its completion may run UpdateQuery and show
    // the dialog.
    Update = std::make_unique<TUpdate>(FTarget.Version, FOwner->FirstTime, FTarget.BaseURL);
    Update->GetUpdateInfoAsync([this] { UpdateQuery(); });
}

void TFrmUpdate::UpdateQuery()
{
    // A check that ends while the program shuts down must not hold it up with a dialog.
    const bool shuttingDown = FOwner->IsClosed() || platform::ApplicationTerminated();
    // Only a strictly newer build is offered; an equal or older one falls through to FormClose
    // without the dialog ever appearing.
    if (!shuttingDown && Update->UpdateVersion() > Update->ClientVersion()) {
        ShowOffer(IsDirectoryWritable(QFileInfo(FTarget.Executable).absolutePath()));
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
        // Blocks in a nested event loop until Close is pressed or the application quits.
        exec();
        // The application quitting ends the modal loop too; only a close restarts.
        if (!FClosed) {
            FClosed = true;
            hide();
        }
    }
    // Reached without a close when nothing was offered or the program is shutting down; FormClose
    // then schedules the deletion.
    if (!FClosed)
        FormClose();
}

void TFrmUpdate::ShowOffer(bool AWritable)
{
    LabelHeading->setText(tr("New Update is available"));
    // Without write permission only Close is shown, since the new build could not be put in place.
    if (!AWritable) {
        LabelMessage->setText(tr("But you don't have write permission to the application directory."));
    } else {
        LabelMessage->setText(tr("Do you want to update?"));
        ButtonUpdate->show();
    }
    FitContent();
}

void TFrmUpdate::ShowProgress()
{
    // Disabled so that a second click cannot start a second download.
    ButtonUpdate->setEnabled(false);
    LabelMessage->setText(tr("Download in progress..."));
    FitContent();
}

void TFrmUpdate::ShowSuccess()
{
    LabelHeading->setText(tr("Update successful!"));
    LabelMessage->setText(tr("Portolan will now restart."));
    FitContent();
}

void TFrmUpdate::FitContent()
{
    // The design's places unless a text needs more room: sentences wrap and
    // push what is below them down, captions widen their buttons, and the
    // dialog grows to hold it all.
    const int update = ButtonWidth(*ButtonUpdate, DesignButtonWidth);
    const int close = ButtonWidth(*ButtonClose, DesignButtonWidth);
    // With both buttons at 75: 16 + 75 + 29 + 75 + 14 = 209, below 473, so the design width holds
    // until captions grow past it.
    const int width = std::max(ClientWidth, Margin + update + ButtonGap + close + RightMargin);
    // At the design width: 473 - 32 = 441.
    const int inner = width - 2 * Margin;
    LabelHeading->setGeometry(Margin, HeadingTop, inner, LabelHeight(*LabelHeading, inner, HeadingHeight));
    // bottom() is the last pixel row, y + height - 1: the heading at 8 with height 34 ends at 41,
    // so the message starts at 49.
    LabelMessage->setGeometry(Margin, LabelHeading->geometry().bottom() + 8, inner,
                              LabelHeight(*LabelMessage, inner, MessageHeight));
    ProgressBar->setGeometry(Margin, LabelMessage->geometry().bottom() + 5, inner, ProgressBarHeight);
    LabelProgress->setGeometry(Margin, ProgressBar->geometry().bottom() + 4, inner,
                               std::max(ProgressLabelHeight, LabelProgress->sizeHint().height()));
    // Tracing the design sizes: message ends at 92, bar at 97 to 113, rate label at 117 to 136,
    // and 136 + 9 + 61 = 206, exactly ClientHeight.
    const int height = std::max(ClientHeight, LabelProgress->geometry().bottom() + 9 + PanelHeight);
    setFixedSize(width, height);
    Panel->setGeometry(0, height - PanelHeight, width, PanelHeight);
    FBevel->setGeometry(0, 0, width, 2);
    // Right-aligned at the design width: Close starts at 473 - 14 - 75 = 384, Update at 384 - 29 -
    // 75 = 280.
    ButtonClose->setGeometry(width - RightMargin - close, ButtonTop, close, ButtonHeight);
    ButtonUpdate->setGeometry(ButtonClose->x() - ButtonGap - update, ButtonTop, update, ButtonHeight);
}

void TFrmUpdate::ButtonUpdateClick()
{
    ShowProgress();
    const QString download = GetDownloadFileName(FTarget.Executable);
    // An older file left behind is removed first, so the download starts from nothing.
    QFile::remove(download);
    // Set before the download starts, so a dialog destroyed mid-download removes the partial file.
    FDownloadPending = true;
    Update->DownloadFileAsync(
        QString(), download,
        [this](TUpdate* ASender, std::int64_t ACur, std::int64_t AMax, double ABPS) {
            UpdateProgress(ASender, ACur, AMax, ABPS);
        },
        [this] { DownloadFinished(); });
}

void TFrmUpdate::UpdateProgress(TUpdate* /*ASender*/, std::int64_t ACur, std::int64_t AMax, double ABPS)
{
    // Set on every report, so the bar always follows the total that the report gives.
    ProgressBar->setMaximum(ToBarValue(AMax));
    ProgressBar->setValue(ToBarValue(ACur));
    // Rounded to the nearest whole number, halves to even.
    const double rate = std::isfinite(ABPS) && ABPS > 0 ? std::nearbyint(ABPS) : 0.0;
    const QString text = FormatByteSize(std::int64_t(rate)) + QStringLiteral("/s");
    LabelProgress->setText(text);
    // A name replaces what a screen reader reads of a label, so it carries the rate.
    LabelProgress->setAccessibleName(tr("Download rate %1").arg(text));
}

void TFrmUpdate::DownloadFinished()
{
    FDownloadPending = false;
    // Any outcome other than Replaced, whatever its cause, ends in the failure state.
    const TReplaceResult result = ReplaceExecutable(FTarget.Executable, GetDownloadFileName(FTarget.Executable),
                                                    Update->UpdateVersion(), FTarget.PublisherKey);
    if (result != TReplaceResult::Replaced) {
        ShowFailure();
        return;
    }
    // Makes FormClose restart into the new build when the dialog closes.
    UpdateCompleted = true;
    ShowSuccess();
}

void TFrmUpdate::ShowFailure()
{
    LabelHeading->setText(tr("Update failed!"));
    LabelMessage->setText(tr("The update could not complete."));
    ProgressBar->SetState(TProgressBar::TState::Error);
    // A bar without a range would show as busy instead of full.
    if (ProgressBar->maximum() <= 0)
        ProgressBar->setMaximum(1);
    // A full bar in the error state marks the end of the attempt.
    ProgressBar->setValue(ProgressBar->maximum());
    FitContent();
}

void TFrmUpdate::keyPressEvent(QKeyEvent* AEvent)
{
    // No button is the cancel button, so Esc does nothing.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        // Accepting the key keeps QDialog from treating Esc as reject.
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TFrmUpdate::FormClose()
{
    // Runs at most once, whether called from finished or from UpdateQuery.
    if (FClosed)
        return;
    FClosed = true;
    if (UpdateCompleted)
        platform::RestartAs(FTarget.Executable);
    // Not deleted here: this may run inside the check's own completion.
    deleteLater();
}

void TFrmUpdate::FormDestroy()
{
    // Aborts a download still running; its completion and reports never arrive.
    Update.reset();
    // Closed before the download was judged: nothing of it is installed.
    if (FDownloadPending)
        QFile::remove(GetDownloadFileName(FTarget.Executable));
}
