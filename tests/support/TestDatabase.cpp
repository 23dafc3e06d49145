#include "TestDatabase.h"

#include "base/Failure.h"
#include "data/PasswordHash.h"
#include "data/schema.h"
#include "fb/SqlParams.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

bool placesAdded = false;

// A database made by Schema::createDatabase once per test process. Most test
// functions make one or more fixtures, and each new database would otherwise run the
// whole schema script and hash the Super user's password again (the hash is slow on
// purpose); a copy of a closed database file is that same database.
class EmbeddedTemplate {
public:
    EmbeddedTemplate()
    {
        if (!FDir.isValid())
            throw Failure(QStringLiteral("No temporary folder for the template test database"));
        FPath = FDir.filePath(QStringLiteral("template.fdb"));
        fb::Attachment made;
        Schema::createDatabase(made, FPath, QStringLiteral("SYSDBA"), QString(),
                               TestDatabase::superPassword());
        // The engine closes the file with its last attachment, so the copies start
        // from a file nobody writes to any more.
        made.disconnect();
    }

    // A database file at path, as Schema::createDatabase makes it.
    void copyTo(const QString &path) const
    {
        if (!QFile::copy(FPath, path))
            throw Failure(
                QStringLiteral("Could not copy the template test database to %1").arg(path));
        // The engine needs to write the file it is given, whatever the template's mode.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                        QFileDevice::WriteOwner);
    }

    static const EmbeddedTemplate &instance()
    {
        // Lives until the process ends; its folder is removed with it.
        static const EmbeddedTemplate made;
        return made;
    }

private:
    QTemporaryDir FDir;
    QString FPath;
};

} // namespace

void addDatabasePlaces()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
    placesAdded = true;
}

DatabasePlace currentDatabasePlace()
{
    if (!placesAdded)
        return DatabasePlace::Embedded;
    QFETCH_GLOBAL(bool, onServer);
    return onServer ? DatabasePlace::Server : DatabasePlace::Embedded;
}

TestDatabase::TestDatabase() : TestDatabase(currentDatabasePlace()) {}

TestDatabase::TestDatabase(DatabasePlace place)
    : FPlace(place), FDb(std::make_unique<fb::Attachment>())
{
    if (!FDir.isValid())
        throw Failure(QStringLiteral("No temporary folder for the test database"));
    if (place == DatabasePlace::Embedded) {
        FPath = FDir.filePath(QStringLiteral("test.fdb"));
        EmbeddedTemplate::instance().copyTo(FPath);
        FDb->connect(FPath, FUser, FPassword);
        return;
    }
    const Server s = server();
    if (!s.available())
        throw Failure(QStringLiteral(
            "No test server: run the tests through scripts/test, which starts one."));
    // A file of its own in the server's folder, which lets the server make files.
    FPath = QStringLiteral("%1/%2:tavermoss-test-%3.fdb")
                .arg(s.host)
                .arg(s.port)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    FUser = s.user;
    FPassword = s.password;
    Schema::createDatabase(*FDb, FPath, FUser, FPassword, superPassword());
}

TestDatabase::~TestDatabase()
{
    if (FPlace == DatabasePlace::Server && FDb->connected()) {
        try {
            FDb->drop();
            return;
        } catch (const Failure &e) {
            // Another connection still open: the file stays in the server's folder.
            qWarning("%s", qPrintable(e.message()));
        }
    }
    FDb->disconnect();
}

void TestDatabase::connect(fb::Attachment &db) const
{
    db.connect(FPath, FUser, FPassword);
}

QString TestDatabase::superPassword()
{
    return QStringLiteral("Initial-Test-Pw1");
}

void TestDatabase::createVersionOne(fb::Attachment &db, const QString &path)
{
    QFile file(QStringLiteral(TAVERMOSS_TEST_SOURCE "/core/data/fixtures/schema-v1.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("The version 1 schema fixture is missing: %1").arg(file.fileName()));
    const std::vector<QString> statements = fb::splitScript(QString::fromUtf8(file.readAll()));
    db.create(path, QStringLiteral("SYSDBA"), QString());
    {
        fb::TransactionScope ddl(db);
        for (const QString &sql : statements)
            if (!sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
                db.executeImmediate(ddl.transaction(), sql);
        ddl.commit();
    }
    fb::TransactionScope rows(db);
    for (const QString &sql : statements)
        if (sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
            db.executeImmediate(rows.transaction(), sql);
    fb::Statement super(db,
                        QStringLiteral("insert into users (u_id, u_role_id, u_name, u_user_name, "
                                       "u_password, u_date, u_authorisation_level, u_user_id) "
                                       "select gen_id(u_id, 1), r_id, 'Super User', 'Super', ?, "
                                       "current_timestamp, 0, null from roles "
                                       "where r_name = 'Administrator'"));
    super.setString(0, PasswordHash::hash(superPassword()));
    super.execute(rows.transaction());
    rows.commit();
}

TestDatabase::Server TestDatabase::server()
{
    Server s;
    s.host = qEnvironmentVariable("TAVERMOSS_TEST_SERVER");
    s.port = qEnvironmentVariableIntValue("TAVERMOSS_TEST_PORT");
    s.alias = qEnvironmentVariable("TAVERMOSS_TEST_ALIAS");
    s.user = qEnvironmentVariable("TAVERMOSS_TEST_USER", QStringLiteral("SYSDBA"));
    s.password = qEnvironmentVariable("TAVERMOSS_TEST_PASSWORD");
    return s;
}
