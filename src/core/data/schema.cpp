/*
 * Creates a new database from the SQL script compiled into the program's resources and adds its
 * first rows. The script's statements that do not start with "insert" run in one transaction that
 * is committed before any row goes in. The inserts, the Super user and the schema version then run
 * in a second transaction that is committed once, at the end.
 */
#include "schema.h"

#include "PasswordHash.h"
#include "SchemaUpgrade.h"
#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/SqlParams.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QFile>

// The resource lives in a static library, so it must be registered by hand
// (and from outside any namespace).
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace Schema {

QString script()
{
    initSchemaResource();
    QFile file(QStringLiteral(":/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The schema script is missing from the program."));
    return QString::fromUtf8(file.readAll());
}

const QStringList &generators()
{
    static const QStringList names = {
        QStringLiteral("v_id"),  QStringLiteral("o_id"),  QStringLiteral("ol_id"),
        QStringLiteral("i_id"),  QStringLiteral("il_id"), QStringLiteral("ac_id"),
        QStringLiteral("jc_id"), QStringLiteral("vr_id"), QStringLiteral("u_id"),
        QStringLiteral("r_id"),  QStringLiteral("p_id"),  QStringLiteral("eb_id"),
        QStringLiteral("op_id"), QStringLiteral("s_id"),  QStringLiteral("purchase_no")};
    return names;
}

void createDatabase(fb::Attachment &db, const QString &connectionString, const QString &user,
                    const QString &password, const QString &superPassword)
{
    // This is checked before create, so an empty password leaves no database file behind.
    if (superPassword.isEmpty())
        throw Failure(QStringLiteral("The initial password of the Super user must not be empty."));
    db.create(connectionString, user, password);
    const std::vector<QString> statements = fb::splitScript(script());
    {
        // Tables must be committed before rows go into them.
        fb::TransactionScope ddl(db);
        // The test ignores case, so statements starting "INSERT" or "Insert" also wait for the
        // second transaction.
        for (const QString &sql : statements)
            if (!sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
                db.executeImmediate(ddl.transaction(), sql);
        ddl.commit();
    }
    fb::TransactionScope rows(db);
    for (const QString &sql : statements)
        if (sql.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
            db.executeImmediate(rows.transaction(), sql);
    // The Super user takes the id of the role named Administrator. If no such row exists, the
    // select yields nothing and no user is inserted, with no error raised.
    fb::Statement super(db,
                        QStringLiteral("insert into users (u_id, u_role_id, u_name, u_user_name, "
                                       "u_password, u_date, u_authorisation_level, u_user_id) "
                                       "select gen_id(u_id, 1), r_id, 'Super User', 'Super', :1, "
                                       "current_timestamp, 0, null from roles "
                                       "where r_name = 'Administrator'"));
    super.setString(0, PasswordHash::hash(superPassword));
    super.execute(rows.transaction());
    // The version shares the rows' transaction, so it is committed only if every insert and the
    // Super user succeeded.
    SchemaUpgrade::writeVersion(db, rows.transaction(), SchemaUpgrade::currentVersion());
    rows.commit();
}

} // namespace Schema
