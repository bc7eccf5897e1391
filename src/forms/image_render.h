// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

// The drawings of the resources at a size: SVG on Linux, PNG drawn at build
// time on Windows. A null pixmap when the drawing is missing.
QPixmap RenderIcon(const QString& AName, int ASize);
QPixmap RenderApplicationIcon(int ASize);
