#pragma once

#include <QIcon>

// The pictures of the toolbars and the side bar. They are the desktop theme's
// freedesktop-named icons where the theme has them, and otherwise the standard
// icons that Qt's own style draws (both free to use with the Qt libraries).
namespace Images {

// A toolbar picture by its 1-based number (1 save, 2 cancel, 8 delete, 9 add,
// 13 help, and the others the screens use).
QIcon GetBitmap(int index);
// The large side-bar picture of a command.
QIcon SideBarImage(const QString &commandName);

} // namespace Images
