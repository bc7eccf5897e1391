// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/painter_canvas.h"

#include <QHeaderView>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QTreeView>

#include <functional>
#include <vector>

namespace platform {

// A row of a virtual list is its index: the row created k-th has index k,
// whatever place sorting gives it.
using TNode = int;
constexpr TNode NoNode = -1;
constexpr int NoColumn = -1;

enum class TSortDirection { Ascending, Descending };

struct TVirtualColumn
{
    QString Text;
    QString Hint;
    QIcon Icon;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Width = 100;
    int MinWidth = 10;
    TSortDirection FirstDirection = TSortDirection::Ascending;
    bool Clickable = true;
};

struct TPaintInfo
{
    TListCanvas& Canvas;
    TNode Node;
    int Column;
    QRect ContentRect;
    int NodeWidth;
    Qt::Alignment Alignment;
};

struct THitInfo
{
    int Column; // NoColumn outside a clickable header
    Qt::MouseButton Button;
};

class TVirtualList;

// Handlers of the owner; every one is optional.
using TCompareNodesEvent = std::function<void(TVirtualList* ASender, TNode ANode1, TNode ANode2, int AColumn, int& AResult)>;
using TDrawNodeEvent = std::function<void(TVirtualList* ASender, const TPaintInfo& APaintInfo)>;
using TGetNodeWidthEvent =
    std::function<void(TVirtualList* ASender, TListCanvas& ACanvas, TNode ANode, int AColumn, int& ANodeWidth)>;
using THeaderClickEvent = std::function<void(QHeaderView* ASender, const THitInfo& AHitInfo)>;
// AResult 0 is a match.
using TIncrementalSearchEvent =
    std::function<void(TVirtualList* ASender, TNode ANode, const QString& ASearchText, int& AResult)>;
using TFocusChangedEvent = std::function<void(TVirtualList* ASender, TNode ANode, int AColumn)>;
// A cell's plain text for assistive technology, or what it says beyond that
// text (what an icon shows, why a row is grey).
using TGetTextEvent = std::function<QString(TVirtualList* ASender, TNode ANode, int AColumn)>;

class TIndexModel;

// An owner-drawn flat list that holds a row count and the display order of
// the rows, nothing else: it asks its owner for every paint, width,
// comparison and search.
class TVirtualList : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 20;
    static constexpr int HeaderHeight = 25;
    static constexpr int SearchPauseMs = 500;
    static constexpr int Margin = 4;

    explicit TVirtualList(QWidget* AParent = nullptr);
    ~TVirtualList() override;

    void SetColumns(const std::vector<TVirtualColumn>& AColumns);
    const TVirtualColumn& Column(int AColumn) const { return FColumns[AColumn]; }
    int ColumnCount() const { return int(FColumns.size()); }
    // The column that takes up changes of the view's width.
    void SetAutoSizeIndex(int AColumn) { FAutoSizeIndex = AColumn; }
    // The column that names a row, where the keyboard comes back to the list.
    void SetMainColumn(int AColumn) { FMainColumn = AColumn; }
    void SetEmptyListMessage(const QString& AText);

    // New rows get the next indices and go to the end; a smaller count drops
    // the rows with the highest indices.
    void SetRowCount(int ACount);
    int RowCount() const { return int(FOrder.size()); }
    // The row shown at display position APosition, and the reverse.
    TNode NodeAt(int APosition) const;
    int PositionOf(TNode ANode) const;

    TNode FocusedNode() const;
    // A row chosen from outside, by assistive technology: focused and
    // selected as a click does it.
    void ChooseNode(TNode ANode);
    // The selected row, or NoNode.
    TNode GetFirstSelected() const;
    bool IsSelected(TNode ANode) const;
    // Selects ANode alone; the focus stays where it is.
    void Select(TNode ANode);
    void SetFocusedNode(TNode ANode);
    // The least vertical scrolling that shows the whole row.
    void ScrollIntoView(TNode ANode);
    void RepaintNode(TNode ANode);

    int SortColumn() const { return FSortColumn; }
    TSortDirection SortDirection() const { return FSortDirection; }
    void SetSortColumn(int AColumn);
    void SetSortDirection(TSortDirection ADirection);
    // A stable merge sort through OnCompareNodes; every row stays exactly once
    // even when the keys change while it runs.
    void Sort(int AColumn, TSortDirection ADirection);

    // Milliseconds for the incremental search's pause; tests set their own.
    void SetClock(std::function<double()> AClock) { FClock = std::move(AClock); }
    QString SearchText() const { return FSearchText; }
    // Adds the typed text to the search (a new search after a pause) and
    // focuses the first row in display order that matches.
    void IncrementalSearch(const QString& AText);

    // The width that fits every row's content of AColumn, as a double click
    // on the column's divider sets it.
    int FitWidth(int AColumn) const;
    int sizeHintForColumn(int AColumn) const override;
    void keyboardSearch(const QString& ASearch) override;
    void scrollTo(const QModelIndex& AIndex, ScrollHint AHint = EnsureVisible) override;
    void setVisible(bool AVisible) override;

    TCompareNodesEvent OnCompareNodes;
    TDrawNodeEvent OnDrawNode;
    TGetNodeWidthEvent OnGetNodeWidth;
    THeaderClickEvent OnHeaderClick;
    TIncrementalSearchEvent OnIncrementalSearch;
    TFocusChangedEvent OnFocusChanged;
    TGetTextEvent OnGetText;
    TGetTextEvent OnGetDescription;
    std::function<void()> OnDblClick;
    // Return or Enter without modifiers; unhandled, the key goes on to the window.
    std::function<void()> OnReturnKey;

    // The cell painting the list does itself; public for the delegate.
    void PaintCell(QPainter& APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const;
    // Draws the content of ANode's cell in AColumn, whose rectangle is ACell,
    // on ACanvas with AColor as the text colour; a text that does not fit
    // ends in an ellipsis. True when one was cut.
    bool DrawNode(TListCanvas& ACanvas, TNode ANode, int AColumn, const QRect& ACell, const QColor& AColor) const;
    // Whether the cell of ANode in AColumn shows less than its whole text.
    bool IsNodeCut(TNode ANode, int AColumn) const;
    QString CellText(int APosition, int AColumn) const;

    // What assistive technology reads of a row's cell, and where it is on the
    // screen. The description is what the owner says of the cell or else the
    // column's name with the cell's text.
    QString NodeText(TNode ANode, int AColumn) const;
    QString NodeDescription(TNode ANode, int AColumn) const;
    QRect NodeRect(TNode ANode, int AColumn) const;
    QRect HeaderRect(int AColumn) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& AIndex,
                                                         const QEvent* AEvent = nullptr) const override;

private:
    int NodeWidth(TListCanvas& ACanvas, TNode ANode, int AColumn) const;
    bool HasColumn(int AColumn) const { return AColumn >= 0 && AColumn < ColumnCount(); }
    // Moves the focus along the focused row by AStep shown columns.
    void StepColumn(int AStep);
    // The least horizontal scrolling that shows the whole column.
    void ScrollColumnIntoView(int AColumn);
    // Tells assistive technology of the focused cell, as moving onto it does.
    void AnnounceFocusedCell();
    void HeaderClicked(int AColumn, Qt::MouseButton AButton);
    void SectionResized(int AColumn, int ANewSize);

    TIndexModel* FModel;
    std::vector<TVirtualColumn> FColumns;
    std::vector<TNode> FOrder;
    // The display position of each row: the inverse of FOrder.
    std::vector<int> FPositions;
    int FAutoSizeIndex = NoColumn;
    int FMainColumn = 0;
    QString FEmptyListMessage;
    int FSortColumn = NoColumn;
    TSortDirection FSortDirection = TSortDirection::Ascending;
    std::function<double()> FClock;
    QString FSearchText;
    double FLastSearchKey = 0.0;
    bool FSearching = false;

    friend class TIndexModel;
};

} // namespace platform
