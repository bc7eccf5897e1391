// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QLabel;
class QPushButton;

// The least width at which AButton shows its whole caption, with the padding
// its style gives a caption.
int CaptionWidth(const QPushButton& AButton);

// AButton at its design width, or wider when its caption needs it.
int ButtonWidth(const QPushButton& AButton, int ADesignWidth);

// The height that a word-wrapping ALabel needs to show its whole text at
// AWidth, and at least ADesignHeight.
int LabelHeight(const QLabel& ALabel, int AWidth, int ADesignHeight);
