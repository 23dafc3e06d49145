#pragma once

#include <QIcon>

// The pictures of the toolbars and the side bar: the program's own drawings
// (resources/icons, named as the freedesktop icon names), or, where drawings cannot
// be shown, the desktop theme's icons of those names or the standard icons that
// Qt's own style draws.
namespace Images {

// The program's own picture, for its windows.
QIcon AppIcon();

// A toolbar picture by its 1-based number (1 save, 2 cancel, 8 delete, 9 add,
// 13 help, and the others the screens use).
QIcon GetBitmap(int index);
// The large side-bar picture of a command.
QIcon SideBarImage(const QString &commandName);

} // namespace Images
