#include "DmFixture.h"

#include "data/cConfig.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

void useFreshConfig(const QTemporaryDir &dir)
{
    qputenv("TAVERMOSS_CONFIG_DIR", dir.path().toUtf8());
    resetConfigForTests();
}

DmFixture::DmFixture()
{
    useFreshConfig(configDir);
    dm = std::make_unique<TDM>();
    dm->DB.connect(database.path(), QStringLiteral("SYSDBA"), QString());
    dm->UserId = 1;
}

DmFixture::~DmFixture()
{
    dm.reset();
    resetConfigForTests();
}

qint64 DmFixture::count(const QString &sql)
{
    fb::TransactionScope scope(database.db());
    fb::Statement s(database.db(), sql);
    s.openCursor(scope.transaction());
    s.fetchNext();
    return s.column(0).toInt64();
}
