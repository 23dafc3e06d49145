// File > Backup Database: the backup of the connected database from the main window,
// driven from the keyboard, on an embedded file and through the loopback server.

#include "app/fMain.h"
#include "data/cConfig.h"
#include "fb/Services.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "support/DmFixture.h"
#include "support/RowCounts.h"
#include "support/ScriptedSeam.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

using kit::MsgButton;
using kit::MsgType;

namespace {

// Opens the File menu with Alt+F and chooses its entry by the letter, as a user does.
void chooseFromFileMenu(TFmMain &main, Qt::Key letter)
{
    // Alt+F opens the File menu as a popup, which appears only after the event loop runs, so the
    // next line polls until it is the active popup.
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Checking the object name proves the popup is the File menu and not some other menu that
    // happened to open, before the letter is typed into it.
    QCOMPARE(menu->objectName(), QStringLiteral("File1"));
    QTest::keyClick(menu, letter);
}

} // namespace

// Because initTestCase_data adds global data, QtTest runs every test function once for each row
// that addDatabasePlaces adds, and currentDatabasePlace() tells a test which row it is in.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { addDatabasePlaces(); }

    void backupFollowsTheSetupRight_data();
    void backupFollowsTheSetupRight();
    void menuBacksUpTheDatabase();
    void failureIsSaidInWords();
    void cancelLeavesNoFile();
};

// The p_can_view value "T" must leave the backup action enabled and "F" must leave it disabled.
void TestBackup::backupFollowsTheSetupRight_data()
{
    QTest::addColumn<QString>("setupView");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("may see the setup") << "T" << true;
    QTest::newRow("may not see the setup") << "F" << false;
}

void TestBackup::backupFollowsTheSetupRight()
{
    // The right is checked once, on the embedded row; the server row would repeat the same check.
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("Rights are read alike from either place.");
    QFETCH(QString, setupView);
    QFETCH(bool, enabled);
    DmFixture f;
    // The right is changed before the main window is built, so ApplyViewPermissions reads the new
    // value.
    exec(f, "update permissions set p_can_view = ? where p_name = 'obSetup'", {setupView});
    TFmMain main;
    auto *backup = main.findChild<QAction *>("BackupDatabase1");
    QVERIFY(backup);
    // Nobody is logged on yet.
    QVERIFY(!backup->isEnabled());
    // Applying the view permissions is what turns the action on or off, so the state before this
    // call is expected to be disabled whatever the row says.
    main.ApplyViewPermissions();
    QCOMPARE(backup->isEnabled(), enabled);
}

void TestBackup::menuBacksUpTheDatabase()
{
    DmFixture f;
    // A backup on Firebird 3 is the database owner's or the administrator's: a
    // workstation's own account may not make one, so this workstation is configured
    // with the administrator's.
    Config().SetDBUser(f.database.adminUser());
    Config().SetDBPassword(f.database.adminPassword());
    // Thirty rows with ids from the jc_id generator give the backup content whose row counts can
    // be compared after the restore.
    for (int i = 0; i < 30; ++i)
        exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (gen_id(jc_id, 1), ?, ?)",
             {QString("M%1").arg(i), QString("Job %1 backed up from the menu").arg(i)});
    // The counts are read before the backup and then compared with the restored copy, so any row
    // the backup lost shows up as a difference.
    const auto counts =
        rowCounts(f.database.path(), f.database.adminUser(), f.database.adminPassword());

    QTemporaryDir dir;
    const QString file = dir.filePath("menu.fbk");
    const bool onServer = f.database.place() == DatabasePlace::Server;
    ScriptedSeam seam;
    // The seam is given the file name that the backup is to use and the one message that must
    // appear.
    seam.queueFileName(file);
    const QString where = f.database.path();
    // Through the server the message names the host and port, because the file is written on the
    // server machine; on the embedded file only the text up to the opening parenthesis is fixed,
    // so the rest of the message is not checked.
    if (onServer) {
        const TestDatabase::Server server = TestDatabase::server();
        seam.expect(MsgType::Information,
                    QString("The database server backed up %1 into %2 on the server machine "
                            "(%3/%4); it is not on this workstation.")
                        .arg(where, file, server.host)
                        .arg(server.port));
    } else {
        seam.expectPrefix(MsgType::Information,
                          QString("The database %1 was backed up into %2 (").arg(where, file));
    }
    TFmMain main;
    main.ApplyViewPermissions();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    chooseFromFileMenu(main, Qt::Key_B);
    // A backup can take long on a slow machine, so the wait for the message is up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(seam.allExpectedShown(), 60000);
    QCOMPARE(seam.shown().size(), size_t(1));
    // After success the progress dialog has to be gone or hidden, not left open behind the
    // message.
    QVERIFY(!main.findChild<QWidget *>("BackupProgress") ||
            !main.findChild<QWidget *>("BackupProgress")->isVisible());

    // The file restores to the same rows, and the application's connection carried on.
    const QString restored =
        onServer ? QString("%1/%2:tavermoss-test-menu-restore-%3.fdb")
                       .arg(TestDatabase::server().host)
                       .arg(TestDatabase::server().port)
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                 : dir.filePath("restored.fdb");
    // The guard drops the restored server database even when a QVERIFY returns early, and it
    // swallows a Failure so that cleanup cannot fail the test; a local copy goes away with the
    // temporary folder.
    const auto drop = qScopeGuard([&] {
        if (!onServer)
            return;
        try {
            fb::Attachment db;
            db.connect(restored, f.database.adminUser(), f.database.adminPassword());
            db.drop();
        } catch (const Failure &) {
        }
    });
    fb::Services(f.database.adminUser(), f.database.adminPassword())
        .restore(file, restored, fb::Services::Existing::Refuse);
    QVERIFY(rowCounts(restored, f.database.adminUser(), f.database.adminPassword()) == counts);
    // The backup must not have closed or broken the application's own connection.
    QVERIFY(f.dm->DB.connected());
}

void TestBackup::failureIsSaidInWords()
{
    // A missing folder on the server machine cannot be named or checked from here.
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("The server's own folders are not the test's to name.");
    DmFixture f;
    QTemporaryDir dir;
    // The file lies in a subfolder that was never created, so writing the backup has to fail.
    const QString file = dir.filePath("no such folder/menu.fbk");
    ScriptedSeam seam;
    seam.queueFileName(file);
    seam.expect(MsgType::Error, QString("The database %1 was not backed up.\nThe backup file %2 "
                                        "cannot be created: its folder %3 does not exist.")
                                    .arg(f.database.path(), file, dir.filePath("no such folder")));
    TFmMain main;
    main.ApplyViewPermissions();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    chooseFromFileMenu(main, Qt::Key_B);
    QTRY_VERIFY_WITH_TIMEOUT(seam.allExpectedShown(), 60000);
    QCOMPARE(seam.shown().size(), size_t(1));
    // The failed backup must leave nothing at the requested path.
    QVERIFY(!QFileInfo::exists(file));
}

void TestBackup::cancelLeavesNoFile()
{
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("What a server leaves of a cancelled backup is the server's.");
    DmFixture f;
    {
        // Enough rows that the backup is still running when the user cancels.
        fb::TransactionScope scope(f.database.db());
        fb::Statement insert(f.database.db(), "insert into job_codes (jc_id, jc_code, jc_desc) "
                                              "values (gen_id(jc_id, 1), ?, ?)");
        for (int i = 0; i < 50000; ++i) {
            insert.setString(0, QString("C%1").arg(i));
            // Repeating each description eight times makes every row large, so the backup takes
            // long enough for the Escape key to land while it is still running.
            insert.setString(1, QString("Job %1, to be cancelled").arg(i).repeated(8));
            insert.execute(scope.transaction());
        }
        scope.commit();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("cancelled.fbk");
    ScriptedSeam seam;
    seam.queueFileName(file);
    seam.expect(MsgType::Information, "The backup was cancelled; no backup file was written.");
    TFmMain main;
    main.ApplyViewPermissions();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The user presses Escape in the progress dialog as soon as it shows.
    QTimer escape;
    bool pressed = false;
    // Giving main as the context object disconnects the lambda when main is destroyed, so a late
    // timeout cannot touch a window that no longer exists.
    connect(&escape, &QTimer::timeout, &main, [&] {
        auto *progress = main.findChild<QProgressDialog *>("BackupProgress");
        if (!pressed && progress && progress->isVisible()) {
            pressed = true;
            QTest::keyClick(progress, Qt::Key_Escape);
        }
    });
    escape.start(5);
    chooseFromFileMenu(main, Qt::Key_B);
    QTRY_VERIFY_WITH_TIMEOUT(seam.allExpectedShown(), 60000);
    // If Escape was never pressed, the backup finished before it could be cancelled, and the rest
    // of the test would prove nothing.
    QVERIFY(pressed);
    QCOMPARE(seam.shown().size(), size_t(1));
    // A cancelled backup must leave the temporary folder without any file, not even a partly
    // written one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
