// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/list_accessible.h"

#include "platform/virtual_list.h"

#include <QAccessibleWidget>
#include <QHeaderView>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace platform {

namespace {

class TListAccessible;

// What the header and the cells of a list share: they belong to the table
// and have no object of their own.
class TPartAccessible : public QAccessibleInterface
{
public:
    explicit TPartAccessible(TListAccessible* ATable) : FTable(ATable) {}

    // The bridge takes any object with a cell interface for a table too, and
    // follows the table it is given: a cell offers one without rows or columns.
    void* CellInterface(QAccessibleTableCellInterface* ACell, QAccessible::InterfaceType AType) const;

    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    TListAccessible* FTable;
};

class THeaderAccessible : public TPartAccessible
{
public:
    THeaderAccessible(TListAccessible* ATable, int AColumn) : TPartAccessible(ATable), FColumn(AColumn) {}

    bool isValid() const override;
    QString text(QAccessible::Text AText) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

private:
    int FColumn;
};

// One cell of a row. It stays with its row when sorting moves the row, and
// goes when the row goes. Its name is the text it shows. What it says aloud
// (the column's name with the text, or the words for an icon) is the name of
// its one child, where screen readers look for a cell's content when they
// read a whole row, which they would otherwise read as bare values. It is
// not also the cell's description, which they add once more after the row.
// A text interface would serve them too, but the bridge answers some text
// requests with an endless loop.
class TCellAccessible : public TPartAccessible, public QAccessibleTableCellInterface
{
public:
    TCellAccessible(TListAccessible* ATable, TNode ANode, int AColumn)
        : TPartAccessible(ATable), FNode(ANode), FColumn(AColumn)
    {
    }
    ~TCellAccessible() override
    {
        if (FWords)
            QAccessible::deleteAccessibleInterface(FWords);
    }

    bool isValid() const override;
    QString text(QAccessible::Text AText) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    int childCount() const override { return isValid() ? 1 : 0; }
    QAccessibleInterface* child(int AIndex) const override;
    int indexOfChild(const QAccessibleInterface* AChild) const override
    {
        return AChild && FWords && AChild == QAccessible::accessibleInterface(FWords) ? 0 : -1;
    }
    void* interface_cast(QAccessible::InterfaceType AType) override { return CellInterface(this, AType); }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // What the cell says aloud.
    QString Words() const;

private:
    TNode FNode;
    int FColumn;
    mutable QAccessible::Id FWords = 0;
};

// What a cell says aloud, as a label inside it.
class TCellWordsAccessible : public QAccessibleInterface
{
public:
    explicit TCellWordsAccessible(TCellAccessible* ACell) : FCell(ACell) {}

    bool isValid() const override { return FCell->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FCell->window(); }
    QAccessibleInterface* parent() const override { return FCell; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text AText) const override
    {
        return AText == QAccessible::Name ? FCell->Words() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return FCell->rect(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = FCell->state().invisible;
        return state;
    }

private:
    TCellAccessible* FCell;
};

// The answer to a request for a cell that does not exist. The bridge follows
// whatever cell it is given, so there must be one: it is empty, spans
// nothing and is never selected, but still names its column's header, so
// that an empty list tells its columns too.
class TNoCellAccessible : public TPartAccessible, public QAccessibleTableCellInterface
{
public:
    TNoCellAccessible(TListAccessible* ATable, int AColumn) : TPartAccessible(ATable), FColumn(AColumn) {}

    bool isValid() const override { return true; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType AType) override { return CellInterface(this, AType); }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface* table() const override;

private:
    int FColumn;
};

// The table that cells, the empty cell too, answer for when table requests
// are sent to the cell itself. It has no rows and no columns.
class TNoTable : public QAccessibleTableInterface
{
public:
    explicit TNoTable(const TListAccessible* ATable) : FTable(ATable) {}

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int, int) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return 0; }
    int rowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    const TListAccessible* FTable;
};

// Children are numbered as the tree view numbers them in its own focus and
// selection events: the header's cells first, then the cells row by row in
// display order.
class TListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TListAccessible(TVirtualList* AList)
        : QAccessibleWidget(AList, QAccessible::Table), FList(AList), FNoTable(this)
    {
        Tables()[AList] = this;
    }
    ~TListAccessible() override
    {
        std::erase_if(Tables(), [this](const auto& AEntry) { return AEntry.second == this; });
        for (const auto& [key, id] : FCells)
            QAccessible::deleteAccessibleInterface(id);
        for (const auto& [column, id] : FHeaders)
            QAccessible::deleteAccessibleInterface(id);
        for (const auto& [column, id] : FNoCells)
            QAccessible::deleteAccessibleInterface(id);
    }

    TVirtualList* List() const { return FList; }
    bool Offered() const { return FList && !FList->isHidden(); }
    int Rows() const { return Offered() ? FList->RowCount() : 0; }
    int Columns() const { return FList ? FList->ColumnCount() : 0; }
    bool HasColumn(int AColumn) const { return AColumn >= 0 && AColumn < Columns(); }
    bool HasNode(TNode ANode) const { return ANode >= 0 && ANode < Rows(); }

    QAccessibleInterface* Header(int AColumn) const
    {
        if (!HasColumn(AColumn))
            return nullptr;
        return Lookup(FHeaders, AColumn, [&] { return new THeaderAccessible(Self(), AColumn); });
    }

    QAccessibleInterface* Cell(TNode ANode, int AColumn) const
    {
        if (!HasNode(ANode) || !HasColumn(AColumn))
            return nullptr;
        return Lookup(FCells, std::pair(ANode, AColumn), [&] { return new TCellAccessible(Self(), ANode, AColumn); });
    }

    TNoTable* NoTable() const { return &FNoTable; }

    QAccessibleInterface* NoCell(int AColumn) const
    {
        const int column = HasColumn(AColumn) ? AColumn : -1;
        return Lookup(FNoCells, column, [&] { return new TNoCellAccessible(Self(), column); });
    }

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(AType);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || !Offered();
        return state;
    }
    int childCount() const override { return Offered() ? (Rows() + 1) * Columns() : 0; }
    QAccessibleInterface* child(int AIndex) const override
    {
        const int columns = Columns();
        if (AIndex < 0 || AIndex >= childCount())
            return nullptr;
        if (AIndex < columns)
            return Header(AIndex);
        return Cell(FList->NodeAt(AIndex / columns - 1), AIndex % columns);
    }
    int indexOfChild(const QAccessibleInterface* AChild) const override
    {
        if (!AChild || !Offered())
            return -1;
        for (const auto& [column, id] : FHeaders)
            if (QAccessible::accessibleInterface(id) == AChild)
                return column;
        const QAccessibleTableCellInterface* cell =
            const_cast<QAccessibleInterface*>(AChild)->tableCellInterface();
        if (!cell || cell->table() != this || cell->rowIndex() < 0 || !HasColumn(cell->columnIndex()))
            return -1;
        return (cell->rowIndex() + 1) * Columns() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int AX, int AY) const override
    {
        if (!Offered())
            return nullptr;
        const QPoint global(AX, AY);
        QHeaderView* header = FList->header();
        const QPoint inHeader = header->mapFromGlobal(global);
        if (header->isVisible() && header->rect().contains(inHeader))
            return Header(header->logicalIndexAt(inHeader));
        const QModelIndex index = FList->indexAt(FList->viewport()->mapFromGlobal(global));
        return index.isValid() ? Cell(FList->NodeAt(index.row()), index.column()) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int ARow, int AColumn) const override
    {
        QAccessibleInterface* cell = ARow >= 0 ? Cell(FList->NodeAt(ARow), AColumn) : nullptr;
        return cell ? cell : NoCell(AColumn);
    }
    int selectedCellCount() const override { return selectedRowCount() * Columns(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows())
            for (int column = 0; column < Columns(); ++column)
                cells.append(cellAt(row, column));
        return cells;
    }
    QString columnDescription(int AColumn) const override
    {
        return HasColumn(AColumn) ? FList->Column(AColumn).Text : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return Columns(); }
    int rowCount() const override { return Rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        const TNode selected = Offered() ? FList->GetFirstSelected() : NoNode;
        return selected == NoNode ? QList<int>() : QList<int>{FList->PositionOf(selected)};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int ARow) const override { return Offered() && FList->IsSelected(FList->NodeAt(ARow)); }
    bool selectRow(int ARow) override
    {
        const TNode node = Offered() ? FList->NodeAt(ARow) : NoNode;
        if (node == NoNode)
            return false;
        FList->ChooseNode(node);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // A chosen row stays chosen, as it does for the mouse and the keyboard.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { RowsGone(); }

    // The table made for each list, for ListRowsGone. Never destroyed: a
    // table may still go after the program's statics have.
    static std::map<const TVirtualList*, TListAccessible*>& Tables()
    {
        static auto* tables = new std::map<const TVirtualList*, TListAccessible*>;
        return *tables;
    }

    // Cells follow their rows through any reordering; only the cells of rows
    // and columns that are gone go with them. Rows go from the end, so their
    // cells are the tail of the map: a change costs what it removes, however
    // many cells a reader holds.
    void RowsGone()
    {
        const auto release = [](const auto& AEntry) { QAccessible::deleteAccessibleInterface(AEntry.second); };
        const auto gone = FCells.lower_bound(std::pair(TNode(Rows()), std::numeric_limits<int>::min()));
        std::for_each(gone, FCells.end(), release);
        FCells.erase(gone, FCells.end());
        if (Columns() != FCellColumns) {
            std::erase_if(FCells, [&](const auto& AEntry) {
                const bool columnGone = !HasColumn(AEntry.first.second);
                if (columnGone)
                    release(AEntry);
                return columnGone;
            });
            FCellColumns = Columns();
        }
    }

private:
    TListAccessible* Self() const { return const_cast<TListAccessible*>(this); }

    template <typename TKey, typename TMake>
    static QAccessibleInterface* Lookup(std::map<TKey, QAccessible::Id>& AMap, const TKey& AKey, TMake AMake)
    {
        const auto found = AMap.find(AKey);
        if (found != AMap.end())
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(found->second))
                return existing;
        QAccessibleInterface* made = AMake();
        AMap[AKey] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    QPointer<TVirtualList> FList;
    mutable std::map<std::pair<TNode, int>, QAccessible::Id> FCells;
    int FCellColumns = 0;
    mutable std::map<int, QAccessible::Id> FHeaders;
    mutable std::map<int, QAccessible::Id> FNoCells;
    mutable TNoTable FNoTable;
};

QAccessibleInterface* TNoTable::cellAt(int, int) const
{
    return FTable->NoCell(-1);
}

void* TPartAccessible::CellInterface(QAccessibleTableCellInterface* ACell, QAccessible::InterfaceType AType) const
{
    switch (AType) {
    case QAccessible::TableCellInterface: return ACell;
    case QAccessible::TableInterface: return FTable->NoTable();
    default: return nullptr;
    }
}

QWindow* TPartAccessible::window() const
{
    return FTable->List() ? FTable->List()->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TPartAccessible::parent() const
{
    return FTable;
}

bool THeaderAccessible::isValid() const
{
    return FTable->Offered() && FTable->HasColumn(FColumn);
}

QString THeaderAccessible::text(QAccessible::Text AText) const
{
    if (!isValid())
        return {};
    const TVirtualColumn& column = FTable->List()->Column(FColumn);
    switch (AText) {
    case QAccessible::Name: return column.Text;
    case QAccessible::Description: return column.Hint;
    default: return {};
    }
}

QRect THeaderAccessible::rect() const
{
    return isValid() ? FTable->List()->HeaderRect(FColumn) : QRect();
}

QAccessible::State THeaderAccessible::state() const
{
    QAccessible::State state;
    state.invisible = !isValid() || FTable->List()->header()->isHidden();
    return state;
}

bool TCellAccessible::isValid() const
{
    return FTable->HasNode(FNode) && FTable->HasColumn(FColumn);
}

QString TCellAccessible::text(QAccessible::Text AText) const
{
    if (!isValid())
        return {};
    return AText == QAccessible::Name ? FTable->List()->NodeText(FNode, FColumn) : QString();
}

QString TCellAccessible::Words() const
{
    return isValid() ? FTable->List()->NodeDescription(FNode, FColumn) : QString();
}

QAccessibleInterface* TCellAccessible::child(int AIndex) const
{
    if (AIndex != 0 || !isValid())
        return nullptr;
    if (QAccessibleInterface* words = FWords ? QAccessible::accessibleInterface(FWords) : nullptr)
        return words;
    auto* words = new TCellWordsAccessible(const_cast<TCellAccessible*>(this));
    FWords = QAccessible::registerAccessibleInterface(words);
    return words;
}

QRect TCellAccessible::rect() const
{
    return isValid() ? FTable->List()->NodeRect(FNode, FColumn) : QRect();
}

QAccessible::State TCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invisible = true;
        return state;
    }
    TVirtualList* list = FTable->List();
    state.selectable = true;
    state.focusable = true;
    state.selected = list->IsSelected(FNode);
    state.focused = list->hasFocus() && list->FocusedNode() == FNode && list->currentIndex().column() == FColumn;
    state.active = list->FocusedNode() == FNode;
    // A row in view shows all of its cells, also those scrolled off to the
    // side: screen readers read a row from the cells that show.
    const QRect shown(list->viewport()->mapToGlobal(QPoint()), list->viewport()->size());
    const QRect cell = rect();
    state.invisible = cell.bottom() < shown.top() || cell.top() > shown.bottom();
    return state;
}

bool TCellAccessible::isSelected() const
{
    return isValid() && FTable->List()->IsSelected(FNode);
}

QList<QAccessibleInterface*> TCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* header = FTable->Header(FColumn);
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

int TCellAccessible::rowIndex() const
{
    return isValid() ? FTable->List()->PositionOf(FNode) : -1;
}

QAccessibleInterface* TCellAccessible::table() const
{
    return FTable;
}

QList<QAccessibleInterface*> TNoCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* header = FTable->Header(FColumn);
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

QAccessibleInterface* TNoCellAccessible::table() const
{
    return FTable;
}

} // namespace

void ListRowsGone(TVirtualList* AList)
{
    const auto found = TListAccessible::Tables().find(AList);
    if (found != TListAccessible::Tables().end())
        found->second->RowsGone();
}

QAccessibleInterface* ListAccessibleFactory(const QString&, QObject* AObject)
{
    auto* list = qobject_cast<TVirtualList*>(AObject);
    return list ? new TListAccessible(list) : nullptr;
}

} // namespace platform
