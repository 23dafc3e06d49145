/*
 * Tests how the help is found and shown. Help::folderFor picks the help folder beside the program,
 * the installed one, or the source tree's when no candidate has an index.html. Each known context
 * number must have its own N.html with the screen's title, and every context number in the sources
 * or the command table must have a topic. Help::show and Help::showKeyword must open the right
 * page in one reused window, and the pages must link correctly and stay plain HTML. KnownContexts
 * feeds the per-context rows, the index check and the source scan. FSourceHelp, set once in
 * initTestCase, is the folder the file checks read, and cleanup clears the window between tests.
 */
#include "app/Commands.h"
#include "kit/Help.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Every help context number the screens ask for, with the screen it belongs to
// (the title its topic must carry).
const QList<QPair<int, QString>> &KnownContexts()
{
    // Built once on first use. Callers get a reference to the same list.
    static const QList<QPair<int, QString>> contexts = {
        {9, "Purchase Order Processing"},
        {10, "Print & Reprint Purchase Orders"},
        {11, "Search for Purchase Orders"},
        {12, "Authorise Purchase Orders"},
        {13, "Process Invoices"},
        {14, "Search for Invoices"},
        {16, "Vendor Maintenance"},
        {17, "Account Code Maintenance"},
        {18, "Job Code Maintenance"},
        {19, "VAT Code Maintenance"},
        {20, "User Maintenance"},
        {21, "Permission Roles Maintenance"},
        {22, "Application Setup"},
        {24, "Login"},
        {50, "Import Vendors"},
        {52, "Export Batch Maintenance"},
    };
    return contexts;
}

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty string, so later "contains" checks fail instead of the
    // test stopping.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The context numbers the sources pass to the help: the screens' setHelpContext, any
// direct Help::show with a number, and constants named ...HelpContext.
QSet<int> ContextsInSources(const QString &sourceFolder)
{
    // Matches "setHelpContext(" or "Help::show(" followed by digits, or a name ending in
    // HelpContext assigned digits. "FHelpContext = 16" captures 16, but "Help::show(ctx)" matches
    // nothing because a literal number is needed.
    static const QRegularExpression use(
        QStringLiteral(R"((?:(?:setHelpContext|Help::show)\(\s*|\w*HelpContext\s*=\s*)(\d+)\b)"));
    QSet<int> found;
    // Every .cpp and .h file under the folder, in every subfolder, is read.
    QDirIterator it(sourceFolder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readText(it.next());
        for (const QRegularExpressionMatch &m : use.globalMatch(text))
            // 0 is "no context" (a screen's default), which shows the index.
            if (const int context = m.captured(1).toInt(); context > 0)
                found.insert(context);
    }
    return found;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void folderForAProgramFolder_data();
    void folderForAProgramFolder();

    void topicPerContext_data();
    void topicPerContext();
    void everyContextInTheCodeHasATopic();
    void showOpensTheTopic_data();
    void showOpensTheTopic();
    void keywordOpensTheIndexAtItsAnchor();
    void indexLinksEveryTopic();
    void linksResolve();
    void topicsArePlainHtml();
    void closeAllClosesTheWindow();

private:
    QString FSourceHelp;
};

void TestHelp::initTestCase()
{
    // The help folder is one level above the test sources. absolutePath takes the folder part of
    // the path without reading index.html.
    FSourceHelp =
        QFileInfo(QStringLiteral(TAVERMOSS_TEST_SOURCE "/../help/index.html")).absolutePath();
    QVERIFY(!FSourceHelp.isEmpty());
    // The test program has no help folder beside it: the source tree's is used.
    QCOMPARE(QFileInfo(Help::folder()).canonicalFilePath(),
             QFileInfo(FSourceHelp).canonicalFilePath());
}

void TestHelp::cleanup()
{
    // Deferred deletions run at once, so whatever closeAll scheduled for deletion is gone before
    // the next test looks for a help window.
    Help::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The installed layouts are laid out in a folder of their own: a program in lib/tavermoss
// (the package's, reached through the links in bin/) finds the topics in
// share/tavermoss/help; a folder without an index.html is passed over.
void TestHelp::folderForAProgramFolder_data()
{
    QTest::addColumn<QStringList>("indexes"); // the index.html files laid out
    QTest::addColumn<QString>("program");     // the program's folder
    QTest::addColumn<QString>("expected");    // "source" for the source tree's topics
    QTest::newRow("installed") << QStringList{"usr/share/tavermoss/help"} << "usr/lib/tavermoss"
                               << "usr/share/tavermoss/help";
    QTest::newRow("beside the program") << QStringList{"opt/tavermoss/help"} << "opt/tavermoss"
                                        << "opt/tavermoss/help";
    // Both folders have an index.html, and the one beside the program must win.
    QTest::newRow("beside the program before the installed ones")
        << QStringList{"usr/lib/tavermoss/help", "usr/share/tavermoss/help"} << "usr/lib/tavermoss"
        << "usr/lib/tavermoss/help";
    // No folder has an index.html, so the search falls back to the source tree's topics.
    QTest::newRow("none: a build") << QStringList{} << "build/src/app"
                                   << "source";
}

void TestHelp::folderForAProgramFolder()
{
    QFETCH(QStringList, indexes);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath(program));
    // A help folder beside every program, taken only where it has an index.html.
    QVERIFY(dir.mkpath(program + "/help"));
    for (const QString &folder : std::as_const(indexes)) {
        QVERIFY(dir.mkpath(folder));
        // Opening for writing creates an empty index.html, and only its presence matters.
        QFile index(dir.filePath(folder + "/index.html"));
        QVERIFY(index.open(QIODevice::WriteOnly));
    }
    const QString found = Help::folderFor(dir.filePath(program));
    // Canonical paths are compared, so links in the temporary path do not make equal folders look
    // different.
    QCOMPARE(
        QFileInfo(found).canonicalFilePath(),
        QFileInfo(expected == "source" ? FSourceHelp : dir.filePath(expected)).canonicalFilePath());
}

void TestHelp::topicPerContext_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("title");
    for (const auto &[context, title] : KnownContexts())
        QTest::addRow("%d", context) << context << title;
}

void TestHelp::topicPerContext()
{
    QFETCH(int, context);
    QFETCH(QString, title);
    // The topic must be named "<context>.html", must exist, and must carry the escaped title.
    // Context 10 must contain "Print &amp; Reprint Purchase Orders".
    const QString topic = Help::topicFile(context);
    QCOMPARE(QFileInfo(topic).fileName(), QStringLiteral("%1.html").arg(context));
    QVERIFY2(QFileInfo::exists(topic), qPrintable(topic));
    const QString text = readText(topic);
    QVERIFY2(text.contains(QStringLiteral("<title>%1</title>").arg(title.toHtmlEscaped())),
             qPrintable(topic));
}

void TestHelp::everyContextInTheCodeHasATopic()
{
    // The sources are scanned in the src folder beside the help folder. Context numbers from the
    // command table are added to those the scan finds.
    QSet<int> used = ContextsInSources(QFileInfo(FSourceHelp + "/../src").absoluteFilePath());
    for (const Command &command : Commands())
        if (command.helpContext > 0)
            used.insert(command.helpContext);
    // The scan sees the numbers: the command table's for the maintenance screens, the
    // logon dialog's own constant.
    QVERIFY(used.contains(16) && used.contains(21) && used.contains(24));
    // The known contexts are added too, so each of them is checked for a file here as well.
    for (const auto &known : KnownContexts())
        used.insert(known.first);
    for (int context : std::as_const(used)) {
        const QString topic = QDir(FSourceHelp).filePath(QStringLiteral("%1.html").arg(context));
        QVERIFY2(QFileInfo::exists(topic),
                 qPrintable(QStringLiteral("no topic for %1").arg(context)));
    }
}

void TestHelp::showOpensTheTopic_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("order entry") << 9 << "9.html"
                                 << "Purchase Order Processing";
    QTest::newRow("vendors") << 16 << "16.html"
                             << "Vendor Maintenance";
    QTest::newRow("logon") << 24 << "24.html"
                           << "Login";
    QTest::newRow("vendor import") << 50 << "50.html"
                                   << "Import Vendors";
    // Context 0 and the unknown 999 both fall back to index.html, titled "Tavermoss Help".
    QTest::newRow("no context: the index") << 0 << "index.html"
                                           << "Tavermoss Help";
    QTest::newRow("unknown: the index") << 999 << "index.html"
                                        << "Tavermoss Help";
}

void TestHelp::showOpensTheTopic()
{
    QFETCH(int, context);
    QFETCH(QString, file);
    QFETCH(QString, title);
    Help::show(context);
    QTextBrowser *browser = helpWindow();
    QVERIFY(browser);
    QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), file);
    QCOMPARE(browser->documentTitle(), title);
    QVERIFY(!browser->toPlainText().trimmed().isEmpty());

    // A second request reuses the one window.
    Help::show(16);
    QCOMPARE(helpWindow(), browser);
    QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), QStringLiteral("16.html"));
}

void TestHelp::keywordOpensTheIndexAtItsAnchor()
{
    Help::showKeyword(QStringLiteral("Unexpected Error"));
    QTextBrowser *browser = helpWindow();
    QVERIFY(browser);
    QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), QStringLiteral("index.html"));
    // The keyword "Unexpected Error" becomes the fragment "unexpected-error", and the next line
    // checks that the index holds a matching anchor.
    QCOMPARE(browser->source().fragment(), QStringLiteral("unexpected-error"));
    QVERIFY(readText(Help::topicFile(0)).contains(QStringLiteral("name=\"unexpected-error\"")));
}

void TestHelp::indexLinksEveryTopic()
{
    // topicFile(0) is the index.
    const QString index = readText(Help::topicFile(0));
    for (const auto &known : KnownContexts())
        QVERIFY2(index.contains(QStringLiteral("href=\"%1.html\"").arg(known.first)),
                 qPrintable(QString::number(known.first)));
}

void TestHelp::linksResolve()
{
    // Captures relative targets only. A ':' excludes links with a scheme, and the fragment is
    // dropped, so href="16.html#save" checks 16.html. A bare "#top" captures nothing.
    static const QRegularExpression link(QStringLiteral(R"(href="([^"#:]+)(?:#[^"]*)?")"));
    const QDir dir(FSourceHelp);
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    // With 16 known contexts, at least 17 pages (topics plus the index) show the folder was really
    // read.
    QVERIFY(pages.size() > KnownContexts().size());
    for (const QString &page : pages) {
        const QString text = readText(dir.filePath(page));
        for (const QRegularExpressionMatch &m : link.globalMatch(text))
            QVERIFY2(dir.exists(m.captured(1)),
                     qPrintable(QStringLiteral("%1 links to %2").arg(page, m.captured(1))));
        // Every page except the index must link back to it.
        if (page != QLatin1String("index.html"))
            QVERIFY2(text.contains(QStringLiteral("href=\"index.html\"")), qPrintable(page));
    }
}

void TestHelp::topicsArePlainHtml()
{
    const QDir dir(FSourceHelp);
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString &page : pages) {
        const QString text = readText(dir.filePath(page));
        QVERIFY2(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(page));
        QTextBrowser browser;
        // Each page is loaded the way the help window loads it. It must have a title and more than
        // 200 characters of text.
        browser.setSource(QUrl::fromLocalFile(dir.filePath(page)));
        QVERIFY2(!browser.documentTitle().isEmpty(), qPrintable(page));
        QVERIFY2(browser.toPlainText().size() > 200, qPrintable(page));
    }
}

void TestHelp::closeAllClosesTheWindow()
{
    Help::show(20);
    QVERIFY(helpWindow());
    // The check runs straight after closeAll, before cleanup's deferred deletions.
    Help::closeAll();
    QVERIFY(!helpWindow());
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
