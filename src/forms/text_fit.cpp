// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/text_fit.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// A caption as it is drawn: "&&" is one ampersand, a single "&" marks the shortcut.
QString ShownCaption(const QString& ACaption)
{
    QString shown;
    shown.reserve(ACaption.size());
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        // A trailing lone '&' has nothing after it and is kept; "&Save" gives "Save", "a&&b" gives
        // "a&b".
        if (ACaption[i] == QLatin1Char('&') && i + 1 < ACaption.size())
            ++i;
        shown += ACaption[i];
    }
    return shown;
}

} // namespace

int CaptionWidth(const QPushButton& AButton)
{
    QStyleOptionButton option;
    option.initFrom(&AButton);
    // A default or auto-default button gets the style's default indicator, so its frame is widened
    // below.
    if (AButton.autoDefault() || AButton.isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    const QStyle* style = AButton.style();
    int width = AButton.fontMetrics().horizontalAdvance(ShownCaption(AButton.text()));
    if (!AButton.icon().isNull())
        width += AButton.iconSize().width() + 4;
    int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &AButton);
    if (option.features & QStyleOptionButton::AutoDefaultButton)
        frame += style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &AButton);
    // Text, icon and style margin, plus a frame on each side; with a 40-pixel caption, a margin of
    // 6 and a frame of 2 this gives 40 + 6 + 4 = 50.
    return width + style->pixelMetric(QStyle::PM_ButtonMargin, &option, &AButton) + 2 * frame;
}

int ButtonWidth(const QPushButton& AButton, int ADesignWidth)
{
    // Example: a design width of 75 and a caption needing 90 give 90; a caption needing 50 keeps
    // 75.
    return std::max(ADesignWidth, CaptionWidth(AButton));
}

int LabelHeight(const QLabel& ALabel, int AWidth, int ADesignHeight)
{
    // The design height is the floor, so a short text never shrinks the label below the layout's
    // place.
    return std::max(ADesignHeight, ALabel.heightForWidth(AWidth));
}
