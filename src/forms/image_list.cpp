// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/image_list.h"

#include "forms/image_render.h"

#include <array>

// The resources live in a static library, so nothing would pull them in.
static void InitResources()
{
    // The static local's initializer runs only once, even across threads, so the resources are
    // registered once however many lists or icons are made.
    static const bool initialized = [] {
        Q_INIT_RESOURCE(portolan);
        return true;
    }();
    Q_UNUSED(initialized);
}

namespace {

// Indexed by TIconIndex, so the names must stay in the enum's order.
constexpr std::array<const char*, IconCount> Names = {
    "shield", "key", "locate", "heart", "heart_add", "heart_delete",
    "star", "update", "walk", "cancel", "error", "exclamation",
    "help", "information", "joystick", "user", "user_add", "user_delete",
    "user_edit", "user_gray", "world_link", "blackboard_drawing", "setting_tools", "folder",
};

} // namespace

TImageList::TImageList(int ASize)
{
    InitResources();
    FPixmaps.reserve(IconCount);
    // Every index gets an entry, a null pixmap when its drawing is missing, so Count equals
    // IconCount and indices match the enum.
    for (int i = 0; i < IconCount; ++i)
        FPixmaps.push_back(RenderIcon(Name(i), ASize));
}

QPixmap TImageList::Pixmap(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return {};
    return FPixmaps[AIndex];
}

QIcon TImageList::Icon(int AIndex) const
{
    const QPixmap pixmap = Pixmap(AIndex);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QString TImageList::Name(int AIndex)
{
    if (AIndex < 0 || AIndex >= IconCount)
        return {};
    return QString::fromLatin1(Names[AIndex]);
}

QIcon CombinedIcon(const TImageList& ASmall, const TImageList& ABig, int AIndex)
{
    QIcon icon;
    // Small first, then big; a list whose drawing is missing adds nothing, so the icon may hold
    // one size or none.
    for (const TImageList* list : {&ASmall, &ABig}) {
        const QPixmap pixmap = list->Pixmap(AIndex);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ApplicationIcon()
{
    InitResources();
    QIcon icon;
    // One pixmap per common size lets the window system pick the closest.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(RenderApplicationIcon(size));
    return icon;
}
