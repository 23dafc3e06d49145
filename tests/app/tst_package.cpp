// The Debian package as a workstation gets it: this build packed by cpack with the
// project's packaging rules (or the package that TAVERMOSS_PACKAGE_DEB names, such as
// the one scripts/package made), installed by dpkg into a root of its own, and its
// programs started from there with an empty home. The database tool makes the demo
// database, and the application finds the embedded engine and the help topics in the
// installed tree and starts on that database up to its logon window. dpkg installs as
// root: other users skip the test.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};

Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(30000)) {
        r.err = program + QStringLiteral(" did not start: ") + p.errorString();
        return r;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(" timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A link's own text, not the path it leads to.
QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void holdsWhatTheDesktopNeeds();
    void desktopEntryAndMetadataValidate();
    void dependsOnWhatItUses();
    void manualPagesDescribeEveryCommandAndOption();
    void startsFromTheInstalledTree();

private:
    // The installed tree's paths: the root dpkg installed into, with the package's prefix.
    QString installed(const QString &path) const { return FRoot + FPrefix + u'/' + path; }
    // A fresh home: nothing configured, no desktop session, no display.
    QProcessEnvironment emptyHome(const QString &home) const;

    QTemporaryDir FWork;
    QString FDeb;
    QString FRoot;
    QString FPrefix; // where the package puts bin/, lib/ and share/, such as "/usr"
    QString FVersion;
};

void TestPackage::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("dpkg installs packages as root only: run this test as root");
    for (const char *tool : {"dpkg", "dpkg-deb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (Debian's package tools)")
                                 .arg(QString::fromLatin1(tool))));
    QVERIFY(FWork.isValid());

    FDeb = qEnvironmentVariable("TAVERMOSS_PACKAGE_DEB");
    if (FDeb.isEmpty()) {
        const QString out = FWork.filePath(QStringLiteral("pack"));
        const Run pack = run(
            QStringLiteral(CPACK_COMMAND),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(TAVERMOSS_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out});
        QVERIFY2(pack.exitCode == 0, qPrintable(pack.all()));
        const QStringList debs = QDir(out).entryList({QStringLiteral("tavermoss_*.deb")});
        QCOMPARE(debs.size(), 1);
        FDeb = QDir(out).filePath(debs.first());
    }
    QVERIFY2(QFileInfo::exists(FDeb), qPrintable(FDeb));

    const Run version = run(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("--field"), FDeb, QStringLiteral("Version")});
    QCOMPARE(version.exitCode, 0);
    FVersion = version.out.trimmed();
    QCOMPARE(FVersion, QStringLiteral(TAVERMOSS_VERSION));

    // A root of its own: dpkg's database there knows no other package, so the
    // dependencies are checked against this machine's in dependsOnWhatItUses.
    FRoot = FWork.filePath(QStringLiteral("root"));
    for (const char *folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"})
        QVERIFY(QDir(FRoot).mkpath(QString::fromLatin1(folder)));
    QFile status(FRoot + QStringLiteral("/var/lib/dpkg/status"));
    QVERIFY(status.open(QIODevice::WriteOnly));
    status.close();
    const Run install = run(QStringLiteral("dpkg"),
                            {QStringLiteral("--root=") + FRoot, QStringLiteral("--force-depends"),
                             QStringLiteral("--install"), FDeb});
    QVERIFY2(install.exitCode == 0, qPrintable(install.all()));

    const Run files =
        run(QStringLiteral("dpkg"), {QStringLiteral("--root=") + FRoot,
                                     QStringLiteral("--listfiles"), QStringLiteral("tavermoss")});
    QCOMPARE(files.exitCode, 0);
    static const QRegularExpression program(QStringLiteral("^(/.*)/bin/tavermoss$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = program.match(files.out);
    QVERIFY2(m.hasMatch(), qPrintable(files.out));
    FPrefix = m.captured(1);
}

QProcessEnvironment TestPackage::emptyHome(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TAVERMOSS_CONFIG_DIR", "TAVERMOSS_DARK", "DISPLAY", "WAYLAND_DISPLAY",
                             "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return env;
}

void TestPackage::holdsWhatTheDesktopNeeds()
{
    for (const QString &file :
         {QStringLiteral("bin/tavermoss"), QStringLiteral("bin/tavermoss-db"),
          QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR "/tavermoss-xls"),
          QStringLiteral(TAVERMOSS_INSTALL_DATADIR "/help/index.html"),
          QStringLiteral(TAVERMOSS_INSTALL_DATADIR "/hledger/tavermoss-batch.rules"),
          QStringLiteral("share/applications/tavermoss.desktop"),
          QStringLiteral("share/icons/hicolor/scalable/apps/tavermoss.svg"),
          QStringLiteral("share/metainfo/" TAVERMOSS_APPSTREAM_ID ".metainfo.xml"),
          QStringLiteral("share/man/man1/tavermoss.1.gz"),
          QStringLiteral("share/man/man1/tavermoss-db.1.gz"),
          QStringLiteral("share/doc/tavermoss/copyright"),
          QStringLiteral("share/doc/tavermoss/changelog.gz")})
        QVERIFY2(QFileInfo(installed(file)).isFile(), qPrintable(installed(file)));

    // The icon at each size the desktop asks for, rendered at that size.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString png =
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/tavermoss.png").arg(size));
        const QImage icon(png);
        QVERIFY2(!icon.isNull(), qPrintable(png));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }

    // The programs are links into their own folder, where the link to the engine means
    // local mode; installed at /, that link lands on this machine's engine.
    for (const QString &name : {QStringLiteral("tavermoss"), QStringLiteral("tavermoss-db")}) {
        const QFileInfo link(installed(QStringLiteral("bin/") + name));
        QVERIFY2(link.isSymLink(), qPrintable(link.filePath()));
        QCOMPARE(link.canonicalFilePath(),
                 canonical(installed(QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR "/") + name)));
        QVERIFY(link.isExecutable());
    }
    const QFileInfo engine(
        installed(QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR "/libEngine12.so")));
    QVERIFY2(engine.isSymLink(), qPrintable(engine.filePath()));
    const QString target = linkText(engine.filePath());
    QVERIFY2(QFileInfo(target).isRelative(), qPrintable(target));
    // The folders on the way need not exist here: ".." is taken by its text.
    QCOMPARE(canonical(QDir::cleanPath(
                 FPrefix + QStringLiteral("/" TAVERMOSS_INSTALL_PROGRAMDIR "/") + target)),
             canonical(QStringLiteral(FIREBIRD_ENGINE_PLUGIN)));

    // Every file belongs to root and none is writable by others; the programs carry no
    // debugging information.
    const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), FDeb});
    QCOMPARE(contents.exitCode, 0);
    const QStringList entries = contents.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(entries.size() > 20);
    for (const QString &entry : entries) {
        if (entry.startsWith(u'l'))
            continue; // a link's own mode says nothing
        QVERIFY2(entry.section(u' ', 1, 1, QString::SectionSkipEmpty) == u"root/root",
                 qPrintable(entry));
        QVERIFY2(entry.at(5) != u'w' && entry.at(8) != u'w', qPrintable(entry));
    }
    for (const QString &name : {QStringLiteral("tavermoss"), QStringLiteral("tavermoss-db"),
                                QStringLiteral("tavermoss-xls")}) {
        const Run sections =
            run(QStringLiteral("readelf"),
                {QStringLiteral("--section-headers"), QStringLiteral("--wide"),
                 installed(QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR "/") + name)});
        QCOMPARE(sections.exitCode, 0);
        QVERIFY2(sections.out.contains(QStringLiteral(".text")), qPrintable(sections.out));
        QVERIFY2(!sections.out.contains(QStringLiteral(".debug_")), qPrintable(name));
    }
}

void TestPackage::desktopEntryAndMetadataValidate()
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty() || appstream.isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) or appstreamcli (appstream) is not "
              "installed: scripts/install-deps --test installs them");
    const QString desktop = installed(QStringLiteral("share/applications/tavermoss.desktop"));
    const Run entry = run(validator, {desktop});
    QVERIFY2(entry.exitCode == 0 && entry.all().trimmed().isEmpty(), qPrintable(entry.all()));

    // Started by its name from the menu, with the installed icon, under Office.
    QFile entryFile(desktop);
    QVERIFY(entryFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entryFile.readAll()).split(u'\n');
    for (const char *line : {"Exec=tavermoss", "Icon=tavermoss", "Categories=Office;Finance;"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);

    const Run metainfo =
        run(appstream,
            {QStringLiteral("validate"), QStringLiteral("--no-net"),
             installed(QStringLiteral("share/metainfo/" TAVERMOSS_APPSTREAM_ID ".metainfo.xml"))});
    QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.all()));
    QVERIFY2(!metainfo.out.contains(QStringLiteral("W:")), qPrintable(metainfo.out));
    QFile xml(installed(QStringLiteral("share/metainfo/" TAVERMOSS_APPSTREAM_ID ".metainfo.xml")));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    QVERIFY(text.contains(QStringLiteral("<launchable type=\"desktop-id\">tavermoss.desktop<")));
    QVERIFY2(text.contains(QStringLiteral("<release version=\"%1\"").arg(FVersion)),
             qPrintable(text));
}

void TestPackage::dependsOnWhatItUses()
{
    const Run depends = run(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("--field"), FDeb, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    QStringList names;
    for (const QString &item : depends.out.split(u',', Qt::SkipEmptyParts))
        names << item.trimmed().section(u' ', 0, 0);
    // Linked (found by dpkg-shlibdeps), then used without linking: the embedded engine,
    // gbak and gfix, xdg-open, the SVG icons and the window system's plugins.
    for (const char *needed :
         {"libqt6widgets6", "libqt6printsupport6", "libfbclient2", "libsodium23", "libfreexl1",
          "libminizip1", "libxlsxwriter4", "firebird3.0-server-core", "firebird3.0-utils",
          "xdg-utils", "libqt6svg6", "qt6-qpa-plugins"})
        QVERIFY2(names.contains(QString::fromLatin1(needed)),
                 qPrintable(QString::fromLatin1(needed) + QStringLiteral(" missing from ") +
                            depends.out));

    // This machine has what it depends on, at the versions asked: dpkg would install it
    // here as it is. dpkg-checkbuilddeps checks any dependency line against the
    // installed packages; it wants a control file with a source stanza beside it.
    QFile control(FWork.filePath(QStringLiteral("control")));
    QVERIFY(control.open(QIODevice::WriteOnly));
    control.write("Source: tavermoss\n\nPackage: tavermoss\nArchitecture: any\n");
    control.close();
    const Run check = run(QStringLiteral("dpkg-checkbuilddeps"),
                          {QStringLiteral("-d"), depends.out.trimmed(), control.fileName()});
    QVERIFY2(check.exitCode == 0,
             qPrintable(QStringLiteral("this machine lacks what the package depends on: ") +
                        check.all()));
}

void TestPackage::manualPagesDescribeEveryCommandAndOption()
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed (man-db): scripts/install-deps --test installs it");
    QTemporaryDir home;
    const QProcessEnvironment env = emptyHome(home.path());

    // What each program's --help offers, and the page it has to be in.
    struct Program {
        QString name;
        QRegularExpression offers;
    };
    const Program programs[] = {
        {QStringLiteral("tavermoss"), QRegularExpression(QStringLiteral(R"((--[a-z]+))"))},
        {QStringLiteral("tavermoss-db"),
         QRegularExpression(QStringLiteral(R"(^(?:Usage:)?\s+tavermoss-db ([a-z]+) |(--[a-z]+))"),
                            QRegularExpression::MultilineOption)},
    };
    for (const Program &program : programs) {
        const Run help =
            run(installed(QStringLiteral("bin/") + program.name), {QStringLiteral("--help")}, env);
        QVERIFY2(help.exitCode == 0, qPrintable(help.all()));
        QSet<QString> offered;
        for (const QRegularExpressionMatch &m : program.offers.globalMatch(help.all()))
            offered.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        QVERIFY2(offered.size() >= 3, qPrintable(help.all()));

        QProcessEnvironment manEnv = env;
        // Plain ASCII text, one line per paragraph where it fits.
        manEnv.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        manEnv.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        manEnv.remove(QStringLiteral("MAN_KEEP_FORMATTING"));
        const Run page =
            run(QStringLiteral("man"),
                {QStringLiteral("--warnings"), QStringLiteral("--local-file"),
                 installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program.name))},
                manEnv);
        QVERIFY2(page.exitCode == 0 && page.err.trimmed().isEmpty(), qPrintable(page.all()));
        QVERIFY2(page.out.contains(QStringLiteral("NAME\n       %1 - ").arg(program.name)),
                 qPrintable(page.out));
        // A command is named in the synopsis and described; an option is described.
        for (const QString &item : std::as_const(offered)) {
            const QRegularExpression described(
                QStringLiteral(R"(^       (?:-\w, )?%1\b)").arg(QRegularExpression::escape(item)),
                QRegularExpression::MultilineOption);
            QVERIFY2(
                page.out.contains(described),
                qPrintable(QStringLiteral("%1(1) does not describe %2").arg(program.name, item)));
            if (!item.startsWith(u'-'))
                QVERIFY2(page.out.contains(QStringLiteral("%1 %2 ").arg(program.name, item)),
                         qPrintable(
                             QStringLiteral("%1(1)'s synopsis lacks %2").arg(program.name, item)));
        }
    }
}

void TestPackage::startsFromTheInstalledTree()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QProcessEnvironment env = emptyHome(home.path());

    // Without a display: the installed program says where it found the engine and the
    // help topics.
    const Run version =
        run(installed(QStringLiteral("bin/tavermoss")), {QStringLiteral("--version")}, env);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("tavermoss ") + FVersion);
    const Run help =
        run(installed(QStringLiteral("bin/tavermoss")), {QStringLiteral("--help")}, env);
    QVERIFY2(help.exitCode == 0, qPrintable(help.all()));
    static const QRegularExpression mode(QStringLiteral(R"(^Mode: local, .*\((.*)\)$)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch local = mode.match(help.out);
    QVERIFY2(local.hasMatch(), qPrintable(help.out));
    QCOMPARE(QFileInfo(local.captured(1)).absolutePath(),
             canonical(installed(QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR))));
    static const QRegularExpression topics(QStringLiteral(R"(^Help topics: (.*)$)"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = topics.match(help.out);
    QVERIFY2(found.hasMatch(), qPrintable(help.out));
    QCOMPARE(canonical(found.captured(1)),
             canonical(installed(QStringLiteral(TAVERMOSS_INSTALL_DATADIR "/help"))));

    // The reader of old-format Excel files runs from the programs' folder, where the
    // program looks for it, with the libraries the package brings.
    const Run sheet = run(installed(QStringLiteral(TAVERMOSS_INSTALL_PROGRAMDIR "/tavermoss-xls")),
                          {QStringLiteral(TAVERMOSS_TEST_SOURCE "/core/base/xls/vendors-v8.xls"),
                           QStringLiteral("1048576"), QStringLiteral("256")},
                          env);
    QVERIFY2(sheet.exitCode == 0, qPrintable(sheet.all()));
    QVERIFY2(sheet.out.startsWith(QStringLiteral("sheet 5 10\nt 0 0 8\nAcme Ltd")),
             qPrintable(sheet.out));
    QVERIFY2(sheet.out.endsWith(QStringLiteral("t 4 9 5\nextraend\n")), qPrintable(sheet.out));

    const QString demo = home.filePath(QStringLiteral("tavermoss-demo.db"));
    const Run made = run(installed(QStringLiteral("bin/tavermoss-db")),
                         {QStringLiteral("demo"), demo, QStringLiteral("--configure")}, env);
    QVERIFY2(made.exitCode == 0, qPrintable(made.all()));
    QVERIFY(QFileInfo(demo).isFile());
    QSettings ini(home.filePath(QStringLiteral("config/Tavermoss/Tavermoss.ini")),
                  QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Setup/DBPath")).toString(), demo);

    // Started as from the desktop's menu, it connects to the demo database through the
    // embedded engine and shows nothing but the logon window (closed at once).
    QProcessEnvironment start = env;
    start.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    start.insert(QStringLiteral("TAVERMOSS_QUIT_AT_LOGON"), QStringLiteral("1"));
    const Run started = run(installed(QStringLiteral("bin/tavermoss")), {}, start);
    QVERIFY2(started.exitCode == 0, qPrintable(started.all()));
    QCOMPARE(started.out.split(u'\n').filter(QStringLiteral("Closing ")),
             QStringList{QStringLiteral("Closing TFmLogonFirstTime \"Login\"")});
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
