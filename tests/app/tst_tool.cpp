// The database tool: create, demo, configure, upgrade and grant, and its refusals.

#include "app/Commands.h"
#include "data/Catalogue.h"
#include "data/DatabaseAccess.h"
#include "data/PasswordHash.h"
#include "data/SchemaUpgrade.h"
#include "data/cConfig.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "support/RowCounts.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <unistd.h>

namespace {

// Outcome of one run of the tool. The exit code is -1 when the run hit the time limit or did not
// end normally. Standard output and standard error are decoded as UTF-8.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// Starts the tool as a separate process, points it at configDir through TAVERMOSS_CONFIG_DIR, and
// waits for it to finish. A new user's password reaches the tool only through the environment,
// never through the arguments. Every test compares the returned exit code: 0 for success, 1 for a
// refusal, 2 for a usage error and 3 for problems found by check.
Run runTool(const QStringList &args, const QString &configDir,
            const QString &newUserPassword = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVERMOSS_CONFIG_DIR", configDir);
    // Removed first, so a value in the test runner's own environment never leaks into the tool.
    // With an empty newUserPassword the tool sees no password at all, which the "no password to
    // give" refusal depends on.
    env.remove("TAVERMOSS_NEW_USER_PASSWORD");
    if (!newUserPassword.isEmpty())
        env.insert("TAVERMOSS_NEW_USER_PASSWORD", newUserPassword);
    // Without a controlling terminal, as under a scheduler: a question asked on the
    // terminal finds none, whoever runs the test.
    p.setChildProcessModifier([] { ::setsid(); });
    // The modified copy of the environment applies only to this child; the test process's own
    // environment is left as it is.
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVERMOSS_DB_TOOL), args);
    // The limit is 120000 ms, two minutes. On a timeout the error text is "timed out", so a
    // QVERIFY2 that prints r.err shows why the run failed.
    if (!p.waitForFinished(120000))
        return {-1, QString(), "timed out"};
    // A crash or a kill maps to -1. That value matches none of the expected codes 0, 1, 2 or 3, so
    // an abnormal end can never pass for an expected outcome.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads the first column of the first row as a 64-bit integer, or -1 when the query returns no
// row. Because -1 is negative, a missing row fails both the "> 0" checks and the exact-count
// comparisons.
qint64 scalar(fb::Attachment &db, fb::Transaction &tr, const QString &sql)
{
    fb::Statement s(db, sql);
    s.openCursor(tr);
    if (!s.fetchNext())
        return -1;
    return s.column(0).toInt64();
}

// Same single-value read as scalar, but returns text. It returns an empty string when there is no
// row, so a missing setup key compares equal to QString().
QString text(fb::Attachment &db, fb::Transaction &tr, const QString &sql)
{
    fb::Statement s(db, sql);
    s.openCursor(tr);
    return s.fetchNext() ? s.column(0).toText() : QString();
}

// An unreadable or missing file gives an empty array. So an INI that was never written compares
// equal before and after a run.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A workstation already using a database, with that database's logon hint.
void writeWorkstationConfig(const QString &configDir)
{
    // Gives the workstation a database elsewhere and a logon hint. This lets the configure and
    // create tests detect whether the tool overwrote or kept them.
    QSettings ini(configDir + "/Tavermoss.ini", QSettings::IniFormat);
    ini.setValue("Setup/DBPath", "/srv/books/tavermoss.fdb");
    ini.setValue("Setup/InitialPassword", "Hint-Of-Books-1");
    // Writes the file now, so the tool, reading it from another process, finds these values.
    ini.sync();
}

// The administrator's configuration: the test server's SYSDBA.
void writeAdminConfig(const QString &configDir)
{
    // Only the user and password are set, with no database path. The grant and server tests name
    // the database on the command line instead.
    const TestDatabase::Server server = TestDatabase::server();
    QSettings ini(configDir + "/Tavermoss.ini", QSettings::IniFormat);
    ini.setValue("Setup/DBUser", server.user);
    ini.setValue("Setup/DBPassword", server.password);
    ini.sync();
}

// A user name no earlier run of the test server has made.
QString freshUserName()
{
    // Formats a random 32-bit value as eight zero-padded hex digits, then upper-cases the whole
    // name. For example, 0x1a2b gives TAV_GRANT_00001A2B. That is 18 characters, well under the
    // 31-character limit the tool checks in grantRefusals.
    return QStringLiteral("TAV_GRANT_%1")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .toUpper();
}

// A server database with an account that tavermoss-db grant --create-user made and gave
// the role, shared by the rows that try statements with it.
struct GrantedAccount {
    // Members are initialised in declaration order: database, config, user, password, run. So
    // config.path() and the default password already exist when the body runs the grant. The body
    // stores the outcome and does not check it; each test that uses the account verifies
    // run.exitCode first.
    GrantedAccount() : database(DatabasePlace::Server), user(freshUserName())
    {
        writeAdminConfig(config.path());
        run = runTool({"grant", database.path(), user, "--create-user"}, config.path(), password);
    }
    // A connection as a workstation configured from the printed instructions.
    void connect(fb::Attachment &db, bool withRole = true) const
    {
        // withRole=false connects with no role. This shows that the account by itself holds no
        // rights, and that everything it may do comes from the role.
        fb::AttachOptions options;
        if (withRole)
            options.role = DatabaseAccess::defaultRole();
        // Uses the same path, user and password the grant was run with, the way a workstation
        // following the printed DBUser and DBRole lines would.
        db.connect(database.path(), user, password, options);
    }
    // A function-local static: it is built on the first call and then shared by every test
    // function and data row that uses it. So the grant with --create-user runs once per test
    // process, and each new user name is made only once.
    static GrantedAccount &shared()
    {
        static GrantedAccount account;
        return account;
    }

    // A server-side database, so the grant command has a database to act on.
    TestDatabase database;
    // Holds the administrator's INI for this account's tool runs. Later runs for the same account
    // reuse it through account.config.path().
    QTemporaryDir config;
    QString user;
    // Given to the tool only through TAVERMOSS_NEW_USER_PASSWORD. The tests then check that it
    // never appears in the tool's output.
    QString password = QStringLiteral("Workstation-Pw-7");
    // The outcome of the constructor's grant run, checked by each test before it relies on the
    // account.
    Run run;
};

// Runs a statement as a workstation would and commits it (accounts are changed only
// when the transaction commits); the failure's text, empty when it ran.
QString tryStatement(fb::Attachment &db, const QString &sql)
{
    // Turns any Failure into its message, so one test body can check both allowed and refused
    // statements.
    try {
        fb::TransactionScope scope(db);
        // Only text beginning with lower-case "select" goes through a cursor; "update or insert"
        // and the DDL rows go to executeImmediate. A "select ... with lock" takes the cursor path,
        // so the fetch is where the lock is taken.
        if (sql.startsWith(QLatin1String("select"))) {
            fb::Statement s(db, sql);
            s.openCursor(scope.transaction());
            // The fetch result is ignored; what matters is whether opening or fetching throws for
            // lack of rights.
            s.fetchNext();
            s.closeCursor();
        } else {
            db.executeImmediate(scope.transaction(), sql);
        }
        // The commit is inside the try, so a refusal raised only at commit, as account changes
        // are, is also caught and reported.
        scope.commit();
    } catch (const Failure &e) {
        return e.message();
    }
    return QString();
}

// Matches any of three phrases, ignoring case, against a failure text. An empty text (the
// statement ran) gives false. The static regex is compiled once for all calls.
bool refusedForRights(const QString &failure)
{
    static const QRegularExpression words(
        QStringLiteral("no permission|no privilege|no grant option"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(failure).hasMatch();
}

} // namespace

// Tests the database tool end to end through runTool: argument checks, create, demo, configure,
// upgrade, backup, restore, check and grant. The server tests fail outright rather than skip when
// no test server is available.
class TestTool : public QObject {
    Q_OBJECT

private slots:
    void badArguments_data();
    void badArguments();
    void createMakesTheSchemaAndSuper();
    void demoFillsEveryState();
    void scaledDemoHoldsSoundRows();
    void isqlOpensTheDatabase();
    void createLeavesTheWorkstationAlone_data();
    void createLeavesTheWorkstationAlone();
    void configureChecksTheDatabase_data();
    void configureChecksTheDatabase();
    void upgradeBringsAnOldDatabaseUpToDate();
    void upgradeThroughTheServer_data();
    void upgradeThroughTheServer();
    void backupRestoreAndCheck();
    void backupAndRestoreThroughTheServer();
    void grantMakesTheAccountAndTellsTheWorkstation();
    void grantedRoleRunsTheProgramsStatementsOnly_data();
    void grantedRoleRunsTheProgramsStatementsOnly();
    void grantedRoleLacksOnlyCatalogueStatementsNeverRun();
    void grantRefusals_data();
    void grantRefusals();
};

// Each row pairs an argument list with a fragment that standard error must contain. Fragments are
// substrings, so a row only pins down the part of the message it names.
void TestTool::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "a command and a path are required";
    QTest::newRow("unknown command") << QStringList{"drop", "x.fdb"} << "unknown command 'drop'";
    QTest::newRow("no path") << QStringList{"create"} << "expected a command and one path";
    QTest::newRow("two paths") << QStringList{"create", "a.fdb", "b.fdb"}
                               << "expected a command and one path";
    QTest::newRow("empty password")
        << QStringList{"create", "a.fdb", "--password", ""} << "the password must not be empty";
    // Only the option's name is required, not the wording around it.
    QTest::newRow("unknown option") << QStringList{"create", "a.fdb", "--force"} << "force";
    QTest::newRow("empty path") << QStringList{"create", ""} << "the path must not be empty";
    QTest::newRow("blank path") << QStringList{"demo", "  "} << "the path must not be empty";
    QTest::newRow("option of create") << QStringList{"upgrade", "a.fdb", "--configure"}
                                      << "--password and --configure go with create and demo only";
    QTest::newRow("scale of create")
        << QStringList{"create", "a.fdb", "--scale", "1"} << "--scale goes with demo only";
    // One message covers every rejected scale: zero, negative, not a number, above 1000, and nan.
    const char *scaleTakes = "--scale takes a number above 0 and at most 1000";
    QTest::newRow("scale 0") << QStringList{"demo", "a.fdb", "--scale", "0"} << scaleTakes;
    QTest::newRow("negative scale") << QStringList{"demo", "a.fdb", "--scale", "-1"} << scaleTakes;
    QTest::newRow("scale no number")
        << QStringList{"demo", "a.fdb", "--scale", "1;drop"} << scaleTakes;
    QTest::newRow("scale too large")
        << QStringList{"demo", "a.fdb", "--scale", "5000"} << scaleTakes;
    QTest::newRow("scale nan") << QStringList{"demo", "a.fdb", "--scale", "nan"} << scaleTakes;
    QTest::newRow("backup without its file")
        << QStringList{"backup", "a.fdb"} << "expected a command and two paths";
    QTest::newRow("restore with three paths")
        << QStringList{"restore", "a.fbk", "a.fdb", "b.fdb"} << "expected a command and two paths";
    QTest::newRow("check with two paths")
        << QStringList{"check", "a.fdb", "b.fdb"} << "expected a command and one path";
    QTest::newRow("replace of a backup") << QStringList{"backup", "a.fdb", "a.fbk", "--replace"}
                                         << "--replace goes with restore only";
    QTest::newRow("empty backup file")
        << QStringList{"backup", "a.fdb", " "} << "the path must not be empty";
    QTest::newRow("grant without user")
        << QStringList{"grant", "host:alias"} << "grant takes a server database and a user name";
    QTest::newRow("grant with two users") << QStringList{"grant", "host:alias", "ann", "bob"}
                                          << "grant takes a server database and a user name";
    // A password on the command line is readable by every user of the machine.
    QTest::newRow("grant with a password")
        << QStringList{"grant", "host:alias", "ann", "--password", "secret"}
        << "grant takes no password on the command line";
    QTest::newRow("create-user elsewhere") << QStringList{"create", "a.fdb", "--create-user"}
                                           << "--create-user and --role go with grant only";
    QTest::newRow("role elsewhere") << QStringList{"upgrade", "a.fdb", "--role", "R"}
                                    << "--create-user and --role go with grant only";
}

// Every usage error must give exit code 2, the reason and the usage text. No a.fdb may appear in
// the temporary folder.
void TestTool::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const Run r = runTool(args, dir.path());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("Usage: tavermoss-db create PATH"));
    QVERIFY(!QFile::exists(dir.filePath("a.fdb")));
}

// With --configure, create must print a generated Super password, store it as the logon hint
// together with the new path, and build the full schema.
void TestTool::createMakesTheSchemaAndSuper()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.fdb");
    const Run r = runTool({"create", path, "--configure"}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A generated password is printed once and kept for the logon hint.
    const QString marker = "Log on as Super with the password: ";
    const int at = r.out.indexOf(marker);
    QVERIFY2(at >= 0, qPrintable(r.out));
    // Takes what follows the marker up to the end of that line, trimmed. The generated password
    // must be exactly 12 characters.
    const QString password = r.out.mid(at + marker.size()).section(u'\n', 0, 0).trimmed();
    QCOMPARE(password.size(), 12);
    QSettings ini(dir.filePath("Tavermoss.ini"), QSettings::IniFormat);
    // runTool made dir the configuration folder, so the INI the tool wrote is here.
    QCOMPARE(ini.value("Setup/InitialPassword").toString(), password);
    QCOMPARE(ini.value("Setup/DBPath").toString(), path);

    fb::Attachment db;
    db.connect(path, "SYSDBA", QString());
    fb::TransactionScope scope(db);
    auto &tr = scope.transaction();
    // rdb$system_flag = 0 keeps only the database's own tables and generators. The counts must be
    // exactly 18 and 15.
    QCOMPARE(scalar(db, tr, "select count(*) from rdb$relations where rdb$system_flag = 0"), 18);
    QCOMPARE(scalar(db, tr, "select count(*) from rdb$generators where rdb$system_flag = 0"), 15);
    QCOMPARE(scalar(db, tr, "select count(*) from dual"), 1);
    // Requires one full-rights Administrator row per command. An untrimmed p_name fails the match
    // and lowers the count. A duplicate row would raise it. Either way the count no longer equals
    // Commands().size().
    QCOMPARE(scalar(db, tr,
                    "select count(*) from permissions p join roles r on r.r_id = p.p_role_id "
                    "where r.r_name = 'Administrator' and p_can_view = 'T' and "
                    "p_can_insert = 'T' and p_can_update = 'T' and p_can_delete = 'T' and "
                    "p_name = trim(p_name)"),
             qint64(Commands().size()));
    // The schema version is stored as text in setup, so it is compared with the number formatted
    // as a string.
    QCOMPARE(text(db, tr, "select s_param from setup where s_name = 'SchemaVersion'"),
             QString::number(SchemaUpgrade::currentVersion()));
    // The stored value must be a hash that verifies against the printed password, and the plain
    // password must not appear inside it.
    const QString stored = text(db, tr, "select u_password from users where u_user_name = 'Super'");
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(PasswordHash::verify(stored, password));
    QVERIFY(!stored.contains(password));

    // A second create never overwrites a database.
    const Run again = runTool({"create", path}, dir.path());
    // Exit code 1 and "already exists" show the second create was refused rather than overwriting
    // the first database.
    QCOMPARE(again.exitCode, 1);
    QVERIFY(again.err.contains("already exists"));
}

// The demo must hold fixed reference rows and at least one order in each stage. It must also give
// every role a permission row for every command.
void TestTool::demoFillsEveryState()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.fdb");
    const Run r = runTool({"demo", path, "--password", "Chosen-Pw-9"}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(!r.out.contains("Chosen-Pw-9")); // a chosen password is not echoed
    fb::Attachment db;
    db.connect(path, "SYSDBA", QString());
    fb::TransactionScope scope(db);
    auto &tr = scope.transaction();
    // The demo's fixed size: 12 vendors, plus at least two sites, one standard-rate and one
    // zero-rate VAT code, and three or more distinct roles and authorisation levels among users.
    QCOMPARE(scalar(db, tr, "select count(*) from vendors"), 12);
    QVERIFY(scalar(db, tr, "select count(*) from sites") >= 2);
    QCOMPARE(scalar(db, tr, "select count(*) from vat_rate where vr_code = 'SR' and vr_rate = 0.2"),
             1);
    QCOMPARE(scalar(db, tr, "select count(*) from vat_rate where vr_code = 'ZR' and vr_rate = 0"),
             1);
    QVERIFY(scalar(db, tr, "select count(distinct u_role_id) from users") >= 3);
    QVERIFY(scalar(db, tr, "select count(distinct u_authorisation_level) from users") >= 3);
    // One condition per stage of an order, ending with an invoice already placed in an export
    // batch. Each must match at least one order.
    const char *states[] = {
        "o_authorised = 'F'",
        "o_authorised = 'T' and o_printed = 'F'",
        "o_printed = 'T' and o_invoiced = 'F'",
        "o_invoiced = 'T' and o_partial = 'T'",
        "o_invoiced = 'T' and o_partial = 'F'",
        "exists (select 1 from invoices where i_order_id = o_id and i_export_batch is not null)"};
    for (const char *state : states)
        QVERIFY2(scalar(db, tr, QString("select count(*) from orders where %1").arg(state)) > 0,
                 state);
    // An order with no lines has a null sum, and "<>" against null is never true, so such orders
    // are not counted here. The scaled test uses "is distinct from" to catch them too.
    QCOMPARE(scalar(db, tr,
                    "select count(*) from orders o where o_total_amt <> "
                    "(select sum(ol_price) from order_lines where ol_order_id = o.o_id)"),
             0);
    // Exactly one export batch has an invoice count equal to its eb_no_invoices.
    QCOMPARE(scalar(db, tr,
                    "select count(*) from export_batches b where eb_no_invoices = "
                    "(select count(*) from invoices where i_export_batch = b.eb_number)"),
             1);
    // Every role holds a row for every command: a command without one is open to it.
    for (const Command &command : Commands())
        QVERIFY2(scalar(db, tr,
                        QString("select count(*) from roles r where not exists (select 1 from "
                                "permissions p where p.p_role_id = r.r_id and p.p_name = '%1')")
                            .arg(command.name)) == 0,
                 qPrintable(command.name));
    // Concatenates the four flags. "FFFF" means the Viewer role can neither view nor change export
    // batches.
    QCOMPARE(text(db, tr,
                  "select p_can_view || p_can_insert || p_can_update || p_can_delete "
                  "from permissions p join roles r on r.r_id = p.p_role_id "
                  "where r.r_name = 'Viewer' and p.p_name = 'obExportBatch'"),
             QStringLiteral("FFFF"));
}

// Runs the demo with a scale and checks the counts it adds, the integrity rules the screens rely
// on, the spread of order stages, and the generators.
void TestTool::scaledDemoHoldsSoundRows()
{
    // A two-hundredth of the full scale: 1,000 orders over 250 vendors.
    QTemporaryDir dir;
    const QString path = dir.filePath("scaled.fdb");
    const Run r =
        runTool({"demo", path, "--scale", "0.005", "--password", "Chosen-Pw-9"}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The tool must report the scale and how long the fill took, in seconds.
    QVERIFY2(r.out.contains(QRegularExpression("Scale 0.005 filled in [0-9.]+ s")),
             qPrintable(r.out));
    fb::Attachment db;
    db.connect(path, "SYSDBA", QString());
    fb::TransactionScope scope(db);
    auto &tr = scope.transaction();

    // The demo's own rows stay, the scaled ones come on top.
    QCOMPARE(scalar(db, tr, "select count(*) from vendors"), 12 + 250);
    QCOMPARE(scalar(db, tr, "select count(*) from order_people"), 4 + 10);
    QCOMPARE(scalar(db, tr, "select count(*) from account_codes"), 6 + 3);
    QCOMPARE(scalar(db, tr, "select count(*) from job_codes"), 4 + 3);
    QCOMPARE(scalar(db, tr, "select count(*) from orders"), 9 + 1000);
    QCOMPARE(scalar(db, tr, "select count(*) from invoices"), 3 + 500);
    // The 14 demo lines are subtracted first. The scaled line count is not fixed, so only a band
    // of 4500 to 5500 is required, around five lines per scaled order.
    const qint64 lines = scalar(db, tr, "select count(*) from order_lines") - 14;
    QVERIFY2(lines >= 4500 && lines <= 5500, qPrintable(QString::number(lines)));
    QVERIFY(scalar(db, tr, "select count(*) from invoice_lines") > 2000);

    // Each check counts the rows that break a rule every screen relies on.
    const char *broken[] = {
        // totals are the database's sums of the lines
        "select count(*) from orders o where o_total_amt is distinct from "
        "(select sum(ol_price) from order_lines where ol_order_id = o.o_id)",
        "select count(*) from invoices i where i_net_total is distinct from "
        "(select sum(il_amount) from invoice_lines where il_invoice_id = i.i_id)",
        // a line's net cost is its quantity times its unit price, to four decimals
        "select count(*) from order_lines where "
        "abs(ol_price - ol_quantity * ol_unit_price) > 0.00005",
        // an invoice is the vendor's of its order, and only invoiced orders have one
        "select count(*) from invoices i join orders o on o.o_id = i.i_order_id "
        "where i.i_vendor_id <> o.o_vendor_id or o.o_invoiced <> 'T'",
        "select count(*) from orders o where o_invoiced = 'T' and not exists "
        "(select 1 from invoices where i_order_id = o.o_id)",
        // flags and their dates agree
        "select count(*) from orders where o_authorised = 'T' and "
        "(o_authorised_user_id is null or o_authorise_date is null)",
        "select count(*) from orders where o_printed = 'T' and o_authorised <> 'T'",
        "select count(*) from orders where o_authorised not in ('T', 'F') or "
        "o_printed not in ('T', 'F') or o_invoiced not in ('T', 'F') or "
        "o_partial not in ('T', 'F') or o_authorised is null",
        // a coded line carries the code's text beside its id
        "select count(*) from order_lines l join account_codes a on a.ac_id = l.ol_account_code_id "
        "where a.ac_code <> l.ol_hold",
        "select count(*) from order_lines l join job_codes j on j.jc_id = l.ol_job_code_id "
        "where j.jc_code <> l.ol_hold2",
        "select count(*) from order_lines where ol_job_code_id is null and ol_hold2 is not null",
        // numbers are unique, and a batch counts and sums its invoices
        "select count(*) from (select o_order_number from orders group by o_order_number "
        "having count(*) > 1)",
        "select count(*) from export_batches b where eb_no_invoices <> "
        "(select count(*) from invoices where i_export_batch = b.eb_number)",
        // nothing lies in the future
        "select count(*) from orders where o_order_date > current_timestamp",
        "select count(*) from invoices where i_received_date > current_timestamp"};
    // Each query counts rule-breaking rows, so every one must return 0. The SQL text itself is the
    // failure message.
    for (const char *sql : broken)
        QVERIFY2(scalar(db, tr, sql) == 0, sql);

    // The demo has only 9 orders in all, so a count above 9 in every stage can be met only if the
    // scaled orders cover every stage.
    const char *states[] = {"o_authorised = 'F'", "o_authorised = 'T' and o_printed = 'F'",
                            "o_printed = 'T' and o_invoiced = 'F'",
                            "o_invoiced = 'T' and o_partial = 'T'",
                            "o_invoiced = 'T' and o_partial = 'F'"};
    for (const char *state : states)
        QVERIFY2(scalar(db, tr, QString("select count(*) from orders where %1").arg(state)) > 9,
                 state);
    // Scaled invoices must include both unexported ones and more than 400 exported ones, out of
    // the 503 in all.
    QVERIFY(scalar(db, tr, "select count(*) from invoices where i_export_batch is null") > 0);
    QVERIFY(scalar(db, tr, "select count(*) from invoices where i_export_batch is not null") > 400);

    // The application numbers on after the scaled rows.
    const char *keys[][2] = {{"o_id", "select max(o_id) from orders"},
                             {"ol_id", "select max(ol_id) from order_lines"},
                             {"v_id", "select max(v_id) from vendors"},
                             {"op_id", "select max(op_id) from order_people"},
                             {"i_id", "select max(i_id) from invoices"},
                             {"il_id", "select max(il_id) from invoice_lines"},
                             {"eb_id", "select max(eb_id) from export_batches"},
                             {"ac_id", "select max(ac_id) from account_codes"},
                             {"jc_id", "select max(jc_id) from job_codes"}};
    // gen_id(name, 0) reads a generator without advancing it. It must be at least the largest key,
    // so the application's next gen_id(name, 1) lands above every key. For example, a maximum o_id
    // of 1009 needs the o_id generator at 1009 or more.
    for (const auto &key : keys)
        QVERIFY2(scalar(db, tr, QString("select gen_id(%1, 0) from dual").arg(key[0])) >=
                     scalar(db, tr, key[1]),
                 key[0]);
    // Exactly one order's number must equal "PO" followed by the purchase_no generator plus 10000.
    // For example, a generator at 1009 requires exactly one order numbered PO11009.
    QCOMPARE(scalar(db, tr,
                    "select count(*) from orders where o_order_number = 'PO' || "
                    "(gen_id(purchase_no, 0) + 10000)"),
             1);
    // The fill ran without forced writes; the database is left with them on.
    QCOMPARE(scalar(db, tr, "select mon$forced_writes from mon$database"), 1);
}

// Confirms that a database made by create opens with the command-line SQL client. The queries are
// fed on standard input and followed by exit.
void TestTool::isqlOpensTheDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("isql.fdb");
    QCOMPARE(runTool({"create", path, "--password", "Pw-for-isql-1"}, dir.path()).exitCode, 0);
    QProcess isql;
    // -q suppresses the client's greeting. The path is opened directly as SYSDBA, with no
    // password.
    isql.start("isql-fb", {"-q", "-user", "SYSDBA", path});
    QVERIFY2(isql.waitForStarted(), "isql-fb is not installed (scripts/install-deps installs it)");
    isql.write("select count(*) from vendors; select count(*) from roles; exit;\n");
    // Closing the write channel ends the client's input, so it stops even if the exit command were
    // not read.
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    QCOMPARE(isql.exitCode(), 0);
    const QString out = QString::fromUtf8(isql.readAllStandardOutput());
    // The COUNT column header shows that the queries ran and printed results.
    QVERIFY2(out.contains("COUNT"), qPrintable(out));
}

void TestTool::createLeavesTheWorkstationAlone_data()
{
    // The path is added in the test, so each row lists only the command and its options.
    QTest::addColumn<QStringList>("args"); // the path follows the command
    QTest::newRow("create") << QStringList{"create"};
    QTest::newRow("demo") << QStringList{"demo"};
    QTest::newRow("create with a password") << QStringList{"create", "--password", "Chosen-Pw-9"};
}

// Without --configure, the workstation's INI must stay byte for byte as it was, and the output
// must not mention it.
void TestTool::createLeavesTheWorkstationAlone()
{
    // Without --configure the workstation keeps its database and that database's hint.
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    writeWorkstationConfig(dir.path());
    const QByteArray before = fileBytes(dir.filePath("Tavermoss.ini"));
    const QString path = dir.filePath("other.fdb");
    // Inserts the path right after the command. For example, {"create", "--password", pw} becomes
    // {"create", path, "--password", pw}.
    args.insert(1, path);
    const Run r = runTool(args, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(path));
    QCOMPARE(fileBytes(dir.filePath("Tavermoss.ini")), before);
    QVERIFY2(!r.out.contains("Tavermoss.ini"), qPrintable(r.out));
}

void TestTool::configureChecksTheDatabase_data()
{
    // Which kind of file to place at the chosen path before configure runs.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1 is the path
    // Failures are checked on standard error, successes on standard output. In both, the message
    // must open the text.
    QTest::newRow("missing") << "missing" << 1 << "tavermoss-db: %1 does not exist.";
    QTest::newRow("text file") << "text" << 1 << "tavermoss-db: %1 is not a Firebird database";
    QTest::newRow("empty Firebird database")
        << "empty" << 1
        << "tavermoss-db: %1 is not a Tavermoss database: it holds none of Tavermoss's tables. "
           "The configuration is unchanged.";
    QTest::newRow("first release") << "v1" << 0 << "This workstation now uses %1\n";
    QTest::newRow("made today") << "today" << 0 << "This workstation now uses %1\n";
}

// Builds the file of the row's kind, runs configure on it, and checks the exit code, the message
// and what became of the INI.
void TestTool::configureChecksTheDatabase()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeWorkstationConfig(dir.path());
    const QByteArray before = fileBytes(dir.filePath("Tavermoss.ini"));
    const QString path = dir.filePath("chosen.fdb");
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An ordinary text file at the database path, which configure must reject as not being a
        // database.
        file.write("root:x:0:0:root:/root:/bin/bash\n");
    } else if (kind != "missing") {
        fb::Attachment db;
        if (kind == "empty")
            db.create(path, "SYSDBA", QString());
        else if (kind == "v1")
            TestDatabase::createVersionOne(db, path);
        else
            QCOMPARE(runTool({"create", path, "--password", "Pw-Of-Chosen-1"}, dir.path()).exitCode,
                     0);
        // Released before the tool, a separate process, opens the same file.
        db.disconnect();
    }
    const Run r = runTool({"configure", path}, dir.path());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? r.out : r.err).startsWith(message.arg(path)),
             qPrintable(r.out + r.err));
    QSettings ini(dir.filePath("Tavermoss.ini"), QSettings::IniFormat);
    // A refused configure must leave the INI exactly as it was, with both the path and the hint
    // intact.
    if (exitCode != 0) {
        QCOMPARE(fileBytes(dir.filePath("Tavermoss.ini")), before);
        return;
    }
    QCOMPARE(ini.value("Setup/DBPath").toString(), path);
    // The hint was the other database's; it would mislead at the logon of this one.
    QCOMPARE(ini.value("Setup/InitialPassword").toString(), QString());
}

// Upgrades a first-release database, checks the stored version, upgrades again to show nothing
// more happens, and refuses a database with none of the program's tables.
void TestTool::upgradeBringsAnOldDatabaseUpToDate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.fdb");
    {
        fb::Attachment db;
        TestDatabase::createVersionOne(db, path);
        db.disconnect();
    }
    const int current = SchemaUpgrade::currentVersion();
    const Run first = runTool({"upgrade", path}, dir.path());
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    // When the current version is still 1 there is nothing to upgrade, so the expected message
    // changes. Either way it must end the output.
    QVERIFY2(first.out.endsWith(current == 1
                                    ? QString("The database is at schema version 1 already; "
                                              "nothing to do.\n")
                                    : QString("The database is now at schema version %1 (it was "
                                              "at 1).\n")
                                          .arg(current)),
             qPrintable(first.out));
    {
        fb::Attachment db;
        db.connect(path, "SYSDBA", QString());
        // The version is read straight from the database, not from the tool's message.
        QCOMPARE(SchemaUpgrade::databaseVersion(db), current);
        db.disconnect();
    }
    const Run second = runTool({"upgrade", path}, dir.path());
    QCOMPARE(second.exitCode, 0);
    // The second run must print only the "nothing to do" line, compared exactly.
    QCOMPARE(
        second.out,
        QString("The database is at schema version %1 already; nothing to do.\n").arg(current));

    // Another program's database is refused in words.
    const QString foreign = dir.filePath("foreign.fdb");
    {
        fb::Attachment db;
        db.create(foreign, "SYSDBA", QString());
        db.disconnect();
    }
    // The foreign database is empty, so upgrade must refuse it with exit code 1 and name it twice
    // in the message.
    const Run refused = runTool({"upgrade", foreign}, dir.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(
                 QString("%1 was not upgraded.\n%1 is not a Tavermoss database").arg(foreign)),
             qPrintable(refused.err));
}

void TestTool::upgradeThroughTheServer_data()
{
    // true uses the server's real password; false appends "x" to it.
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("message"); // %1 is the connection string
    // The test server's database is an empty one, made by whichever test reached it first.
    QTest::newRow("configured credentials")
        << true << "tavermoss-db: %1 was not upgraded.\n%1 is not a Tavermoss database";
    QTest::newRow("wrong password") << false << "tavermoss-db: could not connect to %1:\n";
}

// Runs upgrade against the server database with good or bad credentials. Both runs must fail with
// exit code 1, and neither may print the password.
void TestTool::upgradeThroughTheServer()
{
    QFETCH(bool, rightPassword);
    QFETCH(QString, message);
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    // Builds the same connection string the tool is given, from the server's host, alias and port.
    const QString where = TSPConfig::BuildConnectionString(server.host, server.alias, server.port);
    {
        fb::Attachment probe;
        // If the database cannot be opened, it is created. Either way it must lack the program's
        // tables, which the first row's "not a Tavermoss database" depends on.
        try {
            probe.connect(where, server.user, server.password);
        } catch (const fb::FbError &) {
            probe.create(where, server.user, server.password);
        }
        QVERIFY(!SchemaUpgrade::missingTables(probe).isEmpty());
    }
    QTemporaryDir dir;
    {
        QSettings ini(dir.filePath("Tavermoss.ini"), QSettings::IniFormat);
        ini.setValue("Setup/DBUser", server.user);
        ini.setValue("Setup/DBPassword", rightPassword ? server.password : server.password + "x");
    }
    // Exit code 1 is expected in both rows: the database is not the program's, or the login fails.
    const Run r = runTool({"upgrade", where}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(message.arg(where)), qPrintable(r.err));
    QVERIFY(!r.err.contains(server.password));
}

// Backs up a demo database, restores it, refuses and then allows replacement, checks sound and
// damaged copies, and leaves no temporary files behind.
void TestTool::backupRestoreAndCheck()
{
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.fdb");
    QCOMPARE(runTool({"demo", demo, "--password", "Chosen-Pw-9"}, dir.path()).exitCode, 0);
    // Row counts per table, compared with the restored copies later.
    const auto counts = rowCounts(demo, "SYSDBA", QString());
    QVERIFY(counts.at("ORDERS") > 0);

    const QString backup = dir.filePath("demo.fbk");
    const Run backedUp = runTool({"backup", demo, backup}, dir.path());
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
    // Progress as gbak tells it, then the outcome.
    QVERIFY2(backedUp.out.contains("writing data for table ORDERS"), qPrintable(backedUp.out));
    // The summary must be the last line, with the byte count and the duration. escape() keeps
    // characters in the temporary paths from acting as regex syntax.
    QVERIFY2(backedUp.out.contains(QRegularExpression(
                 QString("Backed up %1 into %2 \\([0-9]+ bytes\\) in [0-9.]+ s\n$")
                     .arg(QRegularExpression::escape(demo), QRegularExpression::escape(backup)))),
             qPrintable(backedUp.out));

    const QString restored = dir.filePath("restored.fdb");
    const Run first = runTool({"restore", backup, restored}, dir.path());
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY(first.out.contains(QString("Restored %1 into %2 in ").arg(backup, restored)));
    QVERIFY(rowCounts(restored, "SYSDBA", QString()) == counts);

    // An existing database stays unless --replace; with it, it becomes the backup's.
    {
        // Deletes every order line in the restored copy, so its counts differ from the backup's. A
        // replace that did nothing would then show.
        fb::Attachment db;
        db.connect(restored, "SYSDBA", QString());
        fb::TransactionScope scope(db);
        fb::Statement del(db, "delete from order_lines");
        del.execute(scope.transaction());
        scope.commit();
    }
    const auto changed = rowCounts(restored, "SYSDBA", QString());
    const Run refused = runTool({"restore", backup, restored}, dir.path());
    QCOMPARE(refused.exitCode, 1);
    // The refusal text is compared in full, and the changed counts must survive it.
    QCOMPARE(refused.err, QString("tavermoss-db: The database %1 already exists.\nIt is left as "
                                  "it is; restore with --replace to replace it.\n")
                              .arg(restored));
    QVERIFY(rowCounts(restored, "SYSDBA", QString()) == changed);
    const Run replaced = runTool({"restore", backup, restored, "--replace"}, dir.path());
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    QVERIFY(rowCounts(restored, "SYSDBA", QString()) == counts);
    // After the replace, no temporary file matching either pattern may remain in the folder.
    QCOMPARE(QDir(dir.path()).entryList({"*.restoring-*", "*.part-*"}), QStringList());

    // A sound database gives exit code 0 and exactly one line of output.
    const Run sound = runTool({"check", restored}, dir.path());
    QCOMPARE(sound.exitCode, 0);
    QCOMPARE(sound.out, QString("No problems found in %1\n").arg(restored));

    // A copy whose first table pages were overwritten.
    const QString damaged = dir.filePath("damaged.fdb");
    QVERIFY(QFile::copy(restored, damaged));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        int spoiled = 0;
        // Walks the copy in 8192-byte blocks and ignores any shorter tail. It stops after three
        // blocks have been spoiled.
        for (qsizetype page = 0; (page + 1) * 8192 <= bytes.size() && spoiled < 3; ++page) {
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + page * 8192;
            // Picks blocks whose first byte is 5, whose little-endian 16-bit value at offset 20 is
            // at least 128, and whose value at offset 22 is above 0.
            if (p[0] == 5 && (p[20] | p[21] << 8) >= 128 && (p[22] | p[23] << 8) > 0) {
                // Overwrites 64 bytes from offset 24 of the picked block with 0xff. The array
                // keeps its length, so the file size does not change.
                bytes.replace(page * 8192 + 24, 64, QByteArray(64, '\xff'));
                ++spoiled;
            }
        }
        // If fewer than three blocks matched, the copy was not damaged as intended, and the test
        // stops here.
        QCOMPARE(spoiled, 3);
        // readAll left the position at the end, so it returns to the start before writing the
        // altered bytes back over the file.
        file.seek(0);
        file.write(bytes);
    }
    const Run problems = runTool({"check", damaged}, dir.path());
    // Exit code 3 marks problems found. Standard error then opens with the path and the validation
    // summary.
    QCOMPARE(problems.exitCode, 3);
    QVERIFY2(problems.err.startsWith(QString("tavermoss-db: problems found in %1:\nSummary of "
                                             "validation errors")
                                         .arg(damaged)),
             qPrintable(problems.err));

    // Failures in words, and nothing left behind.
    const Run noFolder = runTool({"backup", demo, dir.filePath("missing/demo.fbk")}, dir.path());
    QCOMPARE(noFolder.exitCode, 1);
    QVERIFY2(
        noFolder.err.contains(QString("The backup file %1 cannot be created: its folder %2 "
                                      "does not exist.")
                                  .arg(dir.filePath("missing/demo.fbk"), dir.filePath("missing"))),
        qPrintable(noFolder.err));
    // A database file passed as the backup must be rejected, even with --replace. The counts at
    // 993 show the target was not touched.
    const Run notBackup = runTool({"restore", demo, restored, "--replace"}, dir.path());
    QCOMPARE(notBackup.exitCode, 1);
    QVERIFY2(notBackup.err.contains(
                 QString("%1 is not a Firebird backup file, or it is damaged.").arg(demo)),
             qPrintable(notBackup.err));
    QVERIFY(rowCounts(restored, "SYSDBA", QString()) == counts);
    QCOMPARE(QDir(dir.path()).entryList({"*.restoring-*", "*.part-*"}), QStringList());
}

// Backs up a server database into a local path and restores it to a new server database, checking
// that row counts match and that the password is never printed.
void TestTool::backupAndRestoreThroughTheServer()
{
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    TestDatabase fixture(DatabasePlace::Server);
    // Counts are read with the fixture's administrator credentials, before the backup runs.
    const auto counts = rowCounts(fixture.path(), fixture.adminUser(), fixture.adminPassword());
    QTemporaryDir dir;
    {
        QSettings ini(dir.filePath("Tavermoss.ini"), QSettings::IniFormat);
        ini.setValue("Setup/DBUser", server.user);
        ini.setValue("Setup/DBPassword", server.password);
    }
    // The server writes the file on its own machine, which is this one in the test.
    const QString backup = dir.filePath("server.fbk");
    const Run backedUp = runTool({"backup", fixture.path(), backup}, dir.path());
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
    QVERIFY2(backedUp.out.contains(QString("Backed up %1 into %2 on the server machine (%3/%4) in ")
                                       .arg(fixture.path(), backup, server.host)
                                       .arg(server.port)),
             qPrintable(backedUp.out));
    QVERIFY(QFileInfo(backup).size() > 0);

    // The target's name includes this test process's id, so runs at the same time on one server do
    // not collide. It has the form host/port:tavermoss-test-tool-restore-PID.fdb.
    const QString target = QString("%1/%2:tavermoss-test-tool-restore-%3.fdb")
                               .arg(server.host)
                               .arg(server.port)
                               .arg(QCoreApplication::applicationPid());
    // Runs when the test leaves this function, even through a failed QVERIFY. It drops the target
    // if it can be opened. A Failure, for instance when the restore never made the database, is
    // swallowed, so the guard never throws.
    const auto drop = qScopeGuard([&] {
        try {
            fb::Attachment db;
            db.connect(target, server.user, server.password);
            db.drop();
        } catch (const Failure &) {
        }
    });
    const Run restored = runTool({"restore", backup, target}, dir.path());
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QVERIFY(rowCounts(target, server.user, server.password) == counts);
    const Run again = runTool({"restore", backup, target}, dir.path());
    // Restoring onto the database the previous step made must be refused.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("already exists"), qPrintable(again.err));
    const Run replaced = runTool({"restore", backup, target, "--replace"}, dir.path());
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    QVERIFY(rowCounts(target, server.user, server.password) == counts);
    // The password must not appear in the backup output or in the replace output.
    QVERIFY(!backedUp.out.contains(server.password) && !replaced.out.contains(server.password));
}

// Checks the shared grant run's output, that the account has no rights without the role, that the
// role is active when set, and what running grant again does.
void TestTool::grantMakesTheAccountAndTellsTheWorkstation()
{
    if (!TestDatabase::server().available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    GrantedAccount &account = GrantedAccount::shared();
    QVERIFY2(account.run.exitCode == 0, qPrintable(account.run.err));
    // What the workstation's configuration needs, and never the password.
    const QStringList lines{"DBUser=" + account.user, "DBRole=TAVERMOSS_USER"};
    for (const QString &line : lines)
        QVERIFY2(account.run.out.contains(line), qPrintable(line + " in:\n" + account.run.out));
    QVERIFY(!account.run.out.contains(account.password));
    QVERIFY(!account.run.err.contains(account.password));

    // Firebird 3 has no default role: the account alone may read nothing.
    fb::Attachment bare;
    account.connect(bare, false);
    // Without the role, even a read of orders must be refused for lack of rights.
    QVERIFY(refusedForRights(tryStatement(bare, "select count(*) from orders")));
    bare.disconnect();

    {
        fb::Attachment db;
        account.connect(db);
        fb::TransactionScope scope(db);
        // current_role is trimmed before comparing, so trailing blanks do not matter.
        QCOMPARE(text(db, scope.transaction(), "select current_role from rdb$database").trimmed(),
                 DatabaseAccess::defaultRole());
    }

    // Run again for the same account (a second workstation's, or after an upgrade): the
    // role is kept and its rights given anew; asking to create the account again is
    // refused in words, its password unchanged.
    const Run again =
        runTool({"grant", account.database.path(), account.user.toLower()}, account.config.path());
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    const Run create = runTool({"grant", account.database.path(), account.user, "--create-user"},
                               account.config.path(), "Other-Pw-1");
    QCOMPARE(create.exitCode, 1);
    QVERIFY2(create.err.contains("the server already has a user " + account.user),
             qPrintable(create.err));
    fb::Attachment still;
    account.connect(still);
    QCOMPARE(tryStatement(still, "select count(*) from orders"), QString());
}

void TestTool::grantedRoleRunsTheProgramsStatementsOnly_data()
{
    // sql is run as the granted account; allowed tells whether it must succeed.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    // What the program does.
    QTest::newRow("new vendor with its key")
        << "insert into vendors (v_id, v_name) values (gen_id(v_id, 1), 'V')" << true;
    QTest::newRow("order number drawn") << "select gen_id(purchase_no, 1) from dual" << true;
    // Rows aimed at id -1 match no row, so they test only whether the role may run the statement.
    QTest::newRow("order printed") << "update orders set o_printed = 'T' where o_id = -1" << true;
    QTest::newRow("order locked for authorising")
        << "select o_authorised from orders where o_id = -1 with lock" << true;
    QTest::newRow("order line removed") << "delete from order_lines where ol_id = -1" << true;
    QTest::newRow("invoice stamped with a batch")
        << "update invoices set i_export_batch = null where i_id = -1" << true;
    QTest::newRow("setup key written")
        << "update or insert into setup (s_name, s_param) values ('K', 'v') matching (s_name)"
        << true;
    QTest::newRow("report layout removed") << "delete from reports where report_name = 'x'" << true;
    QTest::newRow("order copy recorded")
        << "insert into order_prints (opr_order_id, opr_copy, opr_date, opr_how) "
           "values (-1, 1, current_timestamp, 'Printer')"
        << true;
    QTest::newRow("order copies read") << "select max(opr_copy) from order_prints" << true;
    QTest::newRow("role's rights removed")
        << "delete from permissions where p_role_id = -1" << true;
    QTest::newRow("password changed")
        << "update users set u_password = 'x' where u_id = -1" << true;
    // What it never does: rows it keeps for good, and any change of structure or accounts.
    QTest::newRow("invoice removed") << "delete from invoices where i_id = -1" << false;
    QTest::newRow("export batch removed") << "delete from export_batches where eb_id = -1" << false;
    QTest::newRow("person renamed")
        << "update order_people set op_name = 'x' where op_id = -1" << false;
    QTest::newRow("setup key removed") << "delete from setup where s_name = 'x'" << false;
    QTest::newRow("order copy removed")
        << "delete from order_prints where opr_order_id = -1" << false;
    QTest::newRow("order copy renumbered")
        << "update order_prints set opr_copy = 1 where opr_order_id = -1" << false;
    QTest::newRow("dual emptied") << "delete from dual" << false;
    QTest::newRow("table made") << "create table extra (a integer)" << false;
    QTest::newRow("table dropped") << "drop table invoice_lines" << false;
    QTest::newRow("column added") << "alter table users add extra integer" << false;
    QTest::newRow("generator set back") << "alter sequence o_id restart with 0" << false;
    QTest::newRow("generator made") << "create sequence extra" << false;
    QTest::newRow("rights passed on") << "grant select on users to public" << false;
    QTest::newRow("account made") << "create user intruder password 'x'" << false;
    // An account that is not the administrator's sees no other account to change.
    QTest::newRow("administrator's password") << "alter user SYSDBA password 'x'" << false;
}

// Runs one row's statement as the granted account. Allowed statements must leave no failure. The
// SYSDBA row must fail with the server's "record not found" text. Every other refusal must be for
// rights.
void TestTool::grantedRoleRunsTheProgramsStatementsOnly()
{
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    if (!TestDatabase::server().available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    GrantedAccount &account = GrantedAccount::shared();
    QVERIFY2(account.run.exitCode == 0, qPrintable(account.run.err));
    fb::Attachment db;
    account.connect(db);
    const QString failure = tryStatement(db, sql);
    if (allowed)
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    else if (sql.contains(QLatin1String("SYSDBA")))
        QVERIFY2(failure.contains("record not found for user: SYSDBA"), qPrintable(failure));
    else
        QVERIFY2(refusedForRights(failure), qPrintable(sql + ": " + failure));
}

// Prepares every catalogue statement within one transaction as the granted account. A rights
// failure shows up at prepare time, without running anything.
void TestTool::grantedRoleLacksOnlyCatalogueStatementsNeverRun()
{
    // The catalogue holds five statements per table; the program never removes invoices,
    // export batches or people, nor changes a person, and the role may not either.
    if (!TestDatabase::server().available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    GrantedAccount &account = GrantedAccount::shared();
    QVERIFY2(account.run.exitCode == 0, qPrintable(account.run.err));
    fb::Attachment db;
    account.connect(db);
    fb::TransactionScope scope(db);
    QStringList refused;
    for (const Catalogue::Item &item : Catalogue::items()) {
        fb::Statement s(db, item.Text);
        try {
            s.prepare(scope.transaction());
        } catch (const Failure &e) {
            // Any failure other than a rights refusal fails the test, so a statement broken in
            // some other way cannot pass as a refusal.
            QVERIFY2(refusedForRights(e.message()), qPrintable(e.message()));
            refused << item.Description;
        }
    }
    // A QStringList comparison depends on order, so the four refusals must come up in the order
    // the catalogue lists them.
    QCOMPARE(refused,
             (QStringList{"InvoicesDelete", "ExportBatchDelete", "PeopleDelete", "PeopleUpdate"}));
}

void TestTool::grantRefusals_data()
{
    // "server" is replaced by the test's server database path; any other value is passed to the
    // tool as given.
    QTest::addColumn<QString>("where"); // "server": the test's server database
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password"); // in the environment
    QTest::addColumn<QString>("message");
    // One fragment covers every invalid name, whether it has SQL in it, a quote, or 32 letters,
    // one over the 31 allowed.
    const QString checked = "must start with a letter and hold only letters, digits and "
                            "underscores, at most 31";
    QTest::newRow("local file") << "/srv/books/tavermoss.fdb"
                                << "ann" << QStringList{} << QString()
                                << "is a local database file";
    QTest::newRow("SQL in the user name")
        << "server"
        << "ann\" grant admin" << QStringList{} << QString() << checked;
    QTest::newRow("quote in the role name")
        << "server"
        << "ann" << QStringList{"--role", "r\"x"} << QString() << checked;
    QTest::newRow("name too long")
        << "server" << QString(32, u'a') << QStringList{} << QString() << checked;
    QTest::newRow("the administrator")
        << "server"
        << "sysdba" << QStringList{} << QString() << "SYSDBA is the administrator's account";
    QTest::newRow("no such user") << "server"
                                  << "nobody_here" << QStringList{} << QString()
                                  << "the server has no user NOBODY_HERE; add --create-user";
    // No terminal to ask on and none in the environment: nothing is made.
    QTest::newRow("no password to give") << "server"
                                         << "fresh" << QStringList{"--create-user"} << QString()
                                         << "there is no terminal to ask the new password on";
}

// Runs one refused grant as the administrator and requires exit code 1 with its message. It then
// checks that no extra role was created and, for the fresh user, that no account was made.
void TestTool::grantRefusals()
{
    QFETCH(QString, where);
    QFETCH(QString, user);
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(QString, message);
    if (!TestDatabase::server().available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    TestDatabase database(DatabasePlace::Server);
    QTemporaryDir config;
    writeAdminConfig(config.path());
    // "fresh" becomes a newly generated name, so this row's user can never already exist on the
    // server.
    const QString name = user == "fresh" ? freshUserName() : user;
    const Run r =
        runTool(QStringList{"grant", where == "server" ? database.path() : where, name} + options,
                config.path(), password);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing was made: neither the role nor the account.
    fb::TransactionScope scope(database.db());
    // RDB$ADMIN and TAVERMOSS_USER are excluded, so any other role counted here, such as one named
    // with the row's --role value, was made by the refused run.
    QCOMPARE(scalar(database.db(), scope.transaction(),
                    "select count(*) from rdb$roles where rdb$role_name <> 'RDB$ADMIN' "
                    "and rdb$role_name <> 'TAVERMOSS_USER'"),
             qint64(0));
    if (user == "fresh")
        QVERIFY(!DatabaseAccess::userExists(database.db(), name));
}

// Creates a non-GUI application and runs the TestTool slots, since these tests open no windows.
QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
