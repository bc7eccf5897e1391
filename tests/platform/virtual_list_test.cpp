// SPDX-License-Identifier: GPL-2.0-or-later
#include "keyed_list.h"
#include "platform/virtual_list.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using platform::NoColumn;
using platform::NoNode;
using platform::TNode;
using platform::TSortDirection;
using platform::TVirtualList;

namespace {

TEST_F(KeyedList, MergeSortIsStableInBothDirections)
{
    // A fixed seed keeps the keys reproducible. Values 0 to 4 give many equal keys, so stability
    // is actually tested.
    std::mt19937 random(7);
    // The counts cover empty and single lists as well as sizes on both sides of 8, 32 and 64.
    for (const int count : {0, 1, 2, 3, 7, 8, 9, 31, 64, 100}) {
        std::vector<int> keys(count);
        for (int& key : keys)
            key = int(random() % 5);
        SetKeys(keys);
        for (const TSortDirection direction : {TSortDirection::Ascending, TSortDirection::Descending}) {
            // From the order the previous sort left.
            std::vector<TNode> expected = Order();
            // Stable-sorting the order the last Sort left gives the expected result. Equal keys
            // must keep their previous relative order in both directions.
            std::stable_sort(expected.begin(), expected.end(), [&](TNode A, TNode B) {
                return direction == TSortDirection::Ascending ? keys[A] < keys[B] : keys[A] > keys[B];
            });
            List.Sort(0, direction);
            EXPECT_EQ(Order(), expected) << count << " rows";
        }
    }
}

TEST_F(KeyedList, SortWithAnswersThatChangeEveryTimeKeepsEveryRowOnce)
{
    SetKeys(std::vector<int>(500));
    std::mt19937 random(11);
    // The comparator answers -1, 0 or 1 at random, so its answers contradict each other. Sort must
    // still end with every node exactly once.
    List.OnCompareNodes = [&random](TVirtualList*, TNode, TNode, int, int& AResult) { AResult = int(random() % 3) - 1; };
    for (int round = 0; round < 5; ++round) {
        List.Sort(0, round % 2 ? TSortDirection::Descending : TSortDirection::Ascending);
        std::vector<TNode> order = Order();
        std::sort(order.begin(), order.end());
        std::vector<TNode> all(500);
        std::iota(all.begin(), all.end(), 0);
        // Sorting the order and comparing it to 0..499 checks that no node is lost or duplicated.
        ASSERT_EQ(order, all);
    }
}

TEST_F(KeyedList, RowCountAddsAtTheEndAndSelectionFollowsItsRowThroughASort)
{
    SetKeys({5, 3, 9});
    List.Sort(0, TSortDirection::Ascending);
    // Keys 5, 3 and 9 sort ascending as node 1 (3), node 0 (5) and node 2 (9).
    ASSERT_EQ(Order(), (std::vector<TNode>{1, 0, 2}));
    Keys.push_back(1);
    List.SetRowCount(4);
    // The new node 3 is appended unsorted until the next Sort.
    EXPECT_EQ(Order(), (std::vector<TNode>{1, 0, 2, 3}));

    List.Select(2);
    EXPECT_EQ(List.GetFirstSelected(), 2);
    List.Sort(0, TSortDirection::Ascending);
    // Node 3 has key 1 and moves to the front. The selection stays on node 2, now at position 3.
    EXPECT_EQ(Order(), (std::vector<TNode>{3, 1, 0, 2}));
    EXPECT_EQ(List.GetFirstSelected(), 2);
    EXPECT_TRUE(List.IsSelected(2));
    EXPECT_EQ(List.PositionOf(2), 3);
    // A node that does not exist has position -1.
    EXPECT_EQ(List.PositionOf(4), -1);

    List.SetRowCount(2);
    // Shrinking to 2 drops nodes 2 and 3, and the remaining nodes keep their sorted order.
    EXPECT_EQ(Order(), (std::vector<TNode>{1, 0}));
}

TEST_F(KeyedList, ClicksSelectOneRowThatStaysSelected)
{
    SetKeys({1, 2, 3});
    List.resize(300, 300);
    List.show();
    std::vector<TNode> focused;
    List.OnFocusChanged = [&focused](TVirtualList*, TNode ANode, int) { focused.push_back(ANode); };
    const auto click = [this](Qt::MouseButton AButton, int AY, Qt::KeyboardModifiers AModifiers = {}) {
        QTest::mouseClick(List.viewport(), AButton, AModifiers, QPoint(10, AY));
    };
    // Clicks at y 30 and 50 land on the rows of nodes 1 and 2.
    click(Qt::LeftButton, 30);
    EXPECT_EQ(List.GetFirstSelected(), 1);
    // The right button selects too.
    click(Qt::RightButton, 50);
    EXPECT_EQ(List.GetFirstSelected(), 2);
    // Neither a click below the rows nor a control-click takes the selection away.
    click(Qt::LeftButton, 250);
    EXPECT_EQ(List.GetFirstSelected(), 2);
    click(Qt::LeftButton, 50, Qt::ControlModifier);
    EXPECT_EQ(List.GetFirstSelected(), 2);
    // Only the two clicks that changed the row told of a focus change. The click below the rows
    // and the control-click reported nothing.
    EXPECT_EQ(focused, (std::vector<TNode>{1, 2}));
}

// Left and Right move the focus from cell to cell along the selected row, in
// the order the columns are shown, and bring the cell into view; the row
// stays selected.
TEST_F(KeyedList, LeftAndRightMoveAlongTheRowAndTellEachCell)
{
    SetKeys({5, 3, 9});
    List.resize(150, 200);
    List.show();
    // The window must be active for the key clicks to reach the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&List));
    List.ChooseNode(1);
    ASSERT_EQ(List.currentIndex().column(), 0);
    // A column counts as shown only when it lies wholly inside the viewport. At 150 pixels wide,
    // column 1 does not start that way.
    const auto shown = [this](int AColumn) {
        const int left = List.header()->sectionViewportPosition(AColumn);
        return left >= 0 && left + List.header()->sectionSize(AColumn) <= List.viewport()->width();
    };
    ASSERT_FALSE(shown(1));
    // Qt tells of the new focused cell itself.
    QTest::keyClick(&List, Qt::Key_Right);
    EXPECT_EQ(List.currentIndex().column(), 1);
    EXPECT_EQ(List.FocusedNode(), 1);
    EXPECT_EQ(List.GetFirstSelected(), 1);
    EXPECT_TRUE(shown(1));
    // Past the last column nothing moves.
    QTest::keyClick(&List, Qt::Key_Right);
    EXPECT_EQ(List.currentIndex().column(), 1);
    QTest::keyClick(&List, Qt::Key_Left);
    EXPECT_EQ(List.currentIndex().column(), 0);
    EXPECT_TRUE(shown(0));
    // Columns dragged into another order are walked as shown.
    List.header()->moveSection(1, 0);
    QTest::keyClick(&List, Qt::Key_Left);
    EXPECT_EQ(List.currentIndex().column(), 1);
    EXPECT_EQ(List.GetFirstSelected(), 1);
}

// Focus that comes back by the keyboard lands on the column that names the
// row, where a screen reader hears the row from (the telling itself needs a
// screen reader: the end-to-end check hears it); a click keeps its column.
TEST_F(KeyedList, FocusComingBackByTheKeyboardLandsOnTheColumnThatNamesTheRow)
{
    SetKeys({5, 3, 9});
    // Column 1 is made the one that names the row. It differs from column 0, so the effect of each
    // focus reason can be told apart.
    List.SetMainColumn(1);
    List.resize(300, 200);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&List));
    List.ChooseNode(0);
    QTest::keyClick(&List, Qt::Key_Left);
    ASSERT_EQ(List.currentIndex().column(), 0);
    List.clearFocus();
    // Focus gained by the mouse keeps the cell's column 0.
    List.setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(List.currentIndex().column(), 0);
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::ActiveWindowFocusReason}) {
        // Left returns the focus to column 0 before each reason, so every round starts from the
        // same cell.
        QTest::keyClick(&List, Qt::Key_Left);
        List.clearFocus();
        List.setFocus(reason);
        EXPECT_EQ(List.currentIndex().column(), 1) << reason;
        EXPECT_EQ(List.FocusedNode(), 0);
        EXPECT_EQ(List.GetFirstSelected(), 0);
    }
}

TEST_F(KeyedList, AssistiveTechnologyReadsTheCellsInDisplayOrder)
{
    SetKeys({5, 3, 9});
    // Descending puts keys 9, 5 and 3 in rows 0 to 2. Row 2 is node 1, hence "node 1" in its
    // second cell.
    List.Sort(0, TSortDirection::Descending);
    List.show();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&List);
    ASSERT_NE(view, nullptr);
    QAccessibleTableInterface* table = view->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("9"));
    EXPECT_EQ(table->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("3"));
    EXPECT_EQ(table->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("node 1"));
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("Off"));
    // A column that shows only its icon still has its name.
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // The current columns are copied, column 1 gets an icon, and the set is applied again.
    std::vector<platform::TVirtualColumn> columns = {List.Column(0), List.Column(1)};
    columns[1].Icon = QIcon(picture);
    List.SetColumns(columns);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&List)->tableInterface()->columnDescription(1),
              QStringLiteral("Off"));
}

TEST_F(KeyedList, HeaderReportsColumnAndButtonAndKeepsTheOwnersArrow)
{
    SetKeys({1, 2});
    // Only the sort column is set here. The ascending arrow checked below must survive the header
    // clicks, which the owner does not act on.
    List.SetSortColumn(0);
    List.show();
    std::vector<platform::THitInfo> hits;
    List.OnHeaderClick = [&hits](QHeaderView*, const platform::THitInfo& AHit) { hits.push_back(AHit); };
    QHeaderView* header = List.header();
    const auto click = [header](int AColumn, Qt::MouseButton AButton) {
        QTest::mouseClick(header->viewport(), AButton, {}, QPoint(header->sectionViewportPosition(AColumn) + 20, 10));
    };
    click(0, Qt::LeftButton);
    click(1, Qt::LeftButton);
    click(0, Qt::RightButton);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].Column, 0);
    EXPECT_EQ(hits[0].Button, Qt::LeftButton);
    // A column without the click option reaches the owner without its column.
    EXPECT_EQ(hits[1].Column, NoColumn);
    EXPECT_EQ(hits[2].Column, 0);
    EXPECT_EQ(hits[2].Button, Qt::RightButton);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(header->height(), TVirtualList::HeaderHeight);
    EXPECT_EQ(List.visualRect(List.model()->index(1, 0)).height(), TVirtualList::RowHeight);
}

TEST_F(KeyedList, ColumnsKeepTheirMinimumAndFitToTheWidestRow)
{
    SetKeys({30, 170, 90});
    List.show();
    QHeaderView* header = List.header();
    header->resizeSection(0, 10);
    // Resizing to 10 is held at the minimum of 60.
    EXPECT_EQ(header->sectionSize(0), 60);
    const auto doubleClickDivider = [header] {
        // A double-click one pixel inside the right edge of section 0 hits its divider.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) - 1, 10));
    };
    doubleClickDivider();
    // The widest key, 170, plus a margin on each side sets the fitted width.
    EXPECT_EQ(header->sectionSize(0), 170 + 2 * TVirtualList::Margin);
    SetKeys({1});
    doubleClickDivider();
    // With only a narrow row left, fitting falls back to the 60 minimum.
    EXPECT_EQ(header->sectionSize(0), 60);
}

TEST_F(KeyedList, AutoSizeColumnTakesTheRestOfTheWidth)
{
    List.SetAutoSizeIndex(1);
    List.resize(400, 200);
    List.show();
    // The auto-size column takes whatever the other columns leave of the viewport, so the two fill
    // it exactly.
    EXPECT_EQ(List.header()->sectionSize(0) + List.header()->sectionSize(1), List.viewport()->width());
    List.resize(120, 200);
    // At 120 wide, the auto-size column is left with 40.
    EXPECT_EQ(List.header()->sectionSize(1), 40);
}

TEST_F(KeyedList, EmptyListShowsItsMessage)
{
    List.resize(300, 200);
    const auto paint = [this] {
        QImage image(List.viewport()->size(), QImage::Format_ARGB32);
        // The viewport is rendered into an image so that paintings can be compared pixel by pixel.
        List.viewport()->render(&image);
        return image;
    };
    const QImage blank = paint();
    List.SetEmptyListMessage(QStringLiteral("Nothing here..."));
    // With no rows, setting the message changes the painting.
    EXPECT_NE(paint(), blank);
    SetKeys({1});
    List.OnDrawNode = nullptr;
    const QImage withRow = paint();
    SetKeys({});
    // Emptying the list again brings the message back, so the painting differs from the one with a
    // row.
    EXPECT_NE(paint(), withRow);
}

TEST_F(KeyedList, IncrementalSearchPausesAfterHalfASecond)
{
    SetKeys({10, 20, 21, 30});
    double now = 0;
    // The injected clock drives the pause. 500 continues the search, while 500.5 is past the half
    // second and starts a new one.
    List.SetClock([&now] { return now; });
    std::vector<TNode> focused;
    List.OnFocusChanged = [&focused](TVirtualList*, TNode ANode, int) { focused.push_back(ANode); };
    List.OnIncrementalSearch = [this](TVirtualList*, TNode ANode, const QString& AText, int& AResult) {
        // 0 marks a match, here a key whose text starts with the typed text.
        AResult = QString::number(Keys[ANode]).startsWith(AText) ? 0 : 1;
    };
    QTest::keyClicks(&List, QStringLiteral("2"));
    now += 500;
    QTest::keyClicks(&List, QStringLiteral("1"));
    // "2" focused node 1 (key 20), and "21", typed within the pause, moves on to node 2.
    EXPECT_EQ(List.SearchText(), QStringLiteral("21"));
    now += 500.5;
    QTest::keyClicks(&List, QStringLiteral("3"));
    EXPECT_EQ(List.SearchText(), QStringLiteral("3"));
    // No match leaves the focus alone.
    QTest::keyClicks(&List, QStringLiteral("9"));
    // "3" focuses node 3 (key 30). "9" matches no key and adds nothing to the list.
    EXPECT_EQ(focused, (std::vector<TNode>{1, 2, 3}));
    EXPECT_EQ(List.GetFirstSelected(), 3);
}

} // namespace
