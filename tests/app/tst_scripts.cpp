// The README's commands. scripts/run as a new user meets it: the demo database made
// on first use, this workstation's configuration pointed at it, and the program
// started up to its logon window (closed at once through TAVERMOSS_QUIT_AT_LOGON).
// scripts/test: a test server that cannot start stops it in words, before any build.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Home {
    QTemporaryDir dir;
    QString config() const { return dir.filePath("config/Tavermoss"); }
    QString ini() const { return dir.filePath("config/Tavermoss/Tavermoss.ini"); }
    QString demo() const { return dir.filePath("data/Tavermoss/tavermoss-demo.db"); }
};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runScript(const Home &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TAVERMOSS_CONFIG_DIR");
    env.insert("HOME", home.dir.path());
    env.insert("XDG_CONFIG_HOME", home.dir.filePath("config"));
    env.insert("XDG_DATA_HOME", home.dir.filePath("data"));
    env.insert("TAVERMOSS_BUILT", TAVERMOSS_BUILD_DIR);
    env.insert("TAVERMOSS_QUIT_AT_LOGON", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("bash", {TAVERMOSS_TEST_SOURCE "/../scripts/run"});
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestScripts : public QObject {
    Q_OBJECT

private slots:
    void startsOnTheDemoDatabase_data();
    void startsOnTheDemoDatabase();
    void testStopsWhenTheServerCannotStart_data();
    void testStopsWhenTheServerCannotStart();
};

void TestScripts::startsOnTheDemoDatabase_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("says");  // what the script says on the way
    QTest::addColumn<QString>("logon"); // the logon window's class
    QTest::addColumn<bool>("hint");     // the initial password kept for the logon hint
    QTest::newRow("fresh machine") << "nothing"
                                   << "Creating the demo database"
                                   << "TFmLogonFirstTime" << true;
    QTest::newRow("second start") << "run"
                                  << ""
                                  << "TFmLogonFirstTime" << true;
    // The hint went with the configuration; the demo database is used again.
    QTest::newRow("configuration lost") << "run, configuration removed"
                                        << "This workstation now uses"
                                        << "TFmLogon" << false;
}

void TestScripts::startsOnTheDemoDatabase()
{
    QFETCH(QString, before);
    QFETCH(QString, says);
    QFETCH(QString, logon);
    QFETCH(bool, hint);
    Home home;
    QVERIFY(home.dir.isValid());
    if (before != "nothing") {
        const Run first = runScript(home);
        QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
        if (before.contains("configuration removed"))
            QVERIFY(QDir(home.config()).removeRecursively());
    }

    const Run r = runScript(home);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(says.isEmpty() ? !r.out.contains("Creating") : r.out.contains(says),
             qPrintable(r.out));
    QVERIFY(QFile::exists(home.demo()));
    QSettings ini(home.ini(), QSettings::IniFormat);
    QCOMPARE(ini.value("Setup/DBPath").toString(), home.demo());
    QCOMPARE(!ini.value("Setup/InitialPassword").toString().isEmpty(), hint);
    // Nothing but the logon window opened: no database setup, no error box.
    const QStringList closed = r.out.split('\n').filter("Closing ");
    QCOMPARE(closed, QStringList{QString("Closing %1 \"Login\"").arg(logon)});
}

void TestScripts::testStopsWhenTheServerCannotStart_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("cause"); // fbserver's own words
    QTest::newRow("exits at once") << "/bin/false"
                                   << "the server exited at start-up";
    QTest::newRow("not installed") << "/nonexistent/firebird"
                                   << "Firebird server not found";
}

void TestScripts::testStopsWhenTheServerCannotStart()
{
    QFETCH(QString, server);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FB_SERVER_BIN", server);
    // Were the script to go on, it would fail at once here instead of building.
    env.insert("TAVERMOSS_TEST_BUILD", "/dev/null/build");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("bash", {TAVERMOSS_TEST_SOURCE "/../scripts/test"});
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(cause), qPrintable(err));
    QVERIFY2(err.contains("test: the Firebird test server did not start (see the fbserver message "
                          "above); no test was run"),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
