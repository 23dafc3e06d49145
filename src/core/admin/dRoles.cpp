#include "dRoles.h"

#include "base/Failure.h"
#include "base/Seam.h"
#include "data/cPermission.h"
#include "data/cUser.h"
#include "fb/FbError.h"
#include "fb/Statement.h"

#include <QDateTime>
#include <firebird/Interface.h>

namespace {

// The four rights by column, with the words the roles screen heads them with.
struct RightColumn {
    bool TRole::Rights::*right;
    const char *column;
    const char *words;
};

const RightColumn kRightColumns[] = {
    {&TRole::Rights::canView, "p_can_view", QT_TRANSLATE_NOOP("TDmRoles", "Can View")},
    {&TRole::Rights::canUpdate, "p_can_update", QT_TRANSLATE_NOOP("TDmRoles", "Can Modify")},
    {&TRole::Rights::canInsert, "p_can_insert", QT_TRANSLATE_NOOP("TDmRoles", "Can Add")},
    {&TRole::Rights::canDelete, "p_can_delete", QT_TRANSLATE_NOOP("TDmRoles", "Can Delete")},
};

QString flag(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

// What a role held on a command when it was read: no row grants nothing.
TRole::Rights readRights(const TDmRoles::RightsEdit &edit)
{
    return edit.read.value_or(TRole::Rights{});
}

// The rights of one command that the screen changed.
QList<const RightColumn *> changedRights(const TDmRoles::RightsEdit &edit)
{
    QList<const RightColumn *> changed;
    const TRole::Rights read = readRights(edit);
    for (const RightColumn &c : kRightColumns)
        if (read.*c.right != edit.wanted.*c.right)
            changed << &c;
    return changed;
}

// "role \"Buyer\"", or "role" for one without a name.
QString roleWords(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("role")
                                    : QStringLiteral("role \"%1\"").arg(name.trimmed());
}

ERecordConflict rightsChangedElsewhere(const QString &role, const QStringList &where)
{
    return ERecordConflict(
        ERecordConflict::Kind::Changed,
        TDmRoles::tr("The rights of the %1 on %2 were changed on another workstation after "
                     "they were shown here, so your changes were not saved.")
            .arg(roleWords(role), where.join(TDmRoles::tr(" and "))));
}

} // namespace

TDmRoles::TDmRoles(QObject *owner) : TDmBase(owner), Role(this, Context()) {}

TDmRoles::~TDmRoles() = default;

TPList TDmRoles::ListRoles()
{
    TPList list;
    DM->FillList(QStringLiteral("select r_id, r_name from roles order by r_name"), list, TMain, {},
                 {});
    return list;
}

void TDmRoles::NewRole()
{
    Role.New();
}

void TDmRoles::LoadRole(qint64 roleId)
{
    Role.Load(roleId);
}

void TDmRoles::SaveRole()
{
    Role.Save();
    DM->CommitWork(TMain);
}

void TDmRoles::SaveRoleAndRights(const std::vector<RightsEdit> &edits)
{
    if (Role.Data()->GetState() == TData::State::Insert) {
        // A new role: its key is its own, so no workstation can have written its rights.
        Role.Save();
        for (const RightsEdit &e : edits)
            Role.SetPermission(e.name, e.wanted.canView, e.wanted.canUpdate, e.wanted.canInsert,
                               e.wanted.canDelete);
        DM->CommitWork(TMain);
        return;
    }
    const QString roleName = Role.RoleName();
    const bool roleShown = !Role.Data()->IsEmpty();
    const QVariant roleRows =
        roleShown ? Role.SelectValue(QStringLiteral("select count(*) from roles where r_id = :1"),
                                     {QVariant::fromValue<qlonglong>(Role.RoleId())}, {"n"})
                  : QVariant(0);
    if (roleRows.toLongLong() < 1)
        throw ERecordConflict(ERecordConflict::Kind::Deleted,
                              tr("The %1 was deleted on another workstation after it was shown "
                                 "here, so your changes were not saved.")
                                  .arg(roleWords(roleName)));

    // Every changed right is compared before any is written: a conflict writes
    // nothing and names every right another workstation changed.
    const std::map<QString, TRole::Rights> stored = Role.StoredPermissions();
    QStringList conflicts;
    for (const RightsEdit &e : edits) {
        const auto found = stored.find(e.name);
        const TRole::Rights now = found == stored.end() ? TRole::Rights{} : found->second;
        const bool rowGone = e.read && found == stored.end();
        QStringList words;
        for (const RightColumn *c : changedRights(e))
            if (rowGone || now.*(c->right) != readRights(e).*(c->right))
                words << tr(c->words);
        if (!words.isEmpty())
            conflicts << QStringLiteral("%1 (%2)").arg(e.caption, words.join(QStringLiteral(", ")));
    }
    if (!conflicts.isEmpty())
        throw rightsChangedElsewhere(roleName, conflicts);

    // A change committed between that read and the writes is found by the writes,
    // and the role's own row by its post; either undoes what this save wrote.
    Role.ExecSQL(QStringLiteral("savepoint role_save"), {}, {});
    try {
        WriteChangedRights(edits, stored);
        Role.Save();
    } catch (const ERecordConflict &) {
        Role.ExecSQL(QStringLiteral("rollback to savepoint role_save"), {}, {});
        throw;
    }
    DM->CommitWork(TMain);
}

void TDmRoles::WriteChangedRights(const std::vector<RightsEdit> &edits,
                                  const std::map<QString, TRole::Rights> &stored)
{
    const QString roleName = Role.RoleName();
    const qlonglong roleId = Role.RoleId();
    const QVariant now = QDateTime::currentDateTime();
    const QVariant userId = QVariant::fromValue<qlonglong>(DM->UserId);
    for (const RightsEdit &e : edits) {
        const QList<const RightColumn *> changed = changedRights(e);
        if (changed.isEmpty())
            continue;
        try {
            if (stored.find(e.name) == stored.end()) {
                // No row yet: another workstation adding one meanwhile makes this
                // insert fail on the role's one row per command.
                Role.SetPermission(e.name, e.wanted.canView, e.wanted.canUpdate, e.wanted.canInsert,
                                   e.wanted.canDelete);
                continue;
            }
            // Only the changed rights are set, each where it still holds what was read.
            QStringList sets, checks;
            QVariantList values;
            QStringList codes;
            for (const RightColumn *c : changed) {
                sets << QStringLiteral("%1 = :%2")
                            .arg(QLatin1String(c->column))
                            .arg(values.size() + 1);
                values << flag(e.wanted.*(c->right));
                codes << QStringLiteral("s");
            }
            for (const RightColumn *c : changed)
                checks << (readRights(e).*(c->right) ? QStringLiteral("%1 = 'T'")
                                                     : QStringLiteral("%1 is distinct from 'T'"))
                              .arg(QLatin1String(c->column));
            const int n = int(values.size());
            std::unique_ptr<TSimpleData> update = Role.OpenQuery(
                QStringLiteral("update permissions set %1, p_date = :%2, p_user_id = :%3 "
                               "where p_role_id = :%4 and p_name = :%5 and %6")
                    .arg(sets.join(QStringLiteral(", ")))
                    .arg(n + 1)
                    .arg(n + 2)
                    .arg(n + 3)
                    .arg(n + 4)
                    .arg(checks.join(QStringLiteral(" and "))),
                values + QVariantList{now, userId, roleId, e.name},
                codes + QStringList{"d", "n", "n", "s"});
            update->Execute();
            const quint64 written = update->Statement().affectedRecords();
            Role.CloseQuery(std::move(update));
            if (written == 0)
                throw rightsChangedElsewhere(roleName, {e.caption});
        } catch (const fb::FbError &error) {
            const long code = error.gdsCode();
            if (code != isc_deadlock && code != isc_update_conflict && code != isc_lock_conflict &&
                code != isc_unique_key_violation)
                throw;
            throw rightsChangedElsewhere(roleName, {e.caption});
        }
    }
}

void TDmRoles::CancelRole()
{
    DM->RollbackWork(TMain);
    Role.Data()->Open();
}

bool TDmRoles::DeleteRole()
{
    if (Role.Data()->IsEmpty())
        return false; // no role to delete: nothing to ask
    const qint64 roleId = Role.RoleId();
    if (TUser::RoleInUse(roleId, DM->Context())) {
        kit::Seam::instance().message(kit::MsgType::Error,
                                      tr("Role is set against a user or users. Cannot delete."),
                                      kit::MsgButton::Ok);
        return false;
    }
    if (kit::Seam::instance().message(kit::MsgType::Warning, tr("Delete this Role?"),
                                      kit::MsgButton::Yes | kit::MsgButton::No) !=
        kit::MsgButton::Yes)
        return false;
    // The check above ran in another transaction: a user given the role since
    // then makes the database refuse the role's row. The rights deleted just
    // before must then come back, or the next Save would commit a role that
    // grants nothing.
    Role.ExecSQL(QStringLiteral("savepoint role_delete"), {}, {});
    try {
        TPermission::DeleteForRole(roleId, Context());
        Role.Delete();
    } catch (...) {
        try {
            Role.ExecSQL(QStringLiteral("rollback to savepoint role_delete"), {}, {});
        } catch (const Failure &) {
            // The connection is gone; the first failure is the one to report.
        }
        throw;
    }
    SaveRole();
    return true;
}
