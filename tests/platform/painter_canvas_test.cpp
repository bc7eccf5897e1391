// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/painter_canvas.h"
#include "quake/colors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using platform::RGBColor;

namespace {

// The bounding box of non-white pixels. Left and Top start at INT_MAX and Right and Bottom at -1,
// so an untouched box has Left > Right.
struct TPaintedBox
{
    int Left = INT_MAX;
    int Top = INT_MAX;
    int Right = -1;
    int Bottom = -1;
    bool HasColor = false; // some pixel has exactly the wanted colour
};

// Every non-white pixel grows the box. HasColor is set only by an exact RGB match, so softened
// edge pixels widen the box without counting as the colour.
TPaintedBox FindPainted(const QImage& AImage, QColor AColor)
{
    TPaintedBox box;
    for (int y = 0; y < AImage.height(); ++y) {
        for (int x = 0; x < AImage.width(); ++x) {
            const QColor pixel = AImage.pixelColor(x, y);
            if (pixel == Qt::white)
                continue;
            box.Left = std::min(box.Left, x);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, x);
            box.Bottom = std::max(box.Bottom, y);
            box.HasColor = box.HasColor || pixel.rgb() == AColor.rgb();
        }
    }
    return box;
}

class PainterCanvas : public testing::Test
{
protected:
    // A white 300x120 image with a 48-pixel font, so glyph edges are far enough apart to measure.
    // Window text is black.
    PainterCanvas() : FImage(300, 120, QImage::Format_RGB32)
    {
        FImage.fill(Qt::white);
        FPainter.begin(&FImage);
        QFont font = FPainter.font();
        font.setPixelSize(48);
        FPainter.setFont(font);
        FPalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }

    QImage FImage;
    QPainter FPainter;
    QPalette FPalette;
};

// The 2-pixel slack on the left and right allows for glyph side bearings. The top bound shows that
// y is the top of the text, not its baseline.
TEST_F(PainterCanvas, TextStartsAtItsTopLeftCornerInTheFontColour)
{
    platform::TPainterCanvas canvas(FPainter, FPalette);
    canvas.SetFontColor(RGBColor(0, 0, 255));
    canvas.TextOut(40, 30, QStringLiteral("M"));
    const int width = canvas.TextWidth(QStringLiteral("M"));
    const int height = QFontMetrics(FPainter.font()).height();
    // Painting ends before the pixels are read.
    FPainter.end();

    const TPaintedBox box = FindPainted(FImage, QColor(0, 0, 255));
    ASSERT_TRUE(box.HasColor);
    EXPECT_GE(box.Left, 40 - 2);
    EXPECT_GE(box.Top, 30);
    EXPECT_LE(box.Right, 40 + width + 2);
    EXPECT_LE(box.Bottom, 30 + height);
}

TEST_F(PainterCanvas, WidthBoldAndSystemColour)
{
    FPalette.setColor(QPalette::WindowText, QColor(10, 20, 30));
    platform::TPainterCanvas canvas(FPainter, FPalette);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("Wi")), QFontMetrics(FPainter.font()).horizontalAdvance(QStringLiteral("Wi")));
    // clWindowText gives the palette's WindowText, and a plain RGB value comes back unchanged.
    EXPECT_EQ(canvas.ColorToRGB(platform::clWindowText), RGBColor(10, 20, 30));
    EXPECT_EQ(canvas.ColorToRGB(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
    FPalette.setColor(QPalette::Dark, QColor(40, 50, 60));
    // A newly built canvas is used here to read the Dark colour set just before.
    EXPECT_EQ(platform::TPainterCanvas(FPainter, FPalette).ColorToRGB(platform::clBtnShadow), RGBColor(40, 50, 60));

    canvas.SetFontBold(true);
    EXPECT_TRUE(FPainter.font().bold());
    canvas.SetFontBold(false);
    EXPECT_FALSE(FPainter.font().bold());
    canvas.SetFontQuality(platform::TFontQuality::ClearTypeNatural);
    // ClearTypeNatural turns into QFont::PreferAntialias on the painter's font.
    EXPECT_EQ(FPainter.font().styleStrategy(), QFont::PreferAntialias);
    FPainter.end();
}

TEST_F(PainterCanvas, ColouredTextIsDrawnSoftenedTowardsTheWindowText)
{
    platform::TPainterCanvas canvas(FPainter, FPalette);
    DrawColoredText(canvas, 10, 10, QStringLiteral("^1M"), {cdColor, cdReplace});
    FPainter.end();
    // Only the presence of the exact colour is checked, not where it lies.
    EXPECT_TRUE(FindPainted(FImage, QColor(195, 52, 0)).HasColor);
}

} // namespace
