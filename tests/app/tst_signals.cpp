// The program ends in order on SIGTERM, SIGINT and SIGHUP, although the embedded
// database engine sets handlers of its own for the first two: the program itself,
// started on a database of its own (embedded, and on the test server), gets the real
// signal at its logon window; and in this process, with a screen holding unsaved
// changes, the changes are rolled back, the connection closed and the event logged.

#include "app/fMain.h"
#include "base/TerminationSignals.h"
#include "data/cConfig.h"
#include "data/cData.h"
#include "data/data.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/Application.h"
#include "kit/ExceptionReporter.h"
#include "shell/fBaseChild.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestScreen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

Command vendorsCommand()
{
    return Command{
        QStringLiteral("obTest"),
        QStringLiteral("obTest"),
        QStringLiteral("obTest"),
        QString(),
        QString(),
        QStringLiteral("FmTest"),
        0,
        [](QWidget *owner, const CommandList &) -> TFmBaseChild * { return new TFmTest(owner); }};
}

QString logText(const QString &folder)
{
    QFile log(QDir(folder).filePath(QStringLiteral("Tavermoss.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Whether the process holds the embedded database's file open.
bool holdsFile(qint64 pid, const QString &path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries =
        fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : entries)
        if (QFile::symLinkTarget(fds.filePath(fd)) == QFileInfo(path).canonicalFilePath())
            return true;
    return false;
}

// Whether the process is attached to the server database that db is attached to.
bool attachedOnServer(fb::Attachment &db, qint64 pid)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, QStringLiteral("select count(*) from mon$attachments "
                                       "where mon$remote_pid = ?"));
    s.setValue(0, QVariant::fromValue<qlonglong>(pid));
    s.openCursor(scope.transaction());
    const bool found = s.fetchNext() && s.column(0).toInt64() > 0;
    s.closeCursor();
    return found;
}

} // namespace

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { addDatabasePlaces(); }
    void programEndsOnTheSignal_data();
    void programEndsOnTheSignal();
    void unsavedChangesAreRolledBack_data();
    void unsavedChangesAreRolledBack();
    void startedProgramsGetTheSignals();
};

void TestSignals::programEndsOnTheSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM (kill)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (logout)") << int(SIGHUP);
}

void TestSignals::programEndsOnTheSignal()
{
    QFETCH(int, signal);
    TestDatabase database;
    const bool onServer = database.place() == DatabasePlace::Server;
    QTemporaryDir config;
    QTemporaryDir folder;
    QString program = QStringLiteral(TAVERMOSS_PROGRAM);
    {
        QSettings ini(config.filePath("Tavermoss.ini"), QSettings::IniFormat);
        if (onServer) {
            // The mode goes with the program's folder: without the engine beside it, the
            // program works through the server.
            const QString copy = folder.filePath("tavermoss");
            QVERIFY(QFile::copy(program, copy));
            program = copy;
            const TestDatabase::Server server = TestDatabase::server();
            ini.setValue("Setup/DBPath", server.host);
            ini.setValue("Setup/DBPort", server.port);
            ini.setValue("Setup/DBAlias", database.path().section(u':', 1));
            ini.setValue("Setup/DBUser", database.user());
            ini.setValue("Setup/DBPassword", database.password());
            ini.setValue("Setup/DBRole", database.role());
        } else {
            ini.setValue("Setup/DBPath", database.path());
            // The engine of one process keeps its file to itself.
            database.db().disconnect();
        }
        ini.setValue("Setup/LastLogin", "Super");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVERMOSS_CONFIG_DIR", config.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TAVERMOSS_QUIT_AT_LOGON");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, {});
    QVERIFY(p.waitForStarted());
    const auto stop = qScopeGuard([&p] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    });
    const qint64 pid = p.processId();
    // Attached: the engine is loaded and has set handlers of its own; the logon window
    // follows.
    QTRY_VERIFY_WITH_TIMEOUT(
        onServer ? attachedOnServer(database.db(), pid) : holdsFile(pid, database.path()), 60000);
    QTest::qWait(500);
    QVERIFY(p.state() == QProcess::Running);
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QVERIFY2(p.waitForFinished(10000), "the program did not end on the signal");
    // Ended as by the signal, after its own work.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const QString log = logText(config.path());
    const QString ended = QStringLiteral("Tavermoss ended on %1.")
                              .arg(QString::fromLatin1(TerminationSignals::name(signal)));
    QVERIFY2(log.contains(ended), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("The connection to the database %1 was closed.")
                              .arg(onServer ? QStringLiteral("%1/%2:%3")
                                                  .arg(TestDatabase::server().host)
                                                  .arg(TestDatabase::server().port)
                                                  .arg(database.path().section(u':', 1))
                                            : database.path())),
             qPrintable(log));
    if (onServer)
        QVERIFY(!attachedOnServer(database.db(), pid));
    else
        database.connect(database.db());
}

void TestSignals::unsavedChangesAreRolledBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSignals::unsavedChangesAreRolledBack()
{
    QFETCH(int, signal);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    int handled = 0;
    TerminationSignals::install([&](int s) {
        handled = s;
        main.EndOnSignal(s);
    });
    const auto uninstall = qScopeGuard([] { TerminationSignals::uninstall(); });
    main.OpenScreen(vendorsCommand());
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    screen->baAdd->trigger();
    screen->data->Append();
    screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");
    // Posted: the row is in the screen's transaction, not yet committed.
    screen->data->Post();
    QVERIFY(screen->FModified);
    // To this thread: the engine's threads of this test process were started before the
    // signals were blocked, which the program does before it starts any.
    QCOMPARE(::pthread_kill(::pthread_self(), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(handled, signal, 10000);
    QVERIFY(!f.dm->DB.connected());
    QCOMPARE(count(f, "select count(*) from vendors"), 0);
    const QString log = logText(Config().ConfigFolder());
    QVERIFY2(log.contains(QStringLiteral("Tavermoss ended on %1. The unsaved changes on the "
                                         "screen were discarded. The connection to the "
                                         "database %2 was closed.")
                              .arg(QString::fromLatin1(TerminationSignals::name(signal)),
                                   f.database.path())),
             qPrintable(log));
    QVERIFY2(log.contains("Screen: FmTest"), qPrintable(log));
    main.CloseCurrentScreen();
}

namespace {

// The blocked signals of a /proc/.../status text.
qulonglong blockedMask(const QByteArray &status)
{
    const int at = status.indexOf("SigBlk:");
    if (at < 0)
        return 0;
    const int end = status.indexOf('\n', at);
    return status.mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toULongLong(nullptr, 16);
}

bool blocks(qulonglong mask, int signal)
{
    return (mask & (1ULL << (signal - 1))) != 0;
}

} // namespace

// A program the application starts through Qt (the file manager, xdg-open for the mail
// and help links) must not inherit the blocked signals, or it would outlive the user's
// session.
void TestSignals::startedProgramsGetTheSignals()
{
    TerminationSignals::block();
    const auto unblock = qScopeGuard([] { TerminationSignals::uninstall(); });
    QFile self(QStringLiteral("/proc/self/status"));
    QVERIFY(self.open(QIODevice::ReadOnly));
    QVERIFY(blocks(blockedMask(self.readAll()), SIGTERM));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("mask"));
    QVERIFY(QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("grep SigBlk /proc/self/status > %1.part && "
                                              "mv %1.part %1")
                                   .arg(out)}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray line = file.readAll().trimmed();
    QVERIFY2(line.startsWith("SigBlk:"), line.constData());
    const qulonglong mask = blockedMask(line);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        QVERIFY2(!blocks(mask, signal),
                 qPrintable(QStringLiteral("%1 blocked in the child: %2")
                                .arg(QString::fromLatin1(TerminationSignals::name(signal)),
                                     QString::fromLatin1(line))));
}

// The screens need the application's handler, as in the program.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    TestSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signals.moc"
