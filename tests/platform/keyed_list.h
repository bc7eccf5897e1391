// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/virtual_list.h"

#include <gtest/gtest.h>

#include <vector>

// A list over AKeys: node k has key AKeys[k]; it compares and names rows by key.
class KeyedList : public testing::Test
{
protected:
    // Column "Key" starts ascending and column "Off" (hint "Hint") starts descending. Nodes are
    // compared by key. Column 0 shows the key and the other columns show "node N". A node's width
    // is its key.
    KeyedList()
    {
        using platform::TSortDirection;
        List.SetColumns({{QStringLiteral("Key"), {}, {}, Qt::AlignLeft, 100, 60, TSortDirection::Ascending, true},
                         {QStringLiteral("Off"), QStringLiteral("Hint"), {}, Qt::AlignLeft, 100, 40,
                          TSortDirection::Descending, false}});
        List.OnCompareNodes = [this](platform::TVirtualList*, platform::TNode A, platform::TNode B, int,
                                     int& AResult) {
            // A three-way compare of the two keys; equal keys give 0.
            AResult = Keys[A] < Keys[B] ? -1 : Keys[A] > Keys[B] ? 1 : 0;
        };
        List.OnGetText = [this](platform::TVirtualList*, platform::TNode ANode, int AColumn) {
            return AColumn == 0 ? QString::number(Keys[ANode]) : QStringLiteral("node %1").arg(ANode);
        };
        List.OnGetNodeWidth = [this](platform::TVirtualList*, platform::TListCanvas&, platform::TNode ANode, int,
                                     int& AWidth) {
            AWidth = Keys[ANode];
        };
    }

    // The count is reset to zero first, so a key list of the same size still goes through a change
    // in row count.
    void SetKeys(std::vector<int> AKeys)
    {
        Keys = std::move(AKeys);
        List.SetRowCount(0);
        List.SetRowCount(int(Keys.size()));
    }

    // Gives the node shown at each display row, from top to bottom.
    std::vector<platform::TNode> Order() const
    {
        std::vector<platform::TNode> order;
        for (int i = 0; i < List.RowCount(); ++i)
            order.push_back(List.NodeAt(i));
        return order;
    }

    std::vector<int> Keys;
    platform::TVirtualList List;
};
