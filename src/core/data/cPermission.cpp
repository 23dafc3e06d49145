/*
 * Reads and deletes the roles' rights rows. The logged-on user's role is found through the users
 * table. Each right is a text flag that counts only when it holds "T".
 */
#include "cPermission.h"

TPermission::TPermission(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Permissions);
}

TPermission::Rights TPermission::GetRights(const QString &permissionName)
{
    Rights rights;
    std::unique_ptr<TSimpleData> query = OpenQuery(
        QStringLiteral("select p_can_update, p_can_insert, p_can_delete from permissions, users "
                       "where p_role_id = u_role_id and u_id = :1 and p_name = :2"),
        {QVariant::fromValue<qlonglong>(LoggedOnUserId()), permissionName}, {"n", "s"});
    query->Execute();
    // Only the first row is read. With no row, every right keeps the struct's false default.
    if (query->RecordCount() > 0) {
        rights.canUpdate = query->Field(0).AsString() == QLatin1String("T");
        rights.canInsert = query->Field(1).AsString() == QLatin1String("T");
        rights.canDelete = query->Field(2).AsString() == QLatin1String("T");
    }
    CloseQuery(std::move(query));
    return rights;
}

void TPermission::GetRights(const QString &permissionName, bool &canUpdate, bool &canInsert,
                            bool &canDelete)
{
    const Rights r = GetRights(permissionName);
    canUpdate = r.canUpdate;
    canInsert = r.canInsert;
    canDelete = r.canDelete;
}

void TPermission::DeleteForRole(qint64 roleId, const TBOContext &context)
{
    // An instance with no owner exists only to run ExecSQL with the context's database and
    // transaction.
    TPermission permission(nullptr, context);
    permission.ExecSQL(QStringLiteral("delete from permissions where p_role_id = :1"),
                       {QVariant::fromValue<qlonglong>(roleId)}, {"n"});
}
