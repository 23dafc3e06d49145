// Backup, restore and validation through Firebird's service manager, on an embedded
// file and through the loopback server.

#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "fb/Services.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "support/LoopbackServer.h"
#include "support/RowCounts.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <map>

namespace {

using Counts = RowCounts;

// Counts the rows of the database at where through a new connection that uses the fixture's admin
// account.
Counts rowCounts(const QString &where, const TestDatabase &fixture)
{
    return rowCounts(where, fixture.adminUser(), fixture.adminPassword());
}

// Inserts count job codes in one transaction and commits them. The ids come from the jc_id
// generator, so repeated calls never reuse one. The codes run from the prefix plus 0, e.g. "B0" to
// "B39" for 40 rows.
void addJobCodes(fb::Attachment &db, int count, const QString &prefix)
{
    fb::TransactionScope scope(db);
    fb::Statement insert(db, "insert into job_codes (jc_id, jc_code, jc_desc) "
                             "values (gen_id(jc_id, 1), ?, ?)");
    for (int i = 0; i < count; ++i) {
        insert.setString(0, prefix + QString::number(i));
        insert.setString(1, QStringLiteral("Job %1 of the backup test").arg(i));
        insert.execute(scope.transaction());
    }
    scope.commit();
}

// Returns the SHA-256 of the file's whole content, or an empty value when the file cannot be
// opened, so two unreadable files compare equal.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Files the work leaves beside its targets when it does not tidy up after itself.
QStringList leftovers(const QString &folder)
{
    // Only regular files that match either pattern are counted.
    return QDir(folder).entryList({"*.part-*", "*.restoring-*"}, QDir::Files);
}

// A database of its own on the test server, dropped with this object.
struct ServerTarget {
    // The server's address and account, read when the object is made.
    TestDatabase::Server server = TestDatabase::server();
    QString where;
    // A random 32-bit number printed as 8 zero-padded hex digits names the file (e.g. 42 gives
    // "0000002a"), so each run restores onto a database of its own.
    ServerTarget()
        : where(QStringLiteral("%1/%2:tavermoss-test-restore-%3.fdb")
                    .arg(server.host)
                    .arg(server.port)
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
    {}
    // Connects and drops the database. Any Failure, such as when the database was never created,
    // is swallowed so that the destructor does not throw.
    ~ServerTarget()
    {
        try {
            fb::Attachment db;
            db.connect(where, server.user, server.password);
            db.drop();
        } catch (const Failure &) {
        }
    }
};

// Overwrites the record index of the first data pages of the tables (not the
// engine's own): the records on them can no longer be found, as after a disk that
// wrote garbage there.
int damageDataPages(const QString &path, int pageSize = 8192)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    // The whole file is read into memory, changed there, and written back from offset 0.
    QByteArray bytes = file.readAll();
    int damaged = 0;
    // Walks whole pages only and stops after three. For example, 20,000 bytes with 8,192-byte
    // pages checks only pages 0 and 1, since a third page would end at 24,576.
    for (qsizetype page = 0; (page + 1) * pageSize <= bytes.size() && damaged < 3; ++page) {
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + page * pageSize;
        constexpr uchar DataPage = 5;
        // Reads two 16-bit little-endian header fields: the relation the page belongs to and its
        // record count.
        const int relation = p[20] | p[21] << 8;
        const int records = p[22] | p[23] << 8;
        // Pages of other types, pages of relations numbered below 128 and pages with no records
        // are left alone.
        if (p[0] != DataPage || relation < 128 || records == 0)
            continue;
        bytes.replace(page * pageSize + 24, 64, QByteArray(64, '\xff'));
        ++damaged;
    }
    file.seek(0);
    file.write(bytes);
    // The count lets the caller check that three pages were actually hit.
    return damaged;
}

// A small tmpfs at folder/disk, unmounted with the returned guard; empty when this
// process may not mount one.
struct SmallDisk {
    // The mount point, or empty when mount failed.
    QString mount;
    explicit SmallDisk(const QString &folder, const QString &size)
    {
        const QString path = folder + QStringLiteral("/disk");
        QDir().mkpath(path);
        // size is passed straight to tmpfs, e.g. "24k" or "1m".
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", path}) == 0)
            mount = path;
    }
    ~SmallDisk()
    {
        // Unmounts only what this object mounted.
        if (!mount.isEmpty())
            QProcess::execute("umount", {mount});
    }
};

} // namespace

class TestServices : public QObject {
    Q_OBJECT

private slots:
    // Each function runs once for each database place.
    void initTestCase_data() { addDatabasePlaces(); }

    void placeOfAConnectionString_data();
    void placeOfAConnectionString();
    void backupRestoresEveryRow();
    void restoreKeepsOrReplacesAnExistingDatabase();
    void failuresLeaveEverythingAsItWas_data();
    void failuresLeaveEverythingAsItWas();
    void validationTellsSoundFromDamaged();
    void cancelStopsTheBackup();
    void serverWithoutWireEncryptionIsRefused_data();
    void serverWithoutWireEncryptionIsRefused();
};

// Each row gives the string, the service manager it should reach and the database part. A plain
// path goes to the local service_mgr; a host prefix, with or without '/port', is kept in front of
// service_mgr.
void TestServices::placeOfAConnectionString_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("database");
    QTest::newRow("file") << "/srv/db/books.fdb"
                          << "service_mgr"
                          << "/srv/db/books.fdb";
    QTest::newRow("host and alias") << "books-server:books"
                                    << "books-server:service_mgr"
                                    << "books";
    QTest::newRow("host, port and path") << "10.0.0.5/3051:/srv/db/books.fdb"
                                         << "10.0.0.5/3051:service_mgr"
                                         << "/srv/db/books.fdb";
}

void TestServices::placeOfAConnectionString()
{
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("Reading a name needs no server.");
    QFETCH(QString, given);
    QFETCH(QString, manager);
    QFETCH(QString, database);
    const fb::ServicePlace place = fb::ServicePlace::of(given);
    QCOMPARE(place.manager, manager);
    QCOMPARE(place.database, database);
    // connectionString must rebuild exactly the string that was given.
    QCOMPARE(place.connectionString(), given);
}

void TestServices::backupRestoresEveryRow()
{
    TestDatabase fixture;
    addJobCodes(fixture.db(), 40, "B");
    // The counts after the 40 inserts are the reference that the restored copy must match.
    const Counts before = rowCounts(fixture.db());
    QCOMPARE(before.at("JOB_CODES"), 40);

    const QString backupFile = fixture.folder() + "/books.fbk";
    fb::Services services(fixture.adminUser(), fixture.adminPassword());
    QStringList lines;
    // Every progress line of the service is collected, and the backup's lines must mention
    // JOB_CODES.
    services.setProgress([&lines](const QString &line) { lines << line; });
    services.backup(fixture.path(), backupFile);
    // The server wrote the file on its machine, which is this one here.
    QVERIFY(QFileInfo(backupFile).size() > 0);
    QVERIFY2(lines.filter("JOB_CODES").size() > 0, qPrintable(lines.join('\n')));
    // A finished backup leaves no .part- or .restoring- files behind.
    QVERIFY(leftovers(fixture.folder()).isEmpty());

    // On the server place, the restore goes to a database of its own there, which is dropped when
    // onServer goes at the end of the test.
    std::unique_ptr<ServerTarget> onServer;
    if (fixture.place() == DatabasePlace::Server)
        onServer = std::make_unique<ServerTarget>();
    const QString target = onServer ? onServer->where : fixture.folder() + "/restored.fdb";
    lines.clear();
    // With Refuse, the target must not exist yet, and the restore creates it.
    services.restore(backupFile, target, fb::Services::Existing::Refuse);
    QVERIFY(lines.size() > 10);
    // The row counts of every table must match the source's.
    QVERIFY(rowCounts(target, fixture) == before);
    QVERIFY(leftovers(fixture.folder()).isEmpty());
}

void TestServices::restoreKeepsOrReplacesAnExistingDatabase()
{
    TestDatabase fixture;
    addJobCodes(fixture.db(), 10, "R");
    const Counts backedUp = rowCounts(fixture.db());
    const QString backupFile = fixture.folder() + "/books.fbk";
    fb::Services services(fixture.adminUser(), fixture.adminPassword());
    services.backup(fixture.path(), backupFile);

    // Work goes on after the backup.
    addJobCodes(fixture.db(), 5, "Later");
    // There are 15 rows now: the 10 backed up plus 5 added later.
    const Counts later = rowCounts(fixture.db());
    QCOMPARE(later.at("JOB_CODES"), 15);

    // Refuse on an existing target throws DatabaseExists and leaves the target untouched.
    QVERIFY_THROWS_EXCEPTION(fb::DatabaseExists, services.restore(backupFile, fixture.path(),
                                                                  fb::Services::Existing::Refuse));
    // Open by this test's own connection: refused as well, even when asked to replace.
    try {
        services.restore(backupFile, fixture.path(), fb::Services::Existing::Replace);
        QFAIL("A database in use was replaced.");
    } catch (const fb::DatabaseInUse &e) {
        QVERIFY2(e.message().contains("is in use"), qPrintable(e.message()));
    }
    // Neither refusal changed the live database.
    QVERIFY(rowCounts(fixture.db()) == later);

    fixture.db().disconnect();
    // Once the fixture's connection is gone, Replace goes through and the database holds the
    // backed-up rows again, without the 5 later ones.
    services.restore(backupFile, fixture.path(), fb::Services::Existing::Replace);
    fixture.connectAdmin(fixture.db());
    QVERIFY(rowCounts(fixture.db()) == backedUp);
    QVERIFY(leftovers(fixture.folder()).isEmpty());
}

void TestServices::failuresLeaveEverythingAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row names the failure to cause and a phrase that the ServiceFailure message must
    // contain.
    QTest::newRow("backup into a folder that does not exist") << "backup to missing folder"
                                                              << "cannot be created";
    QTest::newRow("backup onto a full disk") << "backup to full disk"
                                             << "is full";
    QTest::newRow("restore of a file that is no backup") << "restore text"
                                                         << "is not a Firebird backup file";
    QTest::newRow("restore of a database file") << "restore database"
                                                << "is not a Firebird backup";
    QTest::newRow("restore of a backup cut short") << "restore truncated"
                                                   << "incomplete";
    QTest::newRow("restore onto a full disk") << "restore to full disk"
                                              << "is full";
    QTest::newRow("restore of a missing file") << "restore missing"
                                               << "does not exist";
}

void TestServices::failuresLeaveEverythingAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("The server's own disk and files are not the test's to spoil.");
    TestDatabase fixture;
    addJobCodes(fixture.db(), 10, "F");
    const Counts counts = rowCounts(fixture.db());
    fb::Services services(fixture.adminUser(), fixture.adminPassword());
    const QString goodBackup = fixture.folder() + "/good.fbk";
    services.backup(fixture.path(), goodBackup);

    // The database a restore is asked to replace, and nobody has open.
    QTemporaryDir other;
    const QString existing = other.filePath("existing.fdb");
    // A copy of the live file stands as the existing database, and its digest must be unchanged
    // after every failure.
    QVERIFY(QFile::copy(fixture.path(), existing));
    const QByteArray existingBytes = digest(existing);
    // folder is where leftovers are looked for; in the full-disk rows it moves to the small disk.
    QString folder = other.path(); // where the work would write

    std::unique_ptr<SmallDisk> disk;
    if (kind.endsWith("full disk")) {
        // Uses 24 KB for a backup and 1 MB for a restore; without mount rights, the row is
        // skipped.
        disk = std::make_unique<SmallDisk>(other.path(), kind.startsWith("backup") ? "24k" : "1m");
        if (disk->mount.isEmpty())
            QSKIP("Mounting a small tmpfs needs root.");
        folder = disk->mount;
    }
    const auto run = [&] {
        if (kind == "backup to missing folder")
            services.backup(fixture.path(), other.filePath("no such folder/books.fbk"));
        else if (kind == "backup to full disk")
            services.backup(fixture.path(), folder + "/books.fbk");
        else if (kind == "restore to full disk")
            services.restore(goodBackup, folder + "/books.fdb", fb::Services::Existing::Refuse);
        else {
            // The "restore missing" row reaches here with source never written, so it restores
            // from a file that does not exist.
            QString source = other.filePath("source");
            if (kind == "restore text") {
                QFile text(source);
                QVERIFY(text.open(QIODevice::WriteOnly));
                text.write("Order 1;Vendor 2;12.50\n");
            } else if (kind == "restore database") {
                // Offers the existing database file itself as the backup to restore.
                source = existing;
            } else if (kind == "restore truncated") {
                QFile good(goodBackup);
                QVERIFY(good.open(QIODevice::ReadOnly));
                QFile cut(source);
                QVERIFY(cut.open(QIODevice::WriteOnly));
                // Writes the first half of a good backup, e.g. 50,000 of 100,000 bytes.
                cut.write(good.read(good.size() / 2));
            }
            // Replace targets existing, so the failure must leave existing's bytes intact.
            services.restore(source, existing, fb::Services::Existing::Replace);
        }
    };
    try {
        run();
        QFAIL("The work went through.");
    } catch (const fb::ServiceFailure &e) {
        // Only a ServiceFailure whose message contains the row's phrase passes.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(digest(existing), existingBytes);
    QVERIFY(leftovers(folder).isEmpty());
    QVERIFY(leftovers(other.path()).isEmpty());
    if (disk)
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    QVERIFY(rowCounts(fixture.db()) == counts);
    // The existing copy is opened and counted as well, so it must still be a working database.
    QCOMPARE(rowCounts(existing, fixture), counts);
}

void TestServices::validationTellsSoundFromDamaged()
{
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("The damaged copy is a file of the test's own.");
    TestDatabase fixture;
    addJobCodes(fixture.db(), 200, "V");
    fb::Services services(fixture.adminUser(), fixture.adminPassword());
    // The check reads the database alone.
    QVERIFY_THROWS_EXCEPTION(fb::DatabaseInUse, services.validate(fixture.path()));
    fixture.db().disconnect();
    const fb::Services::Findings sound = services.validate(fixture.path());
    // A sound database reports sound with no text.
    QVERIFY2(sound.sound, qPrintable(sound.text));
    QVERIFY(sound.text.isEmpty());

    const QString copy = fixture.folder() + "/damaged.fdb";
    QVERIFY(QFile::copy(fixture.path(), copy));
    // Exactly three data pages must have been damaged.
    QCOMPARE(damageDataPages(copy), 3);
    const fb::Services::Findings damaged = services.validate(copy);
    QVERIFY(!damaged.sound);
    QVERIFY2(damaged.text.startsWith("Summary of validation errors"), qPrintable(damaged.text));
    fixture.connectAdmin(fixture.db());
}

void TestServices::cancelStopsTheBackup()
{
    TestDatabase fixture;
    const QString backupFile = fixture.folder() + "/cancelled.fbk";
    fb::Services services(fixture.adminUser(), fixture.adminPassword());
    // setCancel hands this flag to Services, and the progress callback raises it at the third
    // line.
    std::atomic<bool> cancel = false;
    int lines = 0;
    services.setCancel(&cancel);
    services.setProgress([&](const QString &) {
        if (++lines == 3)
            cancel = true;
    });
    // The backup must throw ServiceCancelled, and fewer than 50 lines shows it stopped soon after
    // the flag was raised.
    QVERIFY_THROWS_EXCEPTION(fb::ServiceCancelled, services.backup(fixture.path(), backupFile));
    QVERIFY(lines < 50);
    // On the embedded place, neither the backup file nor any partial file may remain.
    if (fixture.place() == DatabasePlace::Embedded) {
        QVERIFY(!QFile::exists(backupFile));
        QVERIFY(leftovers(fixture.folder()).isEmpty());
    }
    // The database is free for the next backup at once.
    cancel = false;
    services.setProgress({});
    services.backup(fixture.path(), backupFile);
    QVERIFY(QFileInfo(backupFile).size() > 0);
}

void TestServices::serverWithoutWireEncryptionIsRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("backup") << "backup";
    QTest::newRow("restore") << "restore";
    QTest::newRow("check") << "check";
}

void TestServices::serverWithoutWireEncryptionIsRefused()
{
    if (currentDatabasePlace() == DatabasePlace::Embedded)
        QSKIP("An embedded file has no wire.");
    QFETCH(QString, action);
    // A server started with wire encryption disabled.
    LoopbackServer server({QStringLiteral("--wire-crypt"), QStringLiteral("disabled")});
    QVERIFY2(server.started(), qPrintable(server.problem()));
    const QString where =
        QStringLiteral("%1/%2:%3").arg(server.host()).arg(server.port()).arg(server.alias());
    QTemporaryDir folder;
    const QString backupFile = folder.filePath(QStringLiteral("books.fbk"));
    // The restore needs a file to point at, but the file's content does not matter.
    if (action == "restore") {
        QFile file(backupFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not read: the server is refused first");
    }
    fb::Services services(QStringLiteral("SYSDBA"), server.password());
    QString said;
    try {
        if (action == "backup")
            services.backup(where, backupFile);
        else if (action == "restore")
            services.restore(backupFile, where, fb::Services::Existing::Refuse);
        else
            services.validate(where);
        QFAIL("The service ran over an unencrypted wire.");
    } catch (const fb::ServiceFailure &e) {
        said = e.message();
    }
    // The message must begin with the fixed refusal sentence, which names the server as host/port,
    // and must then name the setting to use.
    QVERIFY2(said.startsWith(QStringLiteral("The database server %1 does not accept an encrypted "
                                            "connection, and Tavermoss connects to a server "
                                            "only over an encrypted one.")
                                 .arg(server.host() + u'/' + QString::number(server.port()))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("WireCrypt = Enabled (or Required)")), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
