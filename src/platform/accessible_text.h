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

// The text interface of a one-line text that assistive technology may read
// but not change. Qt's own boundary search cuts the last character off a
// line read at its end and can loop forever on some offsets, which any
// client on the bus may send; this one answers every offset.
class TReadOnlyText : public QAccessibleTextInterface
{
public:
    virtual QString AccessibleText() const = 0;

    void selection(int, int* AStart, int* AEnd) const override { *AStart = *AEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int AStart, int AEnd) const override;
    QString textBeforeOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    QString textAfterOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    QString textAtOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override;
    int characterCount() const override { return int(AccessibleText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int AOffset, int* AStart, int* AEnd) const override;
};

// A read-only line edit for assistive technology: its whole text, with the
// caret where the edit has it.
class TReadOnlyLineAccessible : public QAccessibleWidget, public TReadOnlyText
{
public:
    explicit TReadOnlyLineAccessible(QLineEdit* AEdit);

    QString text(QAccessible::Text AText) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType AType) override;

    QString AccessibleText() const override;
    int cursorPosition() const override;
    using TReadOnlyText::text;
};

// Drops what assistive technology was given for AObject, so that the next
// request makes it anew for what the object is now.
void ForgetAccessible(QObject* AObject);

// Makes TReadOnlyLineAccessible for line edits that are read-only when first asked for.
QAccessibleInterface* ReadOnlyLineFactory(const QString& AClassName, QObject* AObject);

} // namespace platform
