#pragma once

#include "admin/cRole.h"
#include "shell/Command.h"
#include "shell/fBaseChild.h"

#include <map>
#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;
class TDmRoles;

namespace Ui {
class FmRolesClient;
}

// The roles screen: roles and, per command, their view, modify, add and delete rights.
class TFmRoles : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    // The columns of the permission grid.
    enum Column { cName, cCanView, cCanModify, cCanAdd, cCanDelete, cActionName, ColumnCount };

    // The command list gives the grid its rows: one per command, by caption.
    TFmRoles(QWidget *owner, const CommandList &commands);
    ~TFmRoles() override;

    QTreeWidget *lbRoles;
    QLineEdit *eRoleName;
    QPlainTextEdit *DBMemo1;
    QTreeView *tlPermissions;
    // The grid's rows; check columns hold "True" or "False" as their edit value.
    QStandardItemModel *PermissionModel;
    // The grid's context menu, setting one or all check columns of every row.
    QMenu *pmPermissions;

    // Null once the screen has been closed.
    TDmRoles *DmRoles() const;

    // Refills the role list from the database, selects and loads its first entry.
    void FillRoles();
    // Rebuilds the grid from the loaded role's rights.
    void BuildPermissions();
    // Sets the check columns first..last of every row.
    void SetAllPermissions(Column first, Column last, bool value);

public slots:
    void bAddClick() override;
    void bRemoveClick() override;
    void bCancelClick() override;
    void lbRolesClick();

protected:
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;
    // Shows the role as stored, or the list again when the role is gone.
    void ReloadAfterConflict() override;

private:
    void Detach();
    void ShowRole();
    // The role and its grid take edits only where the user's rights allow them.
    void ShowWritable();
    void SetPending();
    void tlPermissionsContextPopup(const QPoint &pos);
    void buildMenu();
    // The role picked in the list was deleted on another workstation: says so and
    // offers the list as stored.
    void RoleGone(const QString &name);

    std::unique_ptr<Ui::FmRolesClient> ui;
    CommandList FCommands;
    bool FBuilding = false;
    bool FShowing = false;
    bool FWritable = true;
    // The rights the grid showed as read, by command name (none: no row held them);
    // Save writes only what differs from these.
    std::map<QString, std::optional<TRole::Rights>> FReadRights;
};
