#pragma once

#include "data/cBOBase.h"

#include <map>

// A permission role: its row in roles and, through the role's id, its rights
// rows in permissions (one per command name).
class TRole : public TCBOBase {
public:
    TRole(QObject *owner, const TBOContext &context);

    // The four rights a role holds on one command.
    struct Rights {
        bool canView = false;
        bool canUpdate = false;
        bool canInsert = false;
        bool canDelete = false;
        bool operator==(const Rights &) const = default;
    };

    // Reopens the data set on the one role.
    void Load(qint64 roleId);
    // r_id of the current row (the data set is opened first if closed).
    qint64 RoleId();

    QString RoleName();
    void SetRoleName(const QString &value);
    QString RoleDesc();
    void SetRoleDesc(const QString &value);

    // Every rights row of the role as stored, by command name, in one read.
    std::map<QString, Rights> StoredPermissions();
    // The role's rights on a command; a missing row grants nothing.
    Rights GetPermission(const QString &permissionName);
    void GetPermission(const QString &permissionName, bool &canView, bool &canUpdate,
                       bool &canInsert, bool &canDelete);
    // Writes the role's rights on a command: updates its row when there is one,
    // inserts it otherwise, so a role never holds two rows for a name.
    void SetPermission(const QString &permissionName, bool canView, bool canUpdate, bool canInsert,
                       bool canDelete);
};
