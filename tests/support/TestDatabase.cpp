#include "TestDatabase.h"

#include "data/schema.h"
#include "fb/Failure.h"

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
