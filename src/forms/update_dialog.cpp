// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/update_dialog.h"

#include "forms/default_font.h"
#include "forms/main_window.h"
#include "forms/progress_bar.h"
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

#include <cmath>
#include <limits>

namespace {

constexpr int ClientWidth = 473;
constexpr int ClientHeight = 206;
constexpr int PanelHeight = 61;

int ToBarValue(std::int64_t AValue)
{
    // The bar counts in 32 bits; it serves files below 2 GiB.
    return int(std::clamp<std::int64_t>(AValue, 0, std::numeric_limits<int>::max()));
}

} // namespace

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

TFrmUpdate* TFrmUpdate::Create(TFrmMain* AOwner, TUpdateTarget ATarget)
{
    auto* dialog = new TFrmUpdate(AOwner, std::move(ATarget));
    dialog->FormCreate();
    return dialog;
}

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

    LabelHeading = new QLabel(QStringLiteral("LabelHeading"), this);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    LabelHeading->setGeometry(16, 8, ClientWidth - 32, 34);
    LabelHeading->setFont(CalibriFont(22));
    LabelHeading->setForegroundRole(QPalette::Link);

    LabelMessage = new QLabel(QStringLiteral("LabelMessage"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setGeometry(16, 49, ClientWidth - 32, 44);
    LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelMessage->setWordWrap(true);

    ProgressBar = new TProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(tr("Download progress"));
    ProgressBar->setGeometry(16, 97, 441, 17);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    LabelProgress = new QLabel(this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setAccessibleName(tr("Download rate"));
    LabelProgress->setGeometry(16, 117, 441, 20);
    LabelProgress->setAlignment(Qt::AlignRight | Qt::AlignTop);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(0, ClientHeight - PanelHeight, ClientWidth, PanelHeight);
    Panel->setBackgroundRole(QPalette::Window);
    Panel->setAutoFillBackground(true);
    auto* bevel = new QFrame(Panel);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 0, ClientWidth, 2);

    ButtonUpdate = new QPushButton(tr("Update", "button"), Panel);
    ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    ButtonUpdate->setGeometry(280, 16, 75, 25);
    ButtonUpdate->hide();
    connect(ButtonUpdate, &QPushButton::clicked, this, &TFrmUpdate::ButtonUpdateClick);

    ButtonClose = new QPushButton(tr("Close"), Panel);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(384, 16, 75, 25);
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

TFrmUpdate::~TFrmUpdate()
{
    FormDestroy();
}

void TFrmUpdate::FormCreate()
{
    setFont(QApplication::font());
    LabelProgress->setForegroundRole(QPalette::Dark);
    LabelProgress->clear();
    Update = std::make_unique<TUpdate>(FTarget.Version, FOwner->FirstTime, FTarget.BaseURL);
    Update->GetUpdateInfoAsync([this] { UpdateQuery(); });
}

void TFrmUpdate::UpdateQuery()
{
    // A check that ends while the program shuts down must not hold it up with a dialog.
    const bool shuttingDown = FOwner->IsClosed() || platform::ApplicationTerminated();
    if (!shuttingDown && Update->UpdateVersion() > Update->ClientVersion()) {
        LabelHeading->setText(tr("New Update is available"));
        if (!IsDirectoryWritable(QFileInfo(FTarget.Executable).absolutePath())) {
            LabelMessage->setText(tr("But you don't have write permission to the application directory."));
        } else {
            LabelMessage->setText(tr("Do you want to update?"));
            ButtonUpdate->show();
        }
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
        exec();
        // The application quitting ends the modal loop too; only a close restarts.
        if (!FClosed) {
            FClosed = true;
            hide();
        }
    }
    if (!FClosed)
        FormClose();
}

void TFrmUpdate::ButtonUpdateClick()
{
    ButtonUpdate->setEnabled(false);
    LabelMessage->setText(tr("Download in progress..."));
    const QString download = GetDownloadFileName(FTarget.Executable);
    QFile::remove(download);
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
    const TReplaceResult result = ReplaceExecutable(FTarget.Executable, GetDownloadFileName(FTarget.Executable),
                                                    Update->UpdateVersion(), FTarget.PublisherKey);
    if (result != TReplaceResult::Replaced) {
        ShowFailure();
        return;
    }
    UpdateCompleted = true;
    LabelHeading->setText(tr("Update successful!"));
    LabelMessage->setText(tr("Portolan will now restart."));
}

void TFrmUpdate::ShowFailure()
{
    LabelHeading->setText(tr("Update failed!"));
    LabelMessage->setText(tr("The update could not complete."));
    ProgressBar->SetState(TProgressBar::TState::Error);
    // A bar without a range would show as busy instead of full.
    if (ProgressBar->maximum() <= 0)
        ProgressBar->setMaximum(1);
    ProgressBar->setValue(ProgressBar->maximum());
}

void TFrmUpdate::keyPressEvent(QKeyEvent* AEvent)
{
    // No button is the cancel button, so Esc does nothing.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TFrmUpdate::FormClose()
{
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
