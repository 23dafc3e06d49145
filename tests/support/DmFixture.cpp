/*
 * Sets up a test's data module on a test database and gives the test a connection of its own for
 * direct reads and writes. The configuration is pointed at a fresh temporary folder before the
 * data module is built, so it starts from an empty configuration. exec, value and count each run
 * one statement in a transaction of their own on the test's connection.
 */
#include "DmFixture.h"

#include "data/cConfig.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

void useFreshConfig(const QTemporaryDir &dir)
{
    qputenv("TAVERMOSS_CONFIG_DIR", dir.path().toUtf8());
    resetConfigForTests();
}

DmFixture::DmFixture() : DmFixture(currentDatabasePlace()) {}

// The configuration is reset before the data module is made, so the module reads the fresh folder;
// it then acts as user id 1.
DmFixture::DmFixture(DatabasePlace place) : database(place)
{
    useFreshConfig(configDir);
    dm = std::make_unique<TDM>();
    database.connect(dm->DB);
    dm->UserId = 1;
}

DmFixture::~DmFixture()
{
    dm.reset();
    resetConfigForTests();
}

qint64 DmFixture::count(const QString &sql)
{
    return value(*this, sql).toLongLong();
}

void exec(DmFixture &f, const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(f.database.db());
    fb::Statement s(f.database.db(), sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.execute(scope.transaction());
    scope.commit();
}

// Only the first row is fetched, and the transaction is never committed since nothing is written.
QVariant value(DmFixture &f, const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(f.database.db());
    fb::Statement s(f.database.db(), sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.openCursor(scope.transaction());
    const QVariant result = s.fetchNext() ? s.column(0).toVariant() : QVariant();
    s.closeCursor();
    return result;
}

// With no row the invalid value converts to 0.
qint64 count(DmFixture &f, const QString &sql, const QVariantList &values)
{
    return value(f, sql, values).toLongLong();
}

void useCodes(DmFixture &f, bool accountCodes, bool jobCodes)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    // update or insert matches on s_name, so a setting is created or replaced without a duplicate
    // row.
    const QString store = QStringLiteral(
        "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)");
    exec(f, store, {QStringLiteral("UseAccCode"), flag(accountCodes)});
    exec(f, store, {QStringLiteral("UseJobCode"), flag(jobCodes)});
    f.dm->LoadCodingFlags();
}

void endDataModuleConnection(DmFixture &f)
{
    // The inner block ends the data module's reading transaction before the delete is sent from
    // the test's connection.
    QVariant mine;
    {
        fb::TransactionScope scope(f.dm->DB);
        fb::Statement s(f.dm->DB, QStringLiteral("select current_connection from rdb$database"));
        s.openCursor(scope.transaction());
        if (s.fetchNext())
            mine = s.column(0).toVariant();
        s.closeCursor();
    }
    exec(f, QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"), {mine});
}
