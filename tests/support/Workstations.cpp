/*
 * Sets up two connections to one test database and tears them down. The constructor points the
 * program at a fresh config before the data module exists, then attaches both the module's
 * database and the second connection. The destructor frees the module, closes the other connection
 * and restores the test config. FDatabase, as a member, is destroyed after the destructor body, so
 * the database is dropped only once both connections are closed.
 */
#include "Workstations.h"

#include "DmFixture.h"
#include "data/cConfig.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

Workstations::Workstations(bool server)
    : FDatabase(server ? DatabasePlace::Server : DatabasePlace::Embedded)
{
    useFreshConfig(FConfig);
    dm = std::make_unique<TDM>();
    FDatabase.connect(dm->DB);
    // The module's work is stamped as user 1.
    dm->UserId = 1;
    FDatabase.connect(other);
}

Workstations::~Workstations()
{
    // The module goes first so that its connection closes before the config it was built from is
    // reset.
    dm.reset();
    other.disconnect();
    resetConfigForTests();
}

void Workstations::otherRuns(const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(other);
    fb::Statement s(other, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    // Values bind to parameters in list order: index 0 is :1, index 1 is :2, and so on.
    s.execute(scope.transaction());
    scope.commit();
}

void Workstations::adminRuns(const QString &sql)
{
    // The administrator's connection comes from the test database, apart from both workstations,
    // so its commit is seen by them as another user's work.
    fb::Attachment &admin = FDatabase.db();
    fb::TransactionScope scope(admin);
    admin.executeImmediate(scope.transaction(), sql);
    scope.commit();
}

QVariant Workstations::stored(const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(other);
    fb::Statement s(other, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    // The read runs in a fresh transaction of the other connection, so it sees only what has been
    // committed; the scope is never committed.
    s.openCursor(scope.transaction());
    const QVariant v = s.fetchNext() ? s.column(0).toVariant() : QVariant();
    s.closeCursor();
    return v;
}
