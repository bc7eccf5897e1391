// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

class QLineEdit;

namespace platform {

// The piece of a one-line text at AOffset (AShift 0), or the piece before or
// after it (-1, 1), by characters, words or, for any larger unit, the whole
// text; AStart and AEnd get its place. Offsets outside the text are taken
// as its nearest end.
QString TextPiece(const QString& AText, int AOffset, QAccessible::TextBoundaryType AType, int AShift, int* AStart,
                  int* AEnd);

// A read-only line edit for assistive technology: its whole text, with the
// caret where the edit has it. Qt's own interface gives screen readers an
// empty attribute run at the last character, where they cut the line off,
// and its boundary search loops forever on some offsets, which any client on
// the bus may send.
class TReadOnlyLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TReadOnlyLineAccessible(QLineEdit* AEdit);

    QString text(QAccessible::Text AText) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType AType) override;

    void selection(int, int* AStart, int* AEnd) const override { *AStart = *AEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int AStart, int AEnd) const override;
    QString textBeforeOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    QString textAfterOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    QString textAtOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    int characterCount() const override { return int(Text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int AOffset, int* AStart, int* AEnd) const override;

private:
    QString Text() const;
};

// Drops what assistive technology was given for AObject, so that the next
// request makes it anew for what the object is now.
void ForgetAccessible(QObject* AObject);

// Makes TReadOnlyLineAccessible for line edits that are read-only when first asked for.
QAccessibleInterface* ReadOnlyLineFactory(const QString& AClassName, QObject* AObject);

} // namespace platform
