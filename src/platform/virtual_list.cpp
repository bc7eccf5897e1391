// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/virtual_list.h"

#include "helper/helper.h"
#include "platform/accessible_text.h"
#include "platform/eliding_canvas.h"
#include "platform/list_accessible.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace platform {

// Rows of the model are display positions; every cell's text comes from the
// owner, so assistive technology reads the list as it is painted.
class TIndexModel : public QAbstractTableModel
{
public:
    // Keeps the list pointer so every count and cell text is read from the list at the moment it
    // is asked, with no copy held here.
    explicit TIndexModel(TVirtualList* AList) : QAbstractTableModel(AList), FList(AList) {}

    // The list is flat: a valid parent has no rows. The row count is the length of the list's
    // display order.
    int rowCount(const QModelIndex& AParent = {}) const override { return AParent.isValid() ? 0 : FList->RowCount(); }
    int columnCount(const QModelIndex& AParent = {}) const override
    {
        return AParent.isValid() ? 0 : FList->ColumnCount();
    }
    // Display text and tooltip both come from the owner's text handler. The tooltip is given only
    // when drawing the cell would cut it, so a cell that fits has no tooltip.
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (!AIndex.isValid())
            return {};
        if (ARole == Qt::DisplayRole)
            return FList->CellText(AIndex.row(), AIndex.column());
        // The whole text of a cell that shows only its start.
        if (ARole == Qt::ToolTipRole && FList->IsNodeCut(FList->NodeAt(AIndex.row()), AIndex.column()))
            return FList->CellText(AIndex.row(), AIndex.column());
        return {};
    }
    // Only horizontal sections inside the column range get data. Any other section or role answers
    // with an empty variant.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FList->ColumnCount())
            return {};
        const TVirtualColumn& column = FList->Column(ASection);
        switch (ARole) {
        case Qt::DisplayRole: return column.Text;
        case Qt::DecorationRole: return column.Icon;
        // An empty hint gives no tooltip at all, not an empty one.
        case Qt::ToolTipRole: return column.Hint.isEmpty() ? QVariant() : QVariant(column.Hint);
        // Header text is always centred vertically, whatever horizontal alignment the column sets.
        case Qt::TextAlignmentRole: return int((column.Alignment | Qt::AlignVCenter).toInt());
        default: return {};
        }
    }

    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::changePersistentIndex;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endResetModel;
    using QAbstractTableModel::persistentIndexList;

private:
    TVirtualList* FList;
};

namespace {

// Hands all painting back to the list, so cell drawing and the cut measured by IsNodeCut run
// through the same DrawNode path.
class TRowDelegate : public QStyledItemDelegate
{
public:
    explicit TRowDelegate(TVirtualList* AList) : QStyledItemDelegate(AList), FList(AList) {}

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        FList->PaintCell(*APainter, AOption, AIndex);
    }

    // Every row has the fixed height. The width is only the two margins, because column widths
    // come from the header and not from content.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {TVirtualList::Margin * 2, TVirtualList::RowHeight};
    }

private:
    TVirtualList* FList;
};

// A horizontal header with a fixed height that also reports right and middle clicks through
// OnOtherClick.
class THeader : public QHeaderView
{
public:
    explicit THeader(QWidget* AParent) : QHeaderView(Qt::Horizontal, AParent) {}

    // Clicks with buttons other than the left one, which QHeaderView ignores.
    std::function<void(int, Qt::MouseButton)> OnOtherClick;

    // Keeps the style's width but fixes the height to HeaderHeight.
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), TVirtualList::HeaderHeight}; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* AOption, int ALogicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(AOption, ALogicalIndex);
        // A column with an icon is too narrow for its text, which stays its
        // name for screen readers.
        if (!AOption->icon.isNull())
            AOption->text.clear();
    }

    // -2 means no non-left press is pending. Otherwise the section under the press is stored,
    // which is -1 when the press lands outside every section.
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        FPressed = AEvent->button() == Qt::LeftButton ? -2 : logicalIndexAt(AEvent->position().toPoint());
        QHeaderView::mousePressEvent(AEvent);
    }
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        const int section = logicalIndexAt(AEvent->position().toPoint());
        // The click counts only when the press and the release fall on the same section. A drag
        // from one section to another gives NoColumn. For example, pressing on section 2 and
        // releasing on section 3 reports NoColumn.
        if (AEvent->button() != Qt::LeftButton && FPressed != -2 && OnOtherClick)
            OnOtherClick(section == FPressed ? section : NoColumn, AEvent->button());
        // Reset so that a later release without its own press reports nothing.
        FPressed = -2;
        QHeaderView::mouseReleaseEvent(AEvent);
    }

private:
    int FPressed = -2;
};

// Mixes each channel linearly from ABase toward AOver; alpha is always opaque. For example, white
// with a highlight of (0, 0.4, 0.8) at 0.35 gives (0.65, 0.79, 0.93).
QColor Blend(const QColor& ABase, const QColor& AOver, double AAmount)
{
    return QColor::fromRgbF(ABase.redF() + (AOver.redF() - ABase.redF()) * AAmount,
                            ABase.greenF() + (AOver.greenF() - ABase.greenF()) * AAmount,
                            ABase.blueF() + (AOver.blueF() - ABase.blueF()) * AAmount);
}

} // namespace

// The model is created first, because the header and delegate set up below both reach the list's
// rows through it.
TVirtualList::TVirtualList(QWidget* AParent) : QTreeView(AParent), FModel(new TIndexModel(this))
{
    // The default clock for incremental search. SetClock can replace it.
    FClock = [] { return GetTickCountPrecise(); };
    auto* header = new THeader(this);
    setHeader(header);
    setModel(FModel);
    setItemDelegate(new TRowDelegate(this));
    // No expansion or root decoration: the tree view is used only as a flat table.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // One selected row at a time. The rest of the class reads the selection as a single node.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);

    // Sections can be moved, so visual order can differ from logical order. StepColumn and
    // HeaderRect account for this.
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    // No arrow is shown until the owner calls SetSortColumn.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Margin is the smallest width a section can be dragged to. SectionResized raises it further
    // to each column's MinWidth.
    header->setMinimumSectionSize(Margin);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int AColumn) { HeaderClicked(AColumn, Qt::LeftButton); });
    header->OnOtherClick = [this](int AColumn, Qt::MouseButton AButton) { HeaderClicked(AColumn, AButton); };
    // The fit is the widest content alone: the header's text would widen the icon columns.
    disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int AColumn) { QTreeView::header()->resizeSection(AColumn, FitWidth(AColumn)); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int AColumn, int, int ANewSize) { SectionResized(AColumn, ANewSize); });
    // The static local runs its initialiser once per process, so the accessibility factory is
    // installed once however many lists are built.
    static const bool factoryInstalled = (QAccessible::installFactory(ListAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    // What the tree view's own construction made for assistive technology
    // knew nothing of this class.
    ForgetAccessible(this);
}

TVirtualList::~TVirtualList() = default;

// The model is reset around the swap so the view never holds indexes into columns that have gone.
void TVirtualList::SetColumns(const std::vector<TVirtualColumn>& AColumns)
{
    FModel->beginResetModel();
    FColumns = AColumns;
    FModel->endResetModel();
    // A translated header may need more than the design's width; a column
    // with an icon shows the icon and not its text.
    for (int i = 0; i < ColumnCount(); ++i) {
        const int width = FColumns[i].Width;
        // For example, a text column designed at 80 whose header needs 95 gets 95. An icon column
        // keeps 80 even when its name is long.
        header()->resizeSection(i, FColumns[i].Icon.isNull() ? std::max(width, header()->sectionSizeHint(i)) : width);
    }
}

// Only the repaint is needed; the message is drawn by paintEvent whenever the list is empty.
void TVirtualList::SetEmptyListMessage(const QString& AText)
{
    FEmptyListMessage = AText;
    viewport()->update();
}

// Invariant kept here: FOrder holds each node from 0 to RowCount()-1 exactly once, and
// FPositions[FOrder[i]] == i. A negative count is treated as zero.
void TVirtualList::SetRowCount(int ACount)
{
    ACount = std::max(ACount, 0);
    const int count = RowCount();
    if (ACount > count) {
        // Growing is an insert at the end, so existing rows, their order and the selection are
        // kept.
        FModel->beginInsertRows({}, count, ACount - 1);
        for (TNode node = count; node < ACount; ++node) {
            FOrder.push_back(node);
            FPositions.push_back(node);
        }
        FModel->endInsertRows();
    } else if (ACount < count) {
        // Shrinking resets the model, so the selection and current index are lost. The kept rows
        // stay in their sorted order. For example, order [3,0,2,1] cut to 3 becomes [0,2,1], with
        // positions 0→0, 2→1 and 1→2.
        FModel->beginResetModel();
        std::erase_if(FOrder, [ACount](TNode ANode) { return ANode >= ACount; });
        FPositions.resize(ACount);
        for (int i = 0; i < ACount; ++i)
            FPositions[FOrder[i]] = i;
        FModel->endResetModel();
        // Called after the reset, as setVisible does, whenever the rows on offer go away.
        ListRowsGone(this);
    }
}

// Out-of-range positions give NoNode rather than reading past FOrder.
TNode TVirtualList::NodeAt(int APosition) const
{
    return APosition >= 0 && APosition < RowCount() ? FOrder[APosition] : NoNode;
}

// Because nodes are 0 to RowCount()-1, a node outside that range gives -1. Every node-taking
// method uses this as its validity check.
int TVirtualList::PositionOf(TNode ANode) const
{
    return ANode >= 0 && ANode < RowCount() ? FPositions[ANode] : -1;
}

TNode TVirtualList::FocusedNode() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? NodeAt(current.row()) : NoNode;
}

// With single selection, the first selected row is the only one.
TNode TVirtualList::GetFirstSelected() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? NoNode : NodeAt(rows.first().row());
}

// Nodes that are not in the list are ignored. Select runs after the current index moves, so
// exactly this row ends up selected whatever the move itself selected.
void TVirtualList::ChooseNode(TNode ANode)
{
    if (PositionOf(ANode) < 0)
        return;
    setFocus(Qt::OtherFocusReason);
    SetFocusedNode(ANode);
    Select(ANode);
}

bool TVirtualList::IsSelected(TNode ANode) const
{
    const int position = PositionOf(ANode);
    return position >= 0 && selectionModel()->isRowSelected(position, {});
}

void TVirtualList::Select(TNode ANode)
{
    const int position = PositionOf(ANode);
    if (position < 0)
        return;
    // Column 0 with the Rows flag selects the whole row.
    selectionModel()->select(FModel->index(position, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TVirtualList::SetFocusedNode(TNode ANode)
{
    const int position = PositionOf(ANode);
    // Keeps the focused column when there is one. With no current index, column() is -1, so column
    // 0 is used.
    if (position >= 0)
        setCurrentIndex(FModel->index(position, std::max(currentIndex().column(), 0)));
}

void TVirtualList::ScrollIntoView(TNode ANode)
{
    const int position = PositionOf(ANode);
    if (position < 0)
        return;
    // Coordinates are viewport-relative. A negative top means the row starts above the view.
    const QRect row = visualRect(FModel->index(position, 0));
    QScrollBar* bar = verticalScrollBar();
    if (row.top() < 0)
        bar->setValue(bar->value() + row.top());
    else if (row.bottom() >= viewport()->height())
        bar->setValue(bar->value() + row.bottom() + 1 - viewport()->height());
}

// Signalling a change across all columns makes the view repaint the whole row. With no columns
// there is no index range to signal.
void TVirtualList::RepaintNode(TNode ANode)
{
    const int position = PositionOf(ANode);
    if (position >= 0 && ColumnCount() > 0)
        Q_EMIT FModel->dataChanged(FModel->index(position, 0), FModel->index(position, ColumnCount() - 1));
}

// Sets only the header's arrow; rows are reordered only by Sort.
void TVirtualList::SetSortColumn(int AColumn)
{
    FSortColumn = AColumn;
    header()->setSortIndicator(AColumn, FSortDirection == TSortDirection::Ascending ? Qt::AscendingOrder
                                                                                      : Qt::DescendingOrder);
}

// Re-applies the current column so the arrow shows the new direction.
void TVirtualList::SetSortDirection(TSortDirection ADirection)
{
    FSortDirection = ADirection;
    SetSortColumn(FSortColumn);
}

// Sort does not update the arrow or FSortColumn and FSortDirection; the caller sets those
// separately. Fewer than two rows, or no comparator, leaves everything as it was.
void TVirtualList::Sort(int AColumn, TSortDirection ADirection)
{
    if (RowCount() < 2 || !OnCompareNodes)
        return;
    // The focused position is saved to tell afterwards whether the focused row moved.
    const TNode focused = FocusedNode();
    const int focusedAt = PositionOf(focused);
    // Persistent indexes are read after layoutAboutToBeChanged, and each is tied to its node.
    // After the sort, every index is moved to where its node went, so the current index and
    // selection follow their rows.
    Q_EMIT FModel->layoutAboutToBeChanged();
    const QModelIndexList persistent = FModel->persistentIndexList();
    std::vector<TNode> persistentNodes;
    for (const QModelIndex& index : persistent)
        persistentNodes.push_back(NodeAt(index.row()));

    // Bottom-up merge: each step moves exactly one row into the output, so an
    // inconsistent comparison can only misorder rows, never lose or repeat one.
    const auto compare = [&](TNode ALeft, TNode ARight) {
        int result = 0;
        OnCompareNodes(this, ALeft, ARight, AColumn, result);
        // Descending negates the owner's result instead of swapping the arguments, so ties still
        // favour the earlier row.
        return ADirection == TSortDirection::Ascending ? result : -result;
    };
    // For 5 rows the passes merge runs of width 1 ([0,1] [2,3] [4]), then width 2 ([0..3] [4]),
    // then width 4 ([0..4]). Each pass fills every slot of the buffer.
    const std::size_t count = FOrder.size();
    std::vector<TNode> buffer(count);
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::size_t i = left, j = middle, k = left;
            while (i < middle && j < right)
                buffer[k++] = compare(FOrder[i], FOrder[j]) > 0 ? FOrder[j++] : FOrder[i++];
            while (i < middle)
                buffer[k++] = FOrder[i++];
            while (j < right)
                buffer[k++] = FOrder[j++];
        }
        // The swap makes the merged pass the input of the next one, and the old order becomes
        // scratch space.
        FOrder.swap(buffer);
    }

    // Rebuilds the inverse map from the new order.
    for (std::size_t i = 0; i < count; ++i)
        FPositions[FOrder[i]] = int(i);
    for (int i = 0; i < persistent.size(); ++i) {
        const QModelIndex& old = persistent[i];
        FModel->changePersistentIndex(old, FModel->index(FPositions[persistentNodes[i]], old.column()));
    }
    Q_EMIT FModel->layoutChanged();
    // The row under the keyboard moved: told again as where it is now.
    if (PositionOf(focused) != focusedAt)
        AnnounceFocusedCell();
}

// FClock is in milliseconds. Keys at 0 and 300 build "ab"; a key at 900 comes more than
// SearchPauseMs after the last one, so it starts a new search.
void TVirtualList::IncrementalSearch(const QString& AText)
{
    const double now = FClock();
    if (now - FLastSearchKey > SearchPauseMs)
        FSearchText.clear();
    // The text grows even without a handler, so SearchText reflects what was typed.
    FLastSearchKey = now;
    FSearchText += AText;
    if (!OnIncrementalSearch)
        return;
    // Iterates a copy of the order, so a handler that sorts or resizes the list cannot invalidate
    // the loop. The search runs in display order and stops at the first match.
    for (const TNode node : std::vector<TNode>(FOrder)) {
        // Starts as no match, so a handler that leaves AResult alone never matches.
        int result = 1;
        OnIncrementalSearch(this, node, FSearchText, result);
        if (result == 0) {
            SetFocusedNode(node);
            return;
        }
    }
}

// The canvas gets the list's font before measuring, so widths agree with what DrawNode draws. With
// no handler, the width is 0.
int TVirtualList::NodeWidth(TListCanvas& ACanvas, TNode ANode, int AColumn) const
{
    int width = 0;
    if (OnGetNodeWidth) {
        ACanvas.SetFont(font());
        OnGetNodeWidth(const_cast<TVirtualList*>(this), ACanvas, ANode, AColumn, width);
    }
    return width;
}

// Out-of-range columns give 0. Every row is measured, so the cost grows with the row count.
int TVirtualList::FitWidth(int AColumn) const
{
    if (AColumn < 0 || AColumn >= ColumnCount())
        return 0;
    // A one-pixel image gives a painter to measure with, without touching the screen.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(painter, palette());
    int width = 0;
    for (const TNode node : FOrder)
        width = std::max(width, NodeWidth(canvas, node, AColumn));
    // For example, a widest content of 50 with Margin 4 gives 58. A MinWidth of 60 raises the
    // result to 60.
    return std::max(width + 2 * Margin, FColumns[AColumn].MinWidth);
}

// Qt's own requests for a column's content width get the same measure as the divider double click.
int TVirtualList::sizeHintForColumn(int AColumn) const
{
    return FitWidth(AColumn);
}

QString TVirtualList::CellText(int APosition, int AColumn) const
{
    return NodeText(NodeAt(APosition), AColumn);
}

// Guarded by the node range; with no handler, every cell reads as empty.
QString TVirtualList::NodeText(TNode ANode, int AColumn) const
{
    if (ANode < 0 || ANode >= RowCount() || !OnGetText)
        return {};
    return OnGetText(const_cast<TVirtualList*>(this), ANode, AColumn);
}

// An owner description that is not empty wins. Otherwise the text is "Column: text", and an empty
// cell gives an empty string rather than a bare column name.
QString TVirtualList::NodeDescription(TNode ANode, int AColumn) const
{
    if (ANode < 0 || ANode >= RowCount() || AColumn < 0 || AColumn >= ColumnCount())
        return {};
    if (OnGetDescription) {
        const QString description = OnGetDescription(const_cast<TVirtualList*>(this), ANode, AColumn);
        if (!description.isEmpty())
            return description;
    }
    const QString text = NodeText(ANode, AColumn);
    return text.isEmpty() ? QString() : tr("%1: %2", "column name, cell text").arg(FColumns[AColumn].Text, text);
}

// Screen coordinates, mapped from the viewport. Columns out of range or unknown nodes give an
// empty rectangle.
QRect TVirtualList::NodeRect(TNode ANode, int AColumn) const
{
    const int position = PositionOf(ANode);
    if (position < 0 || AColumn < 0 || AColumn >= ColumnCount())
        return {};
    const QRect cell = visualRect(FModel->index(position, AColumn));
    return {viewport()->mapToGlobal(cell.topLeft()), cell.size()};
}

// sectionViewportPosition already accounts for horizontal scrolling and moved sections. A hidden
// section gives an empty rectangle.
QRect TVirtualList::HeaderRect(int AColumn) const
{
    const QHeaderView* bar = header();
    if (AColumn < 0 || AColumn >= ColumnCount() || bar->isSectionHidden(AColumn))
        return {};
    const QRect section(bar->sectionViewportPosition(AColumn), 0, bar->sectionSize(AColumn), bar->height());
    return {bar->viewport()->mapToGlobal(section.topLeft()), section.size()};
}

// Draws the background, the bottom separator and the focus frame itself. Only the content is left
// to the owner's draw handler.
void TVirtualList::PaintCell(QPainter& APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const TNode node = NodeAt(AIndex.row());
    const int column = AIndex.column();
    if (node == NoNode || column < 0 || column >= ColumnCount())
        return;
    const QRect cell = AOption.rect;

    // Selected rows blend more strongly while the list has focus (0.35) than without it (0.2).
    // Hovered rows take a faint 0.1.
    QColor background = AOption.palette.color(QPalette::Base);
    // A light highlight keeps every colour of the coloured texts readable.
    if (selectionModel()->isRowSelected(AIndex.row(), {}))
        background = Blend(background, AOption.palette.color(QPalette::Highlight), hasFocus() ? 0.35 : 0.2);
    else if (AOption.state & QStyle::State_MouseOver)
        background = Blend(background, AOption.palette.color(QPalette::Highlight), 0.1);
    APainter.fillRect(cell, background);
    APainter.setPen(AOption.palette.color(QPalette::Midlight));
    // A one-pixel line on the cell's last pixel row separates rows.
    APainter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    // Where Left and Right have taken the keyboard in the row.
    if (hasFocus() && AIndex == currentIndex()) {
        APainter.setPen(QPen(AOption.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        // The frame is shrunk by one pixel so its right and bottom edges stay inside the cell.
        APainter.drawRect(cell.adjusted(0, 0, -1, -1));
    }

    if (!OnDrawNode)
        return;
    // The clip stops owner drawing from reaching neighbouring cells. save and restore undo the
    // clip and the pen for the next cell.
    APainter.save();
    APainter.setClipRect(cell);
    TPainterCanvas canvas(APainter, AOption.palette);
    DrawNode(canvas, node, column, cell, AOption.palette.color(QPalette::Text));
    APainter.restore();
}

// Shared by painting and IsNodeCut, so the cut test and the visible result use the same steps.
bool TVirtualList::DrawNode(TListCanvas& ACanvas, TNode ANode, int AColumn, const QRect& ACell,
                            const QColor& AColor) const
{
    if (!OnDrawNode || PositionOf(ANode) < 0 || AColumn < 0 || AColumn >= ColumnCount())
        return false;
    // The owner draws inside the cell minus Margin on each side. Its handler also gets the
    // measured width, so it can align the content itself.
    const QRect content = ACell.adjusted(Margin, 0, -Margin, 0);
    // Cut where the cell ends: a coloured text, drawn piece by piece, may
    // run a pixel past the width measured for it, into the margin.
    TElidingCanvas canvas(ACanvas, ACell.x() + ACell.width());
    // Measured on the eliding canvas that will draw. Because NodeWidth sets the font, SetFont is
    // called again afterwards.
    const int width = NodeWidth(canvas, ANode, AColumn);
    canvas.SetFont(font());
    // The text colour is passed without its alpha.
    canvas.SetFontColor(RGBColor(AColor.red(), AColor.green(), AColor.blue()));
    OnDrawNode(const_cast<TVirtualList*>(this),
               TPaintInfo{canvas, ANode, AColumn, content, width, FColumns[AColumn].Alignment});
    return canvas.Finish();
}

// Draws the cell off screen at the column's current width and the row height, and keeps only
// whether anything was cut. With no draw handler, this is false.
bool TVirtualList::IsNodeCut(TNode ANode, int AColumn) const
{
    const int position = PositionOf(ANode);
    if (position < 0 || AColumn < 0 || AColumn >= ColumnCount())
        return false;
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(painter, palette());
    const QRect cell(0, 0, header()->sectionSize(AColumn), RowHeight);
    return DrawNode(canvas, ANode, AColumn, cell, palette().color(QPalette::Text));
}

void TVirtualList::paintEvent(QPaintEvent* AEvent)
{
    // The message is painted over the empty view after the tree view's own painting. It is inset
    // by Margin on every side.
    QTreeView::paintEvent(AEvent);
    if (RowCount() == 0 && !FEmptyListMessage.isEmpty()) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                         Qt::AlignLeft | Qt::AlignTop, FEmptyListMessage);
    }
}

void TVirtualList::keyboardSearch(const QString& ASearch)
{
    IncrementalSearch(ASearch);
}

// Keypad Enter carries KeypadModifier, so that is the only modifier allowed for Return and for the
// arrows.
void TVirtualList::keyPressEvent(QKeyEvent* AEvent)
{
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && OnReturnKey
        && !(AEvent->modifiers() & ~Qt::KeypadModifier)) {
        OnReturnKey();
        AEvent->accept();
        return;
    }
    // Left and Right move along the row from cell to cell, which assistive
    // technology tells by the column; the row stays selected.
    if ((AEvent->key() == Qt::Key_Left || AEvent->key() == Qt::Key_Right)
        && !(AEvent->modifiers() & ~Qt::KeypadModifier) && currentIndex().isValid()) {
        StepColumn(AEvent->key() == Qt::Key_Right ? 1 : -1);
        AEvent->accept();
        return;
    }
    // Every printable key searches, the blank too, which item views would
    // otherwise take for selecting.
    const QString text = AEvent->text();
    // Shift is allowed, so capitals and shifted symbols also search.
    const bool modified = AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!modified && !text.isEmpty() && text.at(0).isPrint()) {
        IncrementalSearch(text);
        AEvent->accept();
        return;
    }
    QTreeView::keyPressEvent(AEvent);
}

// Clicks beside the rows change nothing, and any deselect or toggle is dropped. Only selecting
// commands reach the selection model.
QItemSelectionModel::SelectionFlags TVirtualList::selectionCommand(const QModelIndex& AIndex,
                                                                  const QEvent* AEvent) const
{
    // A chosen row stays selected: a click beside the rows or a control-click
    // would otherwise leave the lists below showing a server nobody selected.
    if (!AIndex.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(AIndex, AEvent);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return command;
}

// The hint is ignored. Every scroll Qt asks for goes through ScrollIntoView.
void TVirtualList::scrollTo(const QModelIndex& AIndex, ScrollHint)
{
    // Never sideways and never centred: the row just becomes visible.
    if (AIndex.isValid())
        ScrollIntoView(NodeAt(AIndex.row()));
}

// Walks in visual order, skipping hidden sections. For example, with visual columns 0, 1 and 2
// where 1 is hidden, Right from 0 lands on 2. At either end the focus stays where it was.
void TVirtualList::StepColumn(int AStep)
{
    const QModelIndex current = currentIndex();
    const QHeaderView* bar = header();
    int visual = bar->visualIndex(current.column());
    do
        visual += AStep;
    while (visual >= 0 && visual < bar->count() && bar->isSectionHidden(bar->logicalIndex(visual)));
    if (visual < 0 || visual >= bar->count())
        return;
    const int column = bar->logicalIndex(visual);
    ScrollColumnIntoView(column);
    // NoUpdate moves only the current cell, so the row's selection is left as it is.
    selectionModel()->setCurrentIndex(FModel->index(current.row(), column), QItemSelectionModel::NoUpdate);
}

// Scrolls by the smaller of the overflow and the column's left edge, so a column wider than the
// view shows its start. For example, left 50, right 600 and a view 400 wide scrolls by 50, not
// 200.
void TVirtualList::ScrollColumnIntoView(int AColumn)
{
    const int left = header()->sectionViewportPosition(AColumn);
    const int right = left + header()->sectionSize(AColumn);
    QScrollBar* bar = horizontalScrollBar();
    if (left < 0)
        bar->setValue(bar->value() + left);
    else if (right > viewport()->width())
        bar->setValue(bar->value() + std::min(left, right - viewport()->width()));
}

// Does nothing unless assistive technology is active, the list has focus and there is a current
// cell.
void TVirtualList::AnnounceFocusedCell()
{
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
        return;
    // Numbered as the table's children: the header's cells come first.
    QAccessibleEvent event(this, QAccessible::Focus);
    // For example, with 3 columns, row 2 and column 1 give child (2+1)*3+1 = 10. Children 0 to 2
    // are the header cells.
    event.setChild((current.row() + 1) * ColumnCount() + current.column());
    QAccessible::updateAccessibility(&event);
}

void TVirtualList::focusInEvent(QFocusEvent* AEvent)
{
    QTreeView::focusInEvent(AEvent);
    // A click chooses its own cell, and a closed menu gives the focus back
    // to where it was; otherwise the keyboard comes back to the cell that
    // names the row. Qt tells of the list itself once the focus has come;
    // the row is told after it, as a key press tells it.
    const Qt::FocusReason reason = AEvent->reason();
    if (reason == Qt::MouseFocusReason)
        return;
    const QModelIndex current = currentIndex();
    // A popup closing keeps the column it left. Keyboard and other focus reasons move to the main
    // column of the same row.
    if (reason != Qt::PopupFocusReason && current.isValid() && HasColumn(FMainColumn)
        && current.column() != FMainColumn)
        selectionModel()->setCurrentIndex(FModel->index(current.row(), FMainColumn), QItemSelectionModel::NoUpdate);
    // A zero timer runs after the current event finishes, so this announcement follows the one Qt
    // makes for the list itself.
    QTimer::singleShot(0, this, [this] { AnnounceFocusedCell(); });
}

// The base handling runs first. Only a left double click reaches the owner.
void TVirtualList::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    QTreeView::mouseDoubleClickEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

// Runs for showing as well as hiding.
void TVirtualList::setVisible(bool AVisible)
{
    QTreeView::setVisible(AVisible);
    // A hidden list offers no rows: the cells of the shown one go.
    ListRowsGone(this);
}

// The auto-size column takes whatever width the other visible columns leave, but never less than
// its MinWidth. For example, a viewport of 500 with 300 used by the others gives 200; with 480
// used and MinWidth 40, it gives 40.
void TVirtualList::resizeEvent(QResizeEvent* AEvent)
{
    QTreeView::resizeEvent(AEvent);
    if (FAutoSizeIndex < 0 || FAutoSizeIndex >= ColumnCount())
        return;
    int others = 0;
    for (int i = 0; i < ColumnCount(); ++i)
        if (i != FAutoSizeIndex && !header()->isSectionHidden(i))
            others += header()->sectionSize(i);
    header()->resizeSection(FAutoSizeIndex, std::max(FColumns[FAutoSizeIndex].MinWidth, viewport()->width() - others));
}

// The owner hears only of row changes. Left and Right moves within a row do not call it. An
// invalid current index reports NoNode.
void TVirtualList::currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious)
{
    QTreeView::currentChanged(ACurrent, APrevious);
    if (OnFocusChanged && ACurrent.row() != APrevious.row())
        OnFocusChanged(this, ACurrent.isValid() ? NodeAt(ACurrent.row()) : NoNode, ACurrent.column());
}

// Columns that are not clickable, or out of range, are reported as NoColumn. A negative column is
// passed through as it came.
void TVirtualList::HeaderClicked(int AColumn, Qt::MouseButton AButton)
{
    if (AColumn >= 0 && (AColumn >= ColumnCount() || !FColumns[AColumn].Clickable))
        AColumn = NoColumn;
    if (OnHeaderClick)
        OnHeaderClick(header(), THitInfo{AColumn, AButton});
    // The header flips its arrow on every click; only the owner decides it.
    SetSortColumn(FSortColumn);
}

// Undoes drags below a column's MinWidth. The resize this starts reports MinWidth itself, which
// passes the check, so it does not repeat.
void TVirtualList::SectionResized(int AColumn, int ANewSize)
{
    if (AColumn >= 0 && AColumn < ColumnCount() && ANewSize < FColumns[AColumn].MinWidth)
        header()->resizeSection(AColumn, FColumns[AColumn].MinWidth);
}

} // namespace platform
