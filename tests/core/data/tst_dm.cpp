// The central data module: catalogue, lookup lists, transaction services,
// coding flags, mass authorisation and connecting with its messages.

#include "data/cConfig.h"
#include "data/cData.h"
#include "data/cSetup.h"
#include "data/cSimpleData.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "support/DmFixture.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using kit::MsgButton;
using kit::MsgType;

namespace {

void exec(DmFixture &f, fb::Transaction &tr, const QString &sql, const QVariantList &values = {})
{
    // The statement is built on the data module's own attachment, so rows written here share a
    // transaction with whatever the data module reads in tr.
    fb::Statement s(f.dm->DB, sql);
    // Value i is bound to every placeholder named i+1, so a placeholder written twice takes the
    // same value at both places; the order-lines insert uses ":1" as both the line id and its
    // order id.
    for (int i = 0; i < values.size(); ++i)
        for (int p : s.positionsOf(QString::number(i + 1)))
            s.setValue(p, values[i]);
    // Executes without committing: the caller's transaction or scope decides whether the rows are
    // kept.
    s.execute(tr);
}

// Flattens a list into "key|text|text..." strings in list order, so a whole list compares in one
// QCOMPARE; key "2" with the single text "PO10001" becomes "2|PO10001".
QStringList keysAndTexts(const TPList &list)
{
    QStringList out;
    for (const TPListItem &item : list)
        out << item.Key + u'|' + item.Texts.join(u'|');
    return out;
}

// Orders with lines and an invoice, for the order lists.
void addOrders(DmFixture &f, fb::Transaction &tr)
{
    exec(f, tr, "insert into vendors (v_id, v_name) values (1, 'Alpha')");
    exec(f, tr, "insert into vendors (v_id, v_name) values (2, 'Beta')");
    // The three orders fall at midnight of day, at one second before the next midnight, and two
    // days later. A range from day to day+1 minus one second therefore holds orders 1 and 2 only,
    // and only if both ends are inclusive.
    const QDateTime day(QDate(2026, 5, 10), QTime(0, 0));
    struct O {
        int id, vendor;
        const char *number;
        QDateTime date;
        const char *code;
    };
    // Ids and order numbers run in different orders (id 1 has PO10003), so a list sorted by
    // number, 2, 3, 1, is told apart from one sorted by key. Item codes "ABC-1" and "AB" start
    // with "AB", but "XAB-2" only contains it.
    const O orders[] = {{1, 1, "PO10003", day, "ABC-1"},
                        {2, 2, "PO10001", day.addDays(1).addSecs(-1), "XAB-2"},
                        {3, 1, "PO10002", day.addDays(2), "AB"}};
    for (const O &o : orders) {
        exec(f, tr,
             "insert into orders (o_id, o_vendor_id, o_order_number, o_order_date) "
             "values (:1, :2, :3, :4)",
             {o.id, o.vendor, o.number, o.date});
        exec(f, tr,
             "insert into order_lines (ol_id, ol_order_id, ol_item_code) "
             "values (:1, :1, :2)",
             {o.id, o.code});
    }
    // Only order 2 gets an invoice, so the uninvoiced list holds orders 1 and 3; the invoice
    // belongs to vendor 2, the vendor the invoice list asks for.
    exec(f, tr,
         "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
         "i_received_date) values (1, 2, 2, 'INV-9', :1)",
         {day});
}

} // namespace

// Each _data slot feeds rows to the slot of the same name, and every row of initTestCase_data runs
// every slot again, so each check runs once per database place.
class TestDm : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void catalogueNamesAndNumbers_data();
    void catalogueNamesAndNumbers();
    void catalogueMatchesTheDatabase();
    void lookupLists_data();
    void lookupLists();
    void emptyListAndFailingStatement();
    void commitAndRollbackWork();
    void rollbackWorkClosesDataSets();
    void authoriseAllTouchesOnlyF();
    void codingFlags_data();
    void codingFlags();

    // The connect tests build their own TDM on a fresh configuration and a temporary program
    // folder, instead of using the fixture's data module, and restore the configuration with
    // resetConfigForTests at their end.
    void connectLocal();
    void connectWithEmptyPathAsksFirst();
    void connectReportsLockedFile();
    void connectSaysWhyAFileIsNoDatabase_data();
    void connectSaysWhyAFileIsNoDatabase();
    void connectClientServer();
    void serverWithoutWireEncryptionIsRefused();
};

// Each row gives a catalogue ident, the description expected at that index and the expected SQL;
// an empty text, as in rows 7 and 69, checks the ident and name only.
void TestDm::catalogueNamesAndNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "VendorSelect"
                       << "select v_id, v_name, v_address, v_phone1, v_phone2, v_fax1, v_fax2, "
                          "v_contact_name1, v_contact_name2, v_cfacs_code, v_date, v_user_id "
                          "from vendors";
    QTest::newRow("1") << 1 << "VendorRefresh"
                       << "select v_id, v_name, v_address, v_phone1, v_phone2, v_fax1, v_fax2, "
                          "v_contact_name1, v_contact_name2, v_cfacs_code, v_date, v_user_id "
                          "from vendors where v_id = ?v_id";
    QTest::newRow("7") << 7 << "OrdersInsert"
                       << "";
    QTest::newRow("23") << 23 << "AccountCodeDelete"
                        << "delete from account_codes where ac_id = ?ac_id";
    QTest::newRow("44")
        << 44 << "UsersUpdate"
        << "update users set u_role_id = ?u_role_id, u_name = ?u_name, "
           "u_user_name = ?u_user_name, u_password = ?u_password, u_date = ?u_date, "
           "u_authorisation_level = ?u_authorisation_level, u_user_id = ?u_user_id, "
           "u_email = ?u_email, u_site_id = ?u_site_id where u_id = ?u_id";
    QTest::newRow("62") << 62 << "PeopleInsert"
                        << "insert into order_people (op_id, op_name, op_date, op_user_id) "
                           "values (?op_id, ?op_name, ?op_date, ?op_user_id)";
    QTest::newRow("69") << 69 << "SitesUpdate"
                        << "";
}

void TestDm::catalogueNamesAndNumbers()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, text);
    DmFixture f;
    const auto &items = TCatalogue::Standard().Items();
    // The catalogue holds exactly 70 statements, and each item's Ident equals its index, so idents
    // run 0 to 69.
    QCOMPARE(int(items.size()), 70);
    QCOMPARE(items[size_t(number)].Ident, number);
    QCOMPARE(items[size_t(number)].Description, name);
    if (!text.isEmpty())
        QCOMPARE(TCatalogue::Standard().Text(number), text);
    // Ident 70 is one past the last, and Text must throw Failure for it instead of reading past
    // the end.
    QVERIFY_THROWS_EXCEPTION(Failure, TCatalogue::Standard().Text(70));
}

void TestDm::catalogueMatchesTheDatabase()
{
    // Every statement prepares against the real schema, and every select lists
    // its table's columns in the table's own order. Asked on the administrator's
    // connection: a few statements of the catalogue are never run by the program, and
    // a workstation's account has no right to run them (see the grant tests of tst_tool).
    DmFixture f;
    // The scope is opened on the fixture's own attachment, not on f.dm->DB, which is the
    // administrator's connection that the comment above relies on.
    fb::TransactionScope scope(f.database.db());
    for (const Catalogue::Item &item : TCatalogue::Standard().Items()) {
        // Preparing without executing checks every table, column and parameter against the schema,
        // but changes nothing; a failure names the statement by its Description.
        fb::Statement s(f.database.db(), item.Text);
        try {
            s.prepare(scope.transaction());
        } catch (const Failure &e) {
            QFAIL(qPrintable(item.Description + ": " + e.message()));
        }
    }
    // Second pass: for each family, the table's columns come from the system tables in their
    // stored position order. They are trimmed of the fixed-width padding of system names,
    // lower-cased, and must equal the family's column list item for item.
    for (int family = 0; family < Catalogue::FamilyCount; ++family) {
        const auto &t = Catalogue::table(Catalogue::Family(family));
        fb::Statement columns(f.database.db(),
                              "select trim(rdb$field_name) from rdb$relation_fields "
                              "where rdb$relation_name = upper(:1) order by rdb$field_position");
        // Binds the single :1 placeholder, at position 0, to the family's table name; upper() in
        // the SQL matches the upper-case system name.
        columns.setString(0, QString::fromLatin1(t.table));
        columns.openCursor(scope.transaction());
        QStringList names;
        while (columns.fetchNext())
            names << columns.column(0).toText().toLower();
        QCOMPARE(names, t.columns);
    }
}

void TestDm::lookupLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("expected");
    // The expected lists follow the rows addOrders writes: by number 2, 3, 1; by date only 1 and 2
    // (shown by number); prefix "AB" matches 1 and 3; vendor 1 owns 1 and 3; order 2 is the
    // invoiced one. The role and user rows come from the database the fixture starts with.
    QTest::newRow("OrderList sorted by number")
        << "OrderList" << QStringList{"2|PO10001", "3|PO10002", "1|PO10003"};
    QTest::newRow("OrderListByDate, both ends inclusive")
        << "OrderListByDate" << QStringList{"2|PO10001", "1|PO10003"};
    QTest::newRow("OrderListByItemCode matches the start")
        << "OrderListByItemCode" << QStringList{"1|PO10003", "3|PO10002"};
    QTest::newRow("OrderListByVendor")
        << "OrderListByVendor" << QStringList{"3|PO10002", "1|PO10003"};
    QTest::newRow("UninvoicedOrderList")
        << "UninvoicedOrderList" << QStringList{"3|PO10002", "1|PO10003"};
    QTest::newRow("InvoiceListByVendor") << "InvoiceListByVendor" << QStringList{"1|INV-9"};
    QTest::newRow("VendorList by name") << "VendorList" << QStringList{"1|Alpha", "2|Beta"};
    QTest::newRow("RoleList") << "RoleList" << QStringList{"1|Administrator"};
    QTest::newRow("UserList") << "UserList" << QStringList{"1|Super User"};
}

void TestDm::lookupLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, expected);
    DmFixture f;
    // The orders and the list read share one transaction, so the list sees rows that are never
    // committed; scope.commit is not called in this test.
    fb::TransactionScope scope(f.dm->DB);
    addOrders(f, scope.transaction());
    TPList items;
    fb::Transaction &tr = scope.transaction();
    const QDateTime day(QDate(2026, 5, 10), QTime(0, 0));
    // Dispatches on the row's list name; an unknown name would leave items empty and fail the
    // comparison.
    if (list == "OrderList")
        f.dm->OrderList(items, tr);
    else if (list == "OrderListByDate")
        f.dm->OrderListByDate(items, tr, day, day.addDays(1).addSecs(-1));
    else if (list == "OrderListByItemCode")
        f.dm->OrderListByItemCode(items, tr, "AB");
    else if (list == "OrderListByVendor")
        f.dm->OrderListByVendor(items, tr, 1);
    else if (list == "UninvoicedOrderList")
        f.dm->UninvoicedOrderList(items, tr);
    else if (list == "InvoiceListByVendor")
        f.dm->InvoiceListByVendor(items, tr, "2");
    else if (list == "VendorList")
        f.dm->VendorList(items, tr);
    else if (list == "RoleList")
        f.dm->RoleList(items, tr);
    else if (list == "UserList")
        f.dm->UserList(items, tr);
    QStringList got = keysAndTexts(items);
    if (list == "OrderListByItemCode") // this list has no order
        got.sort();
    QCOMPARE(got, expected);
}

void TestDm::emptyListAndFailingStatement()
{
    DmFixture f;
    // The seam records each message the data module shows and checks it against those queued with
    // expect and expectPrefix.
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    TPList items;
    f.dm->OrderListByVendor(items, scope.transaction(), QVariant()); // NULL vendor: nothing
    QVERIFY(items.empty());
    // Reuses items after the empty list; the list must match the number of permission rows of user
    // 1's role.
    f.dm->UserPermissionList(items, scope.transaction());
    // One row per permission of Super's role.
    fb::Statement count(f.dm->DB,
                        QStringLiteral("select count(*) from permissions where p_role_id = "
                                       "(select u_role_id from users where u_id = 1)"));
    count.openCursor(scope.transaction());
    QVERIFY(count.fetchNext());
    // At least 15 permissions are required, so an empty permissions table cannot make the size
    // comparison pass by giving zero on both sides.
    QVERIFY(count.column(0).toInt64() >= 15);
    QCOMPARE(qint64(items.size()), count.column(0).toInt64());
    // Each permission item carries two texts, and the first item's second text is "T".
    QCOMPARE(items.front().Texts.size(), 2);
    QCOMPARE(items.front().Texts[1], QStringLiteral("T"));

    const QString bad = "select x_id, x_name from no_such_table";
    // Only the prefix is fixed because the engine's own error text follows it; the next check
    // needs that text to name the table in the upper case the engine reports unquoted names in.
    seam.expectPrefix(MsgType::Warning, "Error in SQL.\n" + bad + "\nError reported was : ");
    // FillList shows the warning and then lets the engine's FbError out to the caller.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, f.dm->FillList(bad, items, scope.transaction(), {}, {}));
    QVERIFY(seam.shown().back().text.contains("NO_SUCH_TABLE"));
    // One parameter name ("n") against two values: FillList refuses before running, shows a fixed
    // message with no engine text, and throws Failure instead of FbError.
    seam.expect(MsgType::Warning, "Error in SQL.\nselect 1 from dual where 1 = :1\n"
                                  "Error reported was : Parameters and Data count don't match. "
                                  "Aborting.");
    QVERIFY_THROWS_EXCEPTION(Failure, f.dm->FillList("select 1 from dual where 1 = :1", items,
                                                     scope.transaction(), {"n"}, {1, 2}));
    QVERIFY(seam.allExpectedShown());
}

void TestDm::commitAndRollbackWork()
{
    DmFixture f;
    fb::Transaction tr(f.dm->DB);
    // CommitWork returns false when tr was never started, instead of throwing.
    QVERIFY(!f.dm->CommitWork(tr)); // not active
    f.dm->RollbackWork(tr);         // on an inactive transaction it only starts it
    QVERIFY(tr.active());
    exec(f, tr, "insert into setup (s_name, s_param) values ('Kept', 'x')");
    // A successful CommitWork leaves tr active again, so the next insert needs no start call;
    // RollbackWork below does the same.
    QVERIFY(f.dm->CommitWork(tr));
    QVERIFY(tr.active());
    exec(f, tr, "insert into setup (s_name, s_param) values ('Dropped', 'y')");
    f.dm->RollbackWork(tr);
    QVERIFY(tr.active());
    // Only the committed row survives: 'Kept' counts 1, and 'Dropped', written after the commit
    // and rolled back, counts 0.
    QCOMPARE(f.count("select count(*) from setup where s_name = 'Kept'"), 1);
    QCOMPARE(f.count("select count(*) from setup where s_name = 'Dropped'"), 0);
}

void TestDm::rollbackWorkClosesDataSets()
{
    DmFixture f;
    fb::Transaction tr(f.dm->DB);
    // The transaction is started before either data set opens on it.
    tr.ensureStarted();
    TData data(&f.dm->DB, &tr);
    data.SetSelectSQL("select * from permissions");
    data.Open();
    TSimpleData query(&f.dm->DB, &tr);
    query.Prepare("select p_name from permissions", {}, {});
    query.Execute();
    QVERIFY(query.IsOpen());
    // RollbackWork closes the TData and the TSimpleData bound to tr, and the reopen below shows
    // that the transaction is still usable for a new data set.
    f.dm->RollbackWork(tr);
    QVERIFY(!data.Active());
    QVERIFY(!query.IsOpen());
    data.Open();
    QVERIFY(data.Active());
}

void TestDm::authoriseAllTouchesOnlyF()
{
    DmFixture f;
    // AuthoriseAll records this id as the authorising user, which the counts below look for.
    f.dm->UserId = 1;
    {
        fb::TransactionScope scope(f.dm->DB);
        exec(f, scope.transaction(), "insert into vendors (v_id) values (1)");
        // nullptr becomes a NULL through QVariant(), and "" an empty string, two different values
        // in the database; orders 1 to 4 take 'F', 'T', NULL and "".
        const char *flags[] = {"F", "T", nullptr, ""};
        for (int i = 0; i < 4; ++i)
            exec(f, scope.transaction(),
                 "insert into orders (o_id, o_vendor_id, o_authorised, o_total_amt) "
                 "values (:1, 1, :2, 1000000)",
                 {i + 1, flags[i] ? QVariant(flags[i]) : QVariant()});
        scope.commit();
    }
    // AuthoriseAll works in TGlobal and must leave it inactive.
    f.dm->AuthoriseAll();
    QVERIFY(!f.dm->TGlobal.active());
    // Exactly one order becomes 'T' with user 1 and today's date, the one that was 'F'.
    QCOMPARE(f.count("select count(*) from orders where o_authorised = 'T' and "
                     "o_authorised_user_id = 1 and o_authorise_date = current_date"),
             1);
    // The order that was already 'T' gains no authorising user, so only one order carries user 1.
    QCOMPARE(f.count("select o_id from orders where o_authorised_user_id = 1"), 1);
    // The NULL and empty flags are left as they were; only 'F' is changed.
    QCOMPARE(f.count("select count(*) from orders where o_authorised is null"), 1);
    QCOMPARE(f.count("select count(*) from orders where o_authorised = ''"), 1);
}

void TestDm::codingFlags_data()
{
    QTest::addColumn<QString>("acc");
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("useAcc");
    QTest::addColumn<bool>("useJob");
    // The flags compare case-sensitively with "True": "true" turns a flag off, and the empty row
    // writes no keys at all, so both flags are off.
    QTest::newRow("both on") << "True"
                             << "True" << true << true;
    QTest::newRow("lower-case true is off") << "True"
                                            << "true" << true << false;
    QTest::newRow("missing keys are off") << ""
                                          << "" << false << false;
}

void TestDm::codingFlags()
{
    QFETCH(QString, acc);
    QFETCH(QString, job);
    QFETCH(bool, useAcc);
    QFETCH(bool, useJob);
    DmFixture f;
    // The empty row writes nothing, PONumOrder included, so ReadPONumOrder gives 0 there and 1 in
    // the other rows.
    if (!acc.isEmpty()) {
        fb::TransactionScope scope(f.dm->DB);
        // The values are committed before loading so that LoadCodingFlags, reading through
        // TGlobal, can see them.
        TSetup setup(nullptr, f.dm->Context(&scope.transaction()));
        setup.WriteParam("UseAccCode", acc);
        setup.WriteParam("UseJobCode", job);
        setup.WriteParam("PONumOrder", "1");
        scope.commit();
    }
    f.dm->LoadCodingFlags();
    QCOMPARE(f.dm->UseAccCode, useAcc);
    QCOMPARE(f.dm->UseJobCode, useJob);
    QVERIFY(!f.dm->TGlobal.active());
    QCOMPARE(f.dm->ReadPONumOrder(), acc.isEmpty() ? 0 : 1);
}

namespace {

// A program folder with (local mode) or without (client/server) the engine link.
struct ModeFolder {
    // The temporary folder and the engine link in it are deleted with the object.
    QTemporaryDir dir;
    explicit ModeFolder(bool local)
    {
        // In local mode the folder holds a link to the engine plugin; with the link IsClientServer
        // reports false, without it true, as connectLocal and connectClientServer check.
        if (local)
            QFile::link(QStringLiteral(FIREBIRD_ENGINE_PLUGIN),
                        dir.filePath(QStringLiteral("libEngine12.so")));
        // The destructor body runs before dir is destroyed, so the program folder is cleared while
        // the folder still exists.
        setProgramFolderForTests(dir.path());
    }
    ~ModeFolder() { setProgramFolderForTests(QString()); }
};

} // namespace

void TestDm::connectLocal()
{
    // Three failed attempts, each followed by a confirmed setup dialog, give three
    // messages; the loop ends when the database is found.
    TestDatabase database(DatabasePlace::Embedded); // opened by its file name
    // Configuration is written into a temporary folder, so the test starts with no database path.
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(true);
    QVERIFY(!IsClientServer());
    const QString missing = configDir.filePath("missing.fdb");
    Config().SetDBPath(missing);
    // Releases the test's own attachment to the file, which the data module must open for itself.
    database.db().disconnect();
    ScriptedSeam seam;
    TDM dm;
    int dialogs = 0;
    // Called after each failed attempt with whether the mode is client/server: true retries, false
    // gives up. The third call points the path at the real file, so attempts 1 to 3 fail with
    // three messages and attempt 4 connects.
    dm.DatabaseSetupDialog = [&](bool clientServer) {
        if (clientServer)
            return false;
        if (++dialogs == 3)
            Config().SetDBPath(database.path());
        return true;
    };
    for (int i = 0; i < 3; ++i)
        seam.expect(MsgType::Error, QStringLiteral("File %1 does not exist!").arg(missing));
    QVERIFY(dm.Connect());
    QVERIFY(dm.DB.connected());
    QCOMPARE(dialogs, 3);
    QVERIFY(seam.allExpectedShown());

    // A cancelled dialog ends the attempt.
    Config().SetDBPath(missing);
    // This dialog always cancels, so Reconnect shows one message, returns false and leaves DB
    // disconnected.
    dm.DatabaseSetupDialog = [](bool) { return false; };
    seam.expect(MsgType::Error, QStringLiteral("File %1 does not exist!").arg(missing));
    QVERIFY(!dm.Reconnect());
    QVERIFY(!dm.DB.connected());
    resetConfigForTests();
}

void TestDm::connectWithEmptyPathAsksFirst()
{
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(true);
    ScriptedSeam seam; // no message expected
    TDM dm;
    int dialogs = 0;
    // With no path configured, Connect opens the dialog at once without showing an error, and
    // gives up when it is cancelled.
    dm.DatabaseSetupDialog = [&](bool) {
        ++dialogs;
        return false;
    };
    QVERIFY(!dm.Connect());
    QCOMPARE(dialogs, 1);
    QVERIFY(seam.shown().empty());
    resetConfigForTests();
}

void TestDm::connectReportsLockedFile()
{
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(true);
    // Not a database, and held exclusively by another open file.
    const QString path = configDir.filePath("held.fdb");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.flush();
    // The exclusive non-blocking lock returns 0 when taken, and is held while file stays open, to
    // the end of the test.
    QCOMPARE(flock(file.handle(), LOCK_EX | LOCK_NB), 0);
    Config().SetDBPath(path);
    ScriptedSeam seam;
    // The in-use message is expected even though the content is not a database, so the lock is
    // reported before the content is judged.
    seam.expect(MsgType::Error, QStringLiteral("File %1 is in use by another Application.\n"
                                               "Tavermoss requires exclusive file access to %1")
                                    .arg(path));
    TDM dm;
    // The cancelling dialog stops Connect after the one message.
    dm.DatabaseSetupDialog = [](bool) { return false; };
    QVERIFY(!dm.Connect());
    QVERIFY(seam.allExpectedShown());
    resetConfigForTests();
}

void TestDm::connectSaysWhyAFileIsNoDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    // Four kinds of path that hold no database: text, an empty file, a page of zero bytes, and a
    // folder.
    QTest::newRow("a text file") << QByteArray("root:x:0:0:root:/root:/bin/bash\n") << false;
    QTest::newRow("an empty file") << QByteArray() << false;
    QTest::newRow("pages of zeros") << QByteArray(32768, '\0') << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestDm::connectSaysWhyAFileIsNoDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(true);
    const QString path = configDir.filePath("other program.db");
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    Config().SetDBPath(path);
    ScriptedSeam seam;
    // Only the prefix is fixed; the engine's explanation follows it.
    const QString reason = QStringLiteral("File %1 is not a Firebird database.\n").arg(path);
    seam.expectPrefix(MsgType::Error, reason);
    TDM dm;
    int dialogs = 0;
    dm.DatabaseSetupDialog = [&](bool) {
        ++dialogs;
        return false;
    };
    QVERIFY(!dm.Connect());
    QCOMPARE(dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    // The engine's own words follow, naming the file.
    const QString engine = seam.shown().back().text.mid(reason.size());
    QVERIFY2(engine.contains(path), qPrintable(engine));
    // The file is left as it was.
    if (!folder) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
    resetConfigForTests();
}

void TestDm::connectClientServer()
{
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    // A port with no listener, supplied by the test script, makes the first attempt fail.
    const int closedPort = qEnvironmentVariableIntValue("TAVERMOSS_TEST_CLOSED_PORT");
    QVERIFY2(closedPort > 0, "TAVERMOSS_TEST_CLOSED_PORT is not set");

    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(false);
    QVERIFY(IsClientServer());
    Config().SetDBPath(server.host);
    Config().SetDBAlias(server.alias);
    // The first attempt uses the closed port and shows the connection message; the dialog then
    // sets the real port and returns true, so the second attempt connects.
    Config().SetDBPort(closedPort);
    Config().SetDBUser(server.user);
    Config().SetDBPassword(server.password);

    {
        // The alias's database may not exist yet on a fresh server.
        fb::Attachment probe;
        // The probe uses the server's real port, not the configured closed one.
        const QString where =
            Config().BuildConnectionString(server.host, server.alias, server.port);
        try {
            probe.connect(where, server.user, server.password);
        } catch (const fb::FbError &) {
            // When connecting fails, the alias's database is created, so the later Connect has a
            // database to reach.
            probe.create(where, server.user, server.password);
        }
    }

    ScriptedSeam seam;
    const QString port = QString::number(closedPort);
    seam.expect(MsgType::Error,
                QStringLiteral("Could not connect to Alias: %1 on Host/IP: %2 on Port: %3.\n"
                               "Check the Host/IP %2 exists and is reachable.\n"
                               "Check Port %3 is open on THIS workstation and on %2.\n"
                               "Check Alias %1 is correctly defined on %2.")
                    .arg(server.alias, server.host, port));
    TDM dm;
    bool askedClientServer = false;
    dm.DatabaseSetupDialog = [&](bool clientServer) {
        askedClientServer = clientServer;
        Config().SetDBPort(server.port); // the user corrects the port
        return true;
    };
    QVERIFY(dm.Connect());
    QVERIFY(askedClientServer);
    QVERIFY(seam.allExpectedShown());
    fb::Transaction tr(dm.DB);
    tr.start();
    // A remote protocol starting with "TCP" shows that the data module went over the network and
    // not through the embedded engine.
    fb::Statement s(dm.DB, "select mon$remote_protocol from mon$attachments "
                           "where mon$attachment_id = current_connection");
    s.openCursor(tr);
    QVERIFY(s.fetchNext());
    QVERIFY(s.column(0).toText().startsWith("TCP"));
    tr.rollback();
    resetConfigForTests();
}

// A server whose administrator switched wire encryption off would carry the password and
// every row in the clear: the workstation does not connect, and says why in words (with
// no engine text), the host, port and alias being right.
void TestDm::serverWithoutWireEncryptionIsRefused()
{
    // A local server started with wire encryption switched off.
    LoopbackServer server({QStringLiteral("--wire-crypt"), QStringLiteral("disabled")});
    QVERIFY2(server.started(), qPrintable(server.problem()));
    {
        // The client asks for an encrypted wire, which this server will not give.
        const QString where =
            TSPConfig::BuildConnectionString(server.host(), server.alias(), server.port());
        QVERIFY(fb::isServerConnection(where));
        // The lambda is invoked at once, so the attachment is built, fails and is destroyed inside
        // the checked expression; the failure must be WireCryptRefused, not a general FbError.
        QVERIFY_THROWS_EXCEPTION(fb::WireCryptRefused, [&] {
            fb::Attachment db;
            db.create(where, QStringLiteral("SYSDBA"), server.password());
        }());
    }

    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ModeFolder mode(false);
    // Host, alias, port, user and password are all correct, so the refused encryption is the only
    // thing that stops the connection.
    Config().SetDBPath(server.host());
    Config().SetDBAlias(server.alias());
    Config().SetDBPort(server.port());
    Config().SetDBUser(QStringLiteral("SYSDBA"));
    Config().SetDBPassword(server.password());

    ScriptedSeam seam;
    // The whole message is compared, not a prefix, so any engine text appended to it would fail
    // the test.
    seam.expect(MsgType::Error,
                QStringLiteral("Could not connect to Alias: %1 on Host/IP: %2 on Port: %3.\n"
                               "The database server does not accept an encrypted connection, "
                               "and Tavermoss connects to a server only over an encrypted "
                               "one.\nThe server's administrator must enable wire encryption: "
                               "WireCrypt = Enabled (or Required) in the server's "
                               "firebird.conf, then restart the server.")
                    .arg(server.alias(), server.host(), QString::number(server.port())));
    TDM dm;
    int dialogs = 0;
    // The dialog is opened once and cancels, so Connect returns false after one message.
    dm.DatabaseSetupDialog = [&](bool) {
        ++dialogs;
        return false;
    };
    QVERIFY(!dm.Connect());
    QCOMPARE(dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    resetConfigForTests();
}

QTEST_GUILESS_MAIN(TestDm)
#include "tst_dm.moc"
