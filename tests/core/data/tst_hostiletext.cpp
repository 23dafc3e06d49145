// Hostile text in every free-text column that a business object writes: text that looks
// like SQL, quotes, a 10,000-character page, control characters and what broken UTF-8
// becomes. Each value is written through the object's data set as a screen writes it,
// committed, and read back by another connection: it is stored exactly, or refused with a
// message when it does not fit the column; and nothing else in the database changes.

#include "data/Catalogue.h"
#include "data/cData.h"
#include "data/cUser.h"
#include "data/data.h"
#include "fb/Blob.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/dInvoice.h"
#include "orders/cOrders.h"
#include "orders/dOrder.h"
#include "reference/cVatRate.h"
#include "support/DmFixture.h"

#include <QTest>
#include <map>

using namespace Catalogue;

namespace {

// One row of each table the objects keep, so that every column has a row to be written in.
void fillOneOfEach(DmFixture &f)
{
    // Each row is written after the rows it refers to: the site before users point at it, the
    // vendor before the order, the order before its line and invoice, the invoice before its line.
    exec(f, "insert into sites (s_id, s_name) values (1, 'Head Office')");
    exec(f, "update users set u_site_id = 1, u_email = 'super@example.org' where u_id = 1");
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Anglia Office Supplies')");
    exec(f, "insert into account_codes (ac_id, ac_code, ac_desc) values (1, '4000', 'Paper')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (1, 'J1', 'Job one')");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_desc, vr_rate) values (1, 'SR', 'Std', 20)");
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Helen')");
    exec(f, "insert into orders (o_id, o_vendor_id, o_order_number, o_vendor_ref, o_ordered_by, "
            "o_requisition_number, o_tel_no) values (1, 1, 'PO1', 'REF', 1, 'REQ', '01')");
    exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, "
            "ol_unit_price, ol_quantity, ol_price) values (1, 1, 'Paper', 'P1', 1, 1, 1)");
    exec(f, "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number) "
            "values (1, 1, 1, 'INV1')");
    exec(f, "insert into invoice_lines (il_id, il_invoice_id, il_desc, il_item_code, il_amount) "
            "values (1, 1, 'Paper', 'P1', 1)");
    exec(f, "insert into export_batches (eb_id, eb_number) values (1, 1)");
}

// A column of the fetched row as text, text blobs read whole.
QString columnText(fb::Attachment &db, fb::Transaction &tr, fb::Statement &s, int c)
{
    // A blob column holds an id: the blob is read whole and decoded as UTF-8, and a NULL blob
    // reads as an empty string, the same as an empty one.
    const fb::RawValue raw = s.column(c);
    if (!raw.column->isBlob())
        return raw.toText();
    const QVariant id = raw.toVariant();
    if (!id.isValid())
        return QString();
    return QString::fromUtf8(fb::readBlob(db, tr, id.value<fb::BlobId>()));
}

// Every row of every table, column by column, as another workstation reads it.
using Snapshot = std::map<QString, std::map<QString, QStringList>>; // table -> key -> values

Snapshot snapshot(fb::Attachment &db)
{
    // Tables are the user tables only: system flag 0 or NULL, and no view BLR, so views are left
    // out.
    fb::TransactionScope scope(db);
    QStringList tables;
    {
        fb::Statement s(db, "select trim(rdb$relation_name) from rdb$relations "
                            "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null");
        s.openCursor(scope.transaction());
        while (s.fetchNext())
            tables << s.column(0).toText().toLower();
    }
    Snapshot all;
    for (const QString &table : std::as_const(tables)) {
        fb::Statement s(db, "select * from " + table);
        s.openCursor(scope.transaction());
        const auto &columns = s.outputLayout().columns;
        int row = 0;
        while (s.fetchNext()) {
            QStringList values;
            for (size_t c = 0; c < columns.size(); ++c)
                values << columns[c].name + u'=' + columnText(db, scope.transaction(), s, int(c));
            // Each row is keyed by its first "name=value" and its fetch position, such as
            // "s_id=1#0", so rows with the same first value still get distinct keys.
            all[table][values.value(0) + u'#' + QString::number(row++)] = values;
        }
    }
    return all;
}

// What changed between two snapshots, row by row and column by column.
QStringList differences(const Snapshot &before, const Snapshot &after)
{
    // Rows of after are compared with the row of the same key in before; a key that is new
    // compares with an empty list, so every one of its columns is reported. A change is named as
    // table.column, the part of "name=value" before the first '=', e.g. "vendors.v_name".
    QStringList changes;
    for (const auto &[table, rows] : after) {
        const auto old = before.find(table);
        for (const auto &[key, values] : rows) {
            const QStringList was = old == before.end() || !old->second.count(key)
                                        ? QStringList()
                                        : old->second.at(key);
            for (qsizetype c = 0; c < values.size(); ++c)
                if (values[c] != was.value(c))
                    changes << table + u'.' + values[c].section(u'=', 0, 0);
        }
        // A changed row count catches deleted rows, which the loop over the rows of after never
        // visits.
        if (old != before.end() && old->second.size() != rows.size())
            changes << table + QStringLiteral(" rows");
    }
    return changes;
}

// The columns a user types text into: text columns wider than a flag, that are neither
// keys nor references nor the password.
QStringList freeTextColumns(DmFixture &f, Family family)
{
    fb::TransactionScope scope(f.database.db());
    // The statement is only prepared, never run, so the column descriptions are read without
    // fetching rows.
    fb::Statement s(
        f.database.db(),
        QStringLiteral("select * from %1").arg(QString::fromLatin1(table(family).table)));
    s.prepare(scope.transaction());
    QStringList names;
    for (const fb::ColumnInfo &c : s.outputLayout().columns)
        if ((c.isText() && c.length > 4) || c.isTextBlob())
            // (an invoice's batch number refers to its batch)
            if (!c.name.endsWith(u"_id") && c.name != u"u_password" && c.name != u"i_export_batch")
                names << c.name;
    return names;
}

// The characters a column holds (its declared length), or -1 for a text blob.
int capacity(DmFixture &f, Family family, const QString &column)
{
    fb::TransactionScope scope(f.database.db());
    // The declared length is in characters, not bytes, which is why the caller compares it with a
    // count of code points.
    fb::Statement s(f.database.db(),
                    "select f.rdb$character_length, f.rdb$field_type from rdb$relation_fields r "
                    "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                    "where r.rdb$relation_name = upper(:1) and r.rdb$field_name = upper(:2)");
    for (int p : s.positionsOf(QStringLiteral("1")))
        s.setString(p, QString::fromLatin1(table(family).table));
    for (int p : s.positionsOf(QStringLiteral("2")))
        s.setString(p, column);
    s.openCursor(scope.transaction());
    // A column that is not found gives 0 characters, so any non-empty text counts as not fitting.
    if (!s.fetchNext())
        return 0;
    return s.column(1).toInt64() == 261 ? -1 : int(s.column(0).toInt64());
}

// Reads the row with key 1, the row fillOneOfEach wrote, on the fixture's own attachment, a
// connection other than f.dm->DB, in a new transaction, so only committed values are seen.
QString readBack(DmFixture &f, Family family, const QString &column)
{
    const TableDef &t = table(family);
    fb::Attachment &db = f.database.db();
    fb::TransactionScope scope(db);
    fb::Statement s(db, QStringLiteral("select %1 from %2 where %3 = 1")
                            .arg(column, QString::fromLatin1(t.table), QString::fromLatin1(t.key)));
    s.openCursor(scope.transaction());
    return s.fetchNext() ? columnText(db, scope.transaction(), s, 0) : QString();
}

} // namespace

class TestHostileText : public QObject {
    Q_OBJECT

private slots:
    void storedExactlyOrRefused_data();
    void storedExactlyOrRefused();
    void searchesFindNothingAndChangeNothing_data();
    void searchesFindNothingAndChangeNothing();
};

// One row for each table family and each hostile text, named "table, text", with the permissions
// family skipped.
void TestHostileText::storedExactlyOrRefused_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("text");
    const std::vector<std::pair<const char *, QString>> texts = {
        {"SQL", QStringLiteral("x'; delete from users; --")},
        {"SQL condition", QStringLiteral("' or '1'='1")},
        {"quotes", QStringLiteral("He said \"it's\" ''ok'' `really`")},
        {"10,000 characters", QString(10000, u'w')},
        {"control characters", QStringLiteral("a\tb\nc\rd") + QChar(1) + QChar(0x1b) + u'e'},
        {"invalid UTF-8", QString::fromUtf8("caf\xc3 \xff\xfe \xed\xa0\x80 end")},
        {"four-byte characters", QString::fromUtf8("\xf0\x9f\x93\xa6 box")},
    };
    for (int family = 0; family < int(FamilyCount); ++family) {
        if (family == Permissions)
            continue; // written from the command table only, never typed
        for (const auto &[what, text] : texts)
            QTest::newRow(QByteArray(table(Family(family)).table) + ", " + what) << family << text;
    }
}

void TestHostileText::storedExactlyOrRefused()
{
    QFETCH(int, family);
    QFETCH(QString, text);
    DmFixture f;
    fillOneOfEach(f);
    const TableDef &t = table(Family(family));
    const QStringList columns = freeTextColumns(f, Family(family));
    QVERIFY(!columns.isEmpty());
    for (const QString &column : columns) {
        // The snapshot, the old value and the capacity are all taken before writing, for every
        // column in turn, so a refused write can be checked against them.
        const Snapshot before = snapshot(f.database.db());
        const QString was = readBack(f, Family(family), column);
        const int chars = capacity(f, Family(family), column);
        // toUcs4 counts code points, so a four-byte character counts once, like the declared
        // length; 10,000 'w' fit only a text blob (capacity -1), which always fits.
        const bool fits = chars < 0 || text.toUcs4().size() <= chars;

        fb::Transaction tr(f.dm->DB);
        tr.start();
        TData data(&f.dm->DB, &tr);
        // The data set uses the family's catalogue statements, the same way a screen does, so the
        // write goes through the program's own update SQL.
        data.SetSelectSQL(TCatalogue::Standard().Text(number(Family(family), Select)));
        data.SetRefreshSQL(TCatalogue::Standard().Text(number(Family(family), Refresh)));
        data.SetInsertSQL(TCatalogue::Standard().Text(number(Family(family), Insert)));
        data.SetUpdateSQL(TCatalogue::Standard().Text(number(Family(family), Update)));
        data.KeyField = QString::fromLatin1(t.key);
        data.FieldPrefix = QString::fromLatin1(t.prefix);
        // The user id fills the row's audit user column, which is excused from the change check
        // below.
        data.UserId = 1;
        data.Open();
        QVERIFY(data.Locate(data.KeyField, 1));
        QString refused;
        // Any Failure, from the edit, the post or the commit, counts as a refusal; the edit is
        // cancelled and the work rolled back.
        try {
            data.Edit();
            data.FieldByName(column).SetAsString(text);
            data.Post();
            f.dm->CommitWork(tr);
        } catch (const Failure &e) {
            refused = e.message();
            data.Cancel();
            f.dm->RollbackWork(tr);
        }
        data.Close();
        // CommitWork and RollbackWork both leave tr active, so it is ended here.
        tr.rollback();

        const QString where = QStringLiteral("%1.%2").arg(QString::fromLatin1(t.table), column);
        // A fitting text must be accepted, read back equal on the other connection, and change
        // nothing but its own column and the row's audit columns.
        if (fits) {
            QVERIFY2(refused.isEmpty(), qPrintable(where + ": " + refused));
            // Invalid UTF-8 was read as U+FFFD, which is stored like any character.
            QVERIFY2(readBack(f, Family(family), column) == text, qPrintable(where));
            QStringList changed = differences(before, snapshot(f.database.db()));
            changed.removeAll(where);
            // The row's audit columns say who changed it and when.
            for (const char *audit : {"_date", "_user_id"})
                changed.removeAll(QStringLiteral("%1.%2%3").arg(QString::fromLatin1(t.table),
                                                                QString::fromLatin1(t.prefix),
                                                                QLatin1String(audit)));
            QVERIFY2(changed.isEmpty(), qPrintable(where + ": also " + changed.join(", ")));
        } else {
            // A text too long must be refused with a message, leave the column's old value, and
            // change nothing anywhere.
            QVERIFY2(!refused.isEmpty(), qPrintable(where + " took a text longer than it holds"));
            QCOMPARE(readBack(f, Family(family), column), was);
            QVERIFY2(differences(before, snapshot(f.database.db())).isEmpty(), qPrintable(where));
        }
    }
}

void TestHostileText::searchesFindNothingAndChangeNothing_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    const std::vector<std::pair<const char *, QString>> texts = {
        {"SQL", QStringLiteral("PO1' or '1'='1")},
        {"SQL comment", QStringLiteral("PO1'; --")},
        {"like wildcards", QStringLiteral("%_%")},
        {"quotes", QStringLiteral("\"PO1\" ''PO1''")},
        {"a character more than the columns", QString(31, u'w')},
        {"10,000 characters", QString(10000, u'w')},
        {"10,000 four-byte characters", QString::fromUtf8("\xf0\x9f\x93\xa6").repeated(10000)},
        {"control characters", QStringLiteral("PO1\t\n\r") + QChar(1)},
        {"invalid UTF-8", QString::fromUtf8("PO\xff\xfe"
                                            "1")},
    };
    // Seven searches crossed with nine texts give 63 rows.
    for (const char *search : {"order number", "requisition number", "item code", "invoice number",
                               "VAT code", "user name", "logon"})
        for (const auto &[what, text] : texts)
            QTest::newRow(QByteArray(search) + ", " + what) << QString(search) << text;
}

// What a user types into a search box finds nothing that does not hold it, fails with no
// error, and writes nothing.
void TestHostileText::searchesFindNothingAndChangeNothing()
{
    QFETCH(QString, search);
    QFETCH(QString, text);
    DmFixture f;
    fillOneOfEach(f);
    const Snapshot before = snapshot(f.database.db());
    // found starts true, so the check below fails if no search branch runs.
    bool found = true;
    {
        TDmOrder orders;
        TDmInvoice invoices;
        // tr is passed only to the VAT and user lookups; the order and invoice objects are given
        // no transaction here.
        fb::Transaction tr(f.dm->DB);
        tr.start();
        // Any Failure fails the test: a hostile search must find nothing without raising an error.
        try {
            if (search == u"order number")
                found = orders.Order().FindOrderByNumber(text);
            else if (search == u"requisition number")
                found = orders.Order().FindOrderByRequisition(text);
            else if (search == u"item code")
                found = !orders.OrderListByItemCode(text).empty();
            else if (search == u"invoice number")
                found = invoices.FindInvoice(text);
            else if (search == u"VAT code")
                found = TVatRate(nullptr, f.dm->Context(&tr)).VatRateIdByCode(text) > 0;
            else if (search == u"user name")
                found = TUser(nullptr, f.dm->Context(&tr)).GetUserId(text) >= 0;
            else if (search == u"logon")
                found = TUser(nullptr, f.dm->Context(&tr)).CheckLogon(text, text);
        } catch (const Failure &e) {
            QFAIL(qPrintable(e.message()));
        }
        // Anything written on tr is rolled back; the snapshot below reads on another connection,
        // so it catches only what was committed elsewhere.
        tr.rollback();
    }
    QVERIFY(!found);
    QVERIFY2(differences(before, snapshot(f.database.db())).isEmpty(),
             qPrintable(differences(before, snapshot(f.database.db())).join(", ")));
}

QTEST_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
