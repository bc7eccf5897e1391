// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/signature.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class TFrmMain;
class TProgressBar;
class TUpdate;

// What an update replaces and whom it trusts. The program uses its own
// (Running()); tests point it at a loopback service, a copy and a key of theirs.
struct TUpdateTarget
{
    QString Executable;   // the file that the new build replaces and restarts
    int Version = 0;      // its build number
    QString BaseURL;      // scheme, host and port of the service; empty: the built-in one
    std::optional<platform::TPublicKey> PublisherKey;

    static TUpdateTarget Running();
};

// The self-update: checks in the background at creation and stays invisible
// unless a newer build is announced; then offers it, downloads it beside the
// executable, puts it in the executable's place and restarts on closing.
class TFrmUpdate : public QDialog
{
    Q_OBJECT

public:
    // Starts the check and returns at once. The dialog frees itself when it
    // closes, whether it was ever shown or not.
    static TFrmUpdate* Create(TFrmMain* AOwner);
    static TFrmUpdate* Create(TFrmMain* AOwner, TUpdateTarget ATarget);
    ~TFrmUpdate() override;

    // The step that runs once the check has finished.
    void UpdateQuery();
    // The download's progress handler.
    void UpdateProgress(TUpdate* ASender, std::int64_t ACur, std::int64_t AMax, double ABPS);

    bool IsUpdateCompleted() const { return UpdateCompleted; }

    // The dialog's states. A newer build is there: offered when the
    // program's folder is writable.
    void ShowOffer(bool AWritable);
    void ShowProgress();
    void ShowSuccess();
    void ShowFailure();

    std::unique_ptr<TUpdate> Update;

    QLabel* LabelHeading = nullptr;
    QLabel* LabelMessage = nullptr;
    TProgressBar* ProgressBar = nullptr;
    QLabel* LabelProgress = nullptr;
    QFrame* Panel = nullptr;
    QPushButton* ButtonUpdate = nullptr;
    QPushButton* ButtonClose = nullptr;

protected:
    TFrmUpdate(TFrmMain* AOwner, TUpdateTarget ATarget);

    void keyPressEvent(QKeyEvent* AEvent) override;

    void FormCreate();
    void FormClose();
    void FormDestroy();
    void ButtonUpdateClick();
    // Runs on the main thread once the download has ended, whatever its outcome.
    void DownloadFinished();

private:
    // Places the controls so that every text shows whole.
    void FitContent();

    QFrame* FBevel = nullptr;
    TFrmMain* FOwner;
    TUpdateTarget FTarget;
    bool UpdateCompleted = false;
    bool FClosed = false;
    // A download was started and its outcome not yet judged.
    bool FDownloadPending = false;
};
