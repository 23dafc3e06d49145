/*
 * Exercises the fb database layer end to end: how parameter markers and scripts are parsed, how
 * values go in and come back out through Statement, how transactions see each other's work, how
 * cursors live only as long as their transaction, how server errors are reported, and how a
 * Transaction keeps prepared statements for reuse. initTestCase_data makes QTest run every
 * function once for each database place, and most functions build a fresh TestDatabase fixture.
 * The usual order is: start a Transaction (or use a TransactionScope's), construct a Statement on
 * the Attachment, and bind values by zero-based position with setInt, setString, setValue or
 * setNull. Then execute it, or openCursor, call fetchNext and read column(i). Cursors and kept
 * statements belong to the transaction they ran in, so commit, rollback and disconnect close the
 * cursors and drop the kept statements.
 */
#include "data/FailureWords.h"
#include "fb/Attachment.h"
#include "fb/Blob.h"
#include "fb/FbError.h"
#include "fb/SqlParams.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace fb;

class TestFb : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void fullDiskIsToldAsSuch();
    void parseParams_data();
    void parseParams();
    void splitScript();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void nullsAndUnsetParameters();
    void longTextBlobRoundTrip();
    void serverErrorCarriesServerText();
    void transactionsAreIndependent();
    void commitRetainingKeepsCursorOpen();
    void lockWaitOnOwnTransactionEnds();
    void rollbackClosesCursors();
    void cursorFetchesOnDemand();
    void reconnectPreparesAgain();
    void keptStatementServesItsTextAgain();
    void keptStatementsEndWithTheirTransaction_data();
    void keptStatementsEndWithTheirTransaction();
    void tablesChangeWhileStatementsAreKept_data();
    void tablesChangeWhileStatementsAreKept();
    void statementOutlivesItsTransaction();
    void missingFileFails();
    void clientServerConnect();
};

// Each row gives raw SQL, the text the server should receive and the parameter names in position
// order. Both ':n' and '?name' turn into '?', names come back in lower case ('?V_NAME' gives
// "v_name"), and a bare '?' has the empty name.
void TestFb::parseParams_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("positional") << "select * from t where a = :1 and b = :2"
                                << "select * from t where a = ? and b = ?" << QStringList{"1", "2"};
    QTest::newRow("named") << "insert into v (v_id, v_name) values (?v_id, ?V_NAME)"
                           << "insert into v (v_id, v_name) values (?, ?)"
                           << QStringList{"v_id", "v_name"};
    // Only ':3' and the final bare '?' are markers here. The single-quoted ':1', the double-quoted
    // "?x", ':2' inside the block comment and '?y' in the line comment (which runs to the newline)
    // all stay in the text, so the names are "3" then "".
    QTest::newRow("quotes and comments keep markers")
        << "select ':1', \"?x\" from t /* :2 */ where a = :3 -- ?y\n and b = ?"
        << "select ':1', \"?x\" from t /* :2 */ where a = ? -- ?y\n and b = ?"
        << QStringList{"3", ""};
    // The doubled quote keeps the literal open, so ':1' inside it stays text and only the ':1'
    // after 'a =' becomes a marker.
    QTest::newRow("doubled quote") << "select 'it''s :1' from t where a = :1"
                                   << "select 'it''s :1' from t where a = ?" << QStringList{"1"};
}

void TestFb::parseParams()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // parsed.text holds UTF-8 bytes, hence fromUtf8 before comparing.
    const ParsedSql parsed = fb::parseParams(sql);
    QCOMPARE(QString::fromUtf8(parsed.text), text);
    // The names are copied into a QStringList so QCOMPARE can match them against the row's list.
    QStringList got;
    for (const QString &n : parsed.names)
        got << n;
    QCOMPARE(got, names);
}

void TestFb::splitScript()
{
    // Semicolons inside the line comment, the 'x;y' literal and the block comment must not split
    // the script. The last statement has no semicolon and still counts, which gives three pieces.
    const auto parts = fb::splitScript(
        "create table a (x varchar(5)); -- note; here\ninsert into a values ('x;y');\n"
        "/* ; */ insert into a values ('z')");
    QCOMPARE(parts.size(), size_t(3));
    // The piece comes back without its terminating semicolon and without the comment and newline
    // that came before it.
    QCOMPARE(parts[1], QStringLiteral("insert into a values ('x;y')"));
}

void TestFb::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    // The 250 ms part checks that fractions of a second survive the round trip.
    const QDateTime when(QDate(2026, 3, 29), QTime(1, 30, 15, 250));
    QTest::newRow("integer") << "ac_user_id" << QVariant(qlonglong(-42))
                             << QVariant(qlonglong(-42));
    // A QString bound to an integer column is converted, and it reads back as qlonglong 17.
    QTest::newRow("integer as text") << "ac_user_id" << QVariant("17") << QVariant(qlonglong(17));
    QTest::newRow("text with accents")
        << "ac_code" << QVariant(QStringLiteral("Café £5")) << QVariant(QStringLiteral("Café £5"));
    // Empty text must come back as empty text, not as NULL.
    QTest::newRow("empty text") << "ac_code" << QVariant(QString("")) << QVariant(QString(""));
    QTest::newRow("timestamp") << "ac_date" << QVariant(when) << QVariant(when);
    QTest::newRow("double") << "vr_rate" << QVariant(0.175) << QVariant(0.175);
}

void TestFb::valuesRoundTrip()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    TestDatabase fixture;
    TransactionScope scope(fixture.db());
    // The column's prefix picks the table and key. "ac_code" gives "insert into account_codes
    // (ac_id, ac_code) values (1, :1)", while "vr_rate" goes to vat_rate keyed by vr_id.
    const QString table = column.startsWith("vr_") ? "vat_rate" : "account_codes";
    const QString key = column.startsWith("vr_") ? "vr_id" : "ac_id";
    Statement insert(fixture.db(),
                     QString("insert into %1 (%2, %3) values (1, :1)").arg(table, key, column));
    insert.setValue(0, value);
    insert.execute(scope.transaction());
    Statement select(fixture.db(),
                     QString("select %1 from %2 where %3 = :1").arg(column, table, key));
    select.setInt(0, 1);
    select.openCursor(scope.transaction());
    QVERIFY(select.fetchNext());
    QCOMPARE(select.column(0).toVariant(), expected);
    // Exactly one row is expected: the second fetchNext reports the end, and reaching the end
    // closes the cursor without a closeCursor call.
    QVERIFY(!select.fetchNext());
    QVERIFY(!select.cursorOpen());
}

void TestFb::nullsAndUnsetParameters()
{
    TestDatabase fixture;
    TransactionScope scope(fixture.db());
    Statement insert(fixture.db(), "insert into job_codes (jc_id, jc_code, jc_user_id) "
                                   "values (:1, :2, :3)");
    // Positions are zero-based, so position 0 is ':1'.
    insert.setInt(0, 5);
    insert.setNull(1);
    // :3 never bound: it goes as NULL.
    insert.execute(scope.transaction());
    Statement select(fixture.db(), "select jc_code, jc_user_id, jc_id from job_codes");
    select.openCursor(scope.transaction());
    QVERIFY(select.fetchNext());
    // The NULL bound by setNull and the never-bound one both read back with the null flag set.
    QVERIFY(select.column(0).null);
    QVERIFY(select.column(1).null);
    // A NULL column converts to an invalid QVariant rather than to 0.
    QVERIFY(!select.column(1).toVariant().isValid());
    QCOMPARE(select.column(2).toInt64(), 5);
}

void TestFb::longTextBlobRoundTrip()
{
    TestDatabase fixture;
    TransactionScope scope(fixture.db());
    // Longer than any single message may carry, and several segments long.
    QString text;
    // Each line is 10 UTF-8 bytes plus its digits (é takes two bytes), so the whole text is
    // 288,890 bytes.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("line %1 \u00e9\r\n").arg(i);
    Statement insert(fixture.db(), "insert into vendors (v_id, v_address) values (1, ?v_address)");
    // positionsOf maps the named marker to its zero-based positions, and the first one is bound.
    insert.setString(insert.positionsOf("v_address").front(), text);
    insert.execute(scope.transaction());
    Statement select(fixture.db(), "select v_address from vendors");
    select.openCursor(scope.transaction());
    QVERIFY(select.fetchNext());
    // The blob column reads back as a BlobId handle, not as the text; readBlob fetches the content
    // in the same transaction.
    const QVariant id = select.column(0).toVariant();
    QVERIFY(id.canConvert<BlobId>());
    const QByteArray bytes = readBlob(fixture.db(), scope.transaction(), id.value<BlobId>());
    // Comparing as text checks the full length across segments as well as the UTF-8 é and the CR
    // LF endings.
    QCOMPARE(QString::fromUtf8(bytes), text);
}

void TestFb::serverErrorCarriesServerText()
{
    TestDatabase fixture;
    TransactionScope scope(fixture.db());
    // The Statement is constructed outside the try because the unknown column is only reported
    // when the statement is run.
    Statement bad(fixture.db(), "select no_such_column from vendors");
    try {
        bad.openCursor(scope.transaction());
        QFAIL("the server accepted an unknown column");
    } catch (const FbError &e) {
        // The server's message names the column in upper case, and gdsCode carries a nonzero error
        // code.
        QVERIFY2(e.message().contains("NO_SUCH_COLUMN"), qPrintable(e.message()));
        QVERIFY(e.gdsCode() != 0);
    }
    // The transaction stays usable after a refused statement.
    Statement ok(fixture.db(), "select count(*) from dual");
    ok.openCursor(scope.transaction());
    QVERIFY(ok.fetchNext());
    // count(*) from dual gives 1, so dual holds a single row.
    QCOMPARE(ok.column(0).toInt64(), 1);

    Statement dup(fixture.db(), "insert into setup (s_name, s_param) values ('A', '1')");
    dup.execute(scope.transaction());
    // The same Statement runs twice, and the second, identical setup row is refused with an
    // FbError.
    QVERIFY_THROWS_EXCEPTION(FbError, dup.execute(scope.transaction()));
}

void TestFb::transactionsAreIndependent()
{
    TestDatabase fixture;
    Transaction a(fixture.db());
    Transaction b(fixture.db());
    a.start();
    b.start();
    Statement insert(fixture.db(), "insert into setup (s_name, s_param) values (:1, :2)");
    insert.setString(0, "Key");
    insert.setString(1, "Value");
    // The row exists only in a until a commits.
    insert.execute(a);
    // Only this test's keys: a new database already records its schema version in setup.
    Statement count(fixture.db(), "select count(*) from setup where s_name in ('Key', 'Other')");
    // Closing the cursor each time lets the one count Statement be reopened in either transaction.
    auto countIn = [&](Transaction &tr) {
        count.openCursor(tr);
        count.fetchNext();
        const qint64 n = count.column(0).toInt64();
        count.closeCursor();
        return n;
    };
    QCOMPARE(countIn(a), 1);
    QCOMPARE(countIn(b), 0);
    // commitRetaining publishes a's row but leaves a running, so b, which reads committed data,
    // now sees it.
    a.commitRetaining();
    QVERIFY(a.active());
    QCOMPARE(countIn(b), 1); // read committed
    insert.setString(0, "Other");
    insert.execute(a);
    // The "Other" row is rolled back, so b's count stays at 1, and a is no longer active.
    a.rollback();
    QVERIFY(!a.active());
    QCOMPARE(countIn(b), 1);
    b.commit();
    QVERIFY(!b.active());
}

void TestFb::lockWaitOnOwnTransactionEnds()
{
    // Two transactions of one program on the same row: the second must not wait
    // for ever on the first, which only this same thread could finish.
    TestDatabase fixture;
    {
        TransactionScope scope(fixture.db());
        // This row is committed first so that both later transactions see row 'K'.
        Statement insert(fixture.db(), "insert into setup (s_name, s_param) values ('K', 'a')");
        insert.execute(scope.transaction());
        scope.commit();
    }
    Transaction first(fixture.db());
    Transaction second(fixture.db());
    first.start();
    second.start();
    Statement update(fixture.db(), "update setup set s_param = :1 where s_name = 'K'");
    update.setString(0, "b");
    // first now holds the row's update uncommitted.
    update.execute(first);
    QElapsedTimer timer;
    timer.start();
    try {
        // second must fail with a lock error instead of waiting on first, which this thread can
        // only end after this call returns.
        update.execute(second);
        QFAIL("the second update went through");
    } catch (const FbError &e) {
        QVERIFY2(e.message().contains("lock", Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // Failing within 60 seconds shows the update did not wait for ever.
    QVERIFY(timer.elapsed() < 60000);
}

void TestFb::commitRetainingKeepsCursorOpen()
{
    TestDatabase fixture;
    Transaction tr(fixture.db());
    tr.start();
    // The permissions table needs at least two rows for the second fetch.
    Statement select(fixture.db(), "select p_name from permissions");
    select.openCursor(tr);
    QVERIFY(select.fetchNext());
    tr.commitRetaining();
    // commitRetaining leaves the cursor open and still fetching; the full commit after it closes
    // the cursor.
    QVERIFY(select.cursorOpen());
    QVERIFY(select.fetchNext());
    tr.commit();
    QVERIFY(!select.cursorOpen());
}

void TestFb::rollbackClosesCursors()
{
    TestDatabase fixture;
    Transaction tr(fixture.db());
    tr.start();
    Statement select(fixture.db(), "select p_name from permissions");
    select.openCursor(tr);
    QVERIFY(select.fetchNext());
    tr.rollback();
    // Rollback closes the cursor, and fetchNext on a closed cursor returns false rather than
    // throwing.
    QVERIFY(!select.cursorOpen());
    QVERIFY(!select.fetchNext());
    // The same Transaction object starts again and the Statement reopens in it, reading every row
    // from the start.
    tr.start();
    select.openCursor(tr);
    int n = 0;
    while (select.fetchNext())
        ++n;
    Statement count(fixture.db(), "select count(*) from permissions");
    count.openCursor(tr);
    QVERIFY(count.fetchNext());
    // The rows fetched one by one must equal count(*), and more than ten shows that several were
    // read.
    QCOMPARE(n, int(count.column(0).toInt64()));
    QVERIFY(n > 10);
}

void TestFb::cursorFetchesOnDemand()
{
    TestDatabase fixture;
    TransactionScope scope(fixture.db());
    // A cursor over a generated series of a million rows returns its first row
    // without producing the rest.
    Statement select(fixture.db(), "with recursive n (i) as (select 1 from dual union all "
                                   "select i + 1 from n where i < 1000000) select i from n");
    select.openCursor(scope.transaction());
    QVERIFY(select.fetchNext());
    QCOMPARE(select.column(0).toInt64(), 1);
    QVERIFY(select.fetchNext());
    QCOMPARE(select.column(0).toInt64(), 2);
    // Closing here ends the cursor after only two of the million rows.
    select.closeCursor();
}

void TestFb::reconnectPreparesAgain()
{
    TestDatabase fixture;
    Attachment &db = fixture.db();
    Transaction tr(db);
    tr.start();
    Statement select(db, "select count(*) from permissions where p_name = :1");
    select.setString(0, "obPOP");
    select.openCursor(tr);
    QVERIFY(select.fetchNext());
    // Disconnecting ends the transaction and closes the cursor of the statement run in it.
    db.disconnect();
    QVERIFY(!tr.active());
    QVERIFY(!select.cursorOpen());
    // fixture.connect reattaches the same Attachment object, so tr and select, which refer to it,
    // work again.
    fixture.connect(db);
    tr.start();
    select.openCursor(tr); // parameters stay bound, the statement is prepared anew
    QVERIFY(select.fetchNext());
    QCOMPARE(select.column(0).toInt64(), 1);
}

void TestFb::keptStatementServesItsTextAgain()
{
    // A statement freed in a transaction leaves its preparation there for the next
    // statement of the same text, which must behave as a fresh one would.
    TestDatabase fixture;
    Attachment &db = fixture.db();
    TransactionScope scope(db);
    Transaction &tr = scope.transaction();
    for (int id : {1, 2}) {
        // Each pass makes a new Statement of the same text. The first one is freed at the end of
        // its pass, kept in tr and used again by the second, so only one preparation is kept.
        Statement insert(db, "insert into job_codes (jc_id, jc_code) values (:1, :2)");
        insert.setInt(0, id);
        insert.setString(1, QString("J%1").arg(id));
        insert.execute(tr);
    }
    QCOMPARE(tr.prepared().size(), size_t(1));

    const QString text = "select jc_code, jc_id from job_codes where jc_id = :1";
    // A new Statement is made on each call and freed when the lambda returns. The result joins the
    // code found (or "none") with the name of the output layout's second column, e.g. "J1/jc_id".
    auto codeOf = [&](const QVariant &id) {
        Statement select(db, text);
        select.setValue(0, id);
        select.openCursor(tr);
        const QString code = select.fetchNext() ? select.column(0).toText() : QString("none");
        select.closeCursor();
        return code + "/" + select.outputLayout().columns[1].name;
    };
    QCOMPARE(codeOf(1), QString("J1/jc_id"));
    // Two texts are kept now: the insert and this select.
    QCOMPARE(tr.prepared().size(), size_t(2));
    // The kept select is used again even though a QString is now bound where an int was before.
    QCOMPARE(codeOf(QString("2")), QString("J2/jc_id")); // a text where a number went before
    QCOMPARE(codeOf(3), QString("none/jc_id"));
    // There is no row for id 3, and reusing the kept select adds nothing to the count.
    QCOMPARE(tr.prepared().size(), size_t(2));

    // Two of the same text at once: each has a statement of its own.
    {
        // a takes the kept select and b is prepared anew; both are kept when they go at the end of
        // the block, hence three.
        Statement a(db, text), b(db, text);
        a.setInt(0, 1);
        b.setInt(0, 2);
        a.openCursor(tr);
        b.openCursor(tr);
        QVERIFY(a.fetchNext());
        QVERIFY(b.fetchNext());
        QCOMPARE(a.column(0).toText(), QString("J1"));
        QCOMPARE(b.column(0).toText(), QString("J2"));
    }
    QCOMPARE(tr.prepared().size(), size_t(3));

    // Another text is prepared for itself, not handed one of the kept ones.
    Statement count(db, "select count(*) from job_codes where jc_id <= :1");
    count.setInt(0, 2);
    count.openCursor(tr);
    QVERIFY(count.fetchNext());
    QCOMPARE(count.column(0).toInt64(), 2);
    // One output column shows that this statement got its own layout, not the two-column layout of
    // the kept select.
    QCOMPARE(count.outputLayout().columns.size(), size_t(1));

    // However many texts run, only a few statements are kept.
    for (int i = 0; i < int(PreparedCache::Capacity) + 5; ++i) {
        Statement s(db, QString("select %1 from rdb$database").arg(i));
        s.openCursor(tr);
        QVERIFY(s.fetchNext());
        QCOMPARE(s.column(0).toInt64(), i);
    }
    // The kept statements are capped at PreparedCache::Capacity.
    QCOMPARE(tr.prepared().size(), PreparedCache::Capacity);
    // The select, which may have been pushed out, still works when asked for again.
    QCOMPARE(codeOf(2), QString("J2/jc_id"));
}

void TestFb::keptStatementsEndWithTheirTransaction_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("kept");
    QTest::newRow("commit") << "commit" << false;
    QTest::newRow("rollback") << "rollback" << false;
    // Only commit retaining leaves the transaction's kept statement in place.
    QTest::newRow("commit retaining") << "commit retaining" << true;
    QTest::newRow("reconnect") << "reconnect" << false;
}

void TestFb::keptStatementsEndWithTheirTransaction()
{
    QFETCH(QString, end);
    QFETCH(bool, kept);
    TestDatabase fixture;
    Attachment &db = fixture.db();
    Transaction tr(db);
    tr.start();
    auto count = [&] {
        // The Statement is freed when the lambda returns, and that is what puts it among tr's kept
        // statements.
        Statement s(db, "select count(*) from permissions where p_name = :1");
        s.setString(0, "obPOP");
        s.openCursor(tr);
        return s.fetchNext() ? s.column(0).toInt64() : -1;
    };
    QCOMPARE(count(), 1);
    QCOMPARE(tr.prepared().size(), size_t(1));
    if (end == "commit") {
        tr.commit();
    } else if (end == "rollback") {
        tr.rollback();
    } else if (end == "commit retaining") {
        tr.commitRetaining();
    } else {
        // Disconnects and connects again on the same Attachment.
        db.disconnect();
        fixture.connect(db);
    }
    QCOMPARE(tr.prepared().size(), kept ? size_t(1) : size_t(0));
    tr.start();
    QCOMPARE(count(), 1);
}

void TestFb::tablesChangeWhileStatementsAreKept_data()
{
    QTest::addColumn<bool>("sameConnection");
    QTest::addColumn<bool>("immediate"); // the change run without a prepared statement
    QTest::newRow("same connection, executeImmediate") << true << true;
    QTest::newRow("same connection, statement") << true << false;
    QTest::newRow("another connection, executeImmediate") << false << true;
}

void TestFb::tablesChangeWhileStatementsAreKept()
{
    // A screen's transaction keeps a statement on a table; a change of that table (as
    // a schema upgrade makes), here or from another workstation, must still go through.
    QFETCH(bool, sameConnection);
    QFETCH(bool, immediate);
    TestDatabase fixture;
    Attachment &db = fixture.db();
    Transaction screen(db);
    screen.start();
    {
        // This statement is freed at the end of the block, so screen keeps its preparation while
        // screen is still running.
        Statement read(db, "select count(*) from job_codes where jc_code = :1");
        read.setString(0, "J1");
        read.openCursor(screen);
        QVERIFY(read.fetchNext());
    }
    QCOMPARE(screen.prepared().size(), size_t(1));
    const QString change =
        "alter table job_codes add constraint uq_job_codes_test unique (jc_desc)";
    {
        // The change is an upgrade's, made with the administrator's account.
        Attachment other;
        // other is connected with the admin account in every row, but it is used only when
        // sameConnection is false.
        fixture.connectAdmin(other);
        // When sameConnection is true, the change runs on db itself, the same connection that
        // holds screen's kept statement.
        TransactionScope ddl(sameConnection ? db : other);
        if (immediate) {
            // When immediate is true, the text goes through executeImmediate with no Statement;
            // otherwise a Statement is prepared and executed.
            ddl.transaction().database().executeImmediate(ddl.transaction(), change);
        } else {
            Statement alter(ddl.transaction().database(), change);
            alter.execute(ddl.transaction());
        }
        ddl.commit();
    }
    // screen ends only after the change has committed.
    screen.commit();
    TransactionScope scope(db);
    // The constraint's name is stored in upper case, and one matching row proves the change went
    // through.
    Statement read(db, "select count(*) from rdb$relation_constraints "
                       "where rdb$constraint_name = 'UQ_JOB_CODES_TEST'");
    read.openCursor(scope.transaction());
    QVERIFY(read.fetchNext());
    QCOMPARE(read.column(0).toInt64(), 1);
}

void TestFb::statementOutlivesItsTransaction()
{
    // The transaction a statement last ran in may be gone before the statement.
    TestDatabase fixture;
    Attachment &db = fixture.db();
    // Created before either transaction, so it outlives first.
    Statement select(db, "select count(*) from permissions");
    qint64 permissions = 0;
    {
        Transaction first(db);
        first.start();
        // first is destroyed at the end of the block while this cursor is still open.
        select.openCursor(first);
        QVERIFY(select.fetchNext());
        permissions = select.column(0).toInt64();
    }
    QVERIFY(permissions > 10);
    Transaction second(db);
    second.start();
    // The same statement opens again in a second transaction and counts the same rows.
    select.openCursor(second);
    QVERIFY(select.fetchNext());
    QCOMPARE(select.column(0).toInt64(), permissions);
    {
        Statement gone(db, "select count(*) from roles");
        Transaction brief(db);
        brief.start();
        gone.openCursor(brief);
        QVERIFY(gone.fetchNext());
        // gone is destroyed after brief has committed, and select is still alive, so second keeps
        // nothing.
        brief.commit();
    } // the statement goes after its transaction ended: freed, not kept
    QCOMPARE(second.prepared().size(), size_t(0));
}

void TestFb::missingFileFails()
{
    Attachment db;
    QTemporaryDir dir;
    try {
        // The temporary folder is empty, so this file cannot exist; the password is empty.
        db.connect(dir.filePath("absent.fdb"), "SYSDBA", QString());
        QFAIL("connected to a missing file");
    } catch (const FbError &e) {
        QVERIFY(!e.message().isEmpty());
    }
    // A failed connect leaves the Attachment disconnected.
    QVERIFY(!db.connected());
}

void TestFb::clientServerConnect()
{
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    // The address is built as host/port:alias; for example, host "h", port 1234 and alias "a" give
    // "h/1234:a".
    const QString where = QString("%1/%2:%3").arg(server.host).arg(server.port).arg(server.alias);
    Attachment db;
    try {
        db.connect(where, server.user, server.password);
    } catch (const FbError &) {
        // The alias's file does not exist yet on a fresh server.
        db.create(where, server.user, server.password);
    }
    Transaction tr(db);
    tr.start();
    Statement select(db, "select current_user from rdb$database");
    select.openCursor(tr);
    QVERIFY(select.fetchNext());
    // current_user comes back in upper case, hence toUpper on the configured name.
    QCOMPARE(select.column(0).toText(), server.user.toUpper());
    tr.rollback();
    db.disconnect();

    // A wrong password must be refused with an FbError.
    QVERIFY_THROWS_EXCEPTION(FbError, db.connect(where, server.user, server.password + "x"));
}

QTEST_GUILESS_MAIN(TestFb)
// The database's disk fills (a small tmpfs, which needs root to mount): the refused
// write is a database that cannot be written because the disk is full, said so in
// words, and once space is freed the same write goes through.
void TestFb::fullDiskIsToldAsSuch()
{
    // Runs only on the embedded place.
    if (currentDatabasePlace() == DatabasePlace::Server)
        QSKIP("The server's disk is not the test's to fill.");
    QTemporaryDir dir;
    const QString mount = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(mount));
    // Mounts an 8 MB tmpfs; when mount fails, the test is skipped.
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=8m", "tmpfs", mount}) != 0)
        QSKIP("Mounting a small tmpfs needs root.");
    // The guard unmounts on every exit, including a failed QVERIFY. It is declared before db, so
    // db, in the inner block, is gone before the unmount.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mount}); });
    {
        fb::Attachment db;
        // The database is created on the small disk with the SYSDBA user and an empty password.
        db.create(mount + QStringLiteral("/full.fdb"), QStringLiteral("SYSDBA"), QString());
        {
            fb::TransactionScope ddl(db);
            db.executeImmediate(ddl.transaction(), "create table t (s varchar(4000))");
            ddl.commit();
        }
        QFile filler(mount + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // 64 KiB blocks are written until a write comes up short or flush fails, which leaves the
        // disk full.
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Each call inserts 50 rows of 4000 characters in one transaction and commits; a refusal
        // throws out of the call.
        auto insertRows = [&db] {
            fb::TransactionScope scope(db);
            fb::Statement s(db, "insert into t (s) values (?)");
            s.setString(0, QString(4000, u'y'));
            for (int i = 0; i < 50; ++i)
                s.execute(scope.transaction());
            scope.commit();
        };
        bool refused = false;
        // Attempts repeat until one is refused, at most 200 times, and each attempt that still
        // fits adds its rows.
        for (int attempt = 0; attempt < 200 && !refused; ++attempt) {
            try {
                insertRows();
            } catch (const fb::DatabaseNotWritable &e) {
                refused = true;
                // The refusal must say the disk is full, not that the database was set read-only.
                // Its user-facing text must begin with the full-disk sentence.
                QVERIFY2(e.diskFull(), qPrintable(e.message()));
                QVERIFY(!e.setReadOnly());
                QVERIFY(FailureWords::text(e).startsWith(
                    "The disk holding the database is full, so this was not saved."));
            }
        }
        QVERIFY(refused);
        // Deleting the filler frees the space, and the same insert must now commit without
        // throwing.
        QVERIFY(filler.remove());
        insertRows();
    }
}

#include "tst_fb.moc"
