#include "Images.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

// The pictures are compiled into this library, which the programs link statically:
// the linker keeps them only when asked for by name.
static void loadPictures()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace Images {

namespace {

// Every screen asks for its toolbar pictures again; the style reads and decodes
// its image files at each request, so each picture is made once and shared (icons
// are shared values). The cache goes when the application ends, while the
// pictures may still be freed.
QHash<QString, QIcon> *made = nullptr;

// The program's own pictures are drawings, sharp at any size and scale, with
// colours that read on light and dark bars alike. Without the drawing support
// (the SVG plug-in) the desktop's theme or the style's pictures stand in.
QIcon drawn(const QString &name, QStyle::StandardPixmap fallback)
{
    loadPictures();
    const QString file = QStringLiteral(":/images/icons/%1.svg").arg(name);
    QIcon icon(file);
    if (!icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull()) {
        // On a selected row the drawing keeps its colours; the style would tint it
        // with the selection's colour, and a blue picture would vanish on blue.
        icon.addFile(file, QSize(), QIcon::Selected);
        return icon;
    }
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

QIcon themed(const char *name, QStyle::StandardPixmap fallback)
{
    if (!made) {
        made = new QHash<QString, QIcon>;
        qAddPostRoutine([] {
            delete made;
            made = nullptr;
        });
    }
    const QString key = QString::fromLatin1(name) + u'/' + QString::number(int(fallback));
    auto found = made->constFind(key);
    if (found == made->constEnd())
        found = made->insert(key, drawn(QString::fromLatin1(name), fallback));
    return *found;
}

} // namespace

QIcon AppIcon()
{
    loadPictures();
    return QIcon(QStringLiteral(":/images/tavermoss.svg"));
}

QIcon GetBitmap(int index)
{
    switch (index) {
    case 1:
        return themed("document-save", QStyle::SP_DialogSaveButton);
    case 2:
        return themed("edit-undo", QStyle::SP_DialogCancelButton);
    case 3:
        return themed("document-print", QStyle::SP_FileDialogDetailedView);
    case 4:
        return themed("edit-find", QStyle::SP_FileDialogContentsView);
    case 5:
        return themed("go-next", QStyle::SP_ArrowForward);
    case 6:
        return themed("go-previous", QStyle::SP_ArrowBack);
    case 7:
        return themed("view-refresh", QStyle::SP_BrowserReload);
    case 8:
        return themed("edit-delete", QStyle::SP_TrashIcon);
    case 9:
        return themed("list-add", QStyle::SP_FileDialogNewFolder);
    case 10:
        return themed("document-open", QStyle::SP_DialogOpenButton);
    case 11:
        return themed("mail-send", QStyle::SP_CommandLink);
    case 12:
        return themed("dialog-ok", QStyle::SP_DialogApplyButton);
    case 13:
        return themed("help-contents", QStyle::SP_DialogHelpButton);
    default:
        return themed("text-x-generic", QStyle::SP_FileIcon);
    }
}

QIcon SideBarImage(const QString &command)
{
    if (command == QLatin1String("obPOP"))
        return themed("document-new", QStyle::SP_FileIcon);
    if (command == QLatin1String("obInvoice"))
        return themed("x-office-spreadsheet", QStyle::SP_FileDialogDetailedView);
    if (command == QLatin1String("obReprint"))
        return themed("document-print", QStyle::SP_DialogSaveButton);
    if (command.startsWith(QLatin1String("obSearch")))
        return themed("edit-find", QStyle::SP_FileDialogContentsView);
    if (command == QLatin1String("obAuthorise"))
        return themed("dialog-ok", QStyle::SP_DialogApplyButton);
    if (command == QLatin1String("opReports"))
        return themed("x-office-document", QStyle::SP_FileDialogInfoView);
    if (command == QLatin1String("obImportVen"))
        return themed("document-import", QStyle::SP_ArrowDown);
    if (command == QLatin1String("obUsers") || command == QLatin1String("obRoles"))
        return themed("system-users", QStyle::SP_DirHomeIcon);
    if (command == QLatin1String("obSetup"))
        return themed("preferences-system", QStyle::SP_ComputerIcon);
    if (command == QLatin1String("obExportBatch"))
        return themed("document-export", QStyle::SP_ArrowUp);
    if (command == QLatin1String("obInvSummary"))
        return themed("view-pivot-table", QStyle::SP_FileDialogListView);
    return themed("folder", QStyle::SP_DirIcon);
}

} // namespace Images
