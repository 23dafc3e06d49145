// The data access layer: parameter binding by type code, TSimpleData and TData.

#include "data/Catalogue.h"
#include "data/cData.h"
#include "data/cSimpleData.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <QTest>

using kit::MsgType;

namespace {

// A TData over the vendors table with the catalogue's statements.
std::unique_ptr<TData> vendorData(DmFixture &f, fb::Transaction &tr)
{
    using namespace Catalogue;
    // Both the attachment and the transaction are passed by address, and every caller here keeps
    // the transaction in the same scope as the returned data set.
    auto data = std::make_unique<TData>(&f.dm->DB, &tr);
    // All five statements come from the standard catalogue's vendor entry, so these tests run the
    // same vendor SQL that the catalogue holds rather than SQL of their own.
    data->SetSelectSQL(TCatalogue::Standard().Text(number(Vendor, Select)));
    data->SetInsertSQL(TCatalogue::Standard().Text(number(Vendor, Insert)));
    data->SetUpdateSQL(TCatalogue::Standard().Text(number(Vendor, Update)));
    data->SetDeleteSQL(TCatalogue::Standard().Text(number(Vendor, Delete)));
    data->SetRefreshSQL(TCatalogue::Standard().Text(number(Vendor, Refresh)));
    // Append stamps the new key into this column. getSeqFailures shows that the key field's name
    // also picks the generator: a key field of v_nosuch fails with a message naming V_NOSUCH.
    data->KeyField = QStringLiteral("v_id");
    // Append stamps v_user_id with UserId and v_date with the current time, as
    // appendStampsKeyAndAuditColumns checks. Both audit column names begin with this prefix.
    data->FieldPrefix = QStringLiteral("v");
    data->UserId = 7;
    return data;
}

// Two workstations on one database, each with its own connection: an embedded
// file opened twice, or the loopback server. They share a table of every kind of
// column the post's check compares (dropped again on the server, which outlives
// the test).
class TwoWorkstations {
public:
    // The flag chooses between one embedded file with two connections and two connections to the
    // test server. Either way, mine and other see the same table.
    explicit TwoWorkstations(bool server)
    {
        if (!server) {
            // FFile is set only in this branch. The destructor treats a set FFile as meaning there
            // is no table to drop.
            FFile = std::make_unique<TestDatabase>(DatabasePlace::Embedded);
            FFile->connect(mine);
            FFile->connect(other);
        } else {
            const TestDatabase::Server s = TestDatabase::server();
            // A missing server fails the test outright rather than skipping it, so a run without a
            // server cannot pass silently.
            if (!s.available())
                throw Failure(
                    "No test server: run the tests through scripts/test, which starts one.");
            const QString where = QString("%1/%2:%3").arg(s.host).arg(s.port).arg(s.alias);
            // The order is connect, then create on failure, then connect again if creating fails.
            // The last connect covers another test creating the file between this test's failed
            // connect and its create.
            try {
                mine.connect(where, s.user, s.password);
            } catch (const fb::FbError &) {
                // The alias's file does not exist yet on a fresh server (unless another
                // test made it meanwhile).
                try {
                    mine.create(where, s.user, s.password);
                } catch (const fb::FbError &) {
                    mine.connect(where, s.user, s.password);
                }
            }
            other.connect(where, s.user, s.password);
        }
        // Tests share one long-lived server database, so each object gets a random table name. The
        // name is eight hex digits padded with '0'. For example, generate() returning 0x1f gives
        // conflict_0000001f.
        table =
            QString("conflict_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        // The create table is committed on mine before the inserts below run on the other
        // connection, which only uses the table once it is committed.
        fb::TransactionScope ddl(mine);
        mine.executeImmediate(ddl.transaction(),
                              QString("create table %1 (t_id integer not null primary key, "
                                      "t_name varchar(30), t_note blob sub_type text, "
                                      "t_amount double precision, t_when timestamp, "
                                      "t_count integer, t_code char(4), t_spare varchar(10))")
                                  .arg(table));
        ddl.commit();
        // Row 1 fills every compared column except t_spare, which stays NULL. The note holds a
        // line feed, and the timestamp has a fraction of a second. The amount is added in double
        // precision, so it is not exactly equal to the literal 0.3 that the "last bit" case
        // writes.
        otherRuns("insert into %1 (t_id, t_name, t_note, t_amount, t_when, t_count, t_code) "
                  "values (1, 'First', 'A note' || ascii_char(10) || 'on two lines', "
                  "cast(0.1 as double precision) + cast(0.2 as double precision), "
                  "'2026-02-28 17:45:12.3456', 1, 'AB')");
        // Row 2 is the row that the no-conflict case changes, leaving row 1 as it was shown.
        otherRuns("insert into %1 (t_id, t_name, t_count) values (2, 'Second', 1)");
    }

    ~TwoWorkstations()
    {
        // An embedded file is removed with its folder, so only the server's table needs dropping.
        if (FFile)
            return; // the file goes with its folder
        // The table is dropped through other in its own committed transaction. Failures are only
        // logged, because an exception leaving a destructor would terminate the program.
        try {
            fb::TransactionScope ddl(other);
            other.executeImmediate(ddl.transaction(), "drop table " + table);
            ddl.commit();
        } catch (const Failure &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }

    // The other workstation runs a statement ("%1" is the table) and commits.
    void otherRuns(const QString &sql)
    {
        // Each call has its own transaction and commits at once, so the change is final before
        // this workstation posts.
        fb::TransactionScope scope(other);
        // The SQL's only placeholder, %1, is replaced by the table name.
        fb::Statement s(other, sql.arg(table));
        s.execute(scope.transaction());
        scope.commit();
    }

    // What the database holds, read by the other workstation.
    QVariant stored(const QString &column, int id)
    {
        // A fresh transaction on the other connection reads only what is committed, not mine's
        // pending work.
        fb::TransactionScope scope(other);
        fb::Statement s(other,
                        QString("select %1 from %2 where t_id = %3").arg(column, table).arg(id));
        s.openCursor(scope.transaction());
        // A missing row yields the text "no row", which the deleted case compares against.
        const QVariant value = s.fetchNext() ? s.column(0).toVariant() : QVariant("no row");
        s.closeCursor();
        return value;
    }

    // The returned data set works on mine in the caller's transaction. It has select, refresh and
    // update statements but no insert or delete, which is all the edit tests need.
    std::unique_ptr<TData> data(fb::Transaction &tr)
    {
        const QString columns = "t_id, t_name, t_note, t_amount, t_when, t_count, t_code, t_spare";
        auto d = std::make_unique<TData>(&mine, &tr);
        // Ordering by t_id makes row 1 the first row after Open.
        d->SetSelectSQL(QString("select %1 from %2 order by t_id").arg(columns, table));
        // The ?name parameters take the current row's field of that name.
        // editCheckComparesAsStored confirms this for the update, because the stored t_count
        // becomes the field value set before Post.
        d->SetRefreshSQL(QString("select %1 from %2 where t_id = ?t_id").arg(columns, table));
        d->SetUpdateSQL(QString("update %1 set t_name = ?t_name, t_note = ?t_note, "
                                "t_amount = ?t_amount, t_when = ?t_when, t_count = ?t_count, "
                                "t_code = ?t_code, t_spare = ?t_spare where t_id = ?t_id")
                            .arg(table));
        d->KeyField = "t_id";
        // RecordKind and NameField form the conflict message: "The test row \"First\" was changed
        // on another workstation…", as editOfARowChangedElsewhere checks.
        d->RecordKind = "test row";
        d->NameField = "t_name";
        return d;
    }

    // mine is the connection the tested data set uses. other stands for a second workstation,
    // which changes rows and reads back what is stored.
    fb::Attachment mine;
    fb::Attachment other;
    QString table;

private:
    // This holds only the embedded database. For the server it stays empty.
    std::unique_ptr<TestDatabase> FFile;
};

} // namespace

// The conflict kind has to be a registered metatype before it can be used as a QTest data column.
Q_DECLARE_METATYPE(ERecordConflict::Kind)

class TestData : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void typeCodes_data();
    void typeCodes();
    void mismatchedArraysBindNothing();
    void emptyArraysKeepEarlierValues();
    void nullIntegerCountsNothing();
    void simpleDataCountsFetchedRows();

    void appendStampsKeyAndAuditColumns();
    void cancelledAppendLeavesGapAndNoRow();
    void reservedKeys_data();
    void reservedKeys();
    void editPostAndCancel();
    void refusedPostKeepsRowEditable();
    void deleteRefusedByForeignKeyKeepsRow();
    void getSeqFailures_data();
    void getSeqFailures();
    void lostConnectionIsNotBlamedOnTheKey();
    void rowsAreFetchedOnDemand();
    void fetchedValuesReadAsTheClientGaveThem();
    void dateTimeTextAsTheFormatGivesIt_data();
    void dateTimeTextAsTheFormatGivesIt();
    void textBlobFieldsReadAndWrite();
    void refreshRereadsTheRow();
    void postedRowsBelongToTheTransaction();
    void replacingAStatementClosesTheDataSet();
    void editOfARowChangedElsewhere_data();
    void editOfARowChangedElsewhere();
    void editCheckComparesAsStored_data();
    void editCheckComparesAsStored();
};

// Each row binds a value under a one-letter type code, casts the parameter to a column type in
// SQL, and states what comes back. An expected value of "now" means a time close to the test's own
// clock.
void TestData::typeCodes_data()
{
    QTest::addColumn<QString>("cast");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // invalid: NULL; "now": the current time

    // A default QVariant is invalid; as a value it means NULL, and as an expected value it means
    // the field must read NULL.
    const QVariant null;
    const QDateTime when(QDate(2026, 2, 28), QTime(17, 45));
    QTest::newRow("s: text") << "varchar(40)"
                             << "s" << QVariant("Smith & Co") << QVariant("Smith & Co");
    QTest::newRow("s: integer as its decimal text") << "varchar(40)"
                                                    << "s" << QVariant(42) << QVariant("42");
    QTest::newRow("n: number text") << "integer"
                                    << "n" << QVariant(" 12 ") << QVariant(qlonglong(12));
    QTest::newRow("n: not a number binds NULL") << "integer"
                                                << "n" << QVariant("abc") << null;
    QTest::newRow("n: NULL binds NULL") << "integer"
                                        << "n" << null << null;
    // The code "number" behaves like "n", so only its first letter selects the binding.
    QTest::newRow("n: only the first letter counts")
        << "integer"
        << "number" << QVariant(5) << QVariant(qlonglong(5));
    QTest::newRow("d: a date and time") << "timestamp"
                                        << "d" << QVariant(when) << QVariant(when);
    // For "d", the value 0, the text "0" and the empty text all bind the current time instead of a
    // date.
    QTest::newRow("d: 0 means now") << "timestamp"
                                    << "d" << QVariant(0) << QVariant("now");
    QTest::newRow("d: \"0\" means now") << "timestamp"
                                        << "d" << QVariant("0") << QVariant("now");
    QTest::newRow("d: empty means now") << "timestamp"
                                        << "d" << QVariant("") << QVariant("now");
    // "f" binds in single precision, so 0.1 comes back as the float nearest 0.1 widened to double,
    // not as the double 0.1.
    QTest::newRow("f: single precision") << "double precision"
                                         << "f" << QVariant(0.1) << QVariant(double(0.1f));
    QTest::newRow("b: true") << "varchar(1)"
                             << "b" << QVariant(true) << QVariant("T");
    QTest::newRow("b: false") << "varchar(1)"
                              << "b" << QVariant(false) << QVariant("F");
    // The code "x" matches none of the handled letters, so the parameter stays unbound and the
    // cast reads NULL.
    QTest::newRow("other code leaves the parameter unbound") << "varchar(5)"
                                                             << "x" << QVariant("v") << null;
}

void TestData::typeCodes()
{
    QFETCH(QString, cast);
    QFETCH(QString, code);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    // Values and codes are parallel lists matched by position. :1 takes the first value under the
    // first code.
    q.Prepare(QStringLiteral("select cast(:1 as %1) from dual").arg(cast), {value}, {code});
    q.Execute();
    QCOMPARE(q.RecordCount(), 1);
    const TFieldValue got = q.Field(0);
    if (!expected.isValid()) {
        QVERIFY2(got.IsNull(), qPrintable(got.AsString()));
    } else if (expected == QVariant("now")) {
        // "now" rows pass if the fetched time is within a minute of the clock, which allows for a
        // slow run.
        const qint64 diff = qAbs(got.AsDateTime().secsTo(QDateTime::currentDateTime()));
        QVERIFY2(diff < 60, qPrintable(got.AsString()));
    } else {
        QCOMPARE(got.Value(), expected);
    }
}

// Three values with two codes are refused with a Failure, and none of the three parameters is
// bound.
void TestData::mismatchedArraysBindNothing()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.SetSQL(QStringLiteral("select cast(:1 as varchar(5)), cast(:2 as varchar(5)), "
                            "cast(:3 as varchar(5)) from dual"));
    try {
        q.SetParams({"a", "b", "c"}, {"s", "s"});
        QFAIL("mismatched arrays were accepted");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), QStringLiteral("Parameters and Data count don't match. Aborting."));
    }
    // The statement still executes after the refused SetParams. Every cast reads NULL, which shows
    // that no parameter received a value.
    q.Execute();
    for (int i = 0; i < 3; ++i)
        QVERIFY(q.Field(i).IsNull());

    // The data set's binder and the lookup lists follow the same rule.
    TData data(&f.dm->DB, &scope.transaction());
    data.SetSelectSQL(QStringLiteral("select * from vendors where v_id = :1"));
    QVERIFY_THROWS_EXCEPTION(Failure, data.SetParams({1, 2}, {"n"}));
}

void TestData::emptyArraysKeepEarlierValues()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.Prepare(QStringLiteral("select cast(:1 as varchar(10)) from dual"), {"first"}, {"s"});
    // Empty lists change nothing, so the "first" bound by Prepare is still in place when the
    // statement executes.
    q.SetParams({}, {});
    q.SetParams({"ignored"}, {""}); // an empty first code binds nothing
    q.Execute();
    QCOMPARE(q.Field(0).AsString(), QStringLiteral("first"));
}

void TestData::nullIntegerCountsNothing()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    // A NULL bound with "n" makes the comparison u_role_id = NULL, which SQL never treats as true,
    // so the count is 0 whatever the users table holds.
    q.Prepare(QStringLiteral("select count(*) from users where u_role_id = :1"), {QVariant()},
              {"n"});
    q.Execute();
    QCOMPARE(q.Field(0).AsInteger(), 0);
    // An integer given as text compares with the integer column as a number.
    q.Prepare(QStringLiteral("select count(*) from users where u_id = :1"), {"1"}, {"s"});
    q.Execute();
    QCOMPARE(q.Field(0).AsInteger(), 1);
}

// RecordCount counts rows fetched so far, not rows in the result. It reads 1 after Execute and 2
// after Next. FieldByName ignores case, as P_NAME and p_name show.
void TestData::simpleDataCountsFetchedRows()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    TSimpleData q(&f.dm->DB, &scope.transaction());
    // The pattern matches exactly two permission names in the fixture, obInvoice and
    // obSearchInvoice, in that order.
    q.Prepare(QStringLiteral("select p_name from permissions where p_name like :1 order by 1"),
              {"ob%Invoice"}, {"s"});
    q.Execute();
    QCOMPARE(q.RecordCount(), 1);
    QVERIFY(!q.Eof());
    QCOMPARE(q.FieldByName("P_NAME").AsString(), QStringLiteral("obInvoice"));
    q.Next();
    QCOMPARE(q.FieldByName("p_name").AsString(), QStringLiteral("obSearchInvoice"));
    QCOMPARE(q.RecordCount(), 2);
    q.Next();
    QVERIFY(q.Eof());
    q.Prepare(QStringLiteral("select p_name from permissions where p_name = :1"), {"none"}, {"s"});
    q.Execute();
    QCOMPARE(q.RecordCount(), 0);
    QVERIFY(q.Eof());
    // A plain update runs at once in the transaction.
    q.Prepare(QStringLiteral("update permissions set p_can_view = :1"), {false}, {"b"});
    q.Execute();
    q.Prepare(QStringLiteral("select count(*) from permissions where p_can_view = 'F'"), {}, {});
    q.Execute();
    const qint64 unviewable = q.Field(0).AsInteger();
    q.Prepare(QStringLiteral("select count(*) from permissions"), {}, {});
    q.Execute();
    QCOMPARE(unviewable, q.Field(0).AsInteger());
    QVERIFY(unviewable > 10);
}

// On an empty vendors table in a fresh fixture, the first Append takes key 1 from the generator
// and the second takes 2. Both posted rows are committed with the audit columns filled.
void TestData::appendStampsKeyAndAuditColumns()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    QCOMPARE(data->GetState(), TData::State::Browse);
    QVERIFY(data->IsEmpty());
    data->Append();
    QCOMPARE(data->GetState(), TData::State::Insert);
    QCOMPARE(data->FieldByName("v_id").AsInteger(), 1);
    QCOMPARE(data->FieldByName("v_user_id").AsInteger(), 7);
    QVERIFY(qAbs(data->FieldByName("v_date").AsDateTime().secsTo(QDateTime::currentDateTime())) <
            60);
    data->FieldByName("v_name").SetAsString("Anglia Office Supplies");
    data->Post();
    QCOMPARE(data->GetState(), TData::State::Browse);
    data->Append();
    QCOMPARE(data->FieldByName("v_id").AsInteger(), 2);
    data->Post();
    QCOMPARE(data->RecordCount(), 2);
    scope.commit();
    // f.count runs outside the data set's transaction, so it sees the rows only because of the
    // commit above.
    QCOMPARE(f.count("select count(*) from vendors where v_user_id = 7 and v_date is not null"), 2);
}

// A cancelled append has already taken its key from the generator. The next Append gets the
// following key, which leaves a gap, and the cancelled row is never stored.
void TestData::cancelledAppendLeavesGapAndNoRow()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    const qint64 first = data->FieldByName("v_id").AsInteger();
    data->Cancel();
    QVERIFY(data->IsEmpty());
    data->Append();
    QCOMPARE(data->FieldByName("v_id").AsInteger(), first + 1);
    data->Post();
    scope.commit();
    QCOMPARE(f.count("select count(*) from vendors"), 1);
    // f.count returns the single value of a one-row query, so here it reads the only row's key.
    QCOMPARE(f.count(QStringLiteral("select v_id from vendors")), first + 1);
}

// Worked case "more than reserved": reserving 2 takes keys 1 and 2. The other workstation's gen_id
// then gets 3, so the third append draws 4. In "one is taken when needed", reserving one takes
// nothing ahead: the other workstation gets 1 and the appends get 2 and 3.
void TestData::reservedKeys_data()
{
    QTest::addColumn<int>("reserved");
    QTest::addColumn<int>("appended");
    QTest::addColumn<qint64>("other"); // the key another workstation takes meanwhile
    QTest::addColumn<QList<qint64>>("keys");
    QTest::newRow("as many as reserved") << 3 << 3 << qint64(4) << QList<qint64>{1, 2, 3};
    QTest::newRow("fewer than reserved") << 3 << 2 << qint64(4) << QList<qint64>{1, 2};
    QTest::newRow("more than reserved") << 2 << 3 << qint64(3) << QList<qint64>{1, 2, 4};
    QTest::newRow("one is taken when needed") << 1 << 2 << qint64(1) << QList<qint64>{2, 3};
}

// Keys taken in one step are the appended rows' own: another workstation taking a key
// meanwhile gets one beyond them, and rows beyond the reserved ones go back to the
// generator.
void TestData::reservedKeys()
{
    QFETCH(int, reserved);
    QFETCH(int, appended);
    QFETCH(qint64, other);
    QFETCH(QList<qint64>, keys);
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->ReserveKeys(reserved);
    // This gen_id stands for another workstation taking a key between the reservation and the
    // appends.
    QCOMPARE(f.count("select gen_id(v_id, 1) from dual"), other);
    QList<qint64> stamped;
    for (int i = 0; i < appended; ++i) {
        data->Append();
        stamped << data->FieldByName("v_id").AsInteger();
        data->FieldByName("v_name").SetAsString(QStringLiteral("Vendor %1").arg(i));
        data->Post();
    }
    QCOMPARE(stamped, keys);
    scope.commit();
    QCOMPARE(f.count("select count(*) from vendors"), qint64(appended));
}

// Cancel restores the value the row had before Edit. Clear stores NULL. Post writes only the
// edited columns' new values and keeps v_user_id as it was. Once Post returns to Browse, changing
// a field throws a Failure.
void TestData::editPostAndCancel()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    data->FieldByName("v_name").SetAsString("Before");
    data->Post();
    data->Edit();
    QCOMPARE(data->GetState(), TData::State::Edit);
    data->FieldByName("v_name").SetAsString("Discarded");
    data->Cancel();
    QCOMPARE(data->FieldByName("v_name").AsString(), QStringLiteral("Before"));
    data->Edit();
    data->FieldByName("v_name").SetAsString("After");
    data->FieldByName("v_cfacs_code").Clear();
    data->Post();
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.Prepare(QStringLiteral("select v_name, v_cfacs_code, v_user_id from vendors"), {}, {});
    q.Execute();
    QCOMPARE(q.Field(0).AsString(), QStringLiteral("After"));
    QVERIFY(q.Field(1).IsNull());
    QCOMPARE(q.Field(2).AsInteger(), 7); // audit columns are carried unchanged
    QVERIFY_THROWS_EXCEPTION(Failure, data->FieldByName("v_name").SetAsString("no edit state"));
}

void TestData::refusedPostKeepsRowEditable()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    // The server refuses the 51-character name with a truncation error. The data set stays in
    // Insert, so the name can be shortened and posted again.
    data->FieldByName("v_name").SetAsString(QString(51, u'x')); // the column holds 50
    try {
        data->Post();
        QFAIL("the server accepted an oversize name");
    } catch (const fb::FbError &e) {
        QVERIFY2(e.message().contains("truncation", Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QCOMPARE(data->GetState(), TData::State::Insert);
    data->FieldByName("v_name").SetAsString(QString(50, u'x'));
    data->Post();
    QCOMPARE(data->GetState(), TData::State::Browse);
}

// An order pointing at the vendor makes the server refuse the Delete through the foreign key. The
// row stays in the data set until the order is removed, after which the Delete succeeds.
void TestData::deleteRefusedByForeignKeyKeepsRow()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    const qint64 vendor = data->FieldByName("v_id").AsInteger();
    data->Post();
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.Prepare(QStringLiteral("insert into orders (o_id, o_vendor_id) values (1, :1)"), {vendor},
              {"n"});
    q.Execute();
    QVERIFY_THROWS_EXCEPTION(fb::FbError, data->Delete());
    QCOMPARE(data->RecordCount(), 1);
    q.Prepare(QStringLiteral("delete from orders"), {}, {});
    q.Execute();
    data->Delete();
    QVERIFY(data->IsEmpty());
}

// An empty setupSql means nothing is run beforehand. The key field v_nosuch names a generator that
// does not exist, so the expected text is its upper-case name.
void TestData::getSeqFailures_data()
{
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("failure"); // a part of the failure's text

    QTest::newRow("dual without its row") << "delete from dual"
                                          << "v_id"
                                          << "Dual Table is empty. Aborting.";
    QTest::newRow("generator missing") << ""
                                       << "v_nosuch"
                                       << "V_NOSUCH";
}

void TestData::getSeqFailures()
{
    QFETCH(QString, setupSql);
    QFETCH(QString, keyField);
    QFETCH(QString, failure);
    DmFixture f;
    // The seam records the messages the application shows. Append must show an Error under
    // TData.GetSeq and also throw.
    ScriptedSeam seam;
    // The program itself may not empty dual: the administrator does it, committed.
    if (!setupSql.isEmpty())
        exec(f, setupSql);
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->KeyField = keyField;
    data->Open();
    seam.expect(MsgType::Error, "TData.GetSeq");
    try {
        data->Append();
        QFAIL("the append succeeded without a key");
    } catch (const Failure &e) {
        QVERIFY2(e.message().contains(failure, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QVERIFY(seam.allExpectedShown());
    // A failed key fetch leaves no half-appended row: the state returns to Browse and the data set
    // stays empty.
    QCOMPARE(data->GetState(), TData::State::Browse);
    QVERIFY(data->IsEmpty());
}

// The connection goes (here: another workstation's administrator ends it) just as a row
// is appended: the failure reaches the application as a lost connection, which says so in
// words, with no box of its own naming the key's generator first.
void TestData::lostConnectionIsNotBlamedOnTheKey()
{
    DmFixture f;
    ScriptedSeam seam;
    fb::Transaction tr(f.dm->DB);
    tr.start();
    auto data = vendorData(f, tr);
    data->Open();
    // The data module's connection is ended from outside after Open and before Append, so the key
    // fetch is what meets the lost connection.
    endDataModuleConnection(f);
    try {
        data->Append();
        QFAIL("the append succeeded without a connection");
    } catch (const fb::ConnectionLost &) {
    }
    // No message may be shown at all. On failure, the shown texts are joined with '|' to name
    // them.
    QVERIFY2(seam.shown().empty(), qPrintable(seam.texts().join(u'|')));
}

// Every column of every row read through TData, current or by row, as TSimpleData
// reads it from the client's own buffer: texts before, between and after NULL
// texts, a CHAR with its padding, NULL numbers and dates, over enough rows to fill
// several blocks of the fetched rows.
void TestData::fetchedValuesReadAsTheClientGaveThem()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    // n counts 1 to 100, and m maps each pair to i = a + 100 × (b − 1) with b up to 50. For
    // example, a=1, b=1 gives 1, and a=100, b=50 gives 5000. For i = 12, columns a, b, e and f are
    // NULL, c is 3.0 and d is 'text after 84'.
    const QString sql = QStringLiteral(
        "with recursive n (i) as (select 1 from rdb$database union all "
        "select i + 1 from n where i < 100), "
        "m (i) as (select a.i + 100 * (b.i - 1) from n a cross join n b where b.i <= 50) "
        "select i, case when mod(i, 3) = 0 then null else 'row ' || i end as a, "
        "cast(case when mod(i, 4) = 0 then null else 'ab' end as char(6)) as b, "
        "case when mod(i, 5) = 0 then null else i * 0.25e0 end as c, "
        "case when mod(i, 7) = 0 then null else 'text after ' || (i * 7) end as d, "
        "case when mod(i, 2) = 0 then null else dateadd(i hour to timestamp "
        "'2024-03-01 00:00:00') end as e, "
        "case when mod(i, 6) = 0 then null else cast(i as numeric(18, 2)) / 8 end as f "
        "from m order by i");
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.SetSQL(sql);
    q.Execute();
    TData d(&f.dm->DB, &scope.transaction());
    d.SetSelectSQL(sql);
    d.Open();
    QCOMPARE(d.FieldCount(), q.FieldCount());
    int row = 0;
    // q and d advance together, so d must have a row for every row q reads.
    for (; !q.Eof(); ++row, q.Next(), d.Next()) {
        QVERIFY(!d.Eof());
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TFieldValue expected = q.Field(i);
            const QString where = QStringLiteral("row %1 column %2").arg(row).arg(i);
            QCOMPARE(d.Field(i).IsNull(), expected.IsNull());
            // Both the variant and its text form must match, because a column can agree in one
            // while differing in the other.
            QVERIFY2(d.Field(i).Value() == expected.Value(), qPrintable(where));
            QVERIFY2(d.Field(i).AsString() == expected.AsString(), qPrintable(where));
            if (i == 0)
                QCOMPARE(d.Field(i).AsInteger(), expected.AsInteger());
        }
    }
    QCOMPARE(row, 5000);
    // Walking d to its end has fetched every row, so nothing is left on its cursor.
    QVERIFY(!d.CanFetchMore());
    // Rows read again by position after all were fetched.
    q.Execute();
    for (row = 0; !q.Eof(); ++row, q.Next())
        for (int i = 0; i < q.FieldCount(); ++i)
            QVERIFY2(d.Value(row, i) == q.Field(i).Value(),
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(i)));
}

// Midnight shows the date alone, and milliseconds are dropped. So 00:00:00.500 is not midnight and
// shows as "2024-01-02 00:00:00".
void TestData::dateTimeTextAsTheFormatGivesIt_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight: the date alone")
        << QDateTime(QDate(2024, 3, 1), QTime(0, 0)) << "2024-03-01";
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 31), QTime(14, 5, 9))
                               << "2024-12-31 14:05:09";
    QTest::newRow("milliseconds after midnight")
        << QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 500)) << "2024-01-02 00:00:00";
    QTest::newRow("year one") << QDateTime(QDate(1, 1, 1), QTime(1, 2, 3)) << "0001-01-01 01:02:03";
    QTest::newRow("last second a database holds")
        << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)) << "9999-12-31 23:59:59";
    // An invalid date and time gives the empty text.
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestData::dateTimeTextAsTheFormatGivesIt()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    QCOMPARE(DateTimeText(value), text);
    // A TFieldValue holding the date and time, with an empty name, gives the same text as
    // DateTimeText.
    QCOMPARE(TFieldValue(QString(), value).AsString(), text);
    if (value.isValid()) // the format the grids showed these with before
        QCOMPARE(DateTimeText(value), value.time() == QTime(0, 0)
                                          ? value.date().toString(Qt::ISODate)
                                          : value.toString("yyyy-MM-dd hh:mm:ss"));
}

// The thousand vendors get keys 1 to 1000 in insert order, so "Vendor 0500" has key 500.
void TestData::rowsAreFetchedOnDemand()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    fb::Statement insert(f.dm->DB,
                         "insert into vendors (v_id, v_name) values (gen_id(v_id, 1), :1)");
    for (int i = 1; i <= 1000; ++i) {
        // Names are zero-padded to four digits so that ordering by name matches numeric order.
        // Without padding, "Vendor 1000" would sort before "Vendor 500".
        insert.setString(0, QStringLiteral("Vendor %1").arg(i, 4, 10, QLatin1Char('0')));
        insert.execute(scope.transaction());
    }
    auto data = vendorData(f, scope.transaction());
    data->SetSelectSQL("select * from vendors order by v_name");
    data->Open();
    // Open fetches a single row. FetchMore(99) returns how many it fetched, bringing the count to
    // 100.
    QCOMPARE(data->RecordCount(), 1);
    QVERIFY(data->CanFetchMore());
    QCOMPARE(data->FetchMore(99), 99);
    QCOMPARE(data->RecordCount(), 100);
    // Appending does not fetch the rest of the table.
    data->Append();
    data->Post();
    QCOMPARE(data->RecordCount(), 101);
    // Locate fetches further rows until the name is found.
    QVERIFY(data->Locate("v_name", "Vendor 0500"));
    QCOMPARE(data->FieldByName("v_id").AsInteger(), 500);
    // Last fetches the rest, giving the thousand stored rows plus the one appended.
    data->Last();
    QVERIFY(data->Eof());
    // The appended row is not fetched a second time from the open cursor.
    QCOMPARE(data->RecordCount(), 1001);
    data->First();
    // seen starts at 1 for the row First lands on, so the loop counts every row once.
    int seen = 1;
    for (data->Next(); !data->Eof(); data->Next())
        ++seen;
    QCOMPARE(seen, 1001);
}

void TestData::textBlobFieldsReadAndWrite()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    // The address holds runs of CR LF and a non-ASCII character. After Close and Open, it must
    // read back from the database exactly as written.
    const QString address = QStringLiteral("1 High St\r\n\r\n\r\n\r\nNorwich \u00a3");
    data->FieldByName("v_address").SetAsString(address);
    data->Post();
    data->Close();
    data->Open();
    QCOMPARE(data->FieldByName("v_address").AsString(), address);
    // An edit of another column carries the stored address unchanged.
    data->Edit();
    data->FieldByName("v_name").SetAsString("Renamed");
    data->Post();
    data->Close();
    data->Open();
    QCOMPARE(data->FieldByName("v_address").AsString(), address);
    QCOMPARE(data->FieldByName("v_name").AsString(), QStringLiteral("Renamed"));
}

// The update through q changes the database in the same transaction, but the data set's buffered
// row still reads "Old" until Refresh rereads it with the refresh statement.
void TestData::refreshRereadsTheRow()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    data->Append();
    data->FieldByName("v_name").SetAsString("Old");
    data->Post();
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.Prepare("update vendors set v_name = 'New'", {}, {});
    q.Execute();
    QCOMPARE(data->FieldByName("v_name").AsString(), QStringLiteral("Old"));
    data->Refresh();
    QCOMPARE(data->FieldByName("v_name").AsString(), QStringLiteral("New"));
}

// Two transactions on one attachment: the posted row is counted in mine but not in other. After
// the rollback, the data set is closed and other still counts nothing.
void TestData::postedRowsBelongToTheTransaction()
{
    DmFixture f;
    fb::Transaction mine(f.dm->DB);
    fb::Transaction other(f.dm->DB);
    mine.start();
    other.start();
    auto data = vendorData(f, mine);
    data->Open();
    data->Append();
    data->Post();
    auto countIn = [&](fb::Transaction &tr) {
        TSimpleData q(&f.dm->DB, &tr);
        q.Prepare("select count(*) from vendors", {}, {});
        q.Execute();
        return q.Field(0).AsInteger();
    };
    QCOMPARE(countIn(mine), 1);
    QCOMPARE(countIn(other), 0);
    mine.rollback();
    QVERIFY(!data->Active()); // ending the transaction closes its data sets
    QCOMPARE(countIn(other), 0);
}

// Replacing any statement of an open data set closes it, and Append on the closed data set throws
// a Failure.
void TestData::replacingAStatementClosesTheDataSet()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    auto data = vendorData(f, scope.transaction());
    data->Open();
    QVERIFY(data->Active());
    data->SetUpdateSQL(
        TCatalogue::Standard().Text(Catalogue::number(Catalogue::Vendor, Catalogue::Update)));
    QVERIFY(!data->Active());
    QVERIFY_THROWS_EXCEPTION(Failure, data->Append());
}

void TestData::editOfARowChangedElsewhere_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("otherSql"); // what the other workstation commits meanwhile
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<ERecordConflict::Kind>("kind");

    // Every case runs on both the embedded file and the server. The kind in the third case is
    // never checked, because that case expects no conflict.
    for (const bool server : {false, true}) {
        const char *site = server ? "server" : "embedded";
        QTest::addRow("%s: changed", site) << server << "update %1 set t_count = 9 where t_id = 1"
                                           << true << ERecordConflict::Kind::Changed;
        QTest::addRow("%s: deleted", site)
            << server << "delete from %1 where t_id = 1" << true << ERecordConflict::Kind::Deleted;
        QTest::addRow("%s: unchanged (another row changed)", site)
            << server << "update %1 set t_count = 9 where t_id = 2" << false
            << ERecordConflict::Kind::Changed;
    }
}

void TestData::editOfARowChangedElsewhere()
{
    QFETCH(bool, server);
    QFETCH(QString, otherSql);
    QFETCH(bool, conflict);
    QFETCH(ERecordConflict::Kind, kind);
    TwoWorkstations w(server);
    fb::Transaction tr(w.mine);
    tr.start();
    auto data = w.data(tr);
    data->Open();
    // Locate moves to row 1, the row that Edit and Post change and that the other workstation's
    // statement targets in the conflict cases.
    QVERIFY(data->Locate("t_id", 1));
    w.otherRuns(otherSql);

    data->Edit();
    data->FieldByName("t_name").SetAsString("Mine");
    // Here the other workstation changed row 2 only, so the post succeeds and the name it wrote is
    // what is stored.
    if (!conflict) {
        data->Post();
        tr.commit();
        QCOMPARE(w.stored("t_name", 1).toString(), QStringLiteral("Mine"));
        return;
    }
    try {
        data->Post();
        QFAIL("the post overwrote another workstation's work");
    } catch (const ERecordConflict &e) {
        QCOMPARE(e.kind(), kind);
        QCOMPARE(e.message(),
                 QStringLiteral("The test row \"First\" was %1 on another workstation after it "
                                "was shown here, so your changes were not saved.")
                     .arg(kind == ERecordConflict::Kind::Changed ? "changed" : "deleted"));
    }
    // The edit is still there to be saved again or cancelled.
    QCOMPARE(data->GetState(), TData::State::Edit);
    QCOMPARE(data->FieldByName("t_name").AsString(), QStringLiteral("Mine"));
    // Rolling back discards this edit. The reads that follow then show that the other
    // workstation's change, or its delete, is what the database keeps.
    tr.rollback();
    if (kind == ERecordConflict::Kind::Changed) {
        QCOMPARE(w.stored("t_count", 1).toLongLong(), 9);
        QCOMPARE(w.stored("t_name", 1).toString(), QStringLiteral("First"));
    } else {
        QCOMPARE(w.stored("t_name", 1), QVariant("no row"));
    }
}

// Cases where the stored row matches what was read expect no conflict, including a blob rewritten
// with the same text. Any stored difference expects one, down to a double differing in its last
// bit or a NULL filled in or cleared.
void TestData::editCheckComparesAsStored_data()
{
    QTest::addColumn<QString>("otherSql"); // empty: the other workstation does nothing
    QTest::addColumn<int>("postedBefore"); // this data set posted the row once already:
                                           // 1 with every kind of column typed, 2 with
                                           // the blob left as it was read
    QTest::addColumn<bool>("conflict");

    QTest::newRow("nothing happened") << QString() << 0 << false;
    QTest::newRow("posted before, every column typed") << QString() << 1 << false;
    QTest::newRow("posted before, blob untouched") << QString() << 2 << false;
    QTest::newRow("blob written again with the same text")
        << "update %1 set t_note = 'A note' || ascii_char(10) || 'on two lines' where t_id = 1" << 0
        << false;
    QTest::newRow("blob text changed")
        << "update %1 set t_note = 'A note' where t_id = 1" << 0 << true;
    QTest::newRow("double changed in its last bit")
        << "update %1 set t_amount = 0.3 where t_id = 1" << 0 << true;
    QTest::newRow("timestamp changed")
        << "update %1 set t_when = '2026-02-28 17:45:13' where t_id = 1" << 0 << true;
    QTest::newRow("NULL filled in") << "update %1 set t_spare = 'x' where t_id = 1" << 0 << true;
    QTest::newRow("text cleared to NULL")
        << "update %1 set t_code = null where t_id = 1" << 0 << true;
    QTest::newRow("changed after this data set's post")
        << "update %1 set t_note = 'Theirs' where t_id = 1" << 1 << true;
    QTest::newRow("changed after a post that left the blob")
        << "update %1 set t_note = 'Theirs' where t_id = 1" << 2 << true;
}

void TestData::editCheckComparesAsStored()
{
    QFETCH(QString, otherSql);
    QFETCH(int, postedBefore);
    QFETCH(bool, conflict);
    // This function has no server column of its own, so the current database place chooses the
    // workstation setup.
    TwoWorkstations w(currentDatabasePlace() == DatabasePlace::Server);
    fb::Transaction tr(w.mine);
    tr.start();
    auto data = w.data(tr);
    data->Open();
    // A first post with client-side values: 0.1 + 0.2, a time with milliseconds, and a new code.
    // commitRetaining commits while keeping the data set open in the same transaction, so the
    // later check must compare against what that post stored.
    if (postedBefore) {
        // Values as the user's side holds them, not as the server returns them.
        data->Edit();
        // With 1 the blob is typed anew. With 2 it is left as it was read.
        if (postedBefore == 1)
            data->FieldByName("t_note").SetAsString("Typed\nhere");
        // The double sum 0.1 + 0.2 is not equal to the literal 0.3, so its stored value must be
        // compared exactly.
        data->FieldByName("t_amount").SetAsFloat(0.1 + 0.2);
        data->FieldByName("t_when").SetAsDateTime(
            QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 123)));
        data->FieldByName("t_code").SetAsString("XY");
        data->Post();
        tr.commitRetaining();
    }
    if (!otherSql.isEmpty())
        w.otherRuns(otherSql);
    data->Edit();
    data->FieldByName("t_count").SetAsInteger(5);
    // A conflict only has to throw. The transaction is not committed, so nothing from this edit is
    // written.
    if (conflict) {
        QVERIFY_THROWS_EXCEPTION(ERecordConflict, data->Post());
        return;
    }
    data->Post();
    tr.commit();
    // A stored t_count of 5 shows the post went through past the check.
    QCOMPARE(w.stored("t_count", 1).toLongLong(), 5);
}

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
