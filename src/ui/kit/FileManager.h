#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

// Showing a file to the user in the desktop's file manager.
namespace kit::FileManager {

// The file as a URL the file manager takes ("file:///home/a%20b/Tavermoss.log"); a
// path with blanks or other special characters is encoded, never quoted.
QUrl FileUrl(const QString &path);

// Asks the file manager, over the session bus (or the bus given), to open the
// file's folder with the file selected (org.freedesktop.FileManager1.ShowItems).
// False when there is no bus or no file manager answers.
bool ShowItems(const QString &path, QDBusConnection bus = QDBusConnection::sessionBus());

// ShowItems; when that fails, opens the file's folder with the desktop's default
// handler. False when neither worked.
bool ShowFile(const QString &path);

} // namespace kit::FileManager
