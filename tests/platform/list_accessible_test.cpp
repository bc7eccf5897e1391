// SPDX-License-Identifier: GPL-2.0-or-later
#include "keyed_list.h"
#include "platform/accessible_text.h"
#include "platform/virtual_list.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

using platform::TNode;
using platform::TSortDirection;
using platform::TVirtualList;

namespace {

// A shown list of keys (see KeyedList) as assistive technology sees it.
class AccessibleList : public KeyedList
{
protected:
    // The list is sized and shown because a hidden list offers no rows (see
    // AHiddenListOffersItsNameAndNoRows).
    AccessibleList()
    {
        List.resize(300, 200);
        List.show();
    }

    // View is the list's accessible interface. Table is that interface's table side, which can be
    // null, so the tests assert on it before use.
    QAccessibleInterface* View() { return QAccessible::queryAccessibleInterface(&List); }
    QAccessibleTableInterface* Table() { return View()->tableInterface(); }
};

// Keys {5, 3, 9} are nodes 0, 1 and 2. A descending sort shows 9, 5, 3, which is nodes 2, 0, 1. So
// row 0, column 0 reads "9", and row 2, column 1 is node 1.
TEST_F(AccessibleList, CellsReadInDisplayOrderWithTheirColumns)
{
    SetKeys({5, 3, 9});
    List.Sort(0, TSortDirection::Descending);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(View()->role(), QAccessible::Table);
    ASSERT_EQ(Table()->rowCount(), 3);
    ASSERT_EQ(Table()->columnCount(), 2);
    EXPECT_EQ(Table()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("9"));
    EXPECT_EQ(Table()->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("node 1"));
    EXPECT_EQ(Table()->columnDescription(1), QStringLiteral("Off"));

    // Row 1 holds node 0 after the sort, so this cell is "node 0" in column "Off".
    QAccessibleInterface* cell = Table()->cellAt(1, 1);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 1);
    EXPECT_EQ(place->columnIndex(), 1);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("Off"));
    EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Description), QStringLiteral("Hint"));
    // What it says aloud names its column, as the name of its one child; not
    // also as its description, which a screen reader adds after the row.
    ASSERT_EQ(cell->childCount(), 1);
    EXPECT_EQ(cell->child(0)->text(QAccessible::Name), QStringLiteral("Off: node 0"));
    EXPECT_EQ(cell->child(0)->parent(), cell);
    EXPECT_EQ(cell->text(QAccessible::Description), QString());

    // Children: the header's cells, then the rows' cells, as the view numbers
    // them in its focus events.
    EXPECT_EQ(View()->childCount(), 8);
    // The 8 children are the 2 header cells plus 3 rows of 2 cells. A row cell's child index is 2
    // + row * 2 + column, so row 1, column 1 is 5.
    EXPECT_EQ(View()->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(View()->child(2 + 1 * 2 + 1), cell);
    EXPECT_EQ(View()->indexOfChild(cell), 5);
    EXPECT_EQ(cell->parent(), View());
}

// Row 1 is node 1 (key 3) because nothing is sorted. The owner's description replaces the spoken
// "Key: 3", while the cell's own name stays the plain text.
TEST_F(AccessibleList, OwnersWordsForACellComeBeforeItsColumnAndText)
{
    SetKeys({5, 3});
    List.OnGetDescription = [](TVirtualList*, TNode ANode, int AColumn) {
        return ANode == 1 && AColumn == 0 ? QStringLiteral("Three, the smallest") : QString();
    };
    const auto words = [this](int ARow) { return Table()->cellAt(ARow, 0)->child(0)->text(QAccessible::Name); };
    EXPECT_EQ(words(1), QStringLiteral("Three, the smallest"));
    EXPECT_EQ(Table()->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("3"));
    EXPECT_EQ(words(0), QStringLiteral("Key: 5"));
    List.OnGetText = [](TVirtualList*, TNode, int) { return QString(); };
    // With empty cell text, the spoken words are empty too, not a bare column name.
    EXPECT_EQ(words(0), QString());
}

// Screen readers read a row from the cells that show: a row in view shows
// all of its cells, also those scrolled off to the side; rows out of view
// show none.
TEST_F(AccessibleList, ARowInViewShowsEveryCellAlsoThoseScrolledSideways)
{
    // Keys 0 to 39 fill rows 0 to 39. At 60 pixels wide the two 100-pixel columns need a
    // horizontal scroll, and 200 pixels of height cannot show row 39.
    std::vector<int> keys(40);
    std::iota(keys.begin(), keys.end(), 0);
    SetKeys(keys);
    List.resize(60, 200);
    QCoreApplication::processEvents();
    // Scrolling fully right moves column 0 off to the left, which the next assertion confirms
    // before the checks rely on it.
    List.horizontalScrollBar()->setValue(List.horizontalScrollBar()->maximum());
    ASSERT_LT(List.header()->sectionViewportPosition(0) + List.header()->sectionSize(0), 0) << "column 0 in view";
    EXPECT_FALSE(Table()->cellAt(0, 0)->state().invisible);
    EXPECT_FALSE(Table()->cellAt(0, 1)->state().invisible);
    EXPECT_TRUE(Table()->cellAt(39, 0)->state().invisible);
    EXPECT_TRUE(Table()->cellAt(39, 1)->state().invisible);
}

// The bridge follows whatever cell it gets for a row or column, so a
// request outside the list gets an empty cell that spans nothing, never none.
TEST_F(AccessibleList, ACellOutsideTheListIsAnEmptyCell)
{
    // Runs against an empty list and a three-row list. Each pair misses by row, by column or by
    // both, including INT_MAX and negative values.
    for (const int rows : {0, 3}) {
        SetKeys(std::vector<int>(rows, 1));
        const std::vector<std::pair<int, int>> outside = {
            {rows, 0}, {rows + 5, 0}, {-1, 0}, {INT_MAX, 0}, {0, 2}, {0, -1}, {-1, -1}, {INT_MAX, INT_MAX}};
        for (const auto& [row, column] : outside) {
            SCOPED_TRACE(testing::Message() << rows << " rows, cell " << row << ", " << column);
            QAccessibleInterface* cell = Table()->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowExtent(), 0);
            EXPECT_EQ(place->columnExtent(), 0);
            EXPECT_FALSE(place->isSelected());
            EXPECT_EQ(place->rowIndex(), -1);
            EXPECT_TRUE(cell->text(QAccessible::Name).isEmpty());
            // Row selection is checked only where the row itself is outside. A pair such as {0, 2}
            // has a real row 0 when there are 3 rows.
            if (row < 0 || row >= rows) {
                EXPECT_FALSE(Table()->isRowSelected(row));
                EXPECT_FALSE(Table()->selectRow(row));
            }
        }
        // Child indices one before the first and one past the last give null, unlike cellAt.
        EXPECT_EQ(View()->child(-1), nullptr);
        EXPECT_EQ(View()->child(View()->childCount()), nullptr);
    }
    // An empty list still names its columns' headers.
    SetKeys({});
    // In the empty list, cellAt(0, 1) is the empty cell, yet its header list still names column 1.
    QList<QAccessibleInterface*> headers = Table()->cellAt(0, 1)->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), QStringLiteral("Off"));
}

// The bridge takes anything with a cell interface for a table when table
// requests are sent to it: a cell, and the empty cell that stands for a
// missing one.
TEST_F(AccessibleList, ACellAskedAsATableHasNoRowsOrColumns)
{
    // The three inputs are a real cell, a cell with a row out of range and a cell with a column
    // out of range.
    SetKeys({5, 3});
    for (QAccessibleInterface* cell : {Table()->cellAt(0, 0), Table()->cellAt(INT_MAX, 0), Table()->cellAt(0, -1)}) {
        QAccessibleTableInterface* asTable = cell->tableInterface();
        ASSERT_NE(asTable, nullptr);
        EXPECT_EQ(asTable->rowCount(), 0);
        EXPECT_EQ(asTable->columnCount(), 0);
        EXPECT_TRUE(asTable->selectedRows().isEmpty());
        // A table view with no rows still answers cellAt with a cell rather than null.
        ASSERT_NE(asTable->cellAt(0, 0), nullptr);
        EXPECT_EQ(asTable->cellAt(0, 0)->tableCellInterface()->rowExtent(), 0);
        ASSERT_NE(asTable->cellAt(0, 0)->tableInterface(), nullptr);
        EXPECT_FALSE(asTable->selectRow(0));
    }
}

TEST_F(AccessibleList, ACellFollowsItsRowThroughSortingAndGoesWithIt)
{
    SetKeys({5, 3, 9});
    // uniqueId and accessibleInterface check that the same interface object lives on, not just one
    // that is equal to it.
    QAccessibleInterface* cell = Table()->cellAt(0, 0); // node 0, key 5
    const QAccessible::Id id = QAccessible::uniqueId(cell);
    List.Sort(0, TSortDirection::Descending);
    ASSERT_EQ(QAccessible::accessibleInterface(id), cell);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("5"));

    // Node 0 stays, nodes 1 and 2 go: so do their cells.
    QAccessibleInterface* last = Table()->cellAt(0, 1); // node 2
    const QAccessible::Id lastId = QAccessible::uniqueId(last);
    // With one row left, node 2's cell is no longer registered, and node 0's cell stays registered
    // at row 0.
    List.SetRowCount(1);
    EXPECT_EQ(QAccessible::accessibleInterface(lastId), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(id), cell);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 0);
}

// Hiding unregisters every cell and leaves no children and no rows. cellAt still returns the empty
// cell. After showing again, the rows come back in node order, so row 1 reads "3".
TEST_F(AccessibleList, AHiddenListOffersItsNameAndNoRows)
{
    SetKeys({5, 3, 9});
    List.setAccessibleName(QStringLiteral("Keys"));
    QAccessibleInterface* cell = Table()->cellAt(0, 0);
    const QAccessible::Id id = QAccessible::uniqueId(cell);
    List.hide();
    EXPECT_EQ(View()->text(QAccessible::Name), QStringLiteral("Keys"));
    EXPECT_TRUE(View()->state().invisible);
    EXPECT_EQ(View()->childCount(), 0);
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(Table()->cellAt(0, 0)->tableCellInterface()->rowExtent(), 0);

    List.show();
    EXPECT_EQ(Table()->rowCount(), 3);
    EXPECT_EQ(Table()->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("3"));
}

// The ascending sort shows nodes 1, 0, 2, so row 2 is node 2. Selecting it over the accessibility
// interface also focuses it, and OnFocusChanged fires exactly once.
TEST_F(AccessibleList, ARowSelectedOverTheBusIsFocusedAndSelected)
{
    SetKeys({5, 3, 9});
    std::vector<TNode> focused;
    List.OnFocusChanged = [&focused](TVirtualList*, TNode ANode, int) { focused.push_back(ANode); };
    List.Sort(0, TSortDirection::Ascending); // 3 5 9
    ASSERT_TRUE(Table()->selectRow(2));
    EXPECT_EQ(List.GetFirstSelected(), 2);
    EXPECT_EQ(List.FocusedNode(), 2);
    EXPECT_EQ(focused, std::vector<TNode>{2});
    EXPECT_EQ(Table()->selectedRows(), QList<int>{2});
    EXPECT_TRUE(Table()->cellAt(2, 1)->state().selected);
    // A chosen row stays chosen, as it does for the mouse and the keyboard.
    EXPECT_FALSE(Table()->unselectRow(2));
    EXPECT_EQ(List.GetFirstSelected(), 2);
}

// Shift picks the piece before (-1), at (0) or after (1) the one containing Offset. Piece, Start
// and End are the expected answer.
struct TPieceCase
{
    const char* Text;
    int Offset;
    QAccessible::TextBoundaryType Type;
    int Shift;
    const char* Piece;
    int Start, End;
};

TEST(TextPiece, AnswersEveryOffsetByCharacterWordOrLine)
{
    using QA = QAccessible;
    // Line, sentence and paragraph answer the whole one-line text at any offset, even -1 or
    // INT_MAX, and a shifted line is empty at the offset. At offset 9, the end, the current
    // character is empty and the previous one is "e". A word includes its trailing space: "Ping: "
    // runs from 0 to 6.
    const TPieceCase cases[] = {
        {"/bin/true", 8, QA::LineBoundary, 0, "/bin/true", 0, 9},
        {"/bin/true", 9, QA::LineBoundary, 0, "/bin/true", 0, 9},
        {"/bin/true", -1, QA::SentenceBoundary, 0, "/bin/true", 0, 9},
        {"/bin/true", INT_MAX, QA::ParagraphBoundary, 0, "/bin/true", 0, 9},
        {"/bin/true", 4, QA::LineBoundary, -1, "", 4, 4},
        {"/bin/true", 4, QA::LineBoundary, 1, "", 4, 4},
        {"/bin/true", 8, QA::CharBoundary, 0, "e", 8, 9},
        {"/bin/true", 9, QA::CharBoundary, 0, "", 9, 9},
        {"/bin/true", 9, QA::CharBoundary, -1, "e", 8, 9},
        {"/bin/true", 0, QA::CharBoundary, -1, "", 0, 0},
        {"Ping: 12ms", 2, QA::WordBoundary, 0, "Ping: ", 0, 6},
        {"Ping: 12ms", 2, QA::WordBoundary, 1, "12ms", 6, 10},
        {"Ping: 12ms", 10, QA::WordBoundary, 0, "12ms", 6, 10},
        {"Ping: 12ms", INT_MAX, QA::WordBoundary, -1, "Ping: ", 0, 6},
        {"", 0, QA::LineBoundary, 0, "", 0, 0},
        {"", -5, QA::WordBoundary, 1, "", 0, 0},
    };
    for (const TPieceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << " at " << c.Offset << ", boundary " << c.Type << ", shift "
                                        << c.Shift);
        // Both are preset to -2 so that a call that leaves them unset fails the checks.
        int start = -2, end = -2;
        EXPECT_EQ(platform::TextPiece(QString::fromUtf8(c.Text), c.Offset, c.Type, c.Shift, &start, &end),
                  QString::fromUtf8(c.Piece));
        EXPECT_EQ(start, c.Start);
        EXPECT_EQ(end, c.End);
    }
}

TEST(ReadOnlyLine, OffersItsWholeTextAsOneRun)
{
    QAccessible::installFactory(platform::ReadOnlyLineFactory);
    QLineEdit edit;
    edit.setReadOnly(true);
    edit.setText(QStringLiteral("/bin/true"));
    platform::ForgetAccessible(&edit);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&edit)->textInterface();
    ASSERT_NE(text, nullptr);
    // 9 is the length of "/bin/true", so the caret reports the end.
    EXPECT_EQ(text->cursorPosition(), 9);
    int start = -1, end = -1;
    // Where a screen reader reads the line of a caret at the end.
    EXPECT_EQ(text->textAtOffset(8, QAccessible::LineBoundary, &start, &end), QStringLiteral("/bin/true"));
    // The attribute run around offset 8 is the whole text, 0 to 9.
    text->attributes(8, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&edit)->state().readOnly);

    // An editable line keeps Qt's own interface.
    QLineEdit editable;
    // The cast fails for a line that is not read-only, so it does not get the factory's type.
    EXPECT_EQ(dynamic_cast<platform::TReadOnlyLineAccessible*>(QAccessible::queryAccessibleInterface(&editable)),
              nullptr);
}

} // namespace
