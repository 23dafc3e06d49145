// Rights against every way in: for each command of the main window, a user without its
// view right never gets its screen, whether through the side bar (mouse or keys) or the
// menu; and on each screen, the record commands and line commands that a missing
// modify, add or delete right takes away do nothing, by toolbar, menu or shortcut, and
// leave every table of the database as it was. On the demonstration data set, so that
// every screen has records to act on.

#include "app/Commands.h"
#include "app/fMain.h"
#include "app/tools/DemoData.h"
#include "data/cSimpleData.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "shell/fBaseChild.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>

enum class Way { SideBarClick, SideBarKeys, MenuClick };
Q_DECLARE_METATYPE(Way)

namespace {

const int LimitedRole = 900;
const int LimitedUser = 900;

// Every row of every table, as a digest per table: what "nothing changed" means.
QStringList fingerprint(fb::Attachment &db)
{
    fb::TransactionScope scope(db);
    QStringList tables;
    {
        fb::Statement s(db, "select trim(rdb$relation_name) from rdb$relations "
                            "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                            "order by 1");
        s.openCursor(scope.transaction());
        while (s.fetchNext())
            tables << s.column(0).toText();
    }
    QStringList digests;
    for (const QString &table : std::as_const(tables)) {
        // Reading a setting that is missing creates it empty, on purpose and for anyone
        // who reads it: such rows are not a change.
        fb::Statement s(db, "select * from " + table +
                                (table == u"SETUP" ? " where coalesce(s_param, '') <> ''" : ""));
        s.openCursor(scope.transaction());
        const int columns = int(s.outputLayout().columns.size());
        QStringList rows;
        while (s.fetchNext()) {
            QStringList values;
            for (int c = 0; c < columns; ++c)
                values << s.column(c).toText();
            rows << values.join(u'\x1f');
        }
        rows.sort();
        digests << QStringLiteral("%1: %2 rows, %3")
                       .arg(table)
                       .arg(rows.size())
                       .arg(
                           QString::fromLatin1(QCryptographicHash::hash(rows.join(u'\x1e').toUtf8(),
                                                                        QCryptographicHash::Sha1)
                                                   .toHex()));
    }
    return digests;
}

// The demonstration data, and a user of a role of his own whose rights each test sets.
struct AccessFixture {
    DmFixture f;
    AccessFixture()
    {
        fillDemoData(f.database.db());
        exec(f, "insert into roles (r_id, r_name) values (:1, 'Limited')", {LimitedRole});
        exec(f,
             "insert into users (u_id, u_role_id, u_name, u_user_name, u_authorisation_level) "
             "values (:1, :2, 'Limited', 'limited', 1000000)",
             {LimitedUser, LimitedRole});
        f.dm->UserId = LimitedUser;
    }
    // One right row for the command; an invalid view leaves the command without one.
    void setRights(const QString &name, const QString &view, const QString &update,
                   const QString &insert, const QString &del)
    {
        exec(f, "delete from permissions where p_role_id = :1 and p_name = :2",
             {LimitedRole, name});
        exec(f,
             "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_update, "
             "p_can_insert, p_can_delete) values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6)",
             {LimitedRole, name, view, update, insert, del});
    }
};

// The side-bar entry of a command, with its list shown in the side bar.
QListWidgetItem *sideBarItem(TFmMain &main, const QString &name)
{
    auto *bar = main.findChild<QToolBox *>(QStringLiteral("dxSideBar1"));
    for (QListWidget *list : main.findChildren<QListWidget *>())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name) {
                bar->setCurrentWidget(list);
                return list->item(i);
            }
    return nullptr;
}

// The menu of the menu bar that holds the command, if any.
QMenu *menuHolding(TFmMain &main, QAction *action)
{
    for (QAction *top : main.menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(action))
            return top->menu();
    return nullptr;
}

void activate(TFmMain &main)
{
    main.resize(1366, 768);
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
}

// Tries to open the command's screen as a user would.
void openBy(TFmMain &main, const QString &name, Way way)
{
    QAction *action = main.CommandAction(name);
    QVERIFY(action);
    switch (way) {
    case Way::SideBarClick: {
        QListWidgetItem *item = sideBarItem(main, name);
        QVERIFY(item);
        QListWidget *list = item->listWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        break;
    }
    case Way::SideBarKeys: {
        QListWidgetItem *item = sideBarItem(main, name);
        QVERIFY(item);
        QListWidget *list = item->listWidget();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->count() && list->currentItem() != item; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        break;
    }
    case Way::MenuClick: {
        QMenu *menu = menuHolding(main, action);
        QVERIFY(menu);
        QMenuBar *bar = main.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        if (menu->isVisible())
            menu->close();
        break;
    }
    }
}

QString formOf(const QString &name)
{
    if (name == u"obSites")
        return QStringLiteral("FmSites");
    return FindCommand(name)->formName;
}

// The right that rules a command: Sites goes with the application setup.
QString rightOf(const QString &name)
{
    return name == u"obSites" ? QStringLiteral("obSetup") : name;
}

QStringList commandNames()
{
    QStringList names;
    for (const Command &c : Commands())
        names << c.name;
    names << QStringLiteral("obSites");
    return names;
}

// Presses a key where the screen takes it: on the widget with the focus, and on each
// grid and list of the screen (line commands answer only inside their grid).
void pressEverywhere(TFmBaseChild *screen, const QKeySequence &keys)
{
    const QKeyCombination combination = keys[0];
    QList<QWidget *> targets;
    // In a text field these keys edit the text (Ctrl+Delete deletes the next word), which
    // a user who may modify is allowed, and the field keeps them from the screen's
    // commands; the commands are then tried on the screen itself.
    QWidget *focus = QApplication::focusWidget();
    const bool textField = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
                           qobject_cast<QPlainTextEdit *>(focus) ||
                           qobject_cast<QAbstractSpinBox *>(focus);
    if (focus && screen->isAncestorOf(focus) && !textField)
        targets << focus;
    else
        targets << screen;
    for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>())
        if (view->isVisible())
            targets << view;
    for (QWidget *target : std::as_const(targets)) {
        if (!screen->isAncestorOf(target) && target != screen)
            continue;
        target->setFocus();
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT

private slots:
    // One database for all rows: no row may change it, which each row checks.
    void initTestCase() { FFixture = std::make_unique<AccessFixture>(); }
    void cleanupTestCase() { FFixture.reset(); }
    void withoutViewNoScreen_data();
    void withoutViewNoScreen();
    void withoutRecordRightsNothingChanges_data();
    void withoutRecordRightsNothingChanges();
    void withTheRightsTheKeysAct_data();
    void withTheRightsTheKeysAct();

private:
    std::unique_ptr<AccessFixture> FFixture;
};

void TestAccess::withoutViewNoScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("view");
    for (const QString &name : commandNames()) {
        for (const QString &view : {QStringLiteral("F"), QStringLiteral("T")}) {
            const QByteArray row =
                (name + (view == u"T" ? " with" : " without") + " view, ").toUtf8();
            QTest::newRow(row + "side bar click") << name << Way::SideBarClick << view;
            QTest::newRow(row + "side bar keys") << name << Way::SideBarKeys << view;
            if (name == u"obSites" || !FindCommand(name)->menu.isEmpty())
                QTest::newRow(row + "menu click") << name << Way::MenuClick << view;
        }
    }
}

// With the view right the way opens the screen, which shows that the way was taken;
// without it the screen never appears and nothing is written.
void TestAccess::withoutViewNoScreen()
{
    QFETCH(QString, name);
    QFETCH(Way, way);
    QFETCH(QString, view);
    AccessFixture &a = *FFixture;
    a.setRights(rightOf(name), view, "T", "T", "T");
    const QStringList before = fingerprint(a.f.database.db());
    ScriptedSeam seam;
    TFmMain main;
    main.ApplyViewPermissions();
    activate(main);
    openBy(main, name, way);
    if (view == u"T") {
        QCOMPARE(main.CurrentFormName(), formOf(name));
        main.CloseCurrentScreen();
    } else {
        QVERIFY(main.CurrentFormName().compare(formOf(name), Qt::CaseInsensitive) != 0);
        QVERIFY(!main.CommandAction(name)->isEnabled());
    }
    QVERIFY(seam.shown().empty());
    QCOMPARE(fingerprint(a.f.database.db()), before);
}

void TestAccess::withoutRecordRightsNothingChanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("del");
    QTest::addColumn<QList<QKeySequence>>("keys");
    const QList<QKeySequence> lineKeys{QKeySequence(Qt::CTRL | Qt::Key_A),
                                       QKeySequence(Qt::CTRL | Qt::Key_R),
                                       QKeySequence(Qt::CTRL | Qt::Key_D)};
    const QKeySequence save(Qt::Key_F9), add(Qt::CTRL | Qt::Key_Insert),
        remove(Qt::CTRL | Qt::Key_Delete);
    for (const QString &name : commandNames()) {
        if (name == u"obSetup" || name == u"obRoles")
            continue; // (their own rows below: their grids take keys of their own)
        const QByteArray row = name.toUtf8();
        QTest::newRow(row + " without modify")
            << name << "F"
            << "T"
            << "T" << (QList<QKeySequence>{add, remove, save} + lineKeys + QList{save});
        QTest::newRow(row + " without add") << name << "T"
                                            << "F"
                                            << "T" << QList<QKeySequence>{add, save};
        QTest::newRow(row + " without delete") << name << "T"
                                               << "T"
                                               << "F" << QList<QKeySequence>{remove};
    }
    for (const char *name : {"obSetup", "obRoles"}) {
        QTest::newRow(QByteArray(name) + " without modify")
            << QString(name) << "F"
            << "T"
            << "T" << QList<QKeySequence>{add, remove, save};
        QTest::newRow(QByteArray(name) + " without add") << QString(name) << "T"
                                                         << "F"
                                                         << "T" << QList<QKeySequence>{add, save};
    }
}

// The screen is opened through its command as the user would, then each key is pressed
// where the screen takes keys. Whatever the screen does with a key it may do, nothing
// reaches the database and no box appears.
void TestAccess::withoutRecordRightsNothingChanges()
{
    QFETCH(QString, name);
    QFETCH(QString, update);
    QFETCH(QString, insert);
    QFETCH(QString, del);
    QFETCH(QList<QKeySequence>, keys);
    AccessFixture &a = *FFixture;
    a.setRights(rightOf(name), "T", update, insert, del);
    const QStringList before = fingerprint(a.f.database.db());
    ScriptedSeam seam;
    TFmMain main;
    main.ApplyViewPermissions();
    activate(main);
    openBy(main, name, Way::SideBarClick);
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    QCOMPARE(main.CurrentFormName(), formOf(name));
    // What the rights take away is not offered: no button, no menu entry.
    if (update == u"F") {
        for (QToolButton *b : {screen->bAdd, screen->bRemove, screen->bSave, screen->bCancel})
            QVERIFY2(!b->isVisible(), qPrintable(b->objectName()));
        for (QAction *c : {screen->baAdd, screen->baDelete, screen->baSave, screen->baCancel})
            QVERIFY2(!c->isVisible(), qPrintable(c->objectName()));
    }
    if (insert == u"F")
        QVERIFY(!screen->bAdd->isVisible() && !screen->baAdd->isVisible());
    if (del == u"F")
        QVERIFY(!screen->bRemove->isVisible() && !screen->baDelete->isVisible());

    // A key that did something would leave pending changes.
    const bool modifiedBefore = screen->FModified;
    for (const QKeySequence &key : std::as_const(keys)) {
        pressEverywhere(screen, key);
        QVERIFY2(main.CurrentScreen() == screen, qPrintable(key.toString()));
    }
    QVERIFY2(seam.shown().empty(),
             seam.shown().empty() ? "" : qPrintable(seam.shown().front().text));
    if (!modifiedBefore)
        QVERIFY(!screen->FModified);
    QCOMPARE(fingerprint(a.f.database.db()), before);
    main.CloseCurrentScreen();
}

void TestAccess::withTheRightsTheKeysAct_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("key");
    for (const char *name : {"obVendors", "obJobCodes", "obAccountCodes", "obVatRate", "obUsers"})
        QTest::newRow(name) << QString(name) << QKeySequence(Qt::CTRL | Qt::Key_Insert);
}

// The other side of the test above: the same keys, pressed the same way with the rights,
// do reach the screen's commands.
void TestAccess::withTheRightsTheKeysAct()
{
    QFETCH(QString, name);
    QFETCH(QKeySequence, key);
    AccessFixture &a = *FFixture;
    a.setRights(rightOf(name), "T", "T", "T", "T");
    ScriptedSeam seam;
    TFmMain main;
    main.ApplyViewPermissions();
    activate(main);
    openBy(main, name, Way::SideBarClick);
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    QVERIFY(!screen->FModified);
    pressEverywhere(screen, key);
    QVERIFY(screen->FModified);
    main.CloseCurrentScreen();
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
