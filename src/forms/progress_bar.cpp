// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/progress_bar.h"

#include <QApplication>

TProgressBar::TProgressBar(QWidget* AParent)
    : QProgressBar(AParent)
{
    setTextVisible(false);
}

void TProgressBar::SetState(TState AState)
{
    FState = AState;
    // The styles paint the filled part in the highlight colour.
    QPalette colors = palette();
    colors.setColor(QPalette::Highlight,
                    AState == TState::Error ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::Highlight));
    setPalette(colors);
}
