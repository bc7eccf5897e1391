// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <vector>

// Positions of the named icons; every image list holds all of them in this order.
enum TIconIndex : int {
    IconShield,
    IconKey,
    IconLocate,
    IconHeart,
    IconHeartAdd,
    IconHeartDelete,
    IconStar,
    IconUpdate,
    IconWalk,
    IconCancel,
    IconError,
    IconExclamation,
    IconHelp,
    IconInformation,
    IconJoystick,
    IconUser,
    IconUserAdd,
    IconUserDelete,
    IconUserEdit,
    IconUserGray,
    IconWorldLink,
    IconBlackboardDrawing,
    IconSettingTools,
    IconFolder,
    IconCount
};

// The named icons drawn at one size, from the drawings compiled into the program.
class TImageList
{
public:
    explicit TImageList(int ASize);

    int Count() const { return int(FPixmaps.size()); }
    // A null pixmap or icon for an index outside the list.
    QPixmap Pixmap(int AIndex) const;
    QIcon Icon(int AIndex) const;

    static QString Name(int AIndex);

private:
    std::vector<QPixmap> FPixmaps;
};

// One icon holding the small and the big drawing, so that menus and the tool
// bar each pick their own size.
QIcon CombinedIcon(const TImageList& ASmall, const TImageList& ABig, int AIndex);

// The program's own icon.
QIcon ApplicationIcon();
