// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/accessible_text.h"

#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace platform {

// Lists where each piece starts, finds the piece holding the clamped offset, then moves AShift
// pieces. For "ab cd" by words the starts are {0, 3}: offset 4 falls in piece 1, giving "cd" (3 to
// 5), and AShift -1 gives "ab " (0 to 3).
QString TextPiece(const QString& AText, int AOffset, QAccessible::TextBoundaryType AType, int AShift, int* AStart,
                  int* AEnd)
{
    const int length = int(AText.size());
    const int offset = std::clamp(AOffset, 0, length);
    std::vector<int> starts;
    if (AType == QAccessible::CharBoundary) {
        for (int i = 0; i < length; ++i)
            starts.push_back(i);
    } else if (AType == QAccessible::WordBoundary) {
        // A word starts at the first character or at a non-space after a space, so spaces after a
        // word belong to that word and leading spaces to the first piece.
        for (int i = 0; i < length; ++i)
            if (i == 0 || (!AText[i].isSpace() && AText[i - 1].isSpace()))
                starts.push_back(i);
    } else if (length > 0) {
        // Any larger unit is one piece over the whole text; an empty text has no pieces, so every
        // request on it comes back empty.
        starts.push_back(0);
    }
    // The piece that holds the offset; the end of the text belongs to the
    // last piece, except that no character stands there.
    int piece = int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    // At the end of the text no character stands, so "at" gives nothing while "before" still gives
    // the last one: for "abc" at offset 3, piece becomes 3, AShift 0 misses and AShift -1 gives
    // "c".
    if (AType == QAccessible::CharBoundary && offset == length)
        piece = length;
    piece += AShift;
    // A shift past either end gives an empty piece placed at the clamped offset.
    if (piece < 0 || piece >= int(starts.size())) {
        *AStart = *AEnd = offset;
        return {};
    }
    *AStart = starts[piece];
    *AEnd = piece + 1 < int(starts.size()) ? starts[piece + 1] : length;
    return AText.mid(*AStart, *AEnd - *AStart);
}

QString TReadOnlyLineAccessible::text(int AStart, int AEnd) const
{
    const QString all = Text();
    const int length = int(all.size());
    AStart = std::clamp(AStart, 0, length);
    // A negative end means the end of the text, and the end is never below the start: for length
    // 5, (2, -1) gives characters 2 to 4 and (3, 1) an empty string.
    AEnd = AEnd < 0 ? length : std::clamp(AEnd, AStart, length);
    return all.mid(AStart, AEnd - AStart);
}

QString TReadOnlyLineAccessible::textBeforeOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                                        int* AEnd) const
{
    return TextPiece(Text(), AOffset, AType, -1, AStart, AEnd);
}

QString TReadOnlyLineAccessible::textAfterOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                                       int* AEnd) const
{
    return TextPiece(Text(), AOffset, AType, 1, AStart, AEnd);
}

QString TReadOnlyLineAccessible::textAtOffset(int AOffset, QAccessible::TextBoundaryType AType, int* AStart,
                                             int* AEnd) const
{
    return TextPiece(Text(), AOffset, AType, 0, AStart, AEnd);
}

QString TReadOnlyLineAccessible::attributes(int, int* AStart, int* AEnd) const
{
    // One run without attributes over the whole line: screen readers split
    // the text they speak at the ends of runs, and an empty run at the last
    // character would cut it off.
    *AStart = 0;
    *AEnd = characterCount();
    return {};
}

TReadOnlyLineAccessible::TReadOnlyLineAccessible(QLineEdit* AEdit) : QAccessibleWidget(AEdit, QAccessible::EditableText)
{
}

QString TReadOnlyLineAccessible::text(QAccessible::Text AText) const
{
    // Only the Value role answers with the edit's text; the name and other roles come from the
    // widget's interface.
    return AText == QAccessible::Value ? Text() : QAccessibleWidget::text(AText);
}

QAccessible::State TReadOnlyLineAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Both flags are set whatever the widget's interface reports, since this interface gives no
    // way to edit.
    state.readOnly = true;
    state.selectableText = true;
    return state;
}

void* TReadOnlyLineAccessible::interface_cast(QAccessible::InterfaceType AType)
{
    // Handing out this object as the text interface is what lets clients reach the text methods
    // below.
    if (AType == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(AType);
}

QString TReadOnlyLineAccessible::Text() const
{
    // The widget is the line edit given to the constructor, so the cast holds.
    return static_cast<const QLineEdit*>(widget())->text();
}

int TReadOnlyLineAccessible::cursorPosition() const
{
    return static_cast<const QLineEdit*>(widget())->cursorPosition();
}

void ForgetAccessible(QObject* AObject)
{
    // Deleting the interface by its unique id makes the next query build a new one, which goes
    // through ReadOnlyLineFactory again.
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(AObject))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

QAccessibleInterface* ReadOnlyLineFactory(const QString&, QObject* AObject)
{
    auto* edit = qobject_cast<QLineEdit*>(AObject);
    // Edits with any other echo mode get null, because Text returns the edit's real text and would
    // give away what the edit hides.
    return edit && edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal ? new TReadOnlyLineAccessible(edit)
                                                                                 : nullptr;
}

} // namespace platform
