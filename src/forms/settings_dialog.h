// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmMain;

// Chooses the game executable and saves it as the program's one setting.
class TFrmSettings : public QDialog
{
    Q_OBJECT

public:
    // Shows the dialog modally over AOwner and returns when it has been closed,
    // true when it was closed by saving; the dialog then frees itself.
    static bool Create(TFrmMain* AOwner);

    QLabel* LabelQuakePath = nullptr;
    QLineEdit* EditQuakePath = nullptr;
    QPushButton* EditQuakePathRightButton = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonClose = nullptr;
    QFileDialog* OpenDialog = nullptr;

protected:
    explicit TFrmSettings(TFrmMain* AOwner);

    void keyPressEvent(QKeyEvent* AEvent) override;

    void FormCreate();
    void FormClose();
    void ButtonSaveClick();
    void EditQuakePathRightButtonClick();

private:
    void PlaceButtons();

    TFrmMain* FOwner;
};
