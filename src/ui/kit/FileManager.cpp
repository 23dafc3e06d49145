#include "FileManager.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace kit::FileManager {

namespace {

// Long enough for a file manager that the bus has to start first, short enough
// that a hung one does not freeze the error dialog for long.
constexpr int ShowItemsTimeout = 5000;

} // namespace

QUrl FileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

bool ShowItems(const QString &path, QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is the start-up notification id; we have none.
    call << QStringList{FileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, ShowItemsTimeout);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool ShowFile(const QString &path)
{
    if (ShowItems(path))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace kit::FileManager
