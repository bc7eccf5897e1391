// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/settings_dialog.h"

#include "forms/game_files.h"
#include "forms/main_window.h"
#include "forms/text_fit.h"
#include "platform/accessible_text.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int ClientWidth = 426;
constexpr int ClientHeight = 161;
constexpr int FolderButtonInset = 2;
constexpr int ButtonTop = 120;
constexpr int DesignButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 19;
constexpr int RightMargin = 17;
constexpr int LeftMargin = 16;

// A read-only path box whose text is not selected when it takes the focus.
class TPathEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* AEvent) override
    {
        QLineEdit::focusInEvent(AEvent);
        deselect();
    }
};

} // namespace

bool TFrmSettings::Create(TFrmMain* AOwner)
{
    auto* dialog = new TFrmSettings(AOwner);
    dialog->FormCreate();
    return dialog->result() == QDialog::Accepted;
}

TFrmSettings::TFrmSettings(TFrmMain* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FOwner(AOwner)
{
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(tr("Settings"));
    setFixedSize(ClientWidth, ClientHeight);

    LabelQuakePath = new QLabel(QStringLiteral("Quake 3 Arena"), this);
    LabelQuakePath->setObjectName(QStringLiteral("LabelQuakePath"));
    LabelQuakePath->move(16, 24);

    EditQuakePath = new TPathEdit(this);
    EditQuakePath->setObjectName(QStringLiteral("EditQuakePath"));
    EditQuakePath->setGeometry(16, 48, 393, 26);
    EditQuakePath->setReadOnly(true);
    static const bool readOnlyLines = (QAccessible::installFactory(platform::ReadOnlyLineFactory), true);
    Q_UNUSED(readOnlyLines);
    platform::ForgetAccessible(EditQuakePath);
    // A button, not a line-edit action: actions take no focus, and the
    // keyboard must reach the chooser. Being a push button in a dialog,
    // Enter presses it while it has the focus.
    EditQuakePathRightButton = new QPushButton(AOwner->IconsSmall.Icon(IconFolder), QString(), EditQuakePath);
    EditQuakePathRightButton->setObjectName(QStringLiteral("EditQuakePathRightButton"));
    EditQuakePathRightButton->setFlat(true);
    // A flat button shows no focus of its own; a keyboard user must see it.
    EditQuakePathRightButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid transparent; border-radius: 2px; }"
        " QPushButton:focus { border-color: palette(highlight); }"));
    EditQuakePathRightButton->setCursor(Qt::ArrowCursor);
    EditQuakePathRightButton->setToolTip(tr("Choose the game executable"));
    EditQuakePathRightButton->setAccessibleName(tr("Choose the game executable"));
    const int side = EditQuakePath->height() - 2 * FolderButtonInset;
    EditQuakePathRightButton->setGeometry(EditQuakePath->width() - side - FolderButtonInset, FolderButtonInset,
                                          side, side);
    EditQuakePath->setTextMargins(0, 0, side + FolderButtonInset, 0);
    connect(EditQuakePathRightButton, &QPushButton::clicked, this, &TFrmSettings::EditQuakePathRightButtonClick);
    LabelQuakePath->setBuddy(EditQuakePath);
    EditQuakePath->setAccessibleName(LabelQuakePath->text());

    ButtonSave = new QPushButton(tr("Save"), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    connect(ButtonSave, &QPushButton::clicked, this, &TFrmSettings::ButtonSaveClick);

    ButtonClose = new QPushButton(tr("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(ButtonClose, EditQuakePath);
    setTabOrder(EditQuakePath, EditQuakePathRightButton);
    setTabOrder(EditQuakePathRightButton, ButtonSave);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The desktop's own chooser would add the file to the recent documents.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setNameFilters(GameFileFilters());
    OpenDialog->setDefaultSuffix(GameFileSuffix());

    connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

void TFrmSettings::FormCreate()
{
    setFont(QApplication::font());
    PlaceButtons();
    EditQuakePath->setText(FOwner->QuakePath);
    ButtonClose->setFocus();
    // Client area on client area: Qt's own placement guesses the frame of a
    // dialog that is not shown yet and lands a title bar's height off.
    QRect area(QPoint(), size());
    area.moveCenter(FOwner->geometry().center());
    setGeometry(area);
    exec();
}

void TFrmSettings::PlaceButtons()
{
    // At the design's places unless a caption needs more room: then the
    // buttons widen and the dialog with them.
    const int save = ButtonWidth(*ButtonSave, DesignButtonWidth);
    const int close = ButtonWidth(*ButtonClose, DesignButtonWidth);
    const int width = std::max(ClientWidth, LeftMargin + save + ButtonGap + close + RightMargin);
    setFixedSize(width, ClientHeight);
    ButtonClose->setGeometry(width - RightMargin - close, ButtonTop, close, ButtonHeight);
    ButtonSave->setGeometry(ButtonClose->x() - ButtonGap - save, ButtonTop, save, ButtonHeight);
}

void TFrmSettings::FormClose()
{
    deleteLater();
}

void TFrmSettings::keyPressEvent(QKeyEvent* AEvent)
{
    // No button is the cancel button, so Esc does nothing.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TFrmSettings::EditQuakePathRightButtonClick()
{
    const int result = OpenDialog->exec();
    // Enter on a typed path ends the chooser while its completion list is
    // still open, and that list would keep the keyboard from this dialog.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (result != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog->selectedFiles();
    if (!files.isEmpty())
        EditQuakePath->setText(files.first());
}

void TFrmSettings::ButtonSaveClick()
{
    FOwner->QuakePath = EditQuakePath->text();
    FOwner->WriteSettings();
    accept();
}
