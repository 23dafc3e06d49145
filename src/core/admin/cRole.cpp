/*
 * TRole reads one row of the roles table by id and exposes its name and description through Get
 * and Set, while every permission call queries or writes the permissions table, keyed by the
 * role's r_id and a permission name. RoleId reads r_id from the loaded row, so the permission
 * calls act for whichever role Load last read. Rights are stored as "T" or "F" flags: flag writes
 * them and granted reads them. SetPermission inserts a row when none exists for the name and
 * otherwise updates it, stamping the current time and the logged-on user either way.
 */
#include "cRole.h"

#include <QDateTime>

namespace {

// false and true map to the only two flags stored, so granted reads back exactly what was written.
QString flag(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

// Only the exact flag "T" grants a right ("t" or "True" stored by hand do not).
bool granted(const TFieldValue &value)
{
    return value.AsString() == QLatin1String("T");
}

} // namespace

TRole::TRole(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Roles);
}

void TRole::Load(qint64 roleId)
{
    TCBOBase::Load(QStringLiteral("select * from roles where r_id = :1"),
                   {QVariant::fromValue<qlonglong>(roleId)}, {"n"});
}

qint64 TRole::RoleId()
{
    return Get(QStringLiteral("r_id")).AsInteger();
}

QString TRole::RoleName()
{
    return Get(QStringLiteral("r_name")).AsString();
}

void TRole::SetRoleName(const QString &value)
{
    Set(QStringLiteral("r_name"), value);
}

QString TRole::RoleDesc()
{
    return Get(QStringLiteral("r_desc")).AsString();
}

void TRole::SetRoleDesc(const QString &value)
{
    Set(QStringLiteral("r_desc"), value);
}

TRole::Rights TRole::GetPermission(const QString &permissionName)
{
    Rights rights;
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select p_can_view, p_can_update, p_can_insert, p_can_delete "
                                 "from permissions where p_role_id = :1 and p_name = :2"),
                  {QVariant::fromValue<qlonglong>(RoleId()), permissionName}, {"n", "s"});
    query->Execute();
    // When no row exists for the name, rights stays as Rights default-constructs it.
    if (query->RecordCount() > 0) {
        rights.canView = granted(query->Field(0));
        rights.canUpdate = granted(query->Field(1));
        rights.canInsert = granted(query->Field(2));
        rights.canDelete = granted(query->Field(3));
    }
    // The query is handed back to CloseQuery rather than dropped here.
    CloseQuery(std::move(query));
    return rights;
}

std::map<QString, TRole::Rights> TRole::StoredPermissions()
{
    std::map<QString, Rights> stored;
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select p_name, p_can_view, p_can_update, p_can_insert, "
                                 "p_can_delete from permissions where p_role_id = :1"),
                  {QVariant::fromValue<qlonglong>(RoleId())}, {"n"});
    query->Execute();
    // If the table holds two rows for the same name, the later one overwrites the earlier in the
    // map.
    while (!query->Eof()) {
        // Columns 1 to 4 were selected in view, update, insert, delete order and are passed in
        // that same order.
        stored[query->Field(0).AsString()] = {granted(query->Field(1)), granted(query->Field(2)),
                                              granted(query->Field(3)), granted(query->Field(4))};
        query->Next();
    }
    CloseQuery(std::move(query));
    return stored;
}

void TRole::GetPermission(const QString &permissionName, bool &canView, bool &canUpdate,
                          bool &canInsert, bool &canDelete)
{
    const Rights r = GetPermission(permissionName);
    canView = r.canView;
    canUpdate = r.canUpdate;
    canInsert = r.canInsert;
    canDelete = r.canDelete;
}

void TRole::SetPermission(const QString &permissionName, bool canView, bool canUpdate,
                          bool canInsert, bool canDelete)
{
    const qlonglong roleId = RoleId();
    const QVariant count = SelectValue(
        QStringLiteral("select count(*) cnt from permissions where p_role_id = :1 and p_name = :2"),
        {roleId, permissionName}, {"n", "s"});
    // One timestamp and one user id serve both the insert and the update branch.
    const QVariant now = QDateTime::currentDateTime();
    const QVariant userId = QVariant::fromValue<qlonglong>(LoggedOnUserId());
    // A count of 0 means the name has no row yet, so a new p_id is taken from the sequence only in
    // this case.
    if (count.toLongLong() < 1) {
        const QVariant id = QVariant::fromValue<qlonglong>(Data()->GetSeq(QStringLiteral("p_id")));
        // The column list puts p_can_insert before p_can_update, so the values bind canInsert
        // before canUpdate to match.
        ExecSQL(QStringLiteral("insert into permissions (p_id, p_role_id, p_name, p_can_view, "
                               "p_can_insert, p_can_update, p_can_delete, p_date, p_user_id) "
                               "values (:1, :2, :3, :4, :5, :6, :7, :8, :9)"),
                {id, roleId, permissionName, flag(canView), flag(canInsert), flag(canUpdate),
                 flag(canDelete), now, userId},
                {"n", "n", "s", "s", "s", "s", "s", "d", "n"});
    } else {
        // The where clause updates every row with this role and name, not just one.
        ExecSQL(QStringLiteral("update permissions set p_can_view = :1, p_can_insert = :2, "
                               "p_can_update = :3, p_can_delete = :4, p_date = :5, "
                               "p_user_id = :6 where p_role_id = :7 and p_name = :8"),
                {flag(canView), flag(canInsert), flag(canUpdate), flag(canDelete), now, userId,
                 roleId, permissionName},
                {"s", "s", "s", "s", "d", "n", "n", "s"});
    }
}
