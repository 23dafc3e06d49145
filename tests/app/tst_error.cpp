/*
 * Tests the application's handling of exceptions that escape event handlers, and the error dialog
 * and log it produces. A Thrower object receives a custom event through
 * QCoreApplication::sendEvent, and its handler throws. The TApplication built in main catches the
 * exception, appends a report to the log through kit::ExceptionReporter and shows TFmError through
 * the dialog runner. init replaces that runner with one that records what each dialog showed,
 * including a copy of the log at that moment, and then clicks OK. reportsOf and stackOf split the
 * log back into reports and stack frames for the checks. Other tests cover the scrubbing of
 * secrets, the cap on the log's size, the log's file mode, the dialog's labels and links, and the
 * file manager call over D-Bus.
 */
#include "support/ScriptedSeam.h"

#include "app/fMain.h"
#include "base/Failure.h"
#include "base/FileWriteFailure.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "kit/Application.h"
#include "kit/DialogRunner.h"
#include "kit/ExceptionReporter.h"
#include "kit/FileManager.h"
#include "shell/fBaseChild.h" // fMain.h uses it whole
#include "shell/fError.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>

namespace RE = kit::ExceptionReporter;

namespace {

// These strings are distinctive enough that finding them anywhere in the log bytes means a
// configured password leaked into a report.
const QString DbPasswordMarker = QStringLiteral("Marker-DBPassword-5f2c");
const QString InitialPasswordMarker = QStringLiteral("Marker-InitialPassword-93ab");

// The throw site the reports must point at.
[[noreturn, gnu::noinline]] void throwFailure(const QString &message)
{
    // The function is kept out of line, so it has its own frame, which frameIsIn can find at the
    // top of the recorded stack.
    throw Failure(message);
}

[[noreturn, gnu::noinline]] void throwInteger()
{
    // An int is not derived from std::exception, so the report has no message it can read from it.
    throw 42;
}

// An object whose event handler fails the way a screen's handler can.
class Thrower : public QObject {
public:
    // FKind chooses how the handler fails: a Failure thrown directly, an int, a Failure caught and
    // rethrown with a bare throw, or a FileWriteFailure, which the application reports as a
    // warning rather than as an error.
    enum Kind { Standard, NotStandard, Rethrown, FileNotWritten };
    // Only this event type throws; any other event, including QEvent::User itself, goes to
    // QObject::event unchanged.
    static constexpr QEvent::Type Fail = QEvent::Type(QEvent::User + 17);

    Kind FKind = Standard;
    QString FMessage = QStringLiteral("The connection to the database was lost.");

    bool event(QEvent *e) override
    {
        if (e->type() != Fail)
            return QObject::event(e);
        switch (FKind) {
        case Standard:
            // No break is needed between the cases: both throw functions are noreturn, and the
            // rethrow and FileNotWritten cases throw as well.
            throwFailure(FMessage);
        case NotStandard:
            throwInteger();
        case Rethrown:
            try {
                throwFailure(FMessage);
            } catch (const Failure &) {
                // A handler that gives up passes the failure on unchanged.
                throw;
            }
        case FileNotWritten:
            throw FileWriteFailure(FMessage, QStringLiteral("No such file or directory"));
        }
        // This line is reached only when FKind holds a value outside the four kinds.
        return true;
    }

    // Sends the failing event through the application, as the event loop would.
    bool fail()
    {
        QEvent e(Fail);
        // sendEvent delivers the event synchronously through the application's notify, so the
        // exception passes through the application's handler before fail returns; the tests expect
        // false once a failure has been caught there.
        return QCoreApplication::sendEvent(this, &e);
    }
};

QByteArray readLog()
{
    // A missing log reads as an empty array, which tests such as fileThatCannotBeWrittenIsAWarning
    // depend on.
    QFile file(RE::LogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeLog(const QByteArray &content)
{
    QFile file(RE::LogFileName());
    // Truncating the file replaces any earlier log entirely with the given content.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The reports of a log, each from its first line to the next report's.
QStringList reportsOf(const QByteArray &log)
{
    // Each report begins with the ReportStart line. With S for that line, the text
    // "junk\nS\nA\nS\nB\n" gives at = 4 (the newline before the first S), which moves to 5; next
    // finds the second "\nS", and the first report runs through that newline. The foreign "junk"
    // is dropped, and the last report takes the rest of the text.
    const QString start = QString::fromLatin1(RE::ReportStart) + u'\n';
    QStringList reports;
    const QString text = QString::fromUtf8(log);
    qsizetype at = text.startsWith(start) ? 0 : text.indexOf(u'\n' + start);
    while (at >= 0) {
        // Apart from a log that starts with the marker, at points at the newline in front of the
        // marker, and that newline belongs to the previous report.
        if (text.at(at) == u'\n')
            ++at;
        const qsizetype next = text.indexOf(u'\n' + start, at);
        // Taking next + 1 - at characters keeps the trailing newline in each report, so the
        // reports joined together give back the log from its first marker on.
        reports << text.mid(at, next < 0 ? -1 : next + 1 - at);
        at = next;
    }
    return reports;
}

// The stack lines of a report, in order.
QStringList stackOf(const QString &report)
{
    // Frames are the lines starting "  #" that follow the "Stack at the throw" header, with their
    // indentation trimmed; the first other line after the header ends the list, and a report
    // without that header gives an empty list.
    QStringList frames;
    bool inStack = false;
    const QStringList lines = report.split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Stack at the throw")))
            inStack = true;
        else if (inStack && line.startsWith(QLatin1String("  #")))
            frames << line.trimmed();
        else if (inStack)
            break;
    }
    return frames;
}

// Whether a frame line ("#0 module +0xoffset", or with a symbol) lies in function.
bool frameIsIn(const QString &frame, void *function, const char *name)
{
    // A symbolized frame is matched by name; otherwise the frame must have the form "#N module
    // +0xhex", and the offset is checked against the function's place in its module.
    if (frame.contains(QLatin1String(name)))
        return true;
    static const QRegularExpression offset(QStringLiteral(R"(^#\d+ \S+ \+0x([0-9a-f]+)$)"));
    const QRegularExpressionMatch m = offset.match(frame);
    Dl_info info;
    if (!m.hasMatch() || dladdr(function, &info) == 0)
        return false;
    // dladdr gives the module's load base, so start is the function's offset inside the module.
    // For example, a function at offset 0x1200 and a frame at +0x1234 give a difference of 0x34,
    // which counts as inside; an offset equal to start is rejected, because a return address comes
    // after a call.
    const quintptr start =
        reinterpret_cast<quintptr>(function) - reinterpret_cast<quintptr>(info.dli_fbase);
    const quintptr at = m.captured(1).toULongLong(nullptr, 16);
    // A return address just after the call into the runtime, well inside the function.
    return at > start && at - start < 4096;
}

// Only the permission bits are returned, masked with 07777, so 0600 compares directly; when stat
// fails the result is mode_t(-1), which matches no mode a test expects.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Stands in for the desktop's URL handlers, so nothing is really opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> FOpened;
public slots:
    // This slot is registered by name through QDesktopServices::setUrlHandler, which calls it with
    // each URL the code under test tries to open.
    void open(const QUrl &url) { FOpened << url; }
};

// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList FItems;
    QString FStartupId;
public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        FItems = uris;
        FStartupId = startupId;
    }
};

} // namespace

class TestError : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failureInEventHandlerIsReportedAndShown();
    void twoFailuresLeaveTwoReportsInOrder();
    void failureOfUnknownKindIsReported();
    void rethrownFailureKeepsItsThrowSite();
    void failureWhileDialogIsOpenIsLoggedOnly();
    void failureAfterMainWindowIsGoneIsLogged();
    void logThatCannotBeWrittenIsSaid();
    void fileThatCannotBeWrittenIsAWarning();
    void reportNamesScreenAndUser_data();
    void reportNamesScreenAndUser();
    void reportWithoutRecordedStack();
    void noSecretInReport();
    void scrubSecrets_data();
    void scrubSecrets();
    void sizeCap_data();
    void sizeCap();
    void logIsPrivate();
    void dialogContent();
    void dialogCloses_data();
    void dialogCloses();
    void supportLinkOpensSetting_data();
    void supportLinkOpensSetting();
    void logClickOpensFolderWithoutBus();
    void showItemsOverBus();

private:
    // QTemporaryDir replaces XXXXXX with a unique suffix; the blank in the template already puts a
    // space into the path.
    QTemporaryDir FConfigDir{QDir::tempPath() + QStringLiteral("/tavermoss error XXXXXX")};
    QString FConfigFolder;
    std::unique_ptr<ScriptedSeam> FSeam;
    // cleanup destroys the main window before the data module, the reverse of the order some tests
    // create them in.
    std::unique_ptr<TFmMain> FMain;
    std::unique_ptr<TDM> FDm;
    // What the dialog runner saw, one entry per dialog shown.
    struct Shown {
        QString className;
        QString log;
        QByteArray logAtShow;
        QString saved;      // what the dialog says of the log
        QString logFailure; // empty while hidden
    };
    std::vector<Shown> FShown;
    // When set, this is called inside the dialog runner while the dialog is open, so a test can
    // fail a second time at that moment.
    std::function<void()> FWhileShown;
};

void TestError::initTestCase()
{
    QVERIFY(FConfigDir.isValid());
    // A configuration folder with blanks in its path, as under a user's "My Files".
    FConfigFolder = FConfigDir.filePath(QStringLiteral("config with blanks"));
    // The variable is set once, before any test, so the configuration and the log resolve under
    // the folder with blanks; failureInEventHandlerIsReportedAndShown checks the log path against
    // this folder.
    qputenv("TAVERMOSS_CONFIG_DIR", FConfigFolder.toLocal8Bit());
}

void TestError::init()
{
    resetConfigForTests();
    // Each test starts without a log, so the reports it reads are only its own.
    QFile::remove(RE::LogFileName());
    FSeam = std::make_unique<ScriptedSeam>();
    FShown.clear();
    FWhileShown = nullptr;
    // The runner replaces the dialog's modal run. It records what the dialog shows and calls
    // FWhileShown. A TFmError is then shown and closed with a click on OK, and the runner returns
    // the dialog's result; any other dialog is rejected without being shown.
    kit::setDialogRunner([this](QDialog &dialog) {
        auto *error = qobject_cast<TFmError *>(&dialog);
        auto *saved = dialog.findChild<QLabel *>(QStringLiteral("Label2"));
        FShown.push_back(
            {QString::fromLatin1(dialog.metaObject()->className()),
             error ? error->lLog->text() : QString(), readLog(), saved ? saved->text() : QString(),
             error && !error->lLogFailure->isHidden() ? error->lLogFailure->text() : QString()});
        if (FWhileShown)
            FWhileShown();
        if (!error)
            return int(QDialog::Rejected);
        dialog.show();
        QTest::mouseClick(error->bOK, Qt::LeftButton);
        return dialog.result();
    });
    FMain = std::make_unique<TFmMain>();
}

void TestError::cleanup()
{
    FMain.reset();
    FDm.reset();
    kit::setDialogRunner({});
    // The seam must have shown every expected message and nothing else; any stray message fails
    // the test and lists the texts.
    QVERIFY(FSeam->allExpectedShown());
    QVERIFY2(FSeam->shown().empty(), qPrintable(FSeam->texts().join(u'\n')));
    FSeam.reset();
    resetConfigForTests();
}

void TestError::failureInEventHandlerIsReportedAndShown()
{
    // The last login and UserId 7 give the report line "User: 7 (JSMITH)"; the data module must
    // exist before DM is used.
    Config().SetLastLogin(QStringLiteral("JSMITH"));
    FDm = std::make_unique<TDM>();
    DM->UserId = 7;

    Thrower thrower;
    thrower.setObjectName(QStringLiteral("bSave"));
    QVERIFY(!thrower.fail());

    // The dialog came after the report was in the log.
    QCOMPARE(FShown.size(), size_t(1));
    QCOMPARE(FShown[0].className, QStringLiteral("TFmError"));
    QCOMPARE(FShown[0].log, QDir(FConfigFolder).filePath(QStringLiteral("Tavermoss.log")));
    QCOMPARE(FShown[0].log, RE::LogFileName());
    const QStringList reports = reportsOf(FShown[0].logAtShow);
    QCOMPARE(reports.size(), 1);
    // The log read now equals the copy taken when the dialog ran, so nothing was written to the
    // log after the dialog.
    QCOMPARE(reportsOf(readLog()), reports);

    const QString report = reports[0];
    QVERIFY(report.contains(QStringLiteral("\nVersion: " TAVERMOSS_VERSION " (")));
    QVERIFY(report.contains(QStringLiteral("\nUser: 7 (JSMITH)\n")));
    QVERIFY(report.contains(QStringLiteral("\nScreen: (none)\n")));
    QVERIFY(report.contains(QStringLiteral("\nReceiver: QObject \"bSave\"\n")));
    QVERIFY(report.contains(QStringLiteral("\nException: Failure\n")));
    QVERIFY(report.contains(
        QStringLiteral("\nMessage:\n  The connection to the database was lost.\n")));
    // The time is ISO 8601 with milliseconds, and ends in either Z or an offset such as +02:00.
    QVERIFY(
        QRegularExpression(
            QStringLiteral(R"(\nTime: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)\n)"))
            .match(report)
            .hasMatch());

    // The stack starts where the failure was thrown and goes down through the event
    // dispatch that delivered it.
    const QStringList stack = stackOf(report);
    QVERIFY2(stack.size() > 3, qPrintable(report));
    // The first frame is at the throw in throwFailure, not where the application caught the
    // exception, so the stack was recorded when the exception was thrown.
    QVERIFY2(frameIsIn(stack[0], reinterpret_cast<void *>(&throwFailure), "throwFailure"),
             qPrintable(report));
    // Exactly one notifyInternal2 frame means the stack runs through a single event dispatch.
    QVERIFY2(stack.filter(QStringLiteral("QCoreApplication::notifyInternal2")).size() == 1,
             qPrintable(report));

    // The application carries on: the next event is delivered normally.
    thrower.FKind = Thrower::Standard;
    // QEvent::User is not the Fail type, so this event goes to QObject::event, and no new dialog
    // may appear.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &other);
    QCOMPARE(FShown.size(), size_t(1));
}

void TestError::twoFailuresLeaveTwoReportsInOrder()
{
    Thrower thrower;
    thrower.FMessage = QStringLiteral("first failure");
    thrower.fail();
    thrower.FMessage = QStringLiteral("second failure");
    thrower.fail();

    QCOMPARE(FShown.size(), size_t(2));
    // The second dialog saw both reports, so a new report is appended to the log rather than
    // replacing it.
    QCOMPARE(reportsOf(FShown[1].logAtShow).size(), 2);
    const QStringList reports = reportsOf(readLog());
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[0].contains(QStringLiteral("\n  first failure\n")));
    QVERIFY(reports[1].contains(QStringLiteral("\n  second failure\n")));
    for (const QString &report : reports)
        QVERIFY(report.endsWith(QStringLiteral("--- end of report ---\n\n")));
}

void TestError::failureOfUnknownKindIsReported()
{
    Thrower thrower;
    thrower.FKind = Thrower::NotStandard;
    thrower.fail();

    QCOMPARE(FShown.size(), size_t(1));
    const QStringList reports = reportsOf(readLog());
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].contains(QStringLiteral("\nException: int\n")));
    // Because an int has no what(), the message says so instead of being left blank.
    QVERIFY(reports[0].contains(QStringLiteral("(no message: not a standard exception)")));
    const QStringList stack = stackOf(reports[0]);
    QVERIFY2(!stack.isEmpty(), qPrintable(reports[0]));
    QVERIFY2(frameIsIn(stack[0], reinterpret_cast<void *>(&throwInteger), "throwInteger"),
             qPrintable(reports[0]));
}

void TestError::rethrownFailureKeepsItsThrowSite()
{
    Thrower thrower;
    thrower.FKind = Thrower::Rethrown;
    // The failure is caught inside the handler and rethrown with a bare throw, yet the top frame
    // must still be in throwFailure, not at the rethrow.
    thrower.fail();

    const QStringList reports = reportsOf(readLog());
    QCOMPARE(reports.size(), 1);
    const QStringList stack = stackOf(reports[0]);
    QVERIFY2(!stack.isEmpty(), qPrintable(reports[0]));
    QVERIFY2(frameIsIn(stack[0], reinterpret_cast<void *>(&throwFailure), "throwFailure"),
             qPrintable(reports[0]));
}

void TestError::failureWhileDialogIsOpenIsLoggedOnly()
{
    Thrower inner;
    inner.FMessage = QStringLiteral("while the dialog is open");
    // The hook throws from inside the open error dialog, and clearing the message keeps it to a
    // single inner failure.
    FWhileShown = [&inner] {
        if (inner.FMessage.isEmpty())
            return;
        inner.fail();
        inner.FMessage.clear();
    };
    Thrower outer;
    outer.fail();

    QCOMPARE(FShown.size(), size_t(1));
    const QStringList reports = reportsOf(readLog());
    // Two reports but only one dialog: the failure raised while the dialog was open is written to
    // the log without a second dialog.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[1].contains(QStringLiteral("\n  while the dialog is open\n")));

    // The next failure shows its dialog again.
    FWhileShown = nullptr;
    outer.fail();
    QCOMPARE(FShown.size(), size_t(2));
}

void TestError::failureAfterMainWindowIsGoneIsLogged()
{
    // With the main window gone, a failure still produces a report, and the test expects no
    // dialog.
    FMain.reset();
    Thrower thrower;
    thrower.FMessage = QStringLiteral("during shut-down");
    QVERIFY(!thrower.fail());

    QCOMPARE(FShown.size(), size_t(0));
    const QStringList reports = reportsOf(readLog());
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].contains(QStringLiteral("\n  during shut-down\n")));
}

void TestError::logThatCannotBeWrittenIsSaid()
{
    // A folder where the log should be: not even the owner of everything can write it.
    QVERIFY(QDir().mkpath(RE::LogFileName()));
    auto removed = qScopeGuard([] { QDir(RE::LogFileName()).removeRecursively(); });
    Thrower thrower;
    QVERIFY(!thrower.fail());

    QCOMPARE(FShown.size(), size_t(1));
    QCOMPARE(FShown[0].saved,
             QStringLiteral("An expected error has occured in Tavermoss. The error could not be "
                            "saved to:"));
    QCOMPARE(FShown[0].log, RE::LogFileName());
    const QString prefix = QStringLiteral("The log could not be written: ");
    QVERIFY2(FShown[0].logFailure.startsWith(prefix) && FShown[0].logFailure.size() > prefix.size(),
             qPrintable(FShown[0].logFailure));

    // The reason is the one the writing gave.
    QString why;
    // WriteReport is called with no exception, no receiver and an empty context while the folder
    // is still in place, so it fails; why receives the reason, which must match what the dialog
    // showed after the prefix.
    QVERIFY(!RE::WriteReport(nullptr, nullptr, {}, &why));
    QCOMPARE(FShown[0].logFailure, prefix + why);

    // With the log writable again, the dialog says it was saved.
    removed.dismiss();
    QDir(RE::LogFileName()).removeRecursively();
    QVERIFY(!thrower.fail());
    QCOMPARE(FShown.size(), size_t(2));
    QCOMPARE(FShown[1].saved, QStringLiteral("An expected error has occured in Tavermoss. The "
                                             "error was saved to:"));
    QVERIFY(FShown[1].logFailure.isEmpty());
}

void TestError::fileThatCannotBeWrittenIsAWarning()
{
    Thrower thrower;
    thrower.FKind = Thrower::FileNotWritten;
    thrower.FMessage = QStringLiteral("/no/such/folder/Report.pdf");
    // A FileWriteFailure becomes a warning naming the file and the reason. The seam is cleared
    // after the check, so the empty check in cleanup still holds.
    FSeam->expect(kit::MsgType::Warning,
                  QStringLiteral("The file \"/no/such/folder/Report.pdf\" could not be written: "
                                 "No such file or directory"));
    QVERIFY(!thrower.fail());
    QVERIFY(FSeam->allExpectedShown());
    FSeam->clear();
    // Not an unexpected error: no dialog and no report.
    QCOMPARE(FShown.size(), size_t(0));
    QVERIFY(readLog().isEmpty());
}

void TestError::reportNamesScreenAndUser_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("screenLine");
    QTest::addColumn<QString>("userLine");
    // The rows cover a name and an id, an id whose name is empty, which leaves the bare number,
    // and id 0 with no name, which counts as nobody logged on.
    QTest::newRow("screen and user") << "FmOrder" << qint64(3) << "ANN"
                                     << "Screen: FmOrder"
                                     << "User: 3 (ANN)";
    QTest::newRow("user without name") << "FmInvoice" << qint64(12) << ""
                                       << "Screen: FmInvoice"
                                       << "User: 12";
    QTest::newRow("before logon") << "" << qint64(0) << ""
                                  << "Screen: (none)"
                                  << "User: (nobody logged on)";
}

void TestError::reportNamesScreenAndUser()
{
    QFETCH(QString, screen);
    QFETCH(qint64, userId);
    QFETCH(QString, userName);
    QFETCH(QString, screenLine);
    QFETCH(QString, userLine);
    try {
        throwFailure(QStringLiteral("a failure"));
    } catch (const std::exception &e) {
        // ComposeReport builds the text without writing it; a null receiver gives "Receiver:
        // (none)".
        const QString report = RE::ComposeReport(&e, nullptr, {screen, userId, userName});
        QVERIFY2(report.contains(u'\n' + screenLine + u'\n'), qPrintable(report));
        QVERIFY2(report.contains(u'\n' + userLine + u'\n'), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("\nReceiver: (none)\n")));
        QVERIFY(report.startsWith(QString::fromLatin1(RE::ReportStart) + u'\n'));
    }
}

void TestError::reportWithoutRecordedStack()
{
    // Outside any handler nothing says where an exception was thrown: the report
    // still holds the stack of the moment it was written.
    const QString report = RE::ComposeReport(nullptr, nullptr, {});
    QVERIFY(report.contains(QStringLiteral("\nException: (unknown)\n")));
    QVERIFY(report.contains(QStringLiteral("No stack was recorded at the throw")));
    QVERIFY(report.contains(QStringLiteral("\n  #0 ")));
}

void TestError::noSecretInReport()
{
    // Both markers are set as configured passwords, and the object name below carries one as well,
    // so the receiver line is covered too.
    Config().SetDBPassword(DbPasswordMarker);
    Config().SetInitialPassword(InitialPasswordMarker);
    FDm = std::make_unique<TDM>();
    DM->UserId = 1;
    Config().SetLastLogin(QStringLiteral("Super"));

    Thrower thrower;
    thrower.setObjectName(QStringLiteral("pwd=") + InitialPasswordMarker);
    // The message mixes the configured passwords as bare text, a key=value password and a stored
    // argon2id hash, so each kind of scrubbing is tested at once.
    thrower.FMessage =
        QStringLiteral("Your user name and password are not defined (connecting with %1).\n"
                       "Super still has %2; DBPassword=sesame; u_password = '$argon2id$v=19$"
                       "m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g'")
            .arg(DbPasswordMarker, InitialPasswordMarker);
    thrower.fail();

    const QByteArray log = readLog();
    QCOMPARE(reportsOf(log).size(), 1);
    // The checks are made on the raw log bytes, so no secret can survive anywhere in the file,
    // receiver line included.
    for (const QString &secret : {DbPasswordMarker, InitialPasswordMarker, QStringLiteral("sesame"),
                                  QStringLiteral("c2FsdHNhbHQ"), QStringLiteral("aGFzaGhhc2g")})
        QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
    // The rest of the message is still there to read.
    QVERIFY(log.contains("Your user name and password are not defined (connecting with *****)."));
    QVERIFY(log.contains("DBPassword=*****"));
    QVERIFY(log.contains("User: 1 (Super)"));
}

void TestError::scrubSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The value after a password keyword and = or : is replaced by *****. A quoted value is
    // replaced whole, quotes included ("\"a b c\"" gives *****). A hash keeps only its
    // "$argon2id$" prefix. The configured password is replaced wherever it appears. A keyword with
    // no separator, as in "Password.", stays as it is.
    QTest::newRow("assignment") << "login failed: password=abc123"
                                << "login failed: password=*****";
    QTest::newRow("setting name") << "DBPassword: hunter2 in file"
                                  << "DBPassword: ***** in file";
    QTest::newRow("quoted with blanks") << "InitialPassword = \"a b c\" end"
                                        << "InitialPassword = ***** end";
    QTest::newRow("single quotes") << "u_password='x y'"
                                   << "u_password=*****";
    QTest::newRow("pwd and passwd") << "pwd=1; passwd: 2"
                                    << "pwd=*****; passwd: *****";
    QTest::newRow("letter case") << "PASSWORD=Secret"
                                 << "PASSWORD=*****";
    QTest::newRow("stored hash") << "value $argon2id$v=19$m=65536,t=2,p=1$abc$def stored"
                                 << "value $argon2id$***** stored";
    QTest::newRow("configured password anywhere") << "opening with " + DbPasswordMarker + " failed"
                                                  << "opening with ***** failed";
    QTest::newRow("word without value") << "Invalid Username and Password. Please Try again."
                                        << "Invalid Username and Password. Please Try again.";
    QTest::newRow("plain text") << "violation of FOREIGN KEY constraint \"FK_ORDERS_VENDOR\""
                                << "violation of FOREIGN KEY constraint \"FK_ORDERS_VENDOR\"";
}

void TestError::scrubSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The row "configured password anywhere" needs the marker to be the configured database
    // password.
    Config().SetDBPassword(DbPasswordMarker);
    QCOMPARE(RE::ScrubSecrets(text), expected);
}

void TestError::sizeCap_data()
{
    QTest::addColumn<int>("oldReports");
    QTest::addColumn<int>("oldReportSize");
    QTest::addColumn<QByteArray>("foreignStart");

    // Each row gives the number of old reports, the size in bytes of each and any foreign text in
    // front. 100 × 10000 makes 1,000,000 bytes and 333 × 3001 makes 999,333; three reports of 200
    // bytes are small, and a single 1,500,000-byte report and 1,200,000 bytes of foreign text are
    // each large on their own.
    QTest::newRow("full") << 100 << 10000 << QByteArray();
    QTest::newRow("full, reports of odd sizes") << 333 << 3001 << QByteArray();
    QTest::newRow("small log kept whole") << 3 << 200 << QByteArray();
    QTest::newRow("one report larger than the cap") << 1 << 1500000 << QByteArray();
    QTest::newRow("foreign text before the reports")
        << 100 << 10000 << QByteArray("written by someone else\n");
    QTest::newRow("foreign text only") << 0 << 0 << QByteArray(1200000, 'x');
}

void TestError::sizeCap()
{
    QFETCH(int, oldReports);
    QFETCH(int, oldReportSize);
    QFETCH(QByteArray, foreignStart);

    QByteArray old = foreignStart;
    for (int i = 0; i < oldReports; ++i) {
        // Each old report is made exactly oldReportSize bytes long: its header is padded with dots
        // and then a final newline. For example, a 30-byte header and a size of 200 give 169 dots
        // plus the newline. The four-digit numbers keep every header the same length.
        QByteArray report = QByteArray(RE::ReportStart) + "\nOld report " +
                            QByteArray::number(i).rightJustified(4, '0') + '\n';
        report += QByteArray(oldReportSize - report.size() - 1, '.') + '\n';
        old += report;
    }
    writeLog(old);

    Thrower thrower;
    thrower.FMessage = QStringLiteral("the newest failure");
    thrower.fail();

    const QByteArray log = readLog();
    // The log has to stay strictly under MaxLogSize after the newest report is written.
    QVERIFY2(log.size() < RE::MaxLogSize, qPrintable(QString::number(log.size())));
    // Only whole reports remain, the newest last.
    QVERIFY(log.startsWith(QByteArray(RE::ReportStart) + '\n'));
    const QStringList reports = reportsOf(log);
    QVERIFY(reports.last().contains(QStringLiteral("\n  the newest failure\n")));
    const qsizetype newest = reports.last().toUtf8().size();
    const int kept = int(reports.size()) - 1;
    if (!foreignStart.isEmpty())
        QVERIFY(!log.contains(foreignStart.left(20)));

    // The oldest reports went, untouched, the newest ones stayed...
    for (int i = 0; i < kept; ++i) {
        // The reports kept are the newest old ones, in order. With 100 old reports and 90 kept,
        // reports[0] must be Old report 0010.
        const int number = oldReports - kept + i;
        const QString name = QStringLiteral("Old report %1\n").arg(number, 4, 10, QChar(u'0'));
        QVERIFY2(reports[i].contains(name), qPrintable(name));
        // The size is compared in characters, which equals the bytes here because the old reports
        // are ASCII, so a kept report was not cut.
        QCOMPARE(reports[i].size(), oldReportSize);
    }
    // ... and no more went than needed to stay under the cap.
    if (kept < oldReports)
        QVERIFY(qint64(kept + 1) * oldReportSize + newest >= RE::MaxLogSize - 2);
    else
        QCOMPARE(qint64(log.size()), qint64(oldReports) * oldReportSize + newest);
}

void TestError::logIsPrivate()
{
    Thrower thrower;
    thrower.fail();
    // The log is created readable and writable by its owner only.
    QCOMPARE(modeOf(RE::LogFileName()), mode_t(0600));
    // Also when an earlier log was readable by others.
    QVERIFY(QFile::setPermissions(RE::LogFileName(), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ReadOther));
    thrower.fail();
    QCOMPARE(modeOf(RE::LogFileName()), mode_t(0600));
    QCOMPARE(reportsOf(readLog()).size(), 2);
}

void TestError::dialogContent()
{
    TFmError dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Unexpected Error."));
    // A missing label turns into text that names it, so a failed comparison shows which label was
    // not found.
    auto label = [&dialog](const char *name) {
        auto *l = dialog.findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    };
    QCOMPARE(label("Label1"), QStringLiteral("Unexpected Error"));
    QCOMPARE(label("Label2"),
             QStringLiteral("An expected error has occured in Tavermoss. The error was saved to:"));
    QCOMPARE(label("lLog"), RE::LogFileName());
    QCOMPARE(label("Label3"), QStringLiteral("Please open a "));
    QCOMPARE(label("Label4"), QStringLiteral("ticket and upload the above file."));
    QVERIFY(label("lSupport").contains(QStringLiteral(">support</a>")));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());

    QCOMPARE(dialog.lLog->cursor().shape(), Qt::PointingHandCursor);
    // Blue and underlined on a light desktop (the link colour of its palette).
    QCOMPARE(dialog.lLog->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(dialog.lLog->font().underline());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.bOK->text(), QStringLiteral("&Ok"));
    QVERIFY(dialog.bOK->isVisible());
    // The shared dialog has a Cancel button, but this dialog shows only Ok.
    QVERIFY(!dialog.bCancel->isVisible());
    dialog.close();
}

void TestError::dialogCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Ok") << "ok" << int(QDialog::Accepted);
    QTest::newRow("Enter on Ok") << "enter" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void TestError::dialogCloses()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    int runs = 0;
    // Each way of closing is driven on the shown dialog; a dialog still visible afterwards returns
    // -1, which matches neither expected result.
    kit::setDialogRunner([&](QDialog &dialog) {
        ++runs;
        auto *error = qobject_cast<TFmError *>(&dialog);
        if (!error)
            return int(QDialog::Rejected);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return -1;
        if (how == QLatin1String("ok"))
            QTest::mouseClick(error->bOK, Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        return dialog.isVisible() ? -1 : dialog.result();
    });
    // Execute's result is true only when the dialog was accepted, and the runner has to have been
    // used exactly once.
    QCOMPARE(TFmBaseDiag::Execute<TFmError>(), result == QDialog::Accepted);
    QCOMPARE(runs, 1);

    // Through the application's handler too, which then returns to the caller.
    Thrower thrower;
    // However the dialog was closed, the failed event still returns false, and the log holds one
    // report.
    QVERIFY(!thrower.fail());
    QCOMPARE(runs, 2);
    QCOMPARE(reportsOf(readLog()).size(), 1);
}

void TestError::supportLinkOpensSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("opened");
    // An empty SupportUrl setting falls back to the built-in default address.
    QTest::newRow("default") << ""
                             << "https://support.tavermoss.example/tickets/new";
    QTest::newRow("configured") << "https://help.example.org/new ticket?product=tavermoss"
                                << "https://help.example.org/new ticket?product=tavermoss";
}

void TestError::supportLinkOpensSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, opened);
    Config().WriteSetting(QStringLiteral("SupportUrl"), setting);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    TFmError dialog;
    // The link's HTML holds the escaped address. linkActivated is emitted directly with the
    // address, which tests what the dialog does with it rather than the label's click handling.
    QVERIFY(dialog.lSupport->text().contains(opened.toHtmlEscaped()));
    emit dialog.lSupport->linkActivated(opened);
    // The handler is removed before the checks, so a failed check cannot leave https URLs routed
    // to a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.FOpened.size(), 1);
    QCOMPARE(catcher.FOpened[0], QUrl(opened));
}

void TestError::logClickOpensFolderWithoutBus()
{
    // The test runs without a session bus (see main): the folder is opened instead.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TFmError dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.lLog, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(catcher.FOpened.size(), 1);
    const QUrl url = catcher.FOpened[0];
    QVERIFY(url.isLocalFile());
    // The click opens the folder that holds the log, not the log file itself.
    QCOMPARE(QDir(url.toLocalFile()).absolutePath(), QDir(FConfigFolder).absolutePath());
    // The blanks travel encoded in the URL, never as words of a command line.
    QVERIFY(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("config%20with%20blanks")));
}

void TestError::showItemsOverBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed; the file manager call is not tried");
    QTemporaryDir busDir;
    QVERIFY(busDir.isValid());
    // A bus of our own that starts no services: a real file manager must not open.
    const QString config = busDir.filePath(QStringLiteral("bus.conf"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   QFile::encodeName(busDir.path()) +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
    }
    QProcess bus;
    // --nofork keeps the daemon as this child process, and --print-address writes the address it
    // listens on to standard output.
    bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    QVERIFY(bus.waitForStarted());
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();
    QVERIFY2(!address.isEmpty(), qPrintable(QString::fromLocal8Bit(bus.readAllStandardError())));

    {
        // A named connection to the private bus leaves the default session bus untouched; it is
        // disconnected by that name once the connection object has gone out of scope.
        QDBusConnection connection =
            QDBusConnection::connectToBus(address, QStringLiteral("tst_error file manager"));
        QVERIFY(connection.isConnected());
        FakeFileManager fileManager;
        // ExportAllSlots makes ShowItems callable on the object path.
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                          &fileManager, QDBusConnection::ExportAllSlots));
        // Owning the service name is what routes calls addressed to the file manager to this
        // process.
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        const QString path = QDir(FConfigFolder).filePath(QStringLiteral("Tavermoss.log"));
        // ShowItems passes a single fully encoded file URL, so the blank travels as %20, and it
        // sends an empty startup id.
        QVERIFY(kit::FileManager::ShowItems(path, connection));
        QCOMPARE(fileManager.FItems,
                 QStringList{kit::FileManager::FileUrl(path).toString(QUrl::FullyEncoded)});
        QVERIFY(fileManager.FItems[0].startsWith(QStringLiteral("file:///")));
        QVERIFY(
            fileManager.FItems[0].contains(QStringLiteral("config%20with%20blanks/Tavermoss.log")));
        QCOMPARE(QUrl(fileManager.FItems[0]).toLocalFile(), path);
        QCOMPARE(fileManager.FStartupId, QString());

        // Nobody answering on the bus is a failure, so the caller falls back.
        connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        // With the name no longer owned, the call gets no answer and ShowItems returns false.
        QVERIFY(!kit::FileManager::ShowItems(path, connection));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tst_error file manager"));
    // The daemon is asked to stop and is killed if it has not exited within five seconds.
    bus.terminate();
    if (!bus.waitForFinished(5000)) {
        bus.kill();
        bus.waitForFinished(5000);
    }
}

// QTEST_MAIN would make a plain QApplication; the failures must go through ours.
int main(int argc, char **argv)
{
    // Unless a platform is chosen from outside, the offscreen platform lets the tests run without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No desktop session: nothing the test does may reach a real file manager.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavermoss-test-bus");
    // Using TApplication instead of QTEST_MAIN's plain application routes the failing events
    // through the application's own handler.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    TestError test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error.moc"
