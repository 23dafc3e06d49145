#pragma once

#include "cRole.h"
#include "data/dBase.h"
#include "data/data.h"

#include <optional>
#include <vector>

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
    // A command's rights as the screen holds them: the command's name and caption,
    // the rights read when they were shown (none: the role held no row for the
    // command) and the rights wanted now.
    struct RightsEdit {
        QString name;
        QString caption;
        std::optional<TRole::Rights> read;
        TRole::Rights wanted;
    };
    // Saves the role with its rights and commits. A new role is written with a row
    // for every command given. For a stored role only the rights that differ from
    // what was read are written, each only while the database still holds what was
    // read; when another workstation changed such a right or the role meanwhile (or
    // deleted the role), nothing is written and ERecordConflict says so.
    void SaveRoleAndRights(const std::vector<RightsEdit> &edits);
    // Discards everything since the last save and shows the loaded role again.
    void CancelRole();
    // Deletes the current role with its rights after the user confirmed; false
    // when there is no role, a user still has it, or the user said No.
    bool DeleteRole();

private:
    void WriteChangedRights(const std::vector<RightsEdit> &edits,
                            const std::map<QString, TRole::Rights> &stored);
};
