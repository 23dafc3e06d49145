// The main window and the child-screen framework: commands and rights, opening
// and closing screens, the pending-changes state and the close guards.

#include "admin/fRoles.h"
#include "app/Commands.h"
#include "app/fMain.h"
#include "data/cConfig.h"
#include "data/cData.h"
#include "data/cSimpleData.h"
#include "data/data.h"
#include "data/schema.h"
#include "fb/Statement.h"
#include "kit/Application.h"
#include "kit/DataControls.h"
#include "kit/ExceptionReporter.h"
#include "kit/GridModel.h"
#include "orders/fReprintOrder.h"
#include "shell/fBaseChild.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestScreen.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kit::MsgButton;
using kit::MsgType;

namespace {

// Builds a command that can be opened without a real screen: the name fills the first three text
// fields, the form name is passed through, and the factory makes a TFmTest for the given owner
// with that form name. The form name is captured by value, so the factory stays usable after this
// call returns. The factory's command-list argument is unused.
Command testCommand(const QString &name, const QString &formName)
{
    return Command{name,
                   name,
                   name,
                   QString(),
                   QString(),
                   formName,
                   0,
                   [formName](QWidget *owner, const CommandList &) -> TFmBaseChild * {
                       return new TFmTest(owner, formName);
                   }};
}

// Replaces the permission row for one name and role inside a single transaction. Any existing row
// is deleted first, so repeated calls never pile up rows for the same pair. A new row is inserted
// only when view is a valid QVariant. An invalid view therefore means "no row at all", which is
// what the tests' "no row" cases rely on. The defaults give role 1 update, insert and delete.
// Example: setPermission(f, "obRoles", QVariant()) leaves obRoles with no row for role 1.
void setPermission(DmFixture &f, const QString &name, const QVariant &view,
                   const QVariant &update = "T", const QVariant &insert = "T",
                   const QVariant &del = "T", int role = 1)
{
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    // The parameters bind to :1 and :2 in order, with one type letter for each.
    q.Prepare("delete from permissions where p_name = :1 and p_role_id = :2", {name, role},
              {"s", "n"});
    q.Execute();
    // An invalid view stops after the delete, so the name is left without any row for this role.
    if (view.isValid()) {
        q.Prepare("insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_update, "
                  "p_can_insert, p_can_delete) values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6)",
                  {role, name, view, update, insert, del}, {"n", "s", "s", "s", "s", "s"});
        q.Execute();
    }
    // Both the delete and the insert take effect through this one commit.
    scope.commit();
}

// A second user, "clerk" (id 2), with a role of its own (id 2) that may see and use the
// test screen but change nothing on it.
void addClerk(DmFixture &f)
{
    exec(f, "insert into roles (r_id, r_name) values (2, 'Clerk')");
    exec(f, "insert into users (u_id, u_role_id, u_name, u_user_name) "
            "values (2, 2, 'Clerk', 'clerk')");
    // The clerk's role gets view "T" and "F" for modify, add and delete on obTest.
    setPermission(f, "obTest", "T", "F", "F", "F", 2);
}

// Returns the first letter of each visible record action's text, after the mnemonic '&' is
// removed, in the fixed order Add, Delete, Save, Cancel. The tests expect "ADSC" when all four are
// visible and "" when none is.
QString recordCommands(TFmBaseChild *screen)
{
    QString shown;
    // The order here matches the letter strings in screenRights_data.
    for (QAction *a : {screen->baAdd, screen->baDelete, screen->baSave, screen->baCancel})
        if (a->isVisible())
            shown += QString(a->text()).remove(u'&').front();
    return shown;
}

// QAction::isVisible reports the action's own visible property, not whether a widget is on screen.
// It therefore reflects what the rights hid, even before the window is shown.
bool actionShown(QAction *a)
{
    return a->isVisible();
}

// Collects the top-level menu titles in menu-bar order, mnemonic ampersands included, e.g.
// "&File".
QStringList menuTitles(TFmMain &main)
{
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    return menus;
}

// The main window as a user sees it on a 1400 x 1000 display, or smaller.
void showLarge(TFmMain &main, QSize size = QSize(1400, 1000))
{
    // The resize comes before show, so the first layout already happens at the target size.
    main.resize(size);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
}
// The program folder decides the mode: with the engine link local, without it
// client/server.
struct ModeFolder {
    // The temporary folder lives as long as the object, so the engine link, and with it the mode,
    // last exactly that long.
    QTemporaryDir dir;
    explicit ModeFolder(bool local)
    {
        // Only local mode creates the link: a folder holding libEngine12.so pointing at the
        // build's engine plugin. Without the link, the folder selects client/server.
        if (local)
            QFile::link(QStringLiteral(FIREBIRD_ENGINE_PLUGIN),
                        dir.filePath(QStringLiteral("libEngine12.so")));
        setProgramFolderForTests(dir.path());
    }
    // Hands back an empty folder path on destruction. A test must therefore keep its ModeFolder
    // alive for as long as its checks depend on the mode.
    ~ModeFolder() { setProgramFolderForTests(QString()); }
};

// Runs a piece of work from an event sent through the application, as the event
// loop delivers a user's click.
class EventRelay : public QObject {
public:
    // An event type in Qt's user range; only this class's event() checks for it.
    static constexpr QEvent::Type Run = QEvent::Type(QEvent::User + 23);
    explicit EventRelay(std::function<void()> work) : FWork(std::move(work)) {}
    // Every other event goes on to QObject, so the object keeps its normal handling.
    bool event(QEvent *e) override
    {
        if (e->type() != Run)
            return QObject::event(e);
        FWork();
        return true;
    }
    // QCoreApplication::sendEvent dispatches synchronously through the application's notify. The
    // work therefore runs, and any failure it raises passes the application object, before deliver
    // returns.
    void deliver()
    {
        // The event is a stack object because sendEvent does not take ownership of it.
        QEvent e(Run);
        QCoreApplication::sendEvent(this, &e);
    }

private:
    std::function<void()> FWork;
};

// A Firebird server of the test's own on a loopback port, which the test may stop
// under a running client (the shared test server must stay up for the others).
class PrivateServer {
public:
    // The port is chosen once here, so every later start and stop uses the same one. It is 0 when
    // freePort found nothing.
    PrivateServer() { FPort = freePort(); }
    // stop runs before the members are destroyed, so the server is down before its temporary
    // folder is removed.
    ~PrivateServer() { stop(); }

    // Starts (or starts again: the database in the folder is kept, the SYSDBA password
    // is new) and points the configuration at it.
    bool start()
    {
        // Runs the script as "start <folder> <port>" and reads its standard output. Each line of
        // the form "export NAME=value" becomes an entry in FVars.
        const QString out = run({QStringLiteral("start"), FDir.path(), QString::number(FPort)});
        // The regex is compiled once for all calls. MultilineOption makes ^ and $ match at each
        // line of the output rather than at its ends.
        static const QRegularExpression line(QStringLiteral(R"(^export (\w+)=(.*)$)"),
                                             QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(out); m.hasNext();) {
            const QRegularExpressionMatch v = m.next();
            // A name exported again overwrites its earlier value, so after a restart the new
            // password replaces the old one.
            FVars[v.captured(1)] = v.captured(2);
        }
        // An empty or missing password counts as a failed start. The configuration is then left as
        // it was.
        if (password().isEmpty())
            return false;
        // The host goes into the database path, with alias, port, user and password set
        // separately. This is the client/server form of the configuration.
        Config().SetDBPath(host());
        Config().SetDBAlias(FVars.value(QStringLiteral("TAVERMOSS_TEST_ALIAS")));
        Config().SetDBPort(FPort);
        Config().SetDBUser(FVars.value(QStringLiteral("TAVERMOSS_TEST_USER")));
        Config().SetDBPassword(password());
        return true;
    }
    // The script's output is ignored here; stop is also called from the destructor, after any
    // earlier stop.
    void stop() { run({QStringLiteral("stop"), FDir.path()}); }

    QString host() const { return FVars.value(QStringLiteral("TAVERMOSS_TEST_SERVER")); }
    QString password() const { return FVars.value(QStringLiteral("TAVERMOSS_TEST_PASSWORD")); }
    int port() const { return FPort; }

private:
    // Tries up to 50 random ports in 30000..39999 (e.g. bounded() returning 4521 gives 34521). A
    // port counts as free when a TCP socket can bind to it on the loopback address. The socket is
    // closed at once so the server can take the port. The function returns 0 when all 50 tries
    // fail.
    static int freePort()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int port = 30000 + int(QRandomGenerator::global()->bounded(10000));
            // If socket() fails, fd is -1; bind then fails and that try counts as taken.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // sin_port and sin_addr must be in network byte order, hence htons and htonl.
            address.sin_port = htons(quint16(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool free =
                ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            ::close(fd);
            if (free)
                return port;
        }
        return 0;
    }
    // Runs the fbserver script from the scripts folder next to the test sources, waits up to 60
    // seconds, and returns whatever standard output it produced, decoded with the local 8-bit
    // encoding. Standard error is not read.
    QString run(const QStringList &arguments)
    {
        QProcess script;
        script.start(QStringLiteral(TAVERMOSS_TEST_SOURCE "/../scripts/fbserver"), arguments);
        script.waitForFinished(60000);
        return QString::fromLocal8Bit(script.readAllStandardOutput());
    }

    // The server's folder, which holds its database; restarting in the same folder keeps that
    // database.
    QTemporaryDir FDir;
    int FPort = 0;
    // The NAME=value pairs from the last start output, read by host(), password() and start().
    QHash<QString, QString> FVars;
};

} // namespace

// QTest runs each private slot as a test. A slot named X_data supplies the rows for slot X, and
// QFETCH reads the current row's columns.
class TestMain : public QObject {
    Q_OBJECT

private slots:
    void commandTableDrivesMenusAndSideBar();
    void viewRights_data();
    void viewRights();
    void screenRights_data();
    void screenRights();
    void sameCommandLeavesTheScreen();
    void switchingAsksAboutUnsavedChanges_data();
    void switchingAsksAboutUnsavedChanges();
    void pendingStateFollowsEditsUntilSaveOrCancel();
    void closeIsRefusedWithUnsavedChanges();
    void exitAndReconnectAskTheCloseQuestion_data();
    void exitAndReconnectAskTheCloseQuestion();
    void changePasswordAppliesTheNewUsersRights();
    void anotherUserClosesTheOpenScreen_data();
    void anotherUserClosesTheOpenScreen();
    void rightsThatCannotBeReadLeaveNoRecordCommands();
    void boundFieldsFollowTheRights_data();
    void boundFieldsFollowTheRights();
    void sitesFollowTheSetupViewRight_data();
    void sitesFollowTheSetupViewRight();
    void reconnectingLogsOnToTheNewDatabase_data();
    void reconnectingLogsOnToTheNewDatabase();
    void anotherServerDatabaseIsConnectedOrNotConfigured_data();
    void anotherServerDatabaseIsConnectedOrNotConfigured();
    void placementIsSavedAndRestored();
    void screenMenuOnlyWithCommands_data();
    void screenMenuOnlyWithCommands();
    void sideBarShowsTheOpenScreen_data();
    void sideBarShowsTheOpenScreen();
    void rolesColumnsShowTheirContent_data();
    void rolesColumnsShowTheirContent();
    void reprintGridsTakeTheirSpace();
    void startSaysWhyADatabaseCannotBeUsed_data();
    void startSaysWhyADatabaseCannotBeUsed();
    void lostServerIsSaidInWords_data();
    void lostServerIsSaidInWords();
    void unwritableDatabaseIsSaidInWords_data();
    void unwritableDatabaseIsSaidInWords();
};

void TestMain::commandTableDrivesMenusAndSideBar()
{
    DmFixture f;
    TFmMain main;
    // The table holds 17 commands, and index 5 is the reprint command; the menu and side-bar
    // checks below depend on this order.
    QCOMPARE(int(Commands().size()), 17);
    QCOMPARE(Commands()[5].name, QStringLiteral("obReprint"));
    // The caption stores a doubled ampersand, which Qt menus show as one literal '&'. shownCaption
    // and the tool tip give the single-ampersand form.
    QCOMPARE(Commands()[5].caption, QStringLiteral("Print && Reprint Purchase Orders"));
    QCOMPARE(Commands()[5].shownCaption(), QStringLiteral("Print & Reprint Purchase Orders"));
    QCOMPARE(main.CommandAction("obReprint")->toolTip(),
             QStringLiteral("Print & Reprint Purchase Orders"));
    QVERIFY(FindCommand("obImportVen")->hint.isEmpty());
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&File", "&Main", "M&aintenance", "A&bout"}));
    QStringList maintenance;
    // Menu index 2 is Maintenance, per the title check above. Separators are written as "-" and
    // the other entries by their objectName, which is the command name.
    for (QAction *a : main.menuBar()->actions()[2]->menu()->actions())
        maintenance << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(maintenance, (QStringList{"obAccountCodes", "obJobCodes", "obVatRate", "-", "obRoles",
                                       "obUsers", "-", "obSetup", "obSites"}));
    // The side bar has one list per group, found by the object name "SideBar_<group>". The Main
    // group lists 7 commands, with the reprint command second.
    auto *main1 = main.findChild<QListWidget *>("SideBar_Main");
    QVERIFY(main1);
    QCOMPARE(main1->count(), 7);
    QCOMPARE(main1->item(1)->text(), QStringLiteral("Print & Reprint Purchase Orders"));
    // A command is offered, in the menu and the side bar, once its screen exists.
    QVERIFY(main.CommandAction("obPOP")->isEnabled());
    QVERIFY(main1->item(0)->flags() & Qt::ItemIsEnabled);
    QVERIFY(main.CommandAction("obRoles")->isEnabled());
}

void TestMain::viewRights_data()
{
    QTest::addColumn<QVariant>("view");
    QTest::addColumn<bool>("enabled");
    // With a row present, only an exact upper-case "T" enables the command: lower-case "t"
    // disables it just as "F" does. With no row at all, the command stays enabled.
    QTest::newRow("T") << QVariant("T") << true;
    QTest::newRow("no row leaves it enabled") << QVariant() << true;
    QTest::newRow("F") << QVariant("F") << false;
    QTest::newRow("lower-case t") << QVariant("t") << false;
}

void TestMain::viewRights()
{
    QFETCH(QVariant, view);
    QFETCH(bool, enabled);
    DmFixture f;
    setPermission(f, "obRoles", view);
    TFmMain main;
    // The rights are applied by this explicit call after construction; the check then covers both
    // the action and the side-bar item.
    main.ApplyViewPermissions();
    QCOMPARE(main.CommandAction("obRoles")->isEnabled(), enabled);
    auto *maintenance = main.findChild<QListWidget *>("SideBar_Maintenance");
    QListWidgetItem *roles = maintenance->item(5);
    // The role check guards against index 5 pointing at some other command if the list's order
    // changes.
    QCOMPARE(roles->data(Qt::UserRole).toString(), QStringLiteral("obRoles"));
    QCOMPARE(bool(roles->flags() & Qt::ItemIsEnabled), enabled);
    // Reading the rights must not leave the global transaction running.
    QVERIFY(!f.dm->TGlobal.active());
}

void TestMain::screenRights_data()
{
    QTest::addColumn<QVariant>("update");
    QTest::addColumn<QVariant>("insert");
    QTest::addColumn<QVariant>("del");
    // Each row's expected letters come from the rights: any row whose modify right is not "T"
    // hides all four actions, even when add and delete are "T". Lower-case "f" for delete still
    // hides Delete.
    QTest::addColumn<QString>("shown"); // which of Add, Delete, Save, Cancel stay
    QTest::newRow("full rights") << QVariant("T") << QVariant("T") << QVariant("T") << "ADSC";
    QTest::newRow("no modify hides all four")
        << QVariant("F") << QVariant("T") << QVariant("T") << "";
    QTest::newRow("modify without add") << QVariant("T") << QVariant("F") << QVariant("T") << "DSC";
    QTest::newRow("modify without delete")
        << QVariant("T") << QVariant("T") << QVariant("f") << "ASC";
    QTest::newRow("no row") << QVariant() << QVariant() << QVariant() << "";
}

void TestMain::screenRights()
{
    QFETCH(QVariant, update);
    QFETCH(QVariant, insert);
    QFETCH(QVariant, del);
    QFETCH(QString, shown);
    DmFixture f;
    // The view right is "T" whenever a row is written. The row is skipped only when update is
    // invalid, which is what the "no row" case needs.
    setPermission(f, "obTest", update.isValid() ? QVariant("T") : QVariant(), update, insert, del);
    TFmMain main;
    main.show();
    main.OpenScreen(testCommand("obTest", "FmTest"));
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    // The screen takes its permission name from the command name.
    QCOMPARE(screen->FPermissionName, QStringLiteral("obTest"));
    QString got;
    if (actionShown(screen->baAdd))
        got += 'A';
    if (actionShown(screen->baDelete))
        got += 'D';
    if (actionShown(screen->baSave))
        got += 'S';
    if (actionShown(screen->baCancel))
        got += 'C';
    QCOMPARE(got, shown);
    // The user never sees commands the rights take away.
    QCOMPARE(static_cast<TFmTest *>(screen)->shownWithCommands, shown);
}

void TestMain::sameCommandLeavesTheScreen()
{
    DmFixture f;
    setPermission(f, "obTest", "T");
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    // A QPointer becomes null if the first screen is deleted. The comparison below therefore also
    // catches a screen that was closed and recreated, not only one that was replaced.
    QPointer<TFmBaseChild> first = main.CurrentScreen();
    main.OpenScreen(testCommand("obTest", "FMTEST")); // the letter case does not matter
    QCOMPARE(main.CurrentScreen(), first.data());
    // The screen's menu is merged before "&About", once.
    QStringList menus;
    // After two opens, the screen's "&Object" menu must appear exactly once, between the main
    // window's own menus and "A&bout".
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&File", "&Main", "M&aintenance", "&Object", "A&bout"}));
}

void TestMain::switchingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("switched");
    // Cancel leaves the edited screen in place; OK drops the unsaved row and opens the other
    // screen.
    QTest::newRow("Cancel keeps the screen") << MsgButton::Cancel << false;
    QTest::newRow("OK discards and switches") << MsgButton::Ok << true;
}

void TestMain::switchingAsksAboutUnsavedChanges()
{
    QFETCH(MsgButton, answer);
    QFETCH(bool, switched);
    DmFixture f;
    setPermission(f, "obTest", "T");
    ScriptedSeam seam;
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    // Add followed by a field value gives the screen unsaved work, so the switch has to ask first.
    screen->baAdd->trigger();
    screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");
    QVERIFY(screen->FModified);
    // The switch must show exactly this confirmation, which is answered with the row's button.
    seam.expect(MsgType::Confirmation,
                "Data was not saved. You will loose any changes.\nPress Cancel to cancel close "
                "and save\nor OK to continue and discard changes.",
                answer);
    main.OpenScreen(testCommand("obOther", "FmOther"));
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(main.CurrentFormName(),
             switched ? QStringLiteral("FmOther") : QStringLiteral("FmTest"));
    // Neither answer stores anything: discarding drops the row, and keeping it leaves the row
    // unsaved.
    QCOMPARE(f.count("select count(*) from vendors"), 0);
    // When the switch is refused, the typed value must still be in the open screen's row.
    if (!switched)
        QCOMPARE(
            static_cast<TFmTest *>(main.CurrentScreen())->data->FieldByName("v_name").AsString(),
            QStringLiteral("Unsaved vendor"));
}

void TestMain::pendingStateFollowsEditsUntilSaveOrCancel()
{
    DmFixture f;
    setPermission(f, "obTest", "T");
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    // A freshly opened screen has no pending work, so its Save button starts disabled.
    QVERIFY(!screen->FModified);
    QVERIFY(!screen->bSave->isEnabled());
    // Add then Cancel: unmodified, Save and Cancel buttons off.
    screen->baAdd->trigger();
    QVERIFY(screen->FModified);
    QVERIFY(screen->bSave->isEnabled());
    // The status pane shows the data set's state: "Insert" after Add and "Browse" after Cancel.
    QCOMPARE(main.StatusPane()->text(), QStringLiteral("Insert"));
    screen->baCancel->trigger();
    QVERIFY(!screen->FModified);
    QVERIFY(!screen->bSave->isEnabled() && !screen->bCancel->isEnabled());
    QCOMPARE(main.StatusPane()->text(), QStringLiteral("Browse"));
    // An edit posted back to browse leaves the screen modified until Save or Cancel.
    screen->data->Append();
    screen->data->Post();
    QCOMPARE(screen->data->GetState(), TData::State::Browse);
    QVERIFY(screen->FModified);
    QVERIFY(screen->bSave->isEnabled());
    // Triggering the Save action is what clears the modified state.
    screen->baSave->trigger();
    QVERIFY(!screen->FModified);
    // The shortcuts are the record commands'.
    QCOMPARE(screen->baSave->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(screen->baCancel->shortcut(), QKeySequence(Qt::Key_F12));
    // The shortcuts belong to the record actions: Save is F9, Cancel is F12 and Add is
    // Ctrl+Insert.
    QCOMPARE(screen->baAdd->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QCOMPARE(screen->baAdd->text(), QStringLiteral("&Add New Reocrd"));
}

void TestMain::closeIsRefusedWithUnsavedChanges()
{
    DmFixture f;
    setPermission(f, "obTest", "T");
    ScriptedSeam seam;
    TFmMain main;
    main.show();
    main.OpenScreen(testCommand("obTest", "FmTest"));
    main.CurrentScreen()->baAdd->trigger();
    // While a row is pending, a plain close is refused with this information message, and the
    // window stays up.
    seam.expect(MsgType::Information,
                "Cannot close application. Please save or cancel all pending\ndata on the current "
                "form before shutting down Tavermoss.");
    // QWidget::close returns false when the close event was ignored.
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    QVERIFY(seam.allExpectedShown());
    // Exit ends it even so once the user lets the unsaved row go.
    seam.expect(MsgType::Confirmation,
                "Data was not saved. You will loose any changes.\nPress Cancel to cancel close "
                "and save\nor OK to continue and discard changes.",
                MsgButton::Ok);
    // The Exit handler asks the discard question instead of refusing; OK lets it hide the main
    // window.
    main.Exit1Click();
    QVERIFY(!main.isVisible());
    // The screen is closed explicitly so that it goes away before the vendor count is checked; the
    // discarded row must not have been stored.
    main.CloseCurrentScreen();
    QCOMPARE(f.count("select count(*) from vendors"), 0);
}

void TestMain::exitAndReconnectAskTheCloseQuestion_data()
{
    QTest::addColumn<QString>("command"); // "exit" (the handler), "quit" (the command that
                                          // Ctrl+Q also triggers) or "database"
    QTest::addColumn<MsgButton>("answer");
    QTest::newRow("Exit, Cancel keeps the screen") << "exit" << MsgButton::Cancel;
    QTest::newRow("Exit, OK discards and ends") << "exit" << MsgButton::Ok;
    QTest::newRow("Exit command (Ctrl+Q), Cancel keeps the screen") << "quit" << MsgButton::Cancel;
    // For the database case, only Cancel has a row: it must restore the old setup and keep the
    // session.
    QTest::newRow("another database, Cancel keeps the screen") << "database" << MsgButton::Cancel;
}

void TestMain::exitAndReconnectAskTheCloseQuestion()
{
    QFETCH(QString, command);
    QFETCH(MsgButton, answer);
    DmFixture f;
    setPermission(f, "obTest", "T");
    ScriptedSeam seam;
    TFmMain main;
    main.show();
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    screen->baAdd->trigger();
    screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");
    // Saved so the Cancel case can check that the database path is put back afterwards.
    const QString before = Config().DBPath();
    // Local mode, so the setup path below takes the form of a plain file path.
    ModeFolder local(true);
    if (command == "database") {
        // The setup dialog hook writes a new path and reports the dialog as accepted.
        DM->DatabaseSetupDialog = [](bool) {
            Config().SetDBPath(QStringLiteral("/elsewhere/other.fdb"));
            return true;
        };
        // The expected order for "database" is: first the configuration-changed question, answered
        // Yes, then the discard question.
        seam.expect(MsgType::Confirmation,
                    "Database Configuation Changed.\nConnect to Database /elsewhere/other.fdb now?",
                    MsgButton::Yes);
    }
    seam.expect(MsgType::Confirmation,
                "Data was not saved. You will loose any changes.\nPress Cancel to cancel close "
                "and save\nor OK to continue and discard changes.",
                answer);
    // If the discard question is cancelled, the database switch is called off with an information
    // message that names the old path and the path that was chosen.
    if (command == "database" && answer == MsgButton::Cancel)
        seam.expect(MsgType::Information,
                    QStringLiteral("Tavermoss stays connected to the database %1.\nThe database "
                                   "setup was put back as it was; choose /elsewhere/other.fdb "
                                   "again when you want to connect to it.")
                        .arg(before));
    if (command == "exit")
        main.Exit1Click();
    else if (command == "quit")
        main.findChild<QAction *>("Exit1")->trigger();
    else
        main.DatabaseSetup1Click();
    QVERIFY(seam.allExpectedShown());
    // Cancel must leave everything in place: the window, the same screen, its modified state, the
    // typed name, the connection and the original database path.
    if (answer == MsgButton::Cancel) {
        QVERIFY(main.isVisible());
        QCOMPARE(main.CurrentScreen(), screen);
        QVERIFY(screen->FModified);
        QCOMPARE(screen->data->FieldByName("v_name").AsString(), QStringLiteral("Unsaved vendor"));
        QVERIFY(DM->DB.connected());
        QCOMPARE(Config().DBPath(), before);
    } else {
        QVERIFY(!main.isVisible());
    }
    main.CloseCurrentScreen();
    QCOMPARE(f.count("select count(*) from vendors"), 0);
}

void TestMain::changePasswordAppliesTheNewUsersRights()
{
    DmFixture f;
    {
        // A second user whose role may not see the roles screen.
        fb::TransactionScope scope(f.dm->DB);
        TSimpleData q(&f.dm->DB, &scope.transaction());
        // Role 2 has view "F" on obRoles, so after the switch the roles command must turn
        // disabled.
        q.Prepare("insert into roles (r_id, r_name) values (2, 'Clerk')", {}, {});
        q.Execute();
        q.Prepare("insert into permissions (p_id, p_role_id, p_name, p_can_view) "
                  "values (gen_id(p_id, 1), 2, 'obRoles', 'F')",
                  {}, {});
        q.Execute();
        q.Prepare("insert into users (u_id, u_role_id, u_name, u_user_name) "
                  "values (2, 2, 'Clerk', 'clerk')",
                  {}, {});
        q.Execute();
        scope.commit();
    }
    TFmMain main;
    main.ApplyViewPermissions();
    // Before the logon, user 1's role has no row for obRoles, so the command is enabled.
    QVERIFY(main.CommandAction("obRoles")->isEnabled());
    // The logon hook accepts and reports user 2, as the logon dialog would.
    f.dm->LogonDialog = [](bool, qint64 &userId) {
        userId = 2;
        return true;
    };
    main.ChangePassword1Click();
    QCOMPARE(f.dm->UserId, 2);
    // The new user's rights are applied at once, without a restart.
    QVERIFY(!main.CommandAction("obRoles")->isEnabled());
    // A cancelled logon changes nothing.
    f.dm->LogonDialog = [](bool, qint64 &) { return false; };
    main.ChangePassword1Click();
    QCOMPARE(f.dm->UserId, 2);
}

void TestMain::anotherUserClosesTheOpenScreen_data()
{
    QTest::addColumn<qint64>("nextUser");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<MsgButton>("answer"); // to the close question, when asked
    QTest::addColumn<bool>("closed");
    QTest::addColumn<qint64>("loggedOn"); // afterwards
    // The rows cover the whole decision. The same user keeps the screen even with pending work.
    // Another user closes it: with no question when nothing is pending, with the discard question
    // otherwise. Cancel at that question refuses the new logon, leaving user 1.
    QTest::newRow("same user keeps the screen")
        << qint64(1) << true << MsgButton::None << false << qint64(1);
    QTest::newRow("another user: closed")
        << qint64(2) << false << MsgButton::None << true << qint64(2);
    QTest::newRow("another user, unsaved work discarded")
        << qint64(2) << true << MsgButton::Ok << true << qint64(2);
    QTest::newRow("another user refused at the close question")
        << qint64(2) << true << MsgButton::Cancel << false << qint64(1);
}

void TestMain::anotherUserClosesTheOpenScreen()
{
    QFETCH(qint64, nextUser);
    QFETCH(bool, pending);
    QFETCH(MsgButton, answer);
    QFETCH(bool, closed);
    QFETCH(qint64, loggedOn);
    DmFixture f;
    setPermission(f, "obTest", "T");
    addClerk(f);
    // The clerk may not see the user maintenance.
    setPermission(f, "obUsers", "F", "F", "F", "F", 2);
    // The last login starts as "Super", the name the hook below writes for user 1.
    Config().SetLastLogin("Super");
    ScriptedSeam seam;
    TFmMain main;
    main.ApplyViewPermissions();
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    if (pending) {
        screen->baAdd->trigger();
        screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");
    }
    // The discard question is expected only in the rows that have an answer for it; the others
    // must show no question at all.
    if (answer != MsgButton::None)
        seam.expect(MsgType::Confirmation,
                    "Data was not saved. You will loose any changes.\nPress Cancel to cancel "
                    "close and save\nor OK to continue and discard changes.",
                    answer);
    if (answer == MsgButton::Cancel)
        seam.expect(MsgType::Information, "clerk was not logged on: the screen stays open, as it "
                                          "was, for the user logged on before.");
    // The hook writes the last login before it returns, as the real dialog does. In the refused
    // row it writes "clerk", and the check below expects "Super" again, so the refusal has to
    // restore it.
    f.dm->LogonDialog = [nextUser](bool, qint64 &userId) {
        // As the dialog does on every accepted logon.
        Config().SetLastLogin(nextUser == 2 ? "clerk" : "Super");
        userId = nextUser;
        return true;
    };
    main.ChangePassword1Click();
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(f.dm->UserId, loggedOn);
    QCOMPARE(Config().LastLogin(), QString(loggedOn == 2 ? "clerk" : "Super"));
    // obUsers is enabled exactly when user 1's rights are in force.
    QCOMPARE(main.CommandAction("obUsers")->isEnabled(), loggedOn == 1);
    if (closed) {
        QVERIFY(!main.CurrentScreen());
        return;
    }
    // Kept: the screen of the user still logged on, with his rights and what he typed.
    QCOMPARE(main.CurrentScreen(), screen);
    // The kept screen keeps user 1's full rights: all four record actions and a writable data
    // source.
    QCOMPARE(recordCommands(screen), QString("ADSC"));
    QVERIFY(screen->GetDataSource()->CanWrite());
    QCOMPARE(screen->FModified, pending);
    if (pending)
        QCOMPARE(screen->data->FieldByName("v_name").AsString(), QString("Unsaved vendor"));
}

void TestMain::rightsThatCannotBeReadLeaveNoRecordCommands()
{
    DmFixture f;
    TFmMain main;
    main.show();
    // A name longer than the permission column cannot even be looked up: the server
    // refuses the statement.
    const QString name = QStringLiteral("ob") + QString(60, u'X');
    // The failed lookup reaches the caller as an exception, but the screen has already been
    // created.
    QVERIFY_THROWS_EXCEPTION(std::exception, main.OpenScreen(testCommand(name, "FmTest")));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    // The screen stays open and visible, yet it shows no record commands and its data source is
    // read-only. Rights that cannot be read therefore grant nothing.
    QCOMPARE(screen->shownWithCommands, QString());
    QCOMPARE(recordCommands(screen), QString());
    QVERIFY(!screen->GetDataSource()->CanWrite());
    // The failure must not leave the global transaction running.
    QVERIFY(!f.dm->TGlobal.active());
}

void TestMain::boundFieldsFollowTheRights_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("newRow"); // else a stored row is shown
    QTest::addColumn<bool>("writable");
    // A stored row is writable only with the modify right. A new row needs both modify and add:
    // either one alone leaves the field read-only.
    QTest::newRow("stored row, modify") << "T"
                                        << "F" << false << true;
    QTest::newRow("stored row, view only") << "F"
                                           << "T" << false << false;
    QTest::newRow("new row, modify and add") << "T"
                                             << "T" << true << true;
    QTest::newRow("new row, modify without add") << "T"
                                                 << "F" << true << false;
    QTest::newRow("new row, add without modify") << "F"
                                                 << "T" << true << false;
}

void TestMain::boundFieldsFollowTheRights()
{
    QFETCH(QString, update);
    QFETCH(QString, insert);
    QFETCH(bool, newRow);
    QFETCH(bool, writable);
    DmFixture f;
    // The view right is "T", modify and add come from the row, and delete keeps its default of
    // "T".
    setPermission(f, "obTest", "T", update, insert);
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Stored')");
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    // The bound edit is created after the screen opened. It takes its read-only state from the
    // screen's data source, so the rights reach controls added later as well.
    auto *name = new kit::TDBEdit(screen->GroupBox1);
    name->setDataSource(screen->GetDataSource());
    name->setDataField("v_name");
    // A screen that starts with a new row, as order entry does.
    if (newRow)
        screen->data->Append();
    QCOMPARE(name->isReadOnly(), !writable);
    QTest::keyClicks(name, "X");
    // The expected text has "X" only when the field is writable. Examples: a stored row with
    // modify gives "StoredX"; a new row with add but no modify gives "".
    QCOMPARE(name->text(), QString(newRow ? "" : "Stored") + (writable ? "X" : ""));
    // For a stored row, typing marks the screen modified only when the edit accepted the key.
    if (!newRow)
        QCOMPARE(screen->FModified, writable);
    // Given the rights, the field takes edits again.
    setPermission(f, "obTest", "T");
    // ApplyPermissions can be called again on an open screen: after full rights are written, the
    // same edit becomes writable.
    screen->ApplyPermissions("obTest");
    QVERIFY(!name->isReadOnly());
}

void TestMain::sitesFollowTheSetupViewRight_data()
{
    QTest::addColumn<QVariant>("view");
    QTest::newRow("T") << QVariant("T");
    QTest::newRow("F") << QVariant("F");
    QTest::newRow("no row") << QVariant();
}

void TestMain::sitesFollowTheSetupViewRight()
{
    QFETCH(QVariant, view);
    DmFixture f;
    setPermission(f, "obSetup", view);
    TFmMain main;
    main.ApplyViewPermissions();
    const bool enabled = main.CommandAction("obSetup")->isEnabled();
    // The obSetup action is disabled only by an explicit "F"; a missing row, an invalid QVariant,
    // compares unequal to "F" and leaves it enabled.
    QCOMPARE(enabled, view != QVariant("F"));
    // Sites has no right of its own here: it follows whatever obSetup got.
    QCOMPARE(main.CommandAction("obSites")->isEnabled(), enabled);
    auto *maintenance = main.findChild<QListWidget *>("SideBar_Maintenance");
    // Sites is the last maintenance side-bar item, and the role check guards that assumption.
    QListWidgetItem *sites = maintenance->item(maintenance->count() - 1);
    QCOMPARE(sites->data(Qt::UserRole).toString(), QStringLiteral("obSites"));
    QCOMPARE(bool(sites->flags() & Qt::ItemIsEnabled), enabled);
}

void TestMain::reconnectingLogsOnToTheNewDatabase_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("logon accepted") << true;
    QTest::newRow("logon refused") << false;
}

void TestMain::reconnectingLogsOnToTheNewDatabase()
{
    QFETCH(bool, accepted);
    DmFixture f;
    // Local mode, so the setup hook below switches by file path alone.
    ModeFolder local(true);
    TestDatabase other;
    {
        fb::TransactionScope scope(other.db());
        TSimpleData q(&other.db(), &scope.transaction());
        // User 7 exists only in the other database, so the logon hook's id is one that the new
        // database knows.
        q.Prepare("insert into users (u_id, u_role_id, u_name, u_user_name) "
                  "values (7, 1, 'Other', 'other')",
                  {}, {});
        q.Execute();
        scope.commit();
    }
    Config().SetDBPath(f.database.path());
    ScriptedSeam seam;
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    // The setup hook moves the path to the other database once and refuses when the path is
    // already there.
    f.dm->DatabaseSetupDialog = [&other](bool) {
        if (Config().DBPath() == other.path())
            return false;
        Config().SetDBPath(other.path());
        return true;
    };
    int logons = 0;
    // Counts the logons and reports user 7. The row decides whether that logon is accepted.
    f.dm->LogonDialog = [&](bool, qint64 &userId) {
        ++logons;
        userId = 7;
        return accepted;
    };
    seam.expect(MsgType::Confirmation,
                QStringLiteral("Database Configuation Changed.\nConnect to Database %1 now?")
                    .arg(other.path()),
                MsgButton::Yes);
    main.DatabaseSetup1Click();
    QVERIFY(seam.allExpectedShown());
    // Moving to another database asks for exactly one logon.
    QCOMPARE(logons, 1);
    // The open screen is closed in both rows, since it belonged to the old database.
    QVERIFY(!main.CurrentScreen());
    // The id of the old database's user means nothing here: only the logon sets one.
    QCOMPARE(f.dm->UserId, accepted ? qint64(7) : qint64(0));
}

void TestMain::anotherServerDatabaseIsConnectedOrNotConfigured_data()
{
    QTest::addColumn<MsgButton>("answer"); // to "Connect to Database ... now?"
    QTest::addColumn<bool>("pending");     // unsaved work on the open screen
    QTest::addColumn<MsgButton>("close");  // answer to its close question
    // The connection moves only when the reconnect question gets Yes and the close question, if
    // any, is not cancelled. Otherwise the old database, and the configuration pointing to it,
    // must both remain.
    QTest::newRow("Yes: the other database") << MsgButton::Yes << false << MsgButton::None;
    QTest::newRow("No: the old one, as configured") << MsgButton::No << false << MsgButton::None;
    QTest::newRow("Yes, then the screen kept: the old one")
        << MsgButton::Yes << true << MsgButton::Cancel;
}

// Two databases of one server, told apart by their alias alone.
void TestMain::anotherServerDatabaseIsConnectedOrNotConfigured()
{
    QFETCH(MsgButton, answer);
    QFETCH(bool, pending);
    QFETCH(MsgButton, close);
    DmFixture f;
    // Client/server mode, so the setup dialog hook receives true and the alias picks the database.
    ModeFolder clientServer(false);
    TestDatabase first(DatabasePlace::Server);
    TestDatabase other(DatabasePlace::Server);
    {
        fb::TransactionScope scope(other.db());
        TSimpleData q(&other.db(), &scope.transaction());
        q.Prepare("insert into users (u_id, u_role_id, u_name, u_user_name) "
                  "values (7, 1, 'Other', 'other')",
                  {}, {});
        q.Execute();
        scope.commit();
    }
    const TestDatabase::Server server = TestDatabase::server();
    // Takes the second colon-separated field of a database path, e.g. "h:a" gives "a". That field
    // is what tells the two databases on the one server apart.
    const auto alias = [](const TestDatabase &d) { return d.path().section(u':', 1); };
    Config().SetDBPath(server.host);
    Config().SetDBPort(server.port);
    Config().SetDBAlias(alias(first));
    Config().SetDBUser(first.user());
    Config().SetDBPassword(first.password());
    Config().SetDBRole(first.role());
    // The database name built from host, port and alias must equal the first database's path. That
    // is what makes the later comparisons meaningful.
    const QString firstName = Config().DatabaseName();
    QCOMPARE(firstName, first.path());
    // The session moves to the first server database, and user 1 is set as logged on there.
    QVERIFY(f.dm->Reconnect());
    f.dm->UserId = 1;
    // The server keeps a database that is still attached: the data module lets go first.
    const auto detach = qScopeGuard([&f] { f.dm->DB.disconnect(); });
    setPermission(f, "obTest", "T");
    ScriptedSeam seam;
    TFmMain main;
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    if (pending) {
        screen->baAdd->trigger();
        screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");
    }
    // The dialog's alias box is all that changes, as after its connection test.
    f.dm->DatabaseSetupDialog = [&](bool isClientServer) {
        // In any other mode the hook refuses, so the test also checks which mode the setup is
        // called in.
        if (!isClientServer)
            return false;
        Config().SetDBAlias(alias(other));
        return true;
    };
    int logons = 0;
    f.dm->LogonDialog = [&logons](bool, qint64 &userId) {
        ++logons;
        userId = 7;
        return true;
    };
    seam.expect(MsgType::Confirmation,
                QStringLiteral("Database Configuation Changed.\nConnect to Database %1 now?")
                    .arg(other.path()),
                answer);
    if (close != MsgButton::None)
        seam.expect(MsgType::Confirmation,
                    "Data was not saved. You will loose any changes.\nPress Cancel to cancel "
                    "close and save\nor OK to continue and discard changes.",
                    close);
    // Computed once and used by every check that follows.
    const bool moved = answer == MsgButton::Yes && close != MsgButton::Cancel;
    // A refused move shows an information message naming the database still in use and the one
    // that was chosen.
    if (!moved)
        seam.expect(MsgType::Information,
                    QStringLiteral("Tavermoss stays connected to the database %1.\nThe database "
                                   "setup was put back as it was; choose %2 again when you want "
                                   "to connect to it.")
                        .arg(first.path(), other.path()));
    main.DatabaseSetup1Click();
    QVERIFY(seam.allExpectedShown());
    // Where the program works and where the configuration sends the next start are one.
    QCOMPARE(Config().DatabaseName(), moved ? other.path() : first.path());
    QCOMPARE(Config().DBAlias(), alias(moved ? other : first));
    fb::TransactionScope scope(f.dm->DB);
    fb::Statement user(f.dm->DB, QStringLiteral("select count(*) from users where u_id = 7"));
    user.openCursor(scope.transaction());
    QVERIFY(user.fetchNext());
    // User 7 exists only in the other database, so a count of 1 proves the live connection moved.
    QCOMPARE(user.column(0).toInt64(), moved ? 1 : 0);
    user.closeCursor();
    QCOMPARE(logons, moved ? 1 : 0);
    // Without a move, the user id stays 1 and no logon is asked for.
    QCOMPARE(f.dm->UserId, moved ? qint64(7) : qint64(1));
    QCOMPARE(main.CurrentScreen(), moved ? nullptr : screen);
}

void TestMain::placementIsSavedAndRestored()
{
    DmFixture f;
    // Start logs on through this hook as user 1.
    f.dm->LogonDialog = [](bool, qint64 &userId) {
        userId = 1;
        return true;
    };
    Config().SetDBPath(f.database.path());
    // The primary screen's available area, without panels; this is the area the placement must fit
    // into.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TFmMain main;
        QVERIFY(main.Start()); // Width 0, the first run: maximised in the free area
        QVERIFY(main.isMaximized());
        QCOMPARE(main.geometry(), available);
        // showNormal comes before setGeometry, so the geometry set is the normal one that gets
        // saved, not the maximised one.
        main.showNormal();
        main.setGeometry(40, 50, 700, 500);
    } // destroyed: the placement is written
    QCOMPARE(Config().Width(), 700);
    QCOMPARE(Config().Height(), 500);
    {
        // The second start finds a saved width, so it restores the exact normal placement instead
        // of maximising.
        TFmMain again;
        QVERIFY(again.Start());
        QVERIFY(!again.isMaximized());
        QCOMPARE(again.geometry(), QRect(40, 50, 700, 500));
    }
    // A placement kept from a larger display comes back inside this one.
    Config().SetWidth(available.width() + 600);
    Config().SetHeight(available.height() + 400);
    Config().SetLeft(-300);
    TFmMain larger;
    QVERIFY(larger.Start());
    // The failure message reports the actual position and size.
    QVERIFY2(available.contains(larger.geometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                   .arg(larger.x())
                                                                   .arg(larger.y())
                                                                   .arg(larger.width())
                                                                   .arg(larger.height())));
}

void TestMain::screenMenuOnlyWithCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("update"); // the role's modify right on it
    QTest::addColumn<QString>("menu");   // empty: none merged
    // The expected menu is the title of the screen's own merged menu, or empty when nothing may be
    // merged. A view-only role on roles hides every record command, and with them the "&Roles"
    // menu.
    QTest::newRow("reports: no record commands, none of its own") << "opReports"
                                                                  << "T"
                                                                  << "";
    QTest::newRow("vendor import: its import commands") << "obImportVen"
                                                        << "T"
                                                        << "&Import";
    QTest::newRow("roles, with the right to modify") << "obRoles"
                                                     << "T"
                                                     << "&Roles";
    QTest::newRow("roles, view only: every record command hidden") << "obRoles"
                                                                   << "F"
                                                                   << "";
}

// A screen without menu entries adds no menu to the main window.
void TestMain::screenMenuOnlyWithCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, update);
    QFETCH(QString, menu);
    DmFixture f;
    ScriptedSeam seam;
    // The view right is "T", and the row gives the modify right; add and delete keep their
    // defaults.
    setPermission(f, command, "T", update);
    TFmMain main;
    // Opens the command by name, so the real screen from the command table is built, not the test
    // screen.
    main.OpenScreen(command);
    QVERIFY(main.CurrentScreen());
    QStringList expected{"&File", "&Main", "M&aintenance", "A&bout"};
    // A merged menu goes in at index 3, just before "A&bout".
    if (!menu.isEmpty())
        expected.insert(3, menu);
    QCOMPARE(menuTitles(main), expected);
    // Closing the screen takes away what it added, and nothing else.
    main.CloseCurrentScreen();
    QCOMPARE(menuTitles(main), (QStringList{"&File", "&Main", "M&aintenance", "A&bout"}));
}

void TestMain::sideBarShowsTheOpenScreen_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<QString>("selected");
    QTest::newRow("close question cancelled") << MsgButton::Cancel << "obRoles";
    QTest::newRow("close question answered OK") << MsgButton::Ok << "obVendors";
}

void TestMain::sideBarShowsTheOpenScreen()
{
    QFETCH(MsgButton, answer);
    QFETCH(QString, selected);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    showLarge(main);
    auto *list = main.findChild<QListWidget *>("SideBar_Maintenance");
    QVERIFY(list);
    // Brings the Maintenance page of the side bar to the front, so its items have a visible
    // rectangle that can be clicked.
    main.findChild<QToolBox *>("dxSideBar1")->setCurrentWidget(list);
    // Finds an item by the command name stored in its UserRole, not by its row, so the test does
    // not depend on the item order.
    const auto itemOf = [list](const QString &name) -> QListWidgetItem * {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name)
                return list->item(i);
        return nullptr;
    };
    // Clicks the centre of the item's visual rectangle in the list's viewport, as a user's mouse
    // click would.
    const auto click = [list, &itemOf](const QString &name) {
        QListWidgetItem *item = itemOf(name);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(item).center());
    };
    // Lists the selected command names, then "current <name>" for the current item. One open
    // screen therefore gives two entries, and no open screen gives an empty list.
    const auto shown = [list]() -> QStringList {
        QStringList names;
        for (QListWidgetItem *item : list->selectedItems())
            names << item->data(Qt::UserRole).toString();
        if (list->currentItem())
            names << "current " + list->currentItem()->data(Qt::UserRole).toString();
        return names;
    };

    click("obRoles");
    QCOMPARE(main.CurrentFormName(), QStringLiteral("FmRoles"));
    QCOMPARE(shown(), (QStringList{"obRoles", "current obRoles"}));
    // Add leaves the roles screen with pending work, so clicking another item must ask the close
    // question.
    main.CurrentScreen()->baAdd->trigger();
    QVERIFY(main.CurrentScreen()->FModified);
    // Only the start of the confirmation text is matched here.
    seam.expectPrefix(MsgType::Confirmation, "Data was not saved.", answer);
    click("obVendors");
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(main.CurrentFormName(),
             answer == MsgButton::Ok ? QStringLiteral("FmVendor") : QStringLiteral("FmRoles"));
    // The side-bar selection follows the screen that is actually open. After Cancel it returns to
    // obRoles, not to the item that was clicked.
    QCOMPARE(shown(), (QStringList{selected, "current " + selected}));

    // A screen opened from the menu is shown there too; with none open, nothing is.
    if (answer == MsgButton::Cancel)
        main.CurrentScreen()->baCancel->trigger();
    main.CommandAction("obVatRate")->trigger();
    QCOMPARE(shown(), (QStringList{"obVatRate", "current obVatRate"}));
    main.CloseCurrentScreen();
    // With no screen open, nothing is selected and no item is current.
    QCOMPARE(shown(), QStringList());
}

void TestMain::rolesColumnsShowTheirContent_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1400 x 1000") << QSize(1400, 1000);
    QTest::newRow("1000 x 700") << QSize(1000, 700);
}

// The roles grid's columns are as wide as what they show, so that the two "Search
// for ..." rows read in full, in a smaller window too (which then scrolls).
void TestMain::rolesColumnsShowTheirContent()
{
    QFETCH(QSize, window);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    showLarge(main, window);
    main.OpenScreen("obRoles");
    auto *roles = qobject_cast<TFmRoles *>(main.CurrentScreen());
    QVERIFY(roles);
    QTreeView *grid = roles->tlPermissions;
    // QTRY_VERIFY keeps the event loop running until the grid is visible and filled, or until the
    // default timeout runs out.
    QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() > 0);
    QStringList captions;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        captions << grid->model()->index(r, TFmRoles::cName).data().toString();
    QVERIFY(captions.contains("Search for Purchase Orders") &&
            captions.contains("Search for Invoices"));
    // Every column from cName through cCanDelete must be at least as wide as the larger of two
    // widths: what its cells need and what its header needs. The cast reaches sizeHintForColumn
    // through QAbstractItemView, where it is public; QTreeView declares it protected.
    for (int c = TFmRoles::cName; c <= TFmRoles::cCanDelete; ++c) {
        const int needed = std::max(static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c),
                                    grid->header()->sectionSizeHint(c));
        QVERIFY2(grid->columnWidth(c) >= needed,
                 qPrintable(QString("column %1 is %2 pixels wide, its content needs %3")
                                .arg(c)
                                .arg(grid->columnWidth(c))
                                .arg(needed)));
    }
}

// On the print and reprint screen the order's lines take the width between the
// order list and the queue, and the description takes what the amounts leave.
void TestMain::reprintGridsTakeTheirSpace()
{
    DmFixture f;
    ScriptedSeam seam;
    // One vendor, one order and one line with a long description; this is the minimum that fills
    // the three grids.
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_order_number, o_order_date, o_total_amt, "
         "o_user_id, o_authorised, o_printed) values (1, 1, 'PO10001', ?, 12.5, 1, 'T', 'F')",
         {QDateTime(QDate(2026, 3, 14), QTime(10, 30))});
    const QString description = "Ergonomic office chair with adjustable lumbar support";
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_unit_price, "
         "ol_quantity, ol_price) values (1, 1, ?, 12.5, 1, 12.5)",
         {description});
    TFmMain main;
    showLarge(main);
    main.OpenScreen("obReprint");
    auto *reprint = qobject_cast<TFmRePrintOrder *>(main.CurrentScreen());
    QVERIFY(reprint);
    kit::TDBGrid *lines = reprint->gLines;
    // Waits until the lines grid is visible and has its row, since it fills after the screen
    // opens.
    QTRY_VERIFY(lines->isVisible() && lines->model()->rowCount() > 0);
    // The widths of the four parts go into every failure message, so a wrong split can be read
    // from the log.
    const QString info = QString("screen %1, orders %2, lines %3, queue %4")
                             .arg(reprint->GroupBox1->width())
                             .arg(reprint->gPOs->width())
                             .arg(lines->width())
                             .arg(reprint->lbPOQ->width());
    // The lines get what the order list and the queue leave.
    QVERIFY2(lines->width() > 2 * reprint->gPOs->width(), qPrintable(info));
    QVERIFY2(lines->width() > reprint->GroupBox1->width() / 2, qPrintable(info));
    // The visible columns together must fill the viewport, with a 1-pixel allowance for rounding.
    int used = 0;
    for (int c = 0; c < lines->model()->columnCount(); ++c)
        if (!lines->isColumnHidden(c))
            used += lines->columnWidth(c);
    QVERIFY2(
        used >= lines->viewport()->width() - 1,
        qPrintable(info + QString(", columns %1 of %2").arg(used).arg(lines->viewport()->width())));
    // Column 0 holds the description, and it must be wide enough for the whole text in the grid's
    // font.
    QVERIFY2(lines->columnWidth(0) >= lines->fontMetrics().horizontalAdvance(description),
             qPrintable(info + QString(", description %1").arg(lines->columnWidth(0))));
}

void TestMain::startSaysWhyADatabaseCannotBeUsed_data()
{
    // What is done to a new database before the start; empty: a Firebird database
    // without any of our tables, as isql-fb makes it.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("sqlWarning"); // the list filler's own warning comes first
    QTest::newRow("no tables: the coding flags fail") << "" << false;
    QTest::newRow("no password column: the logon fails")
        << "alter table users drop u_password" << false;
    // Only the missing permissions table triggers the list filler's SQL warning, which comes
    // before the error.
    QTest::newRow("no permissions table: the rights fail") << "drop table permissions" << true;
}

void TestMain::startSaysWhyADatabaseCannotBeUsed()
{
    QFETCH(QString, damage);
    QFETCH(bool, sqlWarning);
    DmFixture f;
    // Local mode, so a plain file path is enough to point the configuration at the broken
    // database.
    ModeFolder mode(true);
    QTemporaryDir otherDir;
    const QString other = otherDir.filePath("other.fdb");
    if (damage.isEmpty()) {
        // Creates a bare database file that has none of the program's tables.
        fb::Attachment made;
        made.create(other, QStringLiteral("SYSDBA"), QString());
    } else {
        // The other rows damage a full test database, disconnect it so the file is complete, and
        // copy that file to the path the start will use.
        TestDatabase damaged;
        fb::TransactionScope scope(damaged.db());
        damaged.db().executeImmediate(scope.transaction(), damage);
        scope.commit();
        damaged.db().disconnect();
        QVERIFY(QFile::copy(damaged.path(), other));
    }
    // Disconnects and clears the user, so that Start runs its full connect and logon as on a fresh
    // start.
    f.dm->DB.disconnect();
    f.dm->UserId = 0;
    int logons = 0;
    f.dm->LogonDialog = [&](bool, qint64 &userId) {
        ++logons;
        userId = 1;
        return true;
    };
    ScriptedSeam seam;
    // Every error message about the unusable database begins with this text.
    const QString reason =
        QStringLiteral("Tavermoss cannot work with the database %1.\n").arg(other);

    // The failure is said in words and the setup offered; cancelling it ends the start.
    Config().SetDBPath(other);
    int setups = 0;
    f.dm->DatabaseSetupDialog = [&](bool) {
        ++setups;
        return false;
    };
    if (sqlWarning)
        seam.expectPrefix(MsgType::Warning, "Error in SQL.\n");
    seam.expectPrefix(MsgType::Error, reason);
    {
        TFmMain main;
        QVERIFY(!main.Start());
    }
    QVERIFY(seam.allExpectedShown());
    // The setup is offered exactly once. Its refusal ends the start without another try.
    QCOMPARE(setups, 1);
    // The last message shown ends by pointing the user to the database setup.
    QVERIFY(seam.shown().back().text.endsWith("\nChoose the database in the database setup."));
    // The failure is also written to the exception log, so the log file is no longer empty.
    QVERIFY(QFileInfo(kit::ExceptionReporter::LogFileName()).size() > 0);

    // Choosing our database there goes on with the start on it.
    f.dm->DB.disconnect();
    logons = 0;
    f.dm->DatabaseSetupDialog = [&](bool) {
        Config().SetDBPath(f.database.path());
        return true;
    };
    if (sqlWarning)
        seam.expectPrefix(MsgType::Warning, "Error in SQL.\n");
    seam.expectPrefix(MsgType::Error, reason);
    TFmMain main;
    QVERIFY(main.Start());
    QVERIFY(seam.allExpectedShown());
    // The start continued on the database the setup chose, logged on user 1, and applied the
    // rights.
    QCOMPARE(f.dm->DB.connectionString(), f.database.path());
    QCOMPARE(f.dm->UserId, 1);
    QVERIFY(main.CommandAction("obRoles")->isEnabled());
    // At least one logon happened on the working database.
    QVERIFY(logons >= 1);
}

void TestMain::lostServerIsSaidInWords_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::newRow("Cancel keeps the screen and its changes") << MsgButton::Cancel;
    QTest::newRow("No quits") << MsgButton::No;
    QTest::newRow("Yes connects again through the setup and the logon") << MsgButton::Yes;
}

void TestMain::lostServerIsSaidInWords()
{
    QFETCH(MsgButton, answer);
    QTemporaryDir configDir;
    // A fresh configuration in a temporary folder, so this test's server settings do not reach the
    // others.
    useFreshConfig(configDir);
    ModeFolder mode(false);
    PrivateServer server;
    // start() also writes host, alias, port, user and password into the configuration used below.
    QVERIFY2(server.start(), "The private Firebird server did not start");
    {
        fb::Attachment made;
        // Creates the schema in the database the configuration now names, on the private server.
        Schema::createDatabase(made, Config().DatabaseName(), Config().DBUser(),
                               Config().DBPassword(), TestDatabase::superPassword());
    }
    TDM dm;
    int logons = 0;
    dm.LogonDialog = [&](bool, qint64 &userId) {
        ++logons;
        userId = 1;
        return true;
    };
    int setups = 0;
    // The setup hook counts its calls and succeeds only in client/server mode and only if the
    // server starts again. A restart gives a new password, which start() writes into the
    // configuration.
    dm.DatabaseSetupDialog = [&](bool clientServer) {
        // The user waits for the server to come back and confirms its settings.
        ++setups;
        return clientServer && server.start();
    };
    ScriptedSeam seam;
    TFmMain main;
    // Start connects and logs on; that is the first of the logons counted.
    QVERIFY(main.Start());
    main.show();
    main.OpenScreen(testCommand("obRoles", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    // Add and a typed name leave unsaved work, which the lost connection must not throw away
    // unasked.
    screen->baAdd->trigger();
    screen->data->FieldByName("v_name").SetAsString("Unsaved vendor");

    // The server goes down under the connected client; the next database call fails.
    server.stop();
    // Builds the connection string in the form the lost-connection message uses: the server's
    // host, the alias "tavtest" and the server's port.
    const QString where =
        TSPConfig::BuildConnectionString(server.host(), QStringLiteral("tavtest"), server.port());
    seam.expectPrefix(
        MsgType::Error,
        QStringLiteral("The connection to the database server was lost (database %1).\n")
            .arg(where),
        answer);
    // On Yes, the expected messages also include a connection error naming alias, host and port,
    // before the setup and second logon bring the session back.
    if (answer == MsgButton::Yes)
        seam.expect(
            MsgType::Error,
            QStringLiteral("Could not connect to Alias: tavtest on Host/IP: %1 on Port: %2.\n"
                           "Check the Host/IP %1 exists and is reachable.\n"
                           "Check Port %2 is open on THIS workstation and on %1.\n"
                           "Check Alias tavtest is correctly defined on %1.")
                .arg(server.host(), QString::number(server.port())));
    // Save, delivered as an event: the failure reaches the application's handler as
    // it does from a click. (A real click would do the same, but unwinding through
    // Qt's button and action code leaks a few bytes that the leak checker counts.)
    EventRelay relay([screen] { screen->bSaveClick(); });
    // The save fails at once, and the message is answered within this call.
    relay.deliver();
    // The second logon may come after deliver returns, so the check keeps the event loop running
    // for up to 60 seconds.
    if (answer == MsgButton::Yes)
        QTRY_COMPARE_WITH_TIMEOUT(logons, 2, 60000);
    QVERIFY(seam.allExpectedShown());
    // The first message is the lost-connection one. It must say that the changes are still shown
    // and ask whether to connect again.
    const QString said = seam.shown().front().text;
    QVERIFY2(
        said.contains("\n\nThe changes on the screen could not be saved; they are still shown."),
        qPrintable(said));
    QVERIFY2(said.contains("\n\nConnect again now?\n"), qPrintable(said));
    // A lost server is reported to the user only: nothing is written to the exception log (a
    // missing log has size 0 as well).
    QVERIFY(QFileInfo(kit::ExceptionReporter::LogFileName()).size() <= 0);

    if (answer == MsgButton::Cancel) {
        QCOMPARE(main.CurrentScreen(), screen);
        QVERIFY(screen->FModified);
        QCOMPARE(screen->data->FieldByName("v_name").AsString(), QStringLiteral("Unsaved vendor"));
        QVERIFY(main.isVisible());
    } else if (answer == MsgButton::No) {
        QVERIFY(!main.isVisible());
    } else {
        // Yes goes through the setup once and a second logon, and closes the open screen.
        QCOMPARE(setups, 1);
        QCOMPARE(logons, 2);
        QVERIFY(main.isVisible());
        QVERIFY(!main.CurrentScreen());
        // Connected again; the unsaved vendor was never stored.
        fb::TransactionScope scope(dm.DB);
        fb::Statement count(dm.DB, "select count(*) from vendors");
        count.openCursor(scope.transaction());
        QVERIFY(count.fetchNext());
        QCOMPARE(count.column(0).toInt64(), 0);
    }
}

void TestMain::unwritableDatabaseIsSaidInWords_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("embedded file made read-only during the session") << false;
    QTest::newRow("server database set read-only with gfix") << true;
}

void TestMain::unwritableDatabaseIsSaidInWords()
{
    QFETCH(bool, onServer);
    DmFixture f;
    // Runs one statement in its own transaction and commits it at once.
    const auto run = [&f](const QString &sql) {
        fb::TransactionScope scope(f.dm->DB);
        f.dm->DB.executeImmediate(scope.transaction(), sql);
        scope.commit();
    };
    // Set only in the server row; the gfix helper and the clean-up both use it.
    std::unique_ptr<TestDatabase> server;
    // Runs gfix -mode with the server's admin user and password on the server database. It
    // succeeds only on a normal exit with code 0 within 60 seconds.
    const auto gfix = [&server](const QString &mode) {
        QProcess p;
        p.start("gfix", {"-mode", mode, "-user", server->adminUser(), "-password",
                         server->adminPassword(), server->path()});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    // Runs on every way out of the test, failed checks included. It disconnects, sets the server
    // database back to read_write and reconnects its admin attachment. For the embedded file, it
    // clears the immutable flag.
    const auto cleanUp = qScopeGuard([&] {
        f.dm->DB.disconnect();
        if (server && gfix("read_write"))
            server->connectAdmin(server->db()); // so that the fixture can drop it
        if (!server)
            QProcess::execute("chattr", {"-i", f.database.path()});
    });
    if (onServer) {
        server = std::make_unique<TestDatabase>(DatabasePlace::Server);
        // In the server row, the session's connection moves to the server database, so the rows
        // below go there.
        server->connect(f.dm->DB);
    }
    // One stored vendor to edit, plus full rights on obTest for role 1.
    run("insert into vendors (v_id, v_name) values (1, 'Stored')");
    run("insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_update, "
        "p_can_insert, p_can_delete) values (gen_id(p_id, 1), 1, 'obTest', 'T', 'T', 'T', 'T')");
    if (onServer) {
        // gfix wants the database to itself.
        f.dm->DB.disconnect();
        server->db().disconnect();
        QVERIFY(gfix("read_only"));
        // Reconnects once the database is read-only, so the screen opens on it and can still read.
        server->connect(f.dm->DB);
    }
    // The connection string the error message is expected to name.
    const QString where = f.dm->DB.connectionString();
    ScriptedSeam seam;
    TFmMain main;
    main.show();
    main.OpenScreen(testCommand("obTest", "FmTest"));
    auto *screen = static_cast<TFmTest *>(main.CurrentScreen());
    QCOMPARE(screen->data->FieldByName("v_name").AsString(), QStringLiteral("Stored"));
    // Edit and a new name leave pending work on a stored row, which the save then tries to write.
    screen->data->Edit();
    screen->data->FieldByName("v_name").SetAsString("Renamed");
    QVERIFY(screen->FModified);
    if (!onServer) {
        // The engine holds the file open for writing: only an immutable file refuses that
        // writer (root ignores the mode bits), as a file made read-only does the others.
        QFile::setPermissions(f.database.path(), QFile::ReadOwner | QFile::ReadGroup);
        // Only when running as root does the file get the immutable flag as well, since root
        // ignores the mode bits.
        if (::geteuid() == 0)
            QCOMPARE(QProcess::execute("chattr", {"+i", f.database.path()}), 0);
    }
    // The second line of the message depends on how the database was made unwritable.
    const QString why =
        onServer ? QStringLiteral("It is set read-only (as gfix -mode read_only does); a database "
                                  "administrator can set it back to read-write (gfix -mode "
                                  "read_write).")
                 : QStringLiteral("The database engine cannot write to its file: the file or its "
                                  "folder was made read-only, or the disk refuses the write.");
    seam.expectPrefix(MsgType::Error,
                      QStringLiteral("The database %1 cannot be written, so nothing could be "
                                     "saved.\n%2\n")
                          .arg(where, why));
    // The save runs through an event, as in lostServerIsSaidInWords, so the failure reaches the
    // application as a click's would.
    EventRelay relay([screen] { screen->bSaveClick(); });
    relay.deliver();
    QVERIFY(seam.allExpectedShown());
    const QString said = seam.shown().front().text;
    // The message ends by saying that the changes are still shown.
    QVERIFY2(said.endsWith("\n\nThe changes on the screen were not saved; they are still shown."),
             qPrintable(said));
    // The message must not name the internal routine that was running when the write failed.
    QVERIFY2(!said.contains("TData.GetSeq"), qPrintable(said));
    // An unwritable database is reported to the user only, with nothing written to the exception
    // log.
    QVERIFY(QFileInfo(kit::ExceptionReporter::LogFileName()).size() <= 0);
    // The screen, its modified state and the renamed value are all kept after the failed save.
    QCOMPARE(main.CurrentScreen(), screen);
    QVERIFY(screen->FModified);
    QCOMPARE(screen->data->FieldByName("v_name").AsString(), QStringLiteral("Renamed"));
    // A new row needs a key from a generator, which a read-only database cannot give.
    if (onServer) {
        seam.expectPrefix(MsgType::Error,
                          QStringLiteral("The database %1 cannot be written, so nothing could be "
                                         "saved.\n%2\n")
                              .arg(where, why));
        // Add is sent the same way. It must show the same message without the internal routine's
        // name.
        EventRelay add([screen] { screen->bAddClick(); });
        add.deliver();
        QVERIFY(seam.allExpectedShown());
        QVERIFY2(!seam.texts().join(u' ').contains("TData.GetSeq"),
                 qPrintable(seam.texts().join(u' ')));
    }
}

// QTEST_MAIN would make a plain QApplication; failures of the screens must reach
// the application's handler as in the program.
int main(int argc, char **argv)
{
    // Runs without a display unless a platform was already chosen in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application class is used, as in the program. The comment above main says
    // why a plain QApplication is not enough.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    TestMain test;
    // qExec runs the private slots in their declared order and returns the number of failed tests.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main.moc"
