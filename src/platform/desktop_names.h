// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The names under which the desktop knows Portolan. The installed menu entry,
// the icon and the metainfo file carry AppId (the install rules in
// CMakeLists.txt use the same name). Start-up writes its link entry under a
// name of its own: a user's entry hides an installed one of the same name, and
// the menu entry must survive the first start.
namespace platform {

inline constexpr char AppId[] = "org.portolan.Portolan";
inline constexpr char LinkEntryFileName[] = "portolan-link-handler.desktop";
// The link entry's name in earlier builds, which start-up removes when it is ours.
inline constexpr char FormerLinkEntryFileName[] = "portolan.desktop";

} // namespace platform
