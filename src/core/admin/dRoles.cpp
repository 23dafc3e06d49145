#include "dRoles.h"

#include "base/Failure.h"
#include "base/Seam.h"
#include "data/cPermission.h"
#include "data/cUser.h"

TDmRoles::TDmRoles(QObject *owner) : TDmBase(owner), Role(this, &DM->DB, &TMain) {}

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
    if (TUser::RoleInUse(roleId)) {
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
        TPermission::DeleteForRole(roleId, &TMain);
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
