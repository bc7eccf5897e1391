// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace platform {

// What assistive technology sees of a TVirtualList: a table whose cells are
// bound to rows (model indices), not to display positions, and which answers
// every request, also for a row or column that does not exist, without
// handing the accessibility bridge a null cell.
QAccessibleInterface* ListAccessibleFactory(const QString& AClassName, QObject* AObject);

class TVirtualList;
// Lets go of the cells of rows that AList no longer offers (rows gone, the
// list hidden). Qt passes model changes on only while a screen reader
// listens, and a cell must not outlive its row in between.
void ListRowsGone(TVirtualList* AList);

} // namespace platform
