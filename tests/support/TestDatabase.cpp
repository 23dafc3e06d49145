#include "TestDatabase.h"

#include "base/Failure.h"
#include "data/DatabaseAccess.h"
#include "data/PasswordHash.h"
#include "data/schema.h"
#include "fb/FbError.h"
#include "fb/ServerUsers.h"
#include "fb/SqlParams.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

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
    FAdminUser = s.user;
    FAdminPassword = s.password;
    Schema::createDatabase(*FDb, FPath, FAdminUser, FAdminPassword, superPassword());
    const Account account = grantWorkstationAccount(*FDb);
    FUser = account.user;
    FPassword = account.password;
    FRole = account.role;
}

void TestDatabase::connectAdmin(fb::Attachment &db) const
{
    db.connect(FPath, FAdminUser, FAdminPassword);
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
    fb::AttachOptions options;
    options.role = FRole;
    db.connect(FPath, FUser, FPassword, options);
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

TestDatabase::Account TestDatabase::workstationAccount()
{
    const Server s = server();
    Account account;
    account.user = QStringLiteral("TAVERMOSS_TEST_WORKSTATION");
    account.password = QString::fromLatin1(
        QCryptographicHash::hash(("workstation:" + s.password).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24));
    account.role = DatabaseAccess::defaultRole();
    return account;
}

namespace {

// Whether the role already holds its rights and the account the role.
bool granted(fb::Attachment &db, const TestDatabase::Account &account)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, QStringLiteral("select count(*) from rdb$user_privileges "
                                       "where rdb$user = ? and rdb$relation_name = ?"));
    s.setString(0, account.user);
    s.setString(1, account.role);
    s.openCursor(scope.transaction());
    const bool found = s.fetchNext() && s.column(0).toInt64() > 0;
    s.closeCursor();
    return found;
}

} // namespace

TestDatabase::Account TestDatabase::grantWorkstationAccount(fb::Attachment &db)
{
    const Server s = server();
    const Account account = workstationAccount();
    // Test processes run side by side and ask at the same moment: whoever loses the
    // race to make the account or the role finds it made by the other.
    for (int attempt = 0;; ++attempt) {
        try {
            if (!DatabaseAccess::userExists(db, account.user))
                fb::ServerUsers::addUser(db.connectionString(), s.user, s.password, account.user,
                                         account.password);
            if (!granted(db, account))
                DatabaseAccess::grantAccess(db, account.role, account.user);
            return account;
        } catch (const fb::FbError &) {
            if (attempt >= 5)
                throw;
            QThread::msleep(200);
        }
    }
}
