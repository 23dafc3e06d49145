/*
 * The roles screen: a tree of roles, name and description editors fed through the data source lds,
 * and a permissions grid with one row per command and four check columns. BuildPermissions
 * rebuilds the grid from the role's stored rights and records what it read in FReadRights; check
 * edits mark the screen pending, and SaveChanges sends each row's read and edited rights to the
 * module. FBuilding mutes the pending mark while code changes items, FShowing stops the
 * description echo, and FWritable follows the data source's write right.
 */
#include "fRoles.h"

#include "admin/AdminColumns.h"
#include "admin/dRoles.h"
#include "base/Seam.h"
#include "kit/DataControls.h"
#include "ui_fRoles.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Check cells store these texts, not bools; every reader compares against kTrue.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// A check column's cell: its value is the text "True" or "False", shown and
// toggled as a check box.
class TCheckItem : public QStandardItem {
public:
    TCheckItem(bool value, bool writable)
    {
        setWritable(writable);
        QStandardItem::setData(value ? kTrue : kFalse, Qt::EditRole);
    }

    // Without ItemIsUserCheckable the box shows but cannot be toggled; ItemIsEditable is never
    // set, so the text can't be typed over.
    void setWritable(bool writable)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                 (writable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    }

    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::CheckStateRole:
            // The check state is derived from the stored text on each call, so the text is the
            // cell's only state.
            return int(QStandardItem::data(Qt::EditRole).toString() == kTrue ? Qt::Checked
                                                                             : Qt::Unchecked);
        case Qt::DisplayRole:
            return QVariant(); // the box alone tells the value
        default:
            return QStandardItem::data(role);
        }
    }

    // Views ask for several roles at once; each must come through data() above.
    void multiData(QModelRoleDataSpan roleDataSpan) const override
    {
        for (QModelRoleData &roleData : roleDataSpan)
            roleData.setData(data(roleData.role()));
    }

    // Every write is normalised to kTrue or kFalse: a toggle to Qt::Checked stores True, and any
    // text other than True, such as "yes", stores False.
    void setData(const QVariant &value, int role) override
    {
        if (role == Qt::CheckStateRole)
            QStandardItem::setData(value.toInt() == Qt::Checked ? kTrue : kFalse, Qt::EditRole);
        else if (role == Qt::EditRole || role == Qt::DisplayRole)
            QStandardItem::setData(value.toString() == kTrue ? kTrue : kFalse, Qt::EditRole);
        else
            QStandardItem::setData(value, role);
    }

    // A copy keeps both the value and whether the box can be toggled.
    QStandardItem *clone() const override
    {
        return new TCheckItem(QStandardItem::data(Qt::EditRole).toString() == kTrue,
                              flags().testFlag(Qt::ItemIsUserCheckable));
    }
};

// Caption and command-name cells: selectable, never editable.
QStandardItem *readOnlyItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The text of a column of the current row, without opening a closed data set
// (the screen is told of a close while its transaction ends).
QString currentText(TData *data, const QString &field)
{
    // A closed or missing data set, or an unknown field, gives an empty text.
    if (!data || !data->Active())
        return QString();
    const int column = data->FieldIndex(field);
    if (column < 0)
        return QString();
    return TFieldValue(field, data->CurrentValue(column)).AsString();
}

// One context-menu action: it sets columns first to last, inclusive, to value in every row.
struct MenuEntry {
    const char *name;
    const char *caption;
    TFmRoles::Column first;
    TFmRoles::Column last;
    bool value;
};

// Order matters: buildMenu inserts separators before entries 2 and 6, grouping the full grant and
// revoke, then the single grants, then the single revokes.
const MenuEntry kMenu[] = {
    {"miGrantFull", QT_TRANSLATE_NOOP("TFmRoles", "Grant Full Permissions"), TFmRoles::cCanView,
     TFmRoles::cCanDelete, true},
    {"miRevokeAll", QT_TRANSLATE_NOOP("TFmRoles", "Revoke All Permissions"), TFmRoles::cCanView,
     TFmRoles::cCanDelete, false},
    {"miGrantView", QT_TRANSLATE_NOOP("TFmRoles", "Grant View for All"), TFmRoles::cCanView,
     TFmRoles::cCanView, true},
    {"miGrantModify", QT_TRANSLATE_NOOP("TFmRoles", "Grant Modify for All"), TFmRoles::cCanModify,
     TFmRoles::cCanModify, true},
    {"miGrantAdd", QT_TRANSLATE_NOOP("TFmRoles", "Grant Add for All"), TFmRoles::cCanAdd,
     TFmRoles::cCanAdd, true},
    {"miGrantDelete", QT_TRANSLATE_NOOP("TFmRoles", "Grant Delete for All"), TFmRoles::cCanDelete,
     TFmRoles::cCanDelete, true},
    {"miRevokeView", QT_TRANSLATE_NOOP("TFmRoles", "Revoke View for All"), TFmRoles::cCanView,
     TFmRoles::cCanView, false},
    {"miRevokeModify", QT_TRANSLATE_NOOP("TFmRoles", "Revoke Modify for All"), TFmRoles::cCanModify,
     TFmRoles::cCanModify, false},
    {"miRevokeAdd", QT_TRANSLATE_NOOP("TFmRoles", "Revoke Add for All"), TFmRoles::cCanAdd,
     TFmRoles::cCanAdd, false},
    {"miRevokeDelete", QT_TRANSLATE_NOOP("TFmRoles", "Revoke Delete for All"), TFmRoles::cCanDelete,
     TFmRoles::cCanDelete, false},
};

} // namespace

const TScreenPreamble TFmRoles::Preamble = {"FmRoles", "User Roles Maintenance", "&Roles", 21};

// Widgets and the model are set up and connected before the data set is bound and the roles are
// read. A throw from FillRoles runs no destructor for this object, so Detach is called first to
// keep the base's cleanup from reaching these handlers.
TFmRoles::TFmRoles(QWidget *owner, const CommandList &commands)
    : TFmBaseChild(owner, std::make_unique<TDmRoles>(), Preamble),
      ui(std::make_unique<Ui::FmRolesClient>()), FCommands(commands)
{
    ui->setupUi(GroupBox1);
    lbRoles = ui->lbRoles;
    eRoleName = ui->eRoleName;
    DBMemo1 = ui->DBMemo1;
    tlPermissions = ui->tlPermissions;

    // The last column, cActionName, is hidden and holds the command name that SaveChanges keys
    // rows by.
    PermissionModel = new QStandardItemModel(0, ColumnCount, this);
    PermissionModel->setObjectName(QStringLiteral("PermissionModel"));
    PermissionModel->setHorizontalHeaderLabels({tr("System Area"), tr("Can View"), tr("Can Modify"),
                                                tr("Can Add"), tr("Can Delete"), QString()});
    // Check cells show no text; their value sorts them.
    PermissionModel->setSortRole(Qt::EditRole);
    tlPermissions->setModel(PermissionModel);
    tlPermissions->setColumnHidden(cActionName, true);
    // Each column as wide as its widest entry or heading, so that commands such as
    // "Search Orders" and "Search Invoices" read in full; a narrow window scrolls.
    tlPermissions->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tlPermissions->header()->setStretchLastSection(false);
    buildMenu();

    // Only edits made outside BuildPermissions and ShowWritable mark the screen pending.
    connect(PermissionModel, &QStandardItemModel::itemChanged, this, [this] {
        if (!FBuilding)
            SetPending();
    });
    connect(tlPermissions, &QWidget::customContextMenuRequested, this,
            &TFmRoles::tlPermissionsContextPopup);
    connect(lbRoles, &QTreeWidget::currentItemChanged, this, [this] { lbRolesClick(); });
    kit::keepToOneLine(eRoleName);
    connect(eRoleName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TDmRoles *dm = DmRoles())
            dm->Role.SetRoleName(text);
    });
    // setPlainText in ShowRole also emits textChanged; FShowing keeps that shown value from being
    // written back as an edit. The name editor needs no guard, since textEdited fires only on
    // typing.
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (TDmRoles *dm = DmRoles(); dm && !FShowing)
            dm->Role.SetRoleDesc(DBMemo1->toPlainText());
    });
    connect(lds, &kit::TDataSource::currentChanged, this, [this] { ShowRole(); });
    connect(lds, &kit::TDataSource::dataChanged, this, [this] { ShowRole(); });
    connect(lds, &kit::TDataSource::stateChanged, this, [this] { ShowRole(); });
    connect(lds, &kit::TDataSource::writableChanged, this, [this] { ShowWritable(); });

    lds->SetEditsNeedARow(true);
    lds->SetDataSet(DmRoles()->Role.Data());
    try {
        FillRoles();
    } catch (...) {
        Detach();
        throw;
    }
}

TFmRoles::~TFmRoles()
{
    Detach();
}

// Disconnects every sender this screen listens to, after unbinding the data set.
void TFmRoles::Detach()
{
    // The base frees the data module after this part of the screen is gone: its
    // data set, closing, must no longer reach the frame or the handlers above.
    lds->SetDataSet(nullptr);
    for (QObject *sender : {static_cast<QObject *>(lds), static_cast<QObject *>(PermissionModel),
                            static_cast<QObject *>(tlPermissions), static_cast<QObject *>(lbRoles),
                            static_cast<QObject *>(eRoleName), static_cast<QObject *>(DBMemo1)})
        disconnect(sender, nullptr, this, nullptr);
}

// Null once the base has released the module, hence the checks in each caller.
TDmRoles *TFmRoles::DmRoles() const
{
    return static_cast<TDmRoles *>(DataModule());
}

void TFmRoles::buildMenu()
{
    pmPermissions = new QMenu(this);
    pmPermissions->setObjectName(QStringLiteral("pmPermissions"));
    for (size_t i = 0; i < std::size(kMenu); ++i) {
        const MenuEntry &entry = kMenu[i];
        // Separators come before entries 2 and 6 of kMenu.
        if (i == 2 || i == 6)
            pmPermissions->addSeparator();
        QAction *action = pmPermissions->addAction(tr(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        // The reference to entry stays valid: it points into the static kMenu array.
        connect(action, &QAction::triggered, this,
                [this, &entry] { SetAllPermissions(entry.first, entry.last, entry.value); });
    }
}

// The blocker keeps clear and setCurrentItem from reaching lbRolesClick, so the first role is
// loaded here just once. With no roles nothing is loaded, and the grid is built from whatever the
// module's role holds.
void TFmRoles::FillRoles()
{
    TDmRoles *dm = DmRoles();
    if (!dm)
        return;
    const TPList roles = dm->ListRoles();
    {
        const QSignalBlocker quiet(lbRoles);
        lbRoles->clear();
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(roles.size()));
        for (const TPListItem &role : roles) {
            auto *item = new QTreeWidgetItem({role.Texts.value(0)});
            // The role's id rides in UserRole for lbRolesClick.
            item->setData(0, Qt::UserRole, role.Key.toLongLong());
            items << item;
        }
        lbRoles->addTopLevelItems(items);
        if (!items.isEmpty())
            lbRoles->setCurrentItem(items.first());
    }
    if (!roles.empty())
        dm->LoadRole(roles.front().Key.toLongLong());
    BuildPermissions();
}

// Loads the picked role and rebuilds the grid; an empty result means the role is gone, and the
// question is queued.
void TFmRoles::lbRolesClick()
{
    TDmRoles *dm = DmRoles();
    QTreeWidgetItem *item = lbRoles->currentItem();
    if (!dm || !item)
        return;
    dm->LoadRole(item->data(0, Qt::UserRole).toLongLong());
    BuildPermissions();
    if (!dm->Role.Data()->IsEmpty())
        return;
    // Asked once the click or key that picked the role has been handled, since the
    // answer may rebuild the list under it.
    QMetaObject::invokeMethod(
        this, [this, name = item->text(0)] { RoleGone(name); }, Qt::QueuedConnection);
}

void TFmRoles::RoleGone(const QString &name)
{
    // Rechecked, since the module or role may have changed before the queued call ran.
    TDmRoles *dm = DmRoles();
    if (!dm || !dm->Role.Data()->IsEmpty())
        return;
    if (kit::confirmYesNo(tr("The role \"%1\" was deleted on another workstation.\n\nReload "
                             "the list from the database?")
                              .arg(name))) {
        FillRoles();
        return;
    }
    // The role stays listed but not chosen, so that picking it again says so again.
    const QSignalBlocker quiet(lbRoles);
    lbRoles->setCurrentItem(nullptr);
    lbRoles->clearSelection();
}

// Discards pending edits, then reloads the list if the current role no longer exists.
void TFmRoles::ReloadAfterConflict()
{
    bCancelClick();
    TDmRoles *dm = DmRoles();
    if (dm && dm->Role.Data()->IsEmpty())
        FillRoles();
}

// One row per command in FCommands, then sorted by shown caption. A command with no stored rights
// gets four unchecked boxes and nullopt in FReadRights, which SaveChanges passes on as its read
// rights.
void TFmRoles::BuildPermissions()
{
    TDmRoles *dm = DmRoles();
    if (!dm)
        return;
    FBuilding = true;
    // On a throw FBuilding is reset before rethrowing, so later check edits still mark the screen
    // pending.
    try {
        PermissionModel->removeRows(0, PermissionModel->rowCount());
        FReadRights.clear();
        const std::map<QString, TRole::Rights> stored = dm->Role.StoredPermissions();
        for (const Command &command : FCommands) {
            const auto found = stored.find(command.name);
            const std::optional<TRole::Rights> read =
                found == stored.end() ? std::nullopt : std::optional(found->second);
            FReadRights[command.name] = read;
            const TRole::Rights rights = read.value_or(TRole::Rights{});
            PermissionModel->appendRow(
                {readOnlyItem(command.shownCaption()), new TCheckItem(rights.canView, FWritable),
                 new TCheckItem(rights.canUpdate, FWritable),
                 new TCheckItem(rights.canInsert, FWritable),
                 new TCheckItem(rights.canDelete, FWritable), readOnlyItem(command.name)});
        }
        tlPermissions->sortByColumn(cName, Qt::AscendingOrder);
    } catch (...) {
        FBuilding = false;
        throw;
    }
    FBuilding = false;
}

// Each setData emits itemChanged with FBuilding false, so the screen becomes pending. The loop
// relies on cCanView to cCanDelete being consecutive; Grant View for All has first equal to last
// and touches one column.
void TFmRoles::SetAllPermissions(Column first, Column last, bool value)
{
    if (!FWritable)
        return;
    for (int row = 0; row < PermissionModel->rowCount(); ++row)
        for (int column = first; column <= last; ++column)
            PermissionModel->item(row, column)->setData(value ? kTrue : kFalse, Qt::EditRole);
}

void TFmRoles::SetPending()
{
    FModified = true;
    SetEditState(true);
}

void TFmRoles::tlPermissionsContextPopup(const QPoint &pos)
{
    if (!FWritable)
        return;
    // Opening the menu marks the screen pending even before an entry is chosen.
    SetPending();
    pmPermissions->popup(tlPermissions->viewport()->mapToGlobal(pos));
}

// Runs on every current, data and state change of lds, refreshing the editors from the current
// row.
void TFmRoles::ShowRole()
{
    TData *data = lds->DataSet();
    const QString name = currentText(data, Col::Roles::Name);
    const QString desc = currentText(data, Col::Roles::Desc);
    FShowing = true;
    if (data && data->Active()) {
        const int size = data->FieldSize(data->FieldIndex(Col::Roles::Name));
        // A field size of 0 or less, or an unknown field, falls back to 32767, QLineEdit's usual
        // maximum.
        eRoleName->setMaxLength(size > 0 ? size : 32767);
    }
    // Only a real difference is written back, so typing keeps the cursor where it is.
    if (eRoleName->text() != name)
        eRoleName->setText(name);
    if (DBMemo1->toPlainText() != desc)
        DBMemo1->setPlainText(desc);
    FShowing = false;
    ShowWritable();
}

void TFmRoles::RightsApplied()
{
    ShowWritable();
}

// The editors' read-only state is always refreshed; the check flags change only when the right
// changed, and a check column always holds TCheckItem cells from BuildPermissions.
void TFmRoles::ShowWritable()
{
    // A stored role needs the modify right, a new one the add right as well.
    const bool writable = lds->CanWrite();
    eRoleName->setReadOnly(!writable);
    DBMemo1->setReadOnly(!writable);
    if (writable == FWritable)
        return;
    FWritable = writable;
    FBuilding = true; // new flags are no edit of the rights
    for (int row = 0; row < PermissionModel->rowCount(); ++row)
        for (int column = cCanView; column <= cCanDelete; ++column)
            static_cast<TCheckItem *>(PermissionModel->item(row, column))->setWritable(writable);
    FBuilding = false;
}

void TFmRoles::bAddClick()
{
    // The base runs first; then the module starts a new role and the name gets focus.
    TFmBaseChild::bAddClick();
    if (TDmRoles *dm = DmRoles())
        dm->NewRole();
    eRoleName->setFocus();
}

void TFmRoles::bRemoveClick()
{
    // Only a delete the module reports as done reloads the list and clears the pending state.
    TDmRoles *dm = DmRoles();
    if (!dm || !dm->DeleteRole())
        return;
    FillRoles();
    FModified = false;
    SetEditState(false);
}

// Each grid row becomes an edit holding its command name, its caption with "&&" turned back into
// "&" (so "Print && Reprint Purchase Orders" reads "Print & Reprint Purchase Orders"), the rights
// read at build time, and the four boxes. False only when the module is gone.
bool TFmRoles::SaveChanges()
{
    TDmRoles *dm = DmRoles();
    if (!dm)
        return false;
    std::vector<TDmRoles::RightsEdit> edits;
    for (int row = 0; row < PermissionModel->rowCount(); ++row) {
        const auto granted = [this, row](Column column) {
            return PermissionModel->item(row, column)->data(Qt::EditRole).toString() == kTrue;
        };
        const QString name = PermissionModel->item(row, cActionName)->text();
        const auto read = FReadRights.find(name);
        // The caption as read, without the menu's doubled ampersand.
        const QString caption = PermissionModel->item(row, cName)
                                    ->text()
                                    .replace(QStringLiteral("&&"), QStringLiteral("&"));
        edits.push_back(
            {name,
             caption,
             read == FReadRights.end() ? std::nullopt : read->second,
             {granted(cCanView), granted(cCanModify), granted(cCanAdd), granted(cCanDelete)}});
    }
    dm->SaveRoleAndRights(edits);
    return true;
}

void TFmRoles::AfterSave()
{
    // What is stored now, another workstation's changes to other rights included.
    BuildPermissions();
}

void TFmRoles::bCancelClick()
{
    // The base cancels first; then the role is reverted and the grid rebuilt.
    TFmBaseChild::bCancelClick();
    TDmRoles *dm = DmRoles();
    if (!dm)
        return;
    dm->CancelRole();
    // The grid's edits were discarded with the rest: show what the role holds.
    BuildPermissions();
}
