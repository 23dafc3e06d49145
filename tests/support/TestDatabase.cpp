#include "TestDatabase.h"

#include "base/Failure.h"
#include "data/PasswordHash.h"
#include "data/schema.h"
#include "fb/SqlParams.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QFile>

TestDatabase::TestDatabase() : FDb(std::make_unique<fb::Attachment>())
{
    if (!FDir.isValid())
        throw Failure(QStringLiteral("No temporary folder for the test database"));
    FPath = FDir.filePath(QStringLiteral("test.fdb"));
    Schema::createDatabase(*FDb, FPath, QStringLiteral("SYSDBA"), QString(), superPassword());
}

TestDatabase::~TestDatabase()
{
    FDb->disconnect();
}

QString TestDatabase::superPassword()
{
    return QStringLiteral("Initial-Test-Pw1");
}

void TestDatabase::createVersionOne(fb::Attachment &db, const QString &path)
{
    QFile file(QStringLiteral(TAVERMOSS_TEST_SOURCE "/data/fixtures/schema-v1.sql"));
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
