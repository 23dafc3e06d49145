#include "DatabaseAccess.h"

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "schema.h"

#include <QRegularExpression>

namespace DatabaseAccess {

namespace {

TableRights rights(const char *table, const char *list)
{
    return {QString::fromLatin1(table), QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)};
}

} // namespace

QString defaultRole()
{
    return QStringLiteral("TAVERMOSS_USER");
}

const std::vector<TableRights> &tableRights()
{
    // From the program's statements: the catalogue's five per business object where the
    // screens use them, and the statements of the data modules. Rows the program never
    // removes (invoices, export batches, the setup keys, the people who order, the copies
    // printed) and rows it never changes once written (the people, the copies printed) get
    // no right to do so.
    static const std::vector<TableRights> list = {
        rights("dual", "select"),
        rights("sites", "select insert update delete"),
        rights("roles", "select insert update delete"),
        rights("users", "select insert update delete"),
        rights("permissions", "select insert update delete"),
        rights("vendors", "select insert update delete"),
        rights("order_people", "select insert"),
        rights("account_codes", "select insert update delete"),
        rights("job_codes", "select insert update delete"),
        rights("vat_rate", "select insert update delete"),
        rights("orders", "select insert update delete"),
        rights("order_lines", "select insert update delete"),
        rights("export_batches", "select insert update"),
        rights("invoices", "select insert update"),
        rights("invoice_lines", "select insert update delete"),
        rights("setup", "select insert update"),
        rights("reports", "select insert update delete"),
        // A copy once recorded is never changed nor removed.
        rights("order_prints", "select insert"),
    };
    return list;
}

QStringList generators()
{
    return Schema::generators();
}

QString checkedName(const QString &name, const QString &what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (!plain.match(name).hasMatch())
        throw Failure(QStringLiteral("\"%1\" cannot be a %2: it must start with a letter and "
                                     "hold only letters, digits and underscores, at most 31.")
                          .arg(name, what));
    return name.toUpper();
}

QString quoted(const QString &checked)
{
    QString inner = checked;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

bool userExists(fb::Attachment &db, const QString &user)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, QStringLiteral("select count(*) from sec$users where sec$user_name = ?"));
    s.setString(0, user);
    s.openCursor(scope.transaction());
    const bool found = s.fetchNext() && s.column(0).toInt64() > 0;
    s.closeCursor();
    return found;
}

namespace {

bool roleExists(fb::Attachment &db, fb::Transaction &tr, const QString &role)
{
    fb::Statement s(db, QStringLiteral("select count(*) from rdb$roles where rdb$role_name = ?"));
    s.setString(0, role);
    s.openCursor(tr);
    const bool found = s.fetchNext() && s.column(0).toInt64() > 0;
    s.closeCursor();
    return found;
}

} // namespace

void grantAccess(fb::Attachment &db, const QString &role, const QString &user)
{
    const QString roleName = quoted(checkedName(role, QStringLiteral("role name")));
    const QString userName = quoted(checkedName(user, QStringLiteral("user name")));
    {
        // A role exists once the transaction that made it has committed; rights are
        // granted to it afterwards.
        fb::TransactionScope scope(db);
        if (!roleExists(db, scope.transaction(), checkedName(role, QString())))
            db.executeImmediate(scope.transaction(), QStringLiteral("create role ") + roleName);
        scope.commit();
    }
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    db.executeImmediate(tr, QStringLiteral("revoke all on all from role ") + roleName);
    for (const TableRights &table : tableRights())
        db.executeImmediate(tr, QStringLiteral("grant %1 on table %2 to role %3")
                                    .arg(table.rights.join(QStringLiteral(", ")),
                                         quoted(table.table.toUpper()), roleName));
    for (const QString &generator : generators())
        db.executeImmediate(tr, QStringLiteral("grant usage on generator %1 to role %2")
                                    .arg(quoted(generator.toUpper()), roleName));
    db.executeImmediate(tr, QStringLiteral("grant %1 to user %2").arg(roleName, userName));
    scope.commit();
}

} // namespace DatabaseAccess
