/*
 * Finds the folder of HTML help topics and shows them in one shared QTextBrowser window. setFolder
 * overrides the folder; otherwise folder() probes folderFor with the program's folder on every
 * call. topicFile maps a context number to "<number>.html" or index.html. show, showIndex and
 * showKeyword all pass a local file URL to showSource, which makes the window on first use and
 * reuses it after that. closeAll closes that window, and it then deletes itself.
 */
#include "Help.h"

#include "data/cConfig.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace Help {

namespace {

QString &folderSetting()
{
    static QString f;
    return f;
}

QPointer<QTextBrowser> &window()
{
    // A guarded pointer: WA_DeleteOnClose deletes the window when it is closed, the pointer then
    // reads null, and showSource makes a new window.
    static QPointer<QTextBrowser> w;
    return w;
}

} // namespace

void setFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString folder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return folderFor(ProgramFolder());
}

QString folderFor(const QString &programFolder)
{
    const QDir program(programFolder);
    QStringList candidates{program.filePath(QStringLiteral("help")),
                           program.filePath(QStringLiteral(TAVERMOSS_INSTALLED_HELP))};
    // Empty in a build made for installing: an installed program never reads the tree
    // it was built from.
    if (const QString source = QStringLiteral(TAVERMOSS_SOURCE_HELP); !source.isEmpty())
        candidates.append(source);
    // The first candidate holding an index.html wins, so a "help" folder beside the program takes
    // precedence over the installed one.
    for (const QString &candidate : std::as_const(candidates))
        if (QFileInfo(candidate + QStringLiteral("/index.html")).exists())
            return QDir::cleanPath(candidate);
    return program.filePath(QStringLiteral("help"));
}

QString topicFile(int context)
{
    const QDir dir(folder());
    // Zero and negative numbers go straight to the index, and so does a number with no file of its
    // own, e.g. 42 without 42.html.
    if (context > 0) {
        const QString topic = dir.filePath(QStringLiteral("%1.html").arg(context));
        if (QFileInfo::exists(topic))
            return topic;
    }
    return dir.filePath(QStringLiteral("index.html"));
}

namespace {

void showSource(const QUrl &source)
{
    QPointer<QTextBrowser> &w = window();
    if (!w) {
        w = new QTextBrowser;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setObjectName(QStringLiteral("HelpWindow"));
        w->setWindowTitle(QObject::tr("Tavermoss Help"));
        w->setOpenExternalLinks(true);
        w->resize(720, 560);
    }
    // Set on each show, since setFolder may have changed the folder after the window was made.
    w->setSearchPaths({folder()});
    w->setSource(source);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

void show(int context)
{
    showSource(QUrl::fromLocalFile(topicFile(context)));
}

void showKeyword(const QString &keyword)
{
    QUrl index = QUrl::fromLocalFile(topicFile(0));
    // E.g. "  Unexpected Error " becomes "unexpected-error"; a blank keyword opens the index with
    // no fragment.
    const QString anchor = keyword.trimmed().toLower().replace(u' ', u'-');
    if (!anchor.isEmpty())
        index.setFragment(anchor);
    showSource(index);
}

void showIndex()
{
    show(0);
}

void closeAll()
{
    if (window())
        window()->close();
}

} // namespace Help
