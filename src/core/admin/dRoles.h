#pragma once

#include "cRole.h"
#include "data/dBase.h"
#include "data/data.h"

// The roles screen's data module: one role on the screen's own transaction.
class TDmRoles : public TDmBase {
    Q_OBJECT

public:
    explicit TDmRoles(QObject *owner = nullptr);
    ~TDmRoles() override;

    TRole Role;

    // Every role as (r_id, r_name), by name.
    TPList ListRoles();
    // Appends a new role row, stamped with its key.
    void NewRole();
    void LoadRole(qint64 roleId);
    // Posts the role when it is being edited or inserted, then commits keeping
    // the transaction open.
    void SaveRole();
    // Discards everything since the last save and shows the loaded role again.
    void CancelRole();
    // Deletes the current role with its rights after the user confirmed; false
    // when there is no role, a user still has it, or the user said No.
    bool DeleteRole();
};
