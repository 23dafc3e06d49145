#pragma once

#include "cBOBase.h"

// The rights rows of the roles: one per role and command name.
class TPermission : public TCBOBase {
public:
    TPermission(QObject *owner, const TBOContext &context);

    struct Rights {
        bool canUpdate = false;
        bool canInsert = false;
        bool canDelete = false;
    };
    // The logged-on user's rights on a command; no row gives no rights.
    Rights GetRights(const QString &permissionName);
    void GetRights(const QString &permissionName, bool &canUpdate, bool &canInsert,
                   bool &canDelete);

    // Deletes every row of a role, in the context's transaction.
    static void DeleteForRole(qint64 roleId, const TBOContext &context);
};
