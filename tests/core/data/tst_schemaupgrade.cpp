// Schema versions: upgrading a database made by the first release, steps applied in
// order and once, refusals that change nothing, and the application's check at connect.

#include "data/SchemaUpgrade.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "orders/PrintHistory.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using SchemaUpgrade::Step;

namespace {

void run(fb::Attachment &db, const QString &sql)
{
    fb::TransactionScope scope(db);
    db.executeImmediate(scope.transaction(), sql);
    scope.commit();
}

// Runs the query in a read-only transaction and returns the first column of every row as text, in
// the order the engine returns them. The transaction is rolled back because nothing is written and
// nothing needs keeping.
QStringList rows(fb::Attachment &db, const QString &sql)
{
    fb::Transaction tr(db, fb::Transaction::Access::ReadOnly);
    tr.start();
    QStringList out;
    {
        fb::Statement s(db, sql);
        s.openCursor(tr);
        while (s.fetchNext())
            out << s.column(0).toText();
    }
    tr.rollback();
    return out;
}

// Firebird stores unquoted names in upper case, so "notes" is looked up as 'NOTES'. The table
// exists when that lookup returns at least one row.
bool tableExists(fb::Attachment &db, const QString &name)
{
    return !rows(db, QStringLiteral("select rdb$relation_name from rdb$relations "
                                    "where rdb$relation_name = '%1'")
                         .arg(name.toUpper()))
                .isEmpty();
}

// Everything about the schema that an upgrade must reproduce: columns and their types,
// indexes and their columns, constraints, generators. Names the engine generates
// (RDB$..., INTEG_...) are left out, as they differ with the order of creation.
QStringList schemaSignature(fb::Attachment &db)
{
    QStringList out;
    // One row per user column: table.column, then type, subtype, length, scale and character
    // length, then the not-null flag and the column's position. Because the position is included,
    // an upgrade that adds columns in another order gives a different signature.
    out << rows(db, "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || "
                    "f.rdb$field_type || '/' || coalesce(f.rdb$field_sub_type, 0) || '/' || "
                    "coalesce(f.rdb$field_length, 0) || '/' || coalesce(f.rdb$field_scale, 0) || "
                    "'/' || coalesce(f.rdb$character_length, 0) || ' not null ' || "
                    "coalesce(rf.rdb$null_flag, 0) || ' at ' || rf.rdb$field_position "
                    "from rdb$relation_fields rf "
                    "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                    "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                    "where coalesce(r.rdb$system_flag, 0) = 0 order by 1");
    // One row per index segment, giving index, table, uniqueness, the segment's position and its
    // column. Only names the engine generated are blanked, so an index created without a name
    // still has to cover the same columns of the same table.
    out << rows(db, "select iif(i.rdb$index_name starting with 'RDB$', '', "
                    "trim(i.rdb$index_name)) || ' on ' || trim(i.rdb$relation_name) || "
                    "' unique ' || coalesce(i.rdb$unique_flag, 0) || ' ' || s.rdb$field_position "
                    "|| ' ' || trim(s.rdb$field_name) "
                    "from rdb$indices i join rdb$index_segments s "
                    "on s.rdb$index_name = i.rdb$index_name "
                    "where coalesce(i.rdb$system_flag, 0) = 0 order by 1");
    // Constraints are compared by type and table. Names starting with INTEG_ are blanked like the
    // index names above.
    out << rows(db, "select iif(rdb$constraint_name starting with 'INTEG_', '', "
                    "trim(rdb$constraint_name)) || ' ' || trim(rdb$constraint_type) || ' on ' || "
                    "trim(rdb$relation_name) from rdb$relation_constraints order by 1");
    // Generators are compared by name. The tests below use them through gen_id to give each row a
    // fresh key.
    out << rows(db, "select trim(rdb$generator_name) from rdb$generators "
                    "where coalesce(rdb$system_flag, 0) = 0 order by 1");
    return out;
}

// A database of the first release, in a temporary folder.
struct VersionOne {
    // The folder is declared before the attachment, so the attachment is destroyed first and the
    // database file is still there while it closes.
    QTemporaryDir dir;
    fb::Attachment db;
    VersionOne() { TestDatabase::createVersionOne(db, dir.filePath("v1.fdb")); }
    ~VersionOne() { db.disconnect(); }
};

// Step 1 has no check and no statements. Every hand-made list below starts with it, so numbering
// begins where a first-release database already stands. A step holds its number, its description,
// a check query (empty for none) and its statements.
const Step First{1, "the schema as it first shipped", QString(), {}};

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void versionOneUpgradesToTheCreatedSchema();
    void stepsApplyInOrderEachOnce();
    void brokenRuleNamesTheRowsAndChangesNothing();
    void failingStepIsUndone();
    void uniqueNamesAndCodes_data();
    void uniqueNamesAndCodes();
    void uniqueInvoiceNumbersPerVendor();
    void everyRoleHoldsARowForEveryCommand();
    void printHistoryOnAnOlderDatabase();
    void newerDatabaseIsLeftAlone();
    void versionProblem_data();
    void versionProblem();
    void restrictedWorkstationLeavesTheUpgradeToTheAdministrator();
    void connectRefusesANewerDatabase();
};

void TestSchemaUpgrade::versionOneUpgradesToTheCreatedSchema()
{
    VersionOne old;
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 1);
    QStringList said;
    const auto report = [&](const QString &line) { said << line; };
    // upgrade returns the version it reached. It passes each line of its report to the callback as
    // it goes.
    QCOMPARE(SchemaUpgrade::upgrade(old.db, report), SchemaUpgrade::currentVersion());
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), SchemaUpgrade::currentVersion());
    QVERIFY(!said.isEmpty());

    // A database made today and one made by the first release and upgraded are alike.
    TestDatabase created;
    QCOMPARE(SchemaUpgrade::databaseVersion(created.db()), SchemaUpgrade::currentVersion());
    const QStringList signature = schemaSignature(created.db());
    // The floor keeps the comparison from passing trivially when both queries return little or
    // nothing.
    QVERIFY(signature.size() > 150); // every column, index, constraint and generator
    QCOMPARE(schemaSignature(old.db), signature);

    said.clear();
    // On a second run the steps must not be applied again. The report is then exactly one line.
    QCOMPARE(SchemaUpgrade::upgrade(old.db, report), SchemaUpgrade::currentVersion());
    QCOMPARE(said, QStringList{QStringLiteral("The database is at schema version %1 already; "
                                              "nothing to do.")
                                   .arg(SchemaUpgrade::currentVersion())});
}

void TestSchemaUpgrade::stepsApplyInOrderEachOnce()
{
    VersionOne old;
    // Step 3 needs the table of step 2, so the order shows.
    const std::vector<Step> list = {
        First,
        {2, "a table of notes", QString(), {"create table notes (n_id integer not null)"}},
        {3,
         "notes have a text",
         QString(),
         {"alter table notes add n_text varchar(40)",
          "create index ix_notes_text on notes (n_text)"}}};
    QStringList said;
    const auto report = [&](const QString &line) { said << line; };
    // The returned version is the number of the last step in the list. The report gives one line
    // per applied step, then a summary naming the old version.
    QCOMPARE(SchemaUpgrade::upgrade(old.db, report, list), 3);
    QCOMPARE(said,
             (QStringList{"Applied step 2: a table of notes.", "Applied step 3: notes have a text.",
                          "The database is now at schema version 3 (it was at 1)."}));
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 3);
    // The version is kept as text in the setup table under the name SchemaVersion.
    QCOMPARE(rows(old.db, "select s_param from setup where s_name = 'SchemaVersion'"),
             QStringList{"3"});

    // A second run finds nothing to do; running a step again would fail on its table.
    said.clear();
    // Running step 2 again would fail because the table notes already exists. So the unchanged
    // result and the single report line show that no step ran again.
    QCOMPARE(SchemaUpgrade::upgrade(old.db, report, list), 3);
    QCOMPARE(said, QStringList{"The database is at schema version 3 already; nothing to do."});
}

void TestSchemaUpgrade::brokenRuleNamesTheRowsAndChangesNothing()
{
    VersionOne old;
    // Gives three users named ann, two named bob and one named cy; gen_id(u_id, 1) takes each id
    // from the u_id generator.
    for (const char *name : {"ann", "bob", "ann", "cy", "bob", "ann"})
        run(old.db, QStringLiteral("insert into users (u_id, u_name, u_user_name) "
                                   "values (gen_id(u_id, 1), 'Someone', '%1')")
                        .arg(name));
    const std::vector<Step> list = {
        First,
        {2, "a table of notes", QString(), {"create table notes (n_id integer not null)"}},
        {3,
         "user names are unique",
         "select 'user name ' || u_user_name, count(*) || ' users' from users "
         "group by u_user_name having count(*) > 1 order by u_user_name",
         {"alter table users add constraint uq_users_user_name unique (u_user_name)"}}};
    // A check query's rows become the refusal. Each row is one indented line with its columns
    // joined by ", ", so ('user name ann', '3 users') reads "user name ann, 3 users". Only names
    // that occur more than once are listed, so cy is absent.
    try {
        SchemaUpgrade::upgrade(
            old.db, [](const QString &) {}, list);
        QFAIL("the upgrade was not refused");
    } catch (const Failure &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Step 3 (user names are unique) cannot be applied: these existing "
                                "rows break its rule. Correct them and run the upgrade again.\n"
                                "  user name ann, 3 users\n"
                                "  user name bob, 2 users\n"
                                "The database is left at schema version 1."));
    }
    // Not even the step before the refused one was applied.
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 1);
    // The absence of notes shows that the refusal came before step 2, which has no check of its
    // own, was applied.
    QVERIFY(!tableExists(old.db, "notes"));

    // Keeps the lowest id of each repeated name, taking ann from three rows and bob from two down
    // to one each. Step 3's check then returns nothing.
    run(old.db, "delete from users where u_user_name in ('ann', 'bob') and u_id not in "
                "(select min(u_id) from users group by u_user_name)");
    QCOMPARE(SchemaUpgrade::upgrade(
                 old.db, [](const QString &) {}, list),
             3);
    QVERIFY(tableExists(old.db, "notes"));
    // Expects an insert of a second cy to be refused now that the upgrade has gone through.
    QVERIFY_THROWS_EXCEPTION(fb::FbError,
                             run(old.db, "insert into users (u_id, u_user_name) values "
                                         "(gen_id(u_id, 1), 'cy')"));
}

void TestSchemaUpgrade::uniqueNamesAndCodes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // its key is the prefix's "_id"
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("refusal"); // empty: the upgrade goes through
    // In the real list, step 2 makes user names unique and step 3 makes the three kinds of code
    // unique. A refusal therefore quotes the step its table belongs to.
    QTest::newRow("user names") << "users"
                                << "u_user_name" << QStringList{"ann", "bob", "ann"}
                                << "Step 2 (user names are unique) cannot be applied: these "
                                   "existing rows break its rule. Correct them and run the "
                                   "upgrade again.\n  user name ann, 2 users";
    // No refusal is expected here: values that differ only in letter case pass the check and the
    // upgrade.
    QTest::newRow("user names differing in letter case")
        << "users"
        << "u_user_name" << QStringList{"ann", "Ann"} << QString();
    const QString codes = "Step 3 (VAT codes, job codes and account codes are unique) cannot be "
                          "applied: these existing rows break its rule. Correct them and run the "
                          "upgrade again.\n  %1";
    QTest::newRow("VAT codes") << "vat_rate"
                               << "vr_code" << QStringList{"SR", "Z", "SR"}
                               << codes.arg("VAT code SR, 2 VAT codes");
    QTest::newRow("job codes") << "job_codes"
                               << "jc_code" << QStringList{"J1", "J1"}
                               << codes.arg("job code J1, 2 job codes");
    QTest::newRow("account codes") << "account_codes"
                                   << "ac_code" << QStringList{"A1", "A1", "A1"}
                                   << codes.arg("account code A1, 3 account codes");
    QTest::newRow("codes differing in letter case")
        << "vat_rate"
        << "vr_code" << QStringList{"sr", "SR"} << QString();
}

void TestSchemaUpgrade::uniqueNamesAndCodes()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, values);
    QFETCH(QString, refusal);
    // The key is the column's prefix plus "_id". For example, "u_user_name" gives "u_id" and
    // "vr_code" gives "vr_id". The insert below also uses the key as the name of the generator.
    const QString key = column.section(u'_', 0, 0) + QStringLiteral("_id");
    // For example, the row "VAT codes" gives "insert into vat_rate (vr_id, vr_code) values
    // (gen_id(vr_id, 1), 'SR')".
    const auto insert = [&](const QString &value) {
        return QStringLiteral("insert into %1 (%2, %3) values (gen_id(%2, 1), '%4')")
            .arg(table, key, column, value);
    };
    VersionOne old;
    for (const QString &value : values)
        run(old.db, insert(value));
    const auto quiet = [](const QString &) {};
    if (!refusal.isEmpty()) {
        try {
            // This is the real list of steps, so the refusal is whichever step first meets the
            // repeated values.
            SchemaUpgrade::upgrade(old.db, quiet);
            QFAIL("the upgrade was not refused");
        } catch (const Failure &e) {
            // Every refusal ends with the version the database was left at.
            QCOMPARE(e.message(), refusal + "\nThe database is left at schema version 1.");
        }
        QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 1);
        // Corrected, the upgrade goes through.
        run(old.db, QStringLiteral("delete from %1 where %2 = '%3'").arg(table, column, values[0]));
    }
    QCOMPARE(SchemaUpgrade::upgrade(old.db, quiet), SchemaUpgrade::currentVersion());
    // From now on the database refuses a repeated value, whatever screen or tool adds it.
    run(old.db, insert("X"));
    // Inserting the same value twice: the first succeeds and the second must be refused by the
    // constraint the upgrade added.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, run(old.db, insert("X")));
}

// A database of the first release holding the same vendor's invoice twice: the
// upgrade names the invoices and their orders, and goes through once one is renumbered.
void TestSchemaUpgrade::uniqueInvoiceNumbersPerVendor()
{
    VersionOne old;
    run(old.db, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    run(old.db, "insert into vendors (v_id, v_name) values (2, 'Brook Paper')");
    // Orders 1 and 2 belong to vendor 1 and order 3 to vendor 2. Both %1 markers take the order's
    // number, so order 2 is numbered PO10002.
    for (int order = 1; order <= 3; ++order)
        run(old.db, QStringLiteral("insert into orders (o_id, o_vendor_id, o_order_number) "
                                   "values (%1, %2, 'PO1000%1')")
                        .arg(order)
                        .arg(order == 3 ? 2 : 1));
    const auto invoice = [&](int id, int order, int vendor, const QString &number) {
        run(old.db, QStringLiteral("insert into invoices (i_id, i_order_id, i_vendor_id, "
                                   "i_invoice_number) values (%1, %2, %3, '%4')")
                        .arg(id)
                        .arg(order)
                        .arg(vendor)
                        .arg(number));
    };
    invoice(1, 1, 1, "INV-7");
    invoice(2, 2, 1, "INV-7"); // the same vendor's number again: paid twice
    invoice(3, 3, 2, "INV-7"); // another vendor's number may be the same
    invoice(4, 1, 1, "INV-8");
    // Unnumbered invoices of one vendor count as the same number to the database.
    run(old.db, "insert into invoices (i_id, i_order_id, i_vendor_id) values (5, 1, 1)");
    run(old.db, "insert into invoices (i_id, i_order_id, i_vendor_id) values (6, 2, 1)");
    // With neither vendor nor number they are no key at all.
    run(old.db, "insert into invoices (i_id, i_order_id) values (9, 1)");
    run(old.db, "insert into invoices (i_id, i_order_id) values (10, 2)");
    const auto quiet = [](const QString &) {};
    // The refusal names the vendor and the orders of the repeated invoices. Invoice 3 is not
    // listed because it belongs to vendor 2.
    try {
        SchemaUpgrade::upgrade(old.db, quiet);
        QFAIL("the upgrade was not refused");
    } catch (const Failure &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Step 4 (a vendor's invoice numbers are unique) cannot be "
                                "applied: these existing rows break its rule. Correct them and "
                                "run the upgrade again.\n"
                                "  invoice number (none) of vendor Acme Supplies, 2 invoices, "
                                "on orders PO10001, PO10002\n"
                                "  invoice number INV-7 of vendor Acme Supplies, 2 invoices, on "
                                "orders PO10001, PO10002\n"
                                "The database is left at schema version 1."));
    }
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 1);
    // After these two updates vendor 1 holds INV-7, INV-7A, INV-8, INV-9 and one unnumbered
    // invoice, so the check returns nothing.
    run(old.db, "update invoices set i_invoice_number = 'INV-7A' where i_id = 2");
    run(old.db, "update invoices set i_invoice_number = 'INV-9' where i_id = 5");
    // Invoices 9 and 10 have neither vendor nor number and are still in place, yet the upgrade
    // goes through.
    QCOMPARE(SchemaUpgrade::upgrade(old.db, quiet), SchemaUpgrade::currentVersion());
    // INV-8 already belongs to vendor 1 through invoice 4, so this insert must be refused. Vendor
    // 2 may still take the same number.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, invoice(7, 2, 1, "INV-8"));
    invoice(8, 3, 2, "INV-8");
}

// A command without a row is open to every role, so the upgrade gives every role a
// row for every command: none of the rights for the roles made by hand, all of them for
// the Administrator. Rows that exist stay as they are.
void TestSchemaUpgrade::everyRoleHoldsARowForEveryCommand()
{
    // The 17 command names for which every role is expected to hold a rights row after the
    // upgrade.
    const QStringList commands{"obPOP",           "obInvoice", "obVendors",   "obJobCodes",
                               "obAccountCodes",  "obReprint", "obVatRate",   "obSearchPO",
                               "obSearchInvoice", "obSetup",   "obUsers",     "obRoles",
                               "obAuthorise",     "opReports", "obImportVen", "obExportBatch",
                               "obInvSummary"};
    VersionOne old;
    run(old.db, "insert into roles (r_id, r_name) values (2, 'Viewer')");
    run(old.db, "insert into roles (r_id, r_name) values (3, 'Buyer')");
    // The viewer was made before export batches existed; the buyer has no rows at all.
    for (qsizetype i = 0; i < commands.size(); ++i)
        if (commands[i] != "obExportBatch")
            run(old.db, QStringLiteral("insert into permissions (p_id, p_role_id, p_name, "
                                       "p_can_view, p_can_insert, p_can_update, p_can_delete) "
                                       "values (%1, 2, '%2', 'T', 'F', 'F', 'F')")
                            .arg(1000 + i)
                            .arg(commands[i]));
    // The Administrator lost a row of its own.
    run(old.db, "delete from permissions where p_role_id = 1 and p_name = 'obUsers'");

    QStringList said;
    QCOMPARE(SchemaUpgrade::upgrade(old.db, [&](const QString &line) { said << line; }),
             SchemaUpgrade::currentVersion());
    // Step 6 reports its headline, then a single entry of indented "Added:" lines, one per added
    // row.
    const qsizetype step = said.indexOf(
        "Applied step 6: every role holds a rights row for every command: the Administrator "
        "every right, any other role none where it had no row.");
    QVERIFY2(step >= 0, qPrintable(said.join('\n')));
    const QString added = said.value(step + 1);
    // The entry begins with the Administrator's restored row and then the buyer's rows. It ends
    // with the viewer's one missing command.
    QVERIFY2(added.startsWith("  Added: role Administrator: every right on obUsers\n"
                              "  Added: role Buyer: no rights on "),
             qPrintable(added));
    QVERIFY2(added.endsWith("\n  Added: role Viewer: no rights on obExportBatch"),
             qPrintable(added));
    for (const QString &command : commands)
        QVERIFY2(added.contains(command), qPrintable(command));

    for (const QString &command : commands) {
        const auto flags = [&](int role) {
            return rows(old.db, QStringLiteral("select p_can_view || p_can_insert || "
                                               "p_can_update || p_can_delete from permissions "
                                               "where p_role_id = %1 and p_name = '%2'")
                                    .arg(role)
                                    .arg(command));
        };
        // Flags are view, insert, update and delete in that order. The Administrator ends with all
        // four set, including the row it had lost.
        QCOMPARE(flags(1), QStringList{"TTTT"});
        // The viewer's own rows keep their view-only flags; only its added row has none.
        QCOMPARE(flags(2), QStringList{command == "obExportBatch" ? "FFFF" : "TFFF"});
        QCOMPARE(flags(3), QStringList{"FFFF"});
    }
    // 17 commands for each of three roles give 51 rows, which shows that no row was added twice
    // and no other row exists.
    QCOMPARE(rows(old.db, "select count(*) from permissions"), QStringList{"51"});
}

// A database in use before copies were recorded: its orders start with no history, the
// next print of each is its original, and a copy number cannot be recorded twice.
void TestSchemaUpgrade::printHistoryOnAnOlderDatabase()
{
    VersionOne old;
    const auto quiet = [](const QString &) {};
    // Takes the first six steps of the real list, stopping the database before step 7, which
    // creates order_prints.
    const std::vector<Step> toSix(SchemaUpgrade::steps().begin(),
                                  SchemaUpgrade::steps().begin() + 6);
    QCOMPARE(SchemaUpgrade::upgrade(old.db, quiet, toSix), 6);
    QVERIFY(!tableExists(old.db, "order_prints"));
    // The order is marked printed before any print history exists.
    run(old.db, "insert into orders (o_id, o_order_number, o_printed) values (1, 'PO-1', 'T')");

    QStringList said;
    QCOMPARE(SchemaUpgrade::upgrade(old.db, [&](const QString &line) { said << line; }),
             SchemaUpgrade::currentVersion());
    QVERIFY2(said.contains("Applied step 7: the print history of purchase orders."),
             qPrintable(said.join('\n')));
    // Step 7 creates no history rows for orders printed before it.
    QCOMPARE(rows(old.db, "select count(*) from order_prints"), QStringList{"0"});
    {
        // The first print recorded for an order that was already printed gets copy number 1. The
        // history starts fresh, whatever the order's printed flag says.
        TPrintRecord copy(old.db, 1, 1, PrintKind::Printer, "Office Laser");
        QCOMPARE(copy.Copy(), 1);
        copy.Commit();
    }
    // Copy 1 of order 1 is already recorded, so a second row with that order and copy must be
    // refused.
    QVERIFY_THROWS_EXCEPTION(fb::FbError,
                             run(old.db, "insert into order_prints (opr_order_id, opr_copy, "
                                         "opr_date, opr_how) values (1, 1, current_timestamp, "
                                         "'PDF')"));
    // Only the committed copy remains, with its kind and the printer's name.
    QCOMPARE(rows(old.db, "select opr_copy || ' ' || opr_how || ' ' || opr_where "
                          "from order_prints"),
             QStringList{"1 Printer Office Laser"});
}

void TestSchemaUpgrade::failingStepIsUndone()
{
    VersionOne old;
    // Step 3's first statement succeeds and its second names a missing table. Step 2 has no such
    // fault.
    const std::vector<Step> list = {
        First,
        {2, "a table of notes", QString(), {"create table notes (n_id integer not null)"}},
        {3,
         "a broken step",
         QString(),
         {"create table half_done (h integer)", "alter table no_such_table add x integer"}}};
    QStringList said;
    try {
        SchemaUpgrade::upgrade(
            old.db, [&](const QString &line) { said << line; }, list);
        QFAIL("the broken step was not refused");
    } catch (const Failure &e) {
        // The message gives the version reached, which is 2 because step 2 was kept. The engine's
        // error text follows on the next lines.
        QVERIFY2(e.message().startsWith("Step 3 (a broken step) failed and was undone; the "
                                        "database is at schema version 2.\n"),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains("NO_SUCH_TABLE"), qPrintable(e.message()));
    }
    // No summary line is reported once a step fails. Only the steps that went through are listed.
    QCOMPARE(said, QStringList{"Applied step 2: a table of notes."});
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 2);
    QVERIFY(tableExists(old.db, "notes"));
    // Because half_done is absent, the statement of step 3 that did succeed was undone along with
    // the failing one.
    QVERIFY(!tableExists(old.db, "half_done"));
}

void TestSchemaUpgrade::newerDatabaseIsLeftAlone()
{
    VersionOne old;
    // A first-release database has no SchemaVersion row and reads as version 1. This row makes it
    // newer than any step in the list.
    run(old.db, "insert into setup (s_name, s_param) values ('SchemaVersion', '7')");
    const std::vector<Step> list = {
        First, {2, "a table of notes", QString(), {"create table notes (n_id integer)"}}};
    // The upgrade refuses a database newer than its last step. It leaves the version and tables as
    // they were.
    QVERIFY_THROWS_EXCEPTION(Failure, SchemaUpgrade::upgrade(
                                          old.db, [](const QString &) {}, list));
    QCOMPARE(SchemaUpgrade::databaseVersion(old.db), 7);
    QVERIFY(!tableExists(old.db, "notes"));
}

void TestSchemaUpgrade::versionProblem_data()
{
    // Each row gives the version written to setup, the version the program needs, and the expected
    // message (empty when none).
    QTest::addColumn<QString>("recorded"); // empty: no version recorded
    QTest::addColumn<int>("needed");
    QTest::addColumn<QString>("message"); // %1 is the database
    // With no recorded version, the database counts as version 1, so needing 1 is no problem.
    QTest::newRow("first release, needed") << "" << 1 << "";
    QTest::newRow("same") << "4" << 4 << "";
    QTest::newRow("first release, older")
        << "" << 3
        << "The database %1 has schema version 1, but this Tavermoss needs schema version 3.\n"
           "Upgrade the database first with the command:\ntavermoss-db upgrade %1";
    QTest::newRow("older") << "2" << 3
                           << "The database %1 has schema version 2, but this Tavermoss needs "
                              "schema version 3.\nUpgrade the database first with the command:\n"
                              "tavermoss-db upgrade %1";
    QTest::newRow("newer") << "5" << 3
                           << "The database %1 has schema version 5, which is newer than schema "
                              "version 3 that this Tavermoss knows.\nUse the newer Tavermoss that "
                              "upgraded it: tavermoss-db upgrade never takes a database back to an "
                              "older version.";
    // A recorded value that is not a number makes the database unusable rather than being treated
    // as some version.
    QTest::newRow("not a number")
        << "two" << 3
        << "The database %1 cannot be used: The database records the schema version \"two\", "
           "which is not a version number.";
}

void TestSchemaUpgrade::versionProblem()
{
    QFETCH(QString, recorded);
    QFETCH(int, needed);
    QFETCH(QString, message);
    VersionOne old;
    if (!recorded.isEmpty())
        run(old.db, QStringLiteral("insert into setup (s_name, s_param) "
                                   "values ('SchemaVersion', '%1')")
                        .arg(recorded));
    // The name only fills the messages. versionProblem reads the version from the attachment it is
    // given.
    const QString name = "server/3051:books";
    QCOMPARE(SchemaUpgrade::versionProblem(old.db, name, needed),
             message.isEmpty() ? QString() : message.arg(name));
}

void TestSchemaUpgrade::connectRefusesANewerDatabase()
{
    // The database is created at the current version and then raised one version above it.
    TestDatabase database(DatabasePlace::Embedded); // opened by its file name
    const int newer = SchemaUpgrade::currentVersion() + 1;
    run(database.db(), QStringLiteral("update setup set s_param = '%1' "
                                      "where s_name = 'SchemaVersion'")
                           .arg(newer));
    // The schema and the setup row names are kept so they can be compared after the refused
    // connect. This shows that connecting neither upgraded nor recorded anything.
    const QStringList before = schemaSignature(database.db());
    const QStringList setupBefore = rows(database.db(), "select s_name from setup order by 1");
    // The test's own attachment is closed before the application connects to the same file.
    database.db().disconnect();

    QTemporaryDir configDir;
    useFreshConfig(configDir);
    setProgramFolderForTests(configDir.path());
    // A link to the engine plugin in the program folder makes the application open the file
    // embedded. Without it, the application connects through the server, as in the test below.
    QFile::link(QStringLiteral(FIREBIRD_ENGINE_PLUGIN), configDir.filePath("libEngine12.so"));
    Config().SetDBPath(database.path());
    // The seam stands in for the application's message boxes. allExpectedShown checks that the
    // expected error was actually shown.
    ScriptedSeam seam;
    seam.expect(kit::MsgType::Error,
                QStringLiteral("The database %1 has schema version %2, which is newer than schema "
                               "version %3 that this Tavermoss knows.\nUse the newer Tavermoss "
                               "that upgraded it: tavermoss-db upgrade never takes a database "
                               "back to an older version.")
                    .arg(database.path())
                    .arg(newer)
                    .arg(SchemaUpgrade::currentVersion()));
    TDM dm;
    int dialogs = 0;
    // The setup dialog is counted and reports that it was cancelled, so Connect gives up after
    // offering it once.
    dm.DatabaseSetupDialog = [&](bool) {
        ++dialogs;
        return false;
    };
    QVERIFY(!dm.Connect());
    QVERIFY(!dm.DB.connected());
    QCOMPARE(dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    // The program folder and configuration are global, so they are reset before later functions
    // run.
    setProgramFolderForTests(QString());
    resetConfigForTests();

    // The check reopens the database on a fresh attachment, since the test's own was closed before
    // the connect.
    fb::Attachment look;
    database.connect(look);
    QCOMPARE(schemaSignature(look), before);
    QCOMPARE(rows(look, "select s_name from setup order by 1"), setupBefore);
    look.disconnect();
}

// A workstation with an account of its own may not change the structure: it says that
// the upgrade is the administrator's, and changes nothing.
void TestSchemaUpgrade::restrictedWorkstationLeavesTheUpgradeToTheAdministrator()
{
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    TestDatabase database(DatabasePlace::Server);
    // The database is set one version behind the program, which would need an upgrade to be used.
    const int older = SchemaUpgrade::currentVersion() - 1;
    run(database.db(), QStringLiteral("update setup set s_param = '%1' "
                                      "where s_name = 'SchemaVersion'")
                           .arg(older));

    QTemporaryDir configDir;
    useFreshConfig(configDir);
    setProgramFolderForTests(configDir.path()); // no engine beside it: client/server mode
    Config().SetDBPath(server.host);
    Config().SetDBPort(server.port);
    // The alias is the part of the database path after the colon; a path such as
    // "server/3051:books" gives "books". The DatabaseName check below confirms that the parts
    // rebuild the same path.
    Config().SetDBAlias(database.path().section(u':', 1));
    Config().SetDBUser(database.user());
    Config().SetDBPassword(database.password());
    Config().SetDBRole(database.role());
    QCOMPARE(Config().DatabaseName(), database.path());
    ScriptedSeam seam;
    seam.expect(kit::MsgType::Error,
                QStringLiteral("The database %1 has schema version %2, but this Tavermoss needs "
                               "schema version %3.\nThis workstation connects as %4, which may "
                               "read and write the data but not change the database's "
                               "structure. The database administrator must upgrade the database "
                               "with the SYSDBA account, using the command:\n"
                               "tavermoss-db upgrade %1")
                    .arg(database.path())
                    .arg(older)
                    .arg(SchemaUpgrade::currentVersion())
                    .arg(database.user()));
    // Connect is expected to fail after one setup dialog, with the message naming the
    // workstation's user.
    TDM dm;
    int dialogs = 0;
    dm.DatabaseSetupDialog = [&](bool) {
        ++dialogs;
        return false;
    };
    QVERIFY(!dm.Connect());
    QCOMPARE(dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    setProgramFolderForTests(QString());
    resetConfigForTests();
    // The version is read again through the test's own attachment. It is still one behind, so the
    // refused connect applied no step.
    QCOMPARE(SchemaUpgrade::databaseVersion(database.db()), older);
}

// The tests run without a GUI application. The moc include is needed because a class declared in
// this file uses Q_OBJECT.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
