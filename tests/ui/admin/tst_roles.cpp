// Roles and their rights: the role object, the roles data module and the roles
// screen, on real databases.

#include "admin/cRole.h"
#include "admin/dRoles.h"
#include "admin/fRoles.h"
#include "app/Commands.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/Help.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using kit::MsgButton;
using kit::MsgType;

// These let the types be columns of data-driven test rows.
Q_DECLARE_METATYPE(TRole::Rights)
Q_DECLARE_METATYPE(kit::MsgButton)
Q_DECLARE_METATYPE(DatabasePlace)

namespace QTest {
template <> char *toString(const TRole::Rights &r)
{
    // Each flag is printed by name, so a failed comparison of rights shows which right differs;
    // qstrdup hands QTest a copy that it deletes itself.
    return qstrdup(QStringLiteral("view %1, update %2, insert %3, delete %4")
                       .arg(r.canView)
                       .arg(r.canUpdate)
                       .arg(r.canInsert)
                       .arg(r.canDelete)
                       .toLatin1()
                       .constData());
}
} // namespace QTest

namespace {

using Rights = TRole::Rights;

// A role's rights are saved as one row per command of the command table.
qint64 commandCount()
{
    return qint64(Commands().size());
}

// Texts the scripted message seam expects: the refusal while the role is in use, and the delete
// confirmation.
const QString kInUse = QStringLiteral("Role is set against a user or users. Cannot delete.");
const QString kDelete = QStringLiteral("Delete this Role?");

qlonglong adminId(DmFixture &f)
{
    // The fixture database's own role; the tests expect it to hold every right ("TTTT") and, in
    // one test, id 1.
    return value(f, "select r_id from roles where r_name = :1", {"Administrator"}).toLongLong();
}

// A role of its own with one right row, committed; returns its id.
qlonglong addRole(DmFixture &f, const QString &name, const QString &desc)
{
    // gen_id(r_id, 1) takes the next id from the generator; the insert returns nothing, so the id
    // is read back by name and names must be unique within a test.
    exec(f, "insert into roles (r_id, r_name, r_desc) values (gen_id(r_id, 1), :1, :2)",
         {name, desc});
    const qlonglong id = value(f, "select r_id from roles where r_name = :1", {name}).toLongLong();
    // Parameters :3 to :6 fill view, insert, update and delete in that order, so obVendors gets
    // view T, insert F, update T, delete F, which stored() reads back as "TTFF".
    exec(f,
         "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_insert, "
         "p_can_update, p_can_delete) values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6)",
         {id, "obVendors", "T", "F", "T", "F"});
    return id;
}

QString stored(DmFixture &f, qlonglong roleId, const QString &name)
{
    // Concatenates in the order view, update, insert, delete, the order flags() and rowFlags()
    // use, so the strings compare directly.
    return value(f,
                 "select p_can_view || p_can_update || p_can_insert || p_can_delete "
                 "from permissions where p_role_id = :1 and p_name = :2",
                 {roleId, name})
        .toString();
}

QString flags(const Rights &r)
{
    QString s;
    // The loop follows the Rights order: Rights{true, false, true, false} gives "TFTF".
    for (bool b : {r.canView, r.canUpdate, r.canInsert, r.canDelete})
        s += b ? u'T' : u'F';
    return s;
}

bool toolbarShown(QToolButton *button)
{
    // A toolbar button counts as shown only when its "toolbarAction" property holds an action and
    // that action is visible; a missing action reads as hidden.
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

// The roles screen on a fresh database, closed the way the main window closes it.
struct Screen {
    // Members are built in declaration order, so the database and the message seam exist before
    // the form's constructor runs.
    explicit Screen(DatabasePlace place = currentDatabasePlace())
        : f(place), fm(new TFmRoles(nullptr, Commands()))
    {
        model = fm->PermissionModel;
    }
    ~Screen()
    {
        // Closed the way the main window closes it, while the database member is still alive,
        // because members outlive the destructor body.
        fm->FormClose();
        delete fm;
    }
    TDmRoles &dm() { return *fm->DmRoles(); }

    // The grid row of a command.
    int row(const QString &commandName) const
    {
        // A linear search on the hidden action-name column, since rows are sorted by caption and
        // not by name; the result is -1 when the name is absent.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->item(r, TFmRoles::cActionName)->text() == commandName)
                return r;
        return -1;
    }
    QString cell(const QString &commandName, TFmRoles::Column column) const
    {
        // The edit role holds the text "True" or "False", which is what the tests compare.
        return model->item(row(commandName), column)->data(Qt::EditRole).toString();
    }
    QString rowFlags(int r) const
    {
        QString s;
        // The columns cCanView to cCanDelete are taken as adjacent and in the order view, modify,
        // add, delete, the same order stored() uses.
        for (int c = TFmRoles::cCanView; c <= TFmRoles::cCanDelete; ++c)
            s += model->item(r, c)->data(Qt::EditRole).toString() == QLatin1String("True") ? u'T'
                                                                                           : u'F';
        return s;
    }
    void tick(const QString &commandName, TFmRoles::Column column, bool on)
    {
        // The change goes through the check-state role, as a click on the box does, so the
        // screen's change handling runs.
        model->setData(model->index(row(commandName), column), on ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
    }
    // Picks a role in the list with the mouse.
    void clickRole(const QString &name)
    {
        // A failing QCOMPARE here returns only from this helper; the calling test goes on.
        const auto found = fm->lbRoles->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // A real mouse click at the item's centre, so the list's own click handling runs;
        // selectRole instead sets the current item directly.
        QTest::mouseClick(fm->lbRoles->viewport(), Qt::LeftButton, {},
                          fm->lbRoles->visualItemRect(found.first()).center());
    }
    void selectRole(const QString &name)
    {
        const auto found = fm->lbRoles->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        fm->lbRoles->setCurrentItem(found.first());
    }

    DmFixture f;
    ScriptedSeam seam;
    TFmRoles *fm;
    QStandardItemModel *model;
};

} // namespace

class TestRoles : public QObject {
    Q_OBJECT

private slots:
    void setPermissionInsertsThenUpdates_data();
    void setPermissionInsertsThenUpdates();
    void getPermissionGrantsOnlyAnExactT_data();
    void getPermissionGrantsOnlyAnExactT();
    void screenFrame();
    void gridShowsSortedCaptionsAndTheRolesRights();
    void editorsFollowTheSelectedRole();
    void clickedRoleIsShown();
    void pastedRoleNameKeepsToOneLine();
    void withoutRolesTheFirstSaveAddsOne();
    void newRoleSavedWithItsRightsInOneCommit();
    void cancelDiscardsTheNewRoleAndTheGridEdits();
    void savingAnExistingRoleTwiceKeepsOneRowPerCommand();
    void failedSaveCommitsNothingAndStaysPending();
    void rightsSavedOnTwoWorkstations_data();
    void rightsSavedOnTwoWorkstations();
    void roleDeletedOnAnotherWorkstation_data();
    void roleDeletedOnAnotherWorkstation();
    void deleteRefusedWhileAUserHasTheRole();
    void deleteAsksYesOrNo_data();
    void deleteAsksYesOrNo();
    void deleteRefusedByTheDatabaseKeepsTheRights();
    void editingACellPutsThePendingState_data();
    void editingACellPutsThePendingState();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void applyPermissionsShowsRecordCommands_data();
    void applyPermissionsShowsRecordCommands();
    void withoutModifyRightNothingBecomesPending_data();
    void withoutModifyRightNothingBecomesPending();
};

void TestRoles::setPermissionInsertsThenUpdates_data()
{
    QTest::addColumn<Rights>("first");
    QTest::addColumn<Rights>("second");
    // Rights are {view, update, insert, delete}: rows that differ per column
    // catch a right written into the wrong column.
    QTest::newRow("all granted, then all revoked")
        << Rights{true, true, true, true} << Rights{false, false, false, false};
    QTest::newRow("view and insert, then update and delete")
        << Rights{true, false, true, false} << Rights{false, true, false, true};
    QTest::newRow("update only, then insert only")
        << Rights{false, true, false, false} << Rights{false, false, true, false};
}

void TestRoles::setPermissionInsertsThenUpdates()
{
    // The role is created and saved first, so the right is written for an existing role.
    QFETCH(Rights, first);
    QFETCH(Rights, second);
    DmFixture f;
    f.dm->UserId = 1;
    TDmRoles module;
    module.NewRole();
    module.Role.SetRoleName("Buyers");
    module.SaveRole();
    const qlonglong roleId = module.Role.RoleId();
    // gen_id(p_id, 0) reads the generator without moving it, so "p_id >" it below counts only rows
    // this test inserts.
    const qint64 generatorBefore =
        value(f, "select gen_id(p_id, 0) from rdb$database").toLongLong();

    module.Role.SetPermission("obPOP", first.canView, first.canUpdate, first.canInsert,
                              first.canDelete);
    QCOMPARE(module.Role.GetPermission("obPOP"), first);
    // SetPermission changes only the role in memory; nothing reaches the table before SaveRole.
    // Saving the new role wrote no right rows either.
    QCOMPARE(count(f, "select count(*) from permissions where p_role_id = :1", {roleId}), 0);
    module.SaveRole();
    QCOMPARE(stored(f, roleId, "obPOP"), flags(first));
    // Exactly one new row, stamped with user 1 and a date, with the action name and authorise
    // columns left null.
    QCOMPARE(count(f,
                   "select count(*) from permissions where p_role_id = :1 and p_id > :2 and "
                   "p_user_id = 1 and p_date is not null and p_action_name is null and "
                   "p_can_authorise is null",
                   {roleId, generatorBefore}),
             1);

    module.Role.SetPermission("obPOP", second.canView, second.canUpdate, second.canInsert,
                              second.canDelete);
    module.SaveRole();
    QCOMPARE(module.Role.GetPermission("obPOP"), second);
    QCOMPARE(stored(f, roleId, "obPOP"), flags(second));
    // The second save updates the row the first inserted; it does not add another, so the role
    // still has one row.
    QCOMPARE(count(f, "select count(*) from permissions where p_role_id = :1", {roleId}), 1);
    // The other roles' rows on the same name are not touched.
    QCOMPARE(stored(f, adminId(f), "obPOP"), QStringLiteral("TTTT"));
}

void TestRoles::getPermissionGrantsOnlyAnExactT_data()
{
    QTest::addColumn<QVariant>("flag"); // invalid: no row for the name
    QTest::addColumn<bool>("granted");
    QTest::newRow("T") << QVariant("T") << true;
    QTest::newRow("lower-case t") << QVariant("t") << false;
    QTest::newRow("F") << QVariant("F") << false;
    // A string-typed value that is null, bound to all four columns as the NULL case.
    QTest::newRow("NULL") << QVariant(QMetaType::fromType<QString>()) << false;
    QTest::newRow("no row") << QVariant() << false;
}

void TestRoles::getPermissionGrantsOnlyAnExactT()
{
    QFETCH(QVariant, flag);
    QFETCH(bool, granted);
    DmFixture f;
    const qlonglong roleId = addRole(f, "Clerks", "Front desk");
    // The obVendors row addRole wrote is removed, so the only row is the one inserted below, if
    // any.
    exec(f, "delete from permissions where p_role_id = :1", {roleId});
    // The "no row" case leaves the role with no rights at all.
    if (flag.isValid())
        exec(f,
             "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_update, "
             "p_can_insert, p_can_delete) values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6)",
             {roleId, "obSetup", flag, flag, flag, flag});
    TDmRoles module;
    module.LoadRole(roleId);
    // All four columns carry the same flag, so the expected rights are the same in every position.
    const Rights expected{granted, granted, granted, granted};
    QCOMPARE(module.Role.GetPermission("obSetup"), expected);
}

void TestRoles::screenFrame()
{
    Screen s;
    QCOMPARE(s.fm->Label1->text(), QStringLiteral("User Roles Maintenance"));
    QCOMPARE(s.fm->MainMenu1->title(), QStringLiteral("&Roles"));
    QCOMPARE(s.fm->lbRoles->headerItem()->text(0), QStringLiteral("Role Name"));
    QCOMPARE(s.fm->lbRoles->columnCount(), 1);
    // The controls are the screen's own, inside the frame's client area.
    for (const char *name : {"lbRoles", "eRoleName", "DBMemo1", "tlPermissions"})
        QVERIFY2(s.fm->GroupBox1->findChild<QWidget *>(name), name);
    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());

    QTemporaryDir helpDir;
    // index.html and the screen's topic page both exist in a throwaway folder, so the Help button
    // opens a real file.
    for (const char *topic : {"index.html", "21.html"}) {
        QFile file(helpDir.filePath(topic));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<html><body>") + topic + "</body></html>");
    }
    Help::setFolder(helpDir.path());
    s.fm->bHelp->click();
    QTextBrowser *help = helpWindow();
    QVERIFY(help);
    // The Help button opens topic 21, not the index.
    QCOMPARE(help->source().fileName(), QStringLiteral("21.html"));
    // The window is closed and the folder reset so that later tests find no help window.
    Help::closeAll();
    Help::setFolder(QString());
}

void TestRoles::gridShowsSortedCaptionsAndTheRolesRights()
{
    Screen s;
    // The tester checks the model's consistency for as long as it lives and reports through
    // QtTest.
    QAbstractItemModelTester tester(s.model,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList headers{"System Area", "Can View", "Can Modify", "Can Add", "Can Delete"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(s.model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The action-name column is kept only for lookups and is hidden from the user.
    QVERIFY(s.fm->tlPermissions->isColumnHidden(TFmRoles::cActionName));

    const QStringList sorted{"Account Codes Maintenance",
                             "Application Setup",
                             "Authorise Purchase Orders",
                             "Export Batch Maintenance",
                             "Import Vendors",
                             "Invoice Summary Query",
                             "Job Code Maintenance",
                             "Permission Roles Maintenance",
                             "Print & Reprint Purchase Orders",
                             "Process Invoices",
                             "Purchase Order Processing",
                             "Search for Invoices",
                             "Search for Purchase Orders",
                             "System Reports",
                             "User Maintenance",
                             "Vat Code Maintenance",
                             "Vendor Maintenance"};
    // One row per command, in caption order, each mapping back through FindCommand to a command
    // with the same caption.
    QCOMPARE(s.model->rowCount(), int(Commands().size()));
    for (int r = 0; r < s.model->rowCount(); ++r) {
        QCOMPARE(s.model->item(r, TFmRoles::cName)->text(), sorted[r]);
        const Command *command = FindCommand(s.model->item(r, TFmRoles::cActionName)->text());
        QVERIFY(command);
        QCOMPARE(command->shownCaption(), sorted[r]);
        QCOMPARE(s.rowFlags(r), QStringLiteral("TTTT"));
        QVERIFY(!(s.model->item(r, TFmRoles::cName)->flags() & Qt::ItemIsEditable));
        const QModelIndex check = s.model->index(r, TFmRoles::cCanAdd);
        // A check cell holds its state in the check-state role and has no display text, so no
        // "True" is drawn next to the box.
        QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(check.flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!check.data(Qt::DisplayRole).isValid());
    }

    // Another role's mixed rights, read again when it is selected.
    const qlonglong clerks = addRole(s.f, "Clerks", "Front desk"); // obVendors: view, update
    // The view flag is a lower-case "t", and only an exact "T" grants; with update F, insert T,
    // delete T the obReprint row shows "FFTT".
    exec(s.f,
         "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_update, "
         "p_can_insert, p_can_delete) values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6)",
         {clerks, "obReprint", "t", "F", "T", "T"});
    s.fm->FillRoles();
    s.selectRole("Clerks");
    QCOMPARE(s.rowFlags(s.row("obVendors")), QStringLiteral("TTFF"));
    QCOMPARE(s.rowFlags(s.row("obReprint")), QStringLiteral("FFTT"));
    // Clerks has no obPOP row, so every flag shows unchecked.
    QCOMPARE(s.rowFlags(s.row("obPOP")), QStringLiteral("FFFF"));
    // Picking a role refills the flags but does not re-sort the rows.
    QCOMPARE(s.model->item(0, TFmRoles::cName)->text(), sorted[0]);
    QVERIFY(!s.fm->FModified);
}

// The role clicked in the list is the one shown; the keys go on from it.
void TestRoles::clickedRoleIsShown()
{
    Screen s;
    addRole(s.f, "Clerks", "Front desk");
    addRole(s.f, "Buyers", "Purchasing");
    s.fm->FillRoles();
    // The window is shown at a set size so that visual rects map to real positions for the mouse
    // clicks.
    s.fm->resize(1000, 700);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    const auto rowOf = [&s](const QString &name) {
        return s.fm->lbRoles->indexOfTopLevelItem(
            s.fm->lbRoles->findItems(name, Qt::MatchExactly).first());
    };
    clickRow(s.fm->lbRoles, rowOf("Clerks"));
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Clerks"));
    QCOMPARE(s.fm->DBMemo1->toPlainText(), QStringLiteral("Front desk"));
    clickRow(s.fm->lbRoles, rowOf("Buyers"));
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Buyers"));
    const int buyers = rowOf("Buyers");
    // The arrow key moves to a neighbour that exists: Up when Buyers is not the first row,
    // otherwise Down to row 1.
    QTest::keyClick(s.fm->lbRoles, buyers > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(s.fm->eRoleName->text(),
             s.fm->lbRoles->topLevelItem(buyers > 0 ? buyers - 1 : 1)->text(0));
    // The key moved away from Buyers, so the shown role follows the keyboard as well as the mouse.
    QVERIFY(s.fm->eRoleName->text() != QStringLiteral("Buyers"));
}

// A role name pasted with a tab and a line break is saved on one line.
void TestRoles::pastedRoleNameKeepsToOneLine()
{
    Screen s;
    s.fm->resize(1000, 700);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    s.fm->bAddClick();
    s.fm->eRoleName->setFocus();
    QGuiApplication::clipboard()->setText("Night\tDesk\r\n");
    QTest::keySequence(s.fm->eRoleName, QKeySequence::Paste);
    // The tab becomes a space and each of \r and \n becomes a space, giving "Night Desk  " with
    // two trailing spaces.
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Night Desk  "));
    s.fm->bSaveClick();
    // The name is stored exactly, trailing spaces and all.
    QCOMPARE(count(s.f, "select count(*) from roles where r_name = :1", {"Night Desk  "}), 1);
}

void TestRoles::editorsFollowTheSelectedRole()
{
    Screen s;
    addRole(s.f, "Clerks", "Front desk");
    s.fm->FillRoles();
    // Administrator, from the fixture, and Clerks.
    QCOMPARE(s.fm->lbRoles->topLevelItemCount(), 2);
    // After FillRoles the first role is current and its name and description fill the editors.
    QCOMPARE(s.fm->lbRoles->currentItem()->text(0), QStringLiteral("Administrator"));
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Administrator"));
    QCOMPARE(s.fm->DBMemo1->toPlainText(),
             QStringLiteral("Full access to every part of the system"));

    s.selectRole("Clerks");
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Clerks"));
    QCOMPARE(s.fm->DBMemo1->toPlainText(), QStringLiteral("Front desk"));
    QVERIFY(!s.fm->FModified);

    // Typing into the name field moves the role into Edit and appends to its name: "Clerks"
    // becomes "Clerks Desk".
    QTest::keyClicks(s.fm->eRoleName, " Desk");
    QCOMPARE(s.dm().Role.Data()->GetState(), TData::State::Edit);
    QCOMPARE(s.dm().Role.RoleName(), QStringLiteral("Clerks Desk"));
    QVERIFY(s.fm->FModified);
    QVERIFY(s.fm->bSave->isEnabled());
    s.fm->DBMemo1->setPlainText("Counter staff");
    QCOMPARE(s.dm().Role.RoleDesc(), QStringLiteral("Counter staff"));

    // Cancel restores both editors from the role as stored; the database row was never changed.
    s.fm->bCancelClick();
    QVERIFY(!s.fm->FModified);
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Clerks"));
    QCOMPARE(s.fm->DBMemo1->toPlainText(), QStringLiteral("Front desk"));
    QCOMPARE(value(s.f, "select r_desc from roles where r_name = :1", {"Clerks"}).toString(),
             QStringLiteral("Front desk"));
}

void TestRoles::withoutRolesTheFirstSaveAddsOne()
{
    DmFixture f;
    // No user may still name a role when every role is deleted; users are cleared first, then
    // rights, then roles.
    exec(f, "update users set u_role_id = null");
    exec(f, "delete from permissions");
    exec(f, "delete from roles");
    ScriptedSeam seam;
    TFmRoles *fm = new TFmRoles(nullptr, Commands());
    QCOMPARE(fm->lbRoles->topLevelItemCount(), 0);
    QCOMPARE(fm->eRoleName->text(), QString());
    // With no role, the grid still lists every command, each flag unchecked.
    QCOMPARE(fm->PermissionModel->rowCount(), int(Commands().size()));
    for (int r = 0; r < fm->PermissionModel->rowCount(); ++r)
        for (int c = TFmRoles::cCanView; c <= TFmRoles::cCanDelete; ++c)
            QCOMPARE(fm->PermissionModel->item(r, c)->data(Qt::EditRole).toString(),
                     QStringLiteral("False"));
    fm->bRemoveClick(); // nothing to delete, nothing asked
    QVERIFY(seam.shown().empty());
    QVERIFY(!fm->FModified);

    fm->bAddClick();
    QTest::keyClicks(fm->eRoleName, "First");
    // Sets only the view column on every row, so each row is saved with view T and update F.
    fm->SetAllPermissions(TFmRoles::cCanView, TFmRoles::cCanView, true);
    fm->bSaveClick();
    const qlonglong id =
        value(f, "select r_id from roles where r_name = :1", {"First"}).toLongLong();
    // The first save of a new role writes one row per command.
    QCOMPARE(count(f,
                   "select count(*) from permissions where p_role_id = :1 and "
                   "p_can_view = :2 and p_can_update = :3",
                   {id, "T", "F"}),
             commandCount());
    fm->FormClose();
    delete fm;
}

void TestRoles::newRoleSavedWithItsRightsInOneCommit()
{
    Screen s;
    const qint64 rightsBefore = count(s.f, "select count(*) from permissions");
    s.fm->bAddClick();
    QVERIFY(s.fm->FModified);
    // Add puts the role into Insert with an empty name, and the screen is pending at once.
    QCOMPARE(s.dm().Role.Data()->GetState(), TData::State::Insert);
    QCOMPARE(s.fm->eRoleName->text(), QString());
    QTest::keyClicks(s.fm->eRoleName, "Buyers");
    s.fm->DBMemo1->setPlainText("Orders only");
    // The grid keeps the rows it showed; one cell is changed for the new role.
    s.model->setData(s.model->index(s.row("obReprint"), TFmRoles::cCanDelete), Qt::Unchecked,
                     Qt::CheckStateRole);
    QCOMPARE(s.cell("obReprint", TFmRoles::cCanDelete), QStringLiteral("False"));

    // Before the save nothing has reached the database: one role and the same rights.
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore);

    s.fm->bSaveClick();
    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());
    QVERIFY(s.dm().TMain.active());
    const qlonglong id =
        value(s.f, "select r_id from roles where r_name = :1 and r_desc = :2 and r_user_id = 1",
              {"Buyers", "Orders only"})
            .toLongLong();
    // A new id comes from the generator, so it is above the administrator's.
    QVERIFY(id > adminId(s.f));
    QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {id}),
             commandCount());
    // The save added exactly one row per command, all for the new role.
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore + commandCount());
    for (const Command &command : Commands())
        QCOMPARE(stored(s.f, id, command.name), command.name == QLatin1String("obReprint")
                                                    ? QStringLiteral("TTTF")
                                                    : QStringLiteral("TTTT"));
    // The administrator's own rows stay as they were.
    QCOMPARE(stored(s.f, adminId(s.f), "obReprint"), QStringLiteral("TTTT"));
}

void TestRoles::cancelDiscardsTheNewRoleAndTheGridEdits()
{
    Screen s;
    const qint64 rightsBefore = count(s.f, "select count(*) from permissions");
    s.fm->bAddClick();
    QTest::keyClicks(s.fm->eRoleName, "Temporary");
    // Clears every flag of every row, cCanView to cCanDelete.
    s.fm->SetAllPermissions(TFmRoles::cCanView, TFmRoles::cCanDelete, false);
    s.fm->bCancelClick();

    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());
    QVERIFY(!s.fm->bCancel->isEnabled());
    QCOMPARE(s.dm().Role.Data()->GetState(), TData::State::Browse);
    // Cancel shows the administrator again, with its rights read back as "TTTT".
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Administrator"));
    for (int r = 0; r < s.model->rowCount(); ++r)
        QCOMPARE(s.rowFlags(r), QStringLiteral("TTTT"));

    // A later save has nothing of the cancelled work left to write.
    s.fm->bSaveClick();
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore);
    // No row anywhere has view revoked, so none of the cleared flags were written.
    QCOMPARE(count(s.f, "select count(*) from permissions where p_can_view = :1", {"F"}), 0);
}

void TestRoles::savingAnExistingRoleTwiceKeepsOneRowPerCommand()
{
    Screen s;
    const qlonglong admin = adminId(s.f);
    // Unchecks Can Modify of obSetup; in stored order (view, update, insert, delete) that row
    // becomes "TFTT".
    s.model->setData(s.model->index(s.row("obSetup"), TFmRoles::cCanModify), Qt::Unchecked,
                     Qt::CheckStateRole);
    QVERIFY(s.fm->FModified);
    s.fm->bSaveClick();
    s.fm->bSaveClick();
    // The two saves leave one row per command, and the distinct count shows no name was written
    // twice.
    QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {admin}),
             commandCount());
    QCOMPARE(
        count(s.f, "select count(distinct p_name) from permissions where p_role_id = :1", {admin}),
        commandCount());
    QCOMPARE(stored(s.f, admin, "obSetup"), QStringLiteral("TFTT"));
    QCOMPARE(stored(s.f, admin, "obUsers"), QStringLiteral("TTTT"));
}

void TestRoles::failedSaveCommitsNothingAndStaysPending()
{
    Screen s;
    // The database refuses one right of the new role, after the role and the
    // rights sorted before it have been written.
    exec(s.f, "alter table permissions add constraint ck_test_refused "
              "check (p_name <> 'obSetup' or p_role_id = 1)");
    // The check lets obSetup through only for role 1, so the administrator's existing row must be
    // role 1 for it to pass.
    QCOMPARE(adminId(s.f), 1);
    const qint64 rightsBefore = count(s.f, "select count(*) from permissions");

    s.fm->bAddClick();
    QTest::keyClicks(s.fm->eRoleName, "Never saved");
    // The refusal comes out of the save as the database error; the screen stays pending with Save
    // and Cancel still enabled.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, s.fm->bSaveClick());
    QVERIFY(s.fm->FModified);
    QVERIFY(s.fm->bSave->isEnabled());
    QVERIFY(s.fm->bCancel->isEnabled());
    const qlonglong newId = s.dm().Role.RoleId();
    const QString written = "select count(*) from permissions where p_role_id = :1";
    // SelectValue reads through the data module, which sees the rows this failed save wrote; the
    // fixture's reads below still see none of them.
    QVERIFY(s.dm().Role.SelectValue(written, {newId}, {"n"}).toLongLong() > 0);
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore);

    s.fm->bCancelClick();
    // Cancel removes what the failed save had written, so even the module sees no rows for the new
    // role.
    QCOMPARE(s.dm().Role.SelectValue(written, {newId}, {"n"}).toLongLong(), 0);
    QCOMPARE(s.dm().ListRoles().size(), size_t(1));
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
}

void TestRoles::rightsSavedOnTwoWorkstations_data()
{
    QTest::addColumn<DatabasePlace>("place");
    QTest::addColumn<QString>("theirs"); // the right of obVendors the other workstation grants
    QTest::addColumn<kit::MsgButton>("answer"); // to the conflict; Ok for none
    for (const auto &[place, where] : {std::pair{DatabasePlace::Embedded, "embedded"},
                                       std::pair{DatabasePlace::Server, "server"}}) {
        // With insert granted by the other workstation, the two saves touch different rights, so
        // no message is expected and Ok stands for none.
        QTest::addRow("%s, another right", where) << place << "p_can_insert" << MsgButton::Ok;
        QTest::addRow("%s, the same right, keep the edits", where)
            << place << "p_can_delete" << MsgButton::No;
        QTest::addRow("%s, the same right, reload", where)
            << place << "p_can_delete" << MsgButton::Yes;
    }
}

// Two workstations change rights of one role: each save writes only the rights its
// user changed, and a right the other workstation changed since it was shown is not
// written over but named.
void TestRoles::rightsSavedOnTwoWorkstations()
{
    QFETCH(DatabasePlace, place);
    QFETCH(QString, theirs);
    QFETCH(kit::MsgButton, answer);
    Screen s(place);
    s.fm->resize(900, 600);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    // Buyer starts with obVendors "TTFF" and no other row.
    const qlonglong buyer = addRole(s.f, "Buyer", "Orders");
    s.fm->FillRoles();
    s.clickRole("Buyer");
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Buyer"));
    QCOMPARE(stored(s.f, buyer, "obVendors"), QStringLiteral("TTFF"));

    // The other workstation grants `theirs` after the screen has shown the role.
    exec(s.f,
         QStringLiteral("update permissions set %1 = 'T' where p_role_id = :1 and "
                        "p_name = 'obVendors'")
             .arg(theirs),
         {buyer});
    // Their grant on top of "TTFF": insert gives "TTTF", delete gives "TTFT".
    const QString theirRights = theirs == "p_can_insert" ? "TTTF" : "TTFT";
    // This user grants delete on obVendors and view on obPOP; the delete clashes only when the
    // other workstation also granted delete.
    s.tick("obVendors", TFmRoles::cCanDelete, true);
    s.tick("obPOP", TFmRoles::cCanView, true);
    if (answer != MsgButton::Ok)
        s.seam.expect(MsgType::Confirmation,
                      "The rights of the role \"Buyer\" on Vendor Maintenance (Can Delete) were "
                      "changed on another workstation after they were shown here, so your "
                      "changes were not saved.\n\nReload it from the database? Your changes "
                      "will be lost. Choose No to keep them on screen.",
                      answer);
    // The save action is triggered as the toolbar does it.
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());

    if (answer == MsgButton::Ok) {
        // Both workstations' rights stand; nothing else was written.
        QVERIFY(!s.fm->FModified);
        // Their insert and this delete both stand ("TTTT"), obPOP gets a new row "TFFF", and no
        // other right is written, so the role has two rows.
        QCOMPARE(stored(s.f, buyer, "obVendors"), QStringLiteral("TTTT"));
        QCOMPARE(stored(s.f, buyer, "obPOP"), QStringLiteral("TFFF"));
        QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {buyer}), 2);
        QCOMPARE(s.cell("obVendors", TFmRoles::cCanAdd), QStringLiteral("True"));
        return;
    }
    // Nothing of this save was written.
    QCOMPARE(stored(s.f, buyer, "obVendors"), theirRights);
    QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {buyer}), 1);
    if (answer == MsgButton::No) {
        QVERIFY(s.fm->FModified);
        QVERIFY(s.fm->bSave->isEnabled());
        QCOMPARE(s.cell("obPOP", TFmRoles::cCanView), QStringLiteral("True"));
        QCOMPARE(s.cell("obVendors", TFmRoles::cCanDelete), QStringLiteral("True"));
        return;
    }
    // Reload shows the stored rights: obPOP view off, and obVendors delete on from their grant.
    QVERIFY(!s.fm->FModified);
    QCOMPARE(s.cell("obPOP", TFmRoles::cCanView), QStringLiteral("False"));
    QCOMPARE(s.cell("obVendors", TFmRoles::cCanDelete), QStringLiteral("True"));
    // Shown as stored, a new change saves.
    s.tick("obPOP", TFmRoles::cCanView, true);
    s.fm->baSave->trigger();
    QCOMPARE(stored(s.f, buyer, "obPOP"), QStringLiteral("TFFF"));
    QCOMPARE(stored(s.f, buyer, "obVendors"), theirRights);
}

void TestRoles::roleDeletedOnAnotherWorkstation_data()
{
    QTest::addColumn<DatabasePlace>("place");
    QTest::addColumn<bool>("saving"); // a change of the shown role saved, or a stale entry picked
    QTest::addColumn<kit::MsgButton>("answer");
    for (const auto &[place, where] : {std::pair{DatabasePlace::Embedded, "embedded"},
                                       std::pair{DatabasePlace::Server, "server"}}) {
        QTest::addRow("%s, picked, reload", where) << place << false << MsgButton::Yes;
        QTest::addRow("%s, picked, keep the list", where) << place << false << MsgButton::No;
        QTest::addRow("%s, saved, reload", where) << place << true << MsgButton::Yes;
        QTest::addRow("%s, saved, keep the edits", where) << place << true << MsgButton::No;
    }
}

// Another workstation deletes a role this screen lists: picking it, or saving it, says
// so and offers to reload; its rights are never written for a role that is gone.
void TestRoles::roleDeletedOnAnotherWorkstation()
{
    QFETCH(DatabasePlace, place);
    QFETCH(bool, saving);
    QFETCH(kit::MsgButton, answer);
    Screen s(place);
    s.fm->resize(900, 600);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    const qlonglong buyer = addRole(s.f, "Buyer", "Orders");
    s.fm->FillRoles();
    // The count includes Buyer's one right row, so after the deletion it is one lower.
    const qint64 rightsBefore = count(s.f, "select count(*) from permissions");
    const auto deleteBuyer = [&] {
        exec(s.f, "delete from permissions where p_role_id = :1", {buyer});
        exec(s.f, "delete from roles where r_id = :1", {buyer});
    };

    if (saving) {
        s.clickRole("Buyer");
        QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Buyer"));
        deleteBuyer();
        // The name is edited to "Buyers", which is the name the message quotes.
        QTest::keyClicks(s.fm->eRoleName, "s");
        s.tick("obPOP", TFmRoles::cCanView, true);
        s.seam.expect(MsgType::Confirmation,
                      "The role \"Buyers\" was deleted on another workstation after it was shown "
                      "here, so your changes were not saved.\n\nReload it from the database? "
                      "Your changes will be lost. Choose No to keep them on screen.",
                      answer);
        s.fm->baSave->trigger();
        QVERIFY(s.seam.allExpectedShown());
    } else {
        deleteBuyer();
        s.seam.expect(MsgType::Confirmation,
                      "The role \"Buyer\" was deleted on another workstation.\n\nReload the list "
                      "from the database?",
                      answer);
        s.clickRole("Buyer");
        // The message may be shown later from the event loop, so the check waits for it.
        QTRY_VERIFY(s.seam.allExpectedShown());
    }
    // Nothing was written for the role that is gone.
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore - 1);

    if (answer == MsgButton::Yes) {
        // Reload leaves only the administrator, shown and not pending.
        QCOMPARE(s.fm->lbRoles->topLevelItemCount(), 1);
        QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Administrator"));
        QVERIFY(!s.fm->FModified);
        return;
    }
    if (saving) {
        QVERIFY(s.fm->FModified);
        // No keeps the unsaved edits on screen, still pending.
        QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Buyers"));
        return;
    }
    // No role shown: its name and rights take no edits.
    QCOMPARE(s.fm->eRoleName->text(), QString());
    QVERIFY(s.fm->eRoleName->isReadOnly());
    QVERIFY(!s.model->item(s.row("obPOP"), TFmRoles::cCanView)->isCheckable());
    QVERIFY(!s.fm->FModified);
    // The stale entry stays in the list, but no role is loaded for editing.
    QCOMPARE(s.fm->lbRoles->topLevelItemCount(), 2);
}

void TestRoles::deleteRefusedWhileAUserHasTheRole()
{
    Screen s;
    const qint64 rightsBefore = count(s.f, "select count(*) from permissions");
    // The fixture's administrator role is held by a user, so delete is refused with an error and
    // no confirmation.
    s.seam.expect(MsgType::Error, kInUse);
    s.fm->bRemoveClick();
    QVERIFY(s.seam.allExpectedShown());
    QCOMPARE(s.seam.shown().size(), size_t(1));
    QVERIFY(!s.fm->FModified);
    QCOMPARE(s.fm->lbRoles->topLevelItemCount(), 1);
    QCOMPARE(s.fm->eRoleName->text(), QStringLiteral("Administrator"));
    QCOMPARE(count(s.f, "select count(*) from roles"), 1);
    QCOMPARE(count(s.f, "select count(*) from permissions"), rightsBefore);
    // The role in memory keeps every right after the refusal.
    QCOMPARE(s.dm().Role.GetPermission("obRoles"), (Rights{true, true, true, true}));
}

void TestRoles::deleteAsksYesOrNo_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::newRow("Yes deletes the role and its rights") << MsgButton::Yes;
    QTest::newRow("No keeps everything") << MsgButton::No;
}

void TestRoles::deleteAsksYesOrNo()
{
    QFETCH(MsgButton, answer);
    const bool deleted = answer == MsgButton::Yes;
    Screen s;
    const qlonglong clerks = addRole(s.f, "Clerks", "Front desk");
    s.fm->FillRoles();
    s.selectRole("Clerks");
    // The confirmation is a warning, answered with the row's button.
    s.seam.expect(MsgType::Warning, kDelete, answer);
    s.fm->bRemoveClick();
    QVERIFY(s.seam.allExpectedShown());

    QCOMPARE(count(s.f, "select count(*) from roles where r_id = :1", {clerks}), deleted ? 0 : 1);
    // Clerks had the one right row addRole wrote; Yes removes it along with the role.
    QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {clerks}),
             deleted ? 0 : 1);
    // The administrator's rows are untouched either way.
    QCOMPARE(count(s.f, "select count(*) from permissions where p_role_id = :1", {adminId(s.f)}),
             commandCount());
    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());
    QCOMPARE(s.fm->lbRoles->topLevelItemCount(), deleted ? 1 : 2);
    QCOMPARE(s.fm->lbRoles->currentItem()->text(0),
             deleted ? QStringLiteral("Administrator") : QStringLiteral("Clerks"));
    QCOMPARE(s.fm->eRoleName->text(), s.fm->lbRoles->currentItem()->text(0));
    // After Yes the administrator is shown with "TTTT"; after No, Clerks is shown and has no obPOP
    // row, so that row reads "FFFF".
    QCOMPARE(s.rowFlags(s.row("obPOP")), deleted ? QStringLiteral("TTTT") : QStringLiteral("FFFF"));
}

void TestRoles::deleteRefusedByTheDatabaseKeepsTheRights()
{
    DmFixture f;
    ScriptedSeam seam;
    const qlonglong clerks = addRole(f, "Clerks", "Front desk");
    TDmRoles module;
    module.LoadRole(clerks);
    // A user given the role where the in-use check cannot see it yet: the
    // database refuses the role's row after its rights were deleted.
    module.Role.ExecSQL("insert into users (u_id, u_role_id, u_user_name) values (:1, :2, :3)",
                        {99, clerks, "latecomer"}, {"n", "n", "s"});
    seam.expect(MsgType::Warning, kDelete, MsgButton::Yes);
    // The role's row is refused after its rights were deleted, and the error escapes DeleteRole.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, module.DeleteRole());
    QVERIFY(seam.allExpectedShown());
    const QString rights = QStringLiteral("select count(*) from permissions where p_role_id = :1");
    // The module still sees the one right row, so the rights deleted before the refusal are not
    // lost.
    QCOMPARE(module.Role.SelectValue(rights, {clerks}, {"n"}).toLongLong(), 1);
    QCOMPARE(module.Role.RoleName(), QStringLiteral("Clerks"));

    module.Role.ExecSQL("delete from users where u_id = :1", {99}, {"n"});
    // With the user gone, a save keeps the rights as they were: one row, "TTFF".
    module.SaveRole();
    QCOMPARE(count(f, rights, {clerks}), 1);
    QCOMPARE(stored(f, clerks, "obVendors"), QStringLiteral("TTFF"));
}

void TestRoles::editingACellPutsThePendingState_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("edits");
    QTest::newRow("Can View") << int(TFmRoles::cCanView) << true;
    QTest::newRow("Can Modify") << int(TFmRoles::cCanModify) << true;
    QTest::newRow("Can Add") << int(TFmRoles::cCanAdd) << true;
    QTest::newRow("Can Delete") << int(TFmRoles::cCanDelete) << true;
    QTest::newRow("System Area is read-only") << int(TFmRoles::cName) << false;
}

void TestRoles::editingACellPutsThePendingState()
{
    QFETCH(int, column);
    QFETCH(bool, edits);
    Screen s;
    s.fm->resize(900, 600);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    QVERIFY(!s.fm->FModified);
    const QModelIndex index = s.model->index(s.row("obUsers"), column);
    const QString before = index.data(Qt::EditRole).toString();
    s.fm->tlPermissions->setFocus();
    s.fm->tlPermissions->setCurrentIndex(index);
    // Space toggles the current check cell: obUsers starts granted, so it becomes "False"; the
    // caption cell has no check and stays as it was.
    QTest::keyClick(s.fm->tlPermissions, Qt::Key_Space);

    QCOMPARE(s.fm->FModified, edits);
    QCOMPARE(s.fm->bSave->isEnabled(), edits);
    QCOMPARE(s.fm->bCancel->isEnabled(), edits);
    QCOMPARE(index.data(Qt::EditRole).toString(), edits ? QStringLiteral("False") : before);
    // The database keeps its value until Save.
    QCOMPARE(stored(s.f, adminId(s.f), "obUsers"), QStringLiteral("TTTT"));
}

void TestRoles::contextMenuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("from");  // every check cell before
    QTest::addColumn<QString>("to"); // view, modify, add, delete of every row after
    QTest::newRow("grant full") << "miGrantFull"
                                << "Grant Full Permissions" << false << "TTTT";
    QTest::newRow("revoke all") << "miRevokeAll"
                                << "Revoke All Permissions" << true << "FFFF";
    QTest::newRow("grant view") << "miGrantView"
                                << "Grant View for All" << false << "TFFF";
    QTest::newRow("grant modify") << "miGrantModify"
                                  << "Grant Modify for All" << false << "FTFF";
    QTest::newRow("grant add") << "miGrantAdd"
                               << "Grant Add for All" << false << "FFTF";
    QTest::newRow("grant delete") << "miGrantDelete"
                                  << "Grant Delete for All" << false << "FFFT";
    QTest::newRow("revoke view") << "miRevokeView"
                                 << "Revoke View for All" << true << "FTTT";
    QTest::newRow("revoke modify") << "miRevokeModify"
                                   << "Revoke Modify for All" << true << "TFTT";
    QTest::newRow("revoke add") << "miRevokeAdd"
                                << "Revoke Add for All" << true << "TTFT";
    QTest::newRow("revoke delete") << "miRevokeDelete"
                                   << "Revoke Delete for All" << true << "TTTF";
}

void TestRoles::contextMenuEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(bool, from);
    QFETCH(QString, to);
    Screen s;
    const QList<QAction *> entries = s.fm->pmPermissions->actions();
    // Ten entries, not counting separators.
    QCOMPARE(int(std::count_if(entries.cbegin(), entries.cend(),
                               [](QAction *a) { return !a->isSeparator(); })),
             10);
    // Every check is set to the row's starting value, so each entry has something to change.
    for (int r = 0; r < s.model->rowCount(); ++r)
        for (int c = TFmRoles::cCanView; c <= TFmRoles::cCanDelete; ++c)
            s.model->setData(s.model->index(r, c), from ? Qt::Checked : Qt::Unchecked,
                             Qt::CheckStateRole);
    // Clears the pending state those set-up edits caused.
    s.fm->SetEditState(false);

    s.fm->resize(900, 600);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    QWidget *viewport = s.fm->tlPermissions->viewport();
    // The menu is opened over row 2's caption cell.
    const QPoint at = s.fm->tlPermissions->visualRect(s.model->index(2, TFmRoles::cName)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // Opening the menu alone puts the screen in the pending state.
    QVERIFY(s.fm->FModified);
    QVERIFY(s.fm->bSave->isEnabled());
    // The popup becomes visible through the event loop, so the check waits for it.
    QTRY_VERIFY(s.fm->pmPermissions->isVisible());

    auto *action = s.fm->pmPermissions->findChild<QAction *>(entry);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    action->trigger();
    s.fm->pmPermissions->close();
    const QStringList names{"obPOP", "obReprint", "obImportVen"};
    for (int r = 0; r < s.model->rowCount(); ++r)
        QCOMPARE(s.rowFlags(r), to);
    // The menu changes only the check columns, not the captions.
    QCOMPARE(s.cell("obReprint", TFmRoles::cName),
             QStringLiteral("Print & Reprint Purchase Orders"));

    s.fm->bSaveClick();
    // Three rows sampled after the save show the administrator's stored rights match the grid.
    for (const QString &name : names)
        QCOMPARE(stored(s.f, adminId(s.f), name), to);
}

void TestRoles::applyPermissionsShowsRecordCommands_data()
{
    QTest::addColumn<QStringList>("row"); // update, insert, delete; empty: no row
    QTest::addColumn<QString>("shown");   // add, delete, save, cancel
    // Save and Cancel follow update, Add follows insert and Delete follows delete: update T,
    // insert F, delete T shows "FTTT", and update F hides all four.
    QTest::newRow("no row") << QStringList() << "FFFF";
    QTest::newRow("update F") << QStringList{"F", "T", "T"} << "FFFF";
    QTest::newRow("update T, insert F, delete T") << QStringList{"T", "F", "T"} << "FTTT";
    QTest::newRow("update T, insert T, delete F") << QStringList{"T", "T", "F"} << "TFTT";
    QTest::newRow("lower-case t is no right") << QStringList{"t", "t", "t"} << "FFFF";
    QTest::newRow("all T") << QStringList{"T", "T", "T"} << "TTTT";
}

void TestRoles::applyPermissionsShowsRecordCommands()
{
    QFETCH(QStringList, row);
    QFETCH(QString, shown);
    DmFixture f;
    const qlonglong admin = adminId(f);
    // With no row the role has no obRoles right at all; otherwise only update, insert and delete
    // are set and view is left alone.
    if (row.isEmpty())
        exec(f, "delete from permissions where p_role_id = :1 and p_name = :2", {admin, "obRoles"});
    else
        exec(f,
             "update permissions set p_can_update = :1, p_can_insert = :2, p_can_delete = :3 "
             "where p_role_id = :4 and p_name = :5",
             {row[0], row[1], row[2], admin, "obRoles"});
    ScriptedSeam seam;
    // The form is built after the rights are set.
    TFmRoles *fm = new TFmRoles(nullptr, Commands());
    fm->ApplyPermissions("obRoles");
    QCOMPARE(fm->FPermissionName, QStringLiteral("obRoles"));
    const QList<QAction *> actions{fm->baAdd, fm->baDelete, fm->baSave, fm->baCancel};
    const QList<QToolButton *> buttons{fm->bAdd, fm->bRemove, fm->bSave, fm->bCancel};
    // Each record command is checked as a menu action and as a toolbar button, and each is named
    // on failure.
    for (int i = 0; i < 4; ++i) {
        const bool expected = shown[i] == u'T';
        QVERIFY2(actions[i]->isVisible() == expected, qPrintable(actions[i]->objectName()));
        QVERIFY2(toolbarShown(buttons[i]) == expected, qPrintable(buttons[i]->objectName()));
    }
    fm->FormClose();
    delete fm;
}

void TestRoles::withoutModifyRightNothingBecomesPending_data()
{
    QTest::addColumn<QString>("update");
    QTest::newRow("modify right") << "T";
    QTest::newRow("view right only") << "F";
}

void TestRoles::withoutModifyRightNothingBecomesPending()
{
    QFETCH(QString, update);
    const bool modify = update == QLatin1String("T");
    Screen s;
    // Sets the modify right of obRoles for every role, the administrator included.
    exec(s.f, "update permissions set p_can_update = :1 where p_name = 'obRoles'", {update});
    s.fm->resize(900, 600);
    s.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    // Applying the rights after the screen is shown makes the editors read-only without a modify
    // right.
    s.fm->ApplyPermissions("obRoles");

    QCOMPARE(s.fm->eRoleName->isReadOnly(), !modify);
    QCOMPARE(s.fm->DBMemo1->isReadOnly(), !modify);
    QTest::keyClicks(s.fm->eRoleName, "X");
    // Without modify, typed text does not change the name.
    QCOMPARE(s.fm->eRoleName->text(),
             modify ? QStringLiteral("AdministratorX") : QStringLiteral("Administrator"));
    const QModelIndex index = s.model->index(s.row("obUsers"), TFmRoles::cCanView);
    s.fm->tlPermissions->setFocus();
    s.fm->tlPermissions->setCurrentIndex(index);
    QTest::keyClick(s.fm->tlPermissions, Qt::Key_Space);
    // Space toggles the box only with modify: obUsers view goes from "True" to "False".
    QCOMPARE(index.data(Qt::EditRole).toString(),
             modify ? QStringLiteral("False") : QStringLiteral("True"));
    QWidget *viewport = s.fm->tlPermissions->viewport();
    const QPoint at = s.fm->tlPermissions->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // The rights menu opens only when the role may modify.
    QCOMPARE(s.fm->pmPermissions->isVisible(), modify);
    s.fm->pmPermissions->close();
    // A menu entry reached some other way changes nothing either.
    s.fm->SetAllPermissions(TFmRoles::cCanView, TFmRoles::cCanDelete, false);
    // Without modify, the rows keep "TTTT" and nothing becomes pending.
    QCOMPARE(s.rowFlags(s.row("obPOP")), modify ? QStringLiteral("FFFF") : QStringLiteral("TTTT"));
    QCOMPARE(s.fm->FModified, modify);
}

// Runs under QTEST_MAIN's own application object rather than runUnderApplication; tests that
// expect a database error call the save directly and catch the exception themselves.
QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
