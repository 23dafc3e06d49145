// Export batches on real databases: numbering, allocating the ticked invoices with
// their count and totals, saving and cancelling, two workstations making batches at
// once (one file opened twice, and the loopback server), and the batch file.

#include "base/CsvReader.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FileWriteFailure.h"
#include "data/cConfig.h"
#include "data/schema.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/ExportBatchFile.h"
#include "invoices/cInvoice.h"
#include "invoices/dExportBatch.h"
#include "support/DmFixture.h"
#include "support/Workstations.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two workstations on one database, with the orders and invoices batches are made of.
class BatchWorkstations : public Workstations {
public:
    using Workstations::Workstations;

    // Two vendors (the second without an accounts code) with an order each.
    void addOrders()
    {
        // Vendor 1 carries the accounts code ACME01, which batch rows show in their third column.
        // Vendor 2 has no v_cfacs_code and its name holds a comma and an ampersand.
        otherRuns("insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Acme', 'ACME01')");
        otherRuns("insert into vendors (v_id, v_name) values (2, 'Brook, Paper & Co')");
        // Both orders are authorised ('T'). Each order's id equals its vendor's id, which
        // addInvoice relies on when it passes the order as the vendor too.
        otherRuns("insert into orders (o_id, o_vendor_id, o_order_number, o_authorised) "
                  "values (1, 1, 'PO10001', 'T')");
        otherRuns("insert into orders (o_id, o_vendor_id, o_order_number, o_authorised) "
                  "values (2, 2, 'PO10002', 'T')");
    }
    // A committed invoice; net and VAT may be NULL (an invalid variant).
    void addInvoice(int id, int order, const QString &number, const QVariant &net,
                    const QVariant &vat, const QString &received = "2026-03-04 10:20:30")
    {
        // The order is bound to both i_order_id and i_vendor_id, so an invoice on order 2 belongs
        // to vendor 2. The default received date gives the 2026-03-04 that every row in
        // batchFileRounding expects.
        otherRuns("insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
                  "i_net_total, i_vat_total, i_received_date) values (?, ?, ?, ?, ?, ?, ?)",
                  {id, order, order, number, net, vat, received});
    }
};

// A selection dialog that ticks the invoices of these numbers (all of them for "*").
std::function<void(ExportSelection &, const QString &)> ticking(const QStringList &numbers)
{
    // The numbers are captured by value, so the lambda outlives the caller's list. Rows not named
    // stay unticked, so an empty list leaves the batch with no invoices.
    return [numbers](ExportSelection &selection, const QString &) {
        for (int i = 0; i < selection.count(); ++i)
            if (numbers.contains("*") || numbers.contains(selection.row(i).fInvoiceNumber))
                selection.setTicked(i, true);
    };
}

// Returns the invoice numbers the selection dialog offers, in the dialog's order, without keeping
// anything: the dialog ticks nothing and CancelChanges drops the batch that CreateBatch opened.
QStringList offeredNumbers(TDmExportBatch &dm)
{
    QStringList offered;
    dm.SelectInvoicesDialog = [&offered](ExportSelection &selection, const QString &) {
        for (int i = 0; i < selection.count(); ++i)
            offered << selection.row(i).fInvoiceNumber;
    };
    dm.CreateBatch();
    dm.CancelChanges();
    return offered;
}

// Golden files are read from the source tree, using the TAVERMOSS_TEST_SOURCE string the test is
// built with, joined to the fixed golden folder by literal concatenation.
QString goldenPath(const QString &name)
{
    return QStringLiteral(TAVERMOSS_TEST_SOURCE "/core/invoices/golden/") + name;
}

} // namespace

class TestExportBatch : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each _data slot before the slot of the same name, once per row it adds. Every
    // test builds its own BatchWorkstations, so no test sees another's batches.
    void numbering_data();
    void numbering();
    void nothingTicked();
    void allocation_data();
    void allocation();
    void selectionSortedAndCounted();
    void savedInvoicesNotOfferedAgain();
    void cancelAfterAdd();
    void listOrderedByNumberAsText();
    void concurrentBatches_data();
    void concurrentBatches();
    void batchFileGolden();
    void batchFileRounding_data();
    void batchFileRounding();
    void batchFileRefusedWhenTotalsDiffer();
    void batchFileBadPlace_data();
    void batchFileBadPlace();
};

void TestExportBatch::numbering_data()
{
    // The generator is the value the eb_id sequence restarts with. The batch number is PXP
    // followed by 10000 plus the new id: 0 gives id 1 and PXP10001, 56 gives 57 and PXP10057, and
    // 99999 gives 100000 and PXP110000, a sixth digit with no width limit.
    QTest::addColumn<int>("generator");
    QTest::addColumn<QString>("number");
    QTest::newRow("first batch ever") << 0 << "PXP10001";
    QTest::newRow("batch 57") << 56 << "PXP10057";
    QTest::newRow("past five digits") << 99999 << "PXP110000";
}

void TestExportBatch::numbering()
{
    QFETCH(int, generator);
    QFETCH(QString, number);
    BatchWorkstations w;
    // The sequence is reset before any batch exists, so CreateBatch must draw the id one past the
    // restart value.
    w.adminRuns(QString("alter sequence eb_id restart with %1").arg(generator));
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({});
    // CreateBatch returns the new id even when the dialog ticks nothing.
    const qint64 id = dm.CreateBatch();
    QCOMPARE(id, qint64(generator) + 1);
    QCOMPARE(dm.Batch().BatchNumber(), number);
    dm.SaveBatch();
    QCOMPARE(w.stored("select eb_number from export_batches where eb_id = ?", {id}).toString(),
             number);
    // A saved batch is stored with eb_exported 'F', not yet exported, and with user id 1.
    QCOMPARE(w.stored("select eb_exported from export_batches").toString(), QString("F"));
    QCOMPARE(w.stored("select eb_user_id from export_batches").toInt(), 1);
}

void TestExportBatch::nothingTicked()
{
    BatchWorkstations w;
    // One invoice is offered but left unticked. The batch row is still saved with a zero count and
    // zero totals, and the invoice keeps a NULL batch, so it can be offered again.
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({});
    dm.CreateBatch();
    dm.SaveBatch();
    QCOMPARE(w.stored("select eb_no_invoices from export_batches").toInt(), 0);
    QCOMPARE(w.stored("select eb_net_total from export_batches").toDouble(), 0.0);
    QCOMPARE(w.stored("select eb_vat_total from export_batches").toDouble(), 0.0);
    QVERIFY(w.stored("select i_export_batch from invoices where i_id = 1").isNull());
}

void TestExportBatch::allocation_data()
{
    // Each row gives nets and VATs paired by position, one pair per invoice, and the batch totals
    // expected once all of them are ticked.
    QTest::addColumn<QVariantList>("nets");
    QTest::addColumn<QVariantList>("vats");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("vat");
    QVariantList tenSeventies, zeros;
    for (int i = 0; i < 10; ++i) {
        tenSeventies << 0.70;
        zeros << 0.0;
    }
    // Added as doubles these drift (7.000000000000001, 0.30000000000000004).
    QTest::newRow("ten of 0.70") << tenSeventies << zeros << 7.0 << 0.0;
    // 0.1 + 0.2 must be stored as 0.3, and 0.0175 + 0.035 as 0.0525.
    QTest::newRow("0.1 and 0.2") << QVariantList{0.1, 0.2} << QVariantList{0.0175, 0.035} << 0.3
                                 << 0.0525;
    // A NULL amount adds nothing: 12.5 + NULL gives 12.5 net and NULL + 2.1875 gives 2.1875 VAT.
    // Both invoices still count toward eb_no_invoices.
    QTest::newRow("an invoice without totals counts 0")
        << QVariantList{12.5, QVariant()} << QVariantList{QVariant(), 2.1875} << 12.5 << 2.1875;
    // Negative amounts subtract: 100 − 40 gives 60 net and 17.5 − 7 gives 10.5 VAT.
    QTest::newRow("a credit note")
        << QVariantList{100.0, -40.0} << QVariantList{17.5, -7.0} << 60.0 << 10.5;
}

void TestExportBatch::allocation()
{
    QFETCH(QVariantList, nets);
    QFETCH(QVariantList, vats);
    QFETCH(double, net);
    QFETCH(double, vat);
    BatchWorkstations w;
    w.addOrders();
    for (int i = 0; i < nets.size(); ++i)
        w.addInvoice(i + 1, 1, QString("N%1").arg(i, 2, 10, QChar('0')), nets[i], vats[i]);
    // An invoice on the other order that the dialog never ticks; it must keep a NULL batch.
    w.addInvoice(99, 2, "NOT-TICKED", 1000.0, 175.0);
    TDmExportBatch dm;
    QStringList numbers;
    for (int i = 0; i < nets.size(); ++i)
        numbers << QString("N%1").arg(i, 2, 10, QChar('0'));
    dm.SelectInvoicesDialog = ticking(numbers);
    dm.CreateBatch();
    // With only one workstation making batches, no invoice is taken by another batch, so
    // TakenInvoices stays empty.
    QVERIFY(dm.TakenInvoices().isEmpty());
    dm.SaveBatch();
    QCOMPARE(w.stored("select eb_no_invoices from export_batches").toInt(), int(nets.size()));
    QCOMPARE(w.stored("select eb_net_total from export_batches").toDouble(), net);
    QCOMPARE(w.stored("select eb_vat_total from export_batches").toDouble(), vat);
    // Each ticked invoice is stamped with PXP10001 and an export date, so the count of stamped
    // invoices equals the number of invoices ticked.
    QCOMPARE(w.stored("select count(*) from invoices where i_export_batch = 'PXP10001' "
                      "and i_exported_date is not null")
                 .toInt(),
             int(nets.size()));
    QVERIFY(w.stored("select i_export_batch from invoices where i_id = 99").isNull());
    // The screen's grid reads the batch's invoices with their order and vendor.
    TData *invoices = dm.Batch().BatchInvoices().Data();
    invoices->FetchAll();
    QCOMPARE(invoices->RecordCount(), int(nets.size()));
}

// The dialog's table: by invoice number whatever order the database gives, nothing
// ticked at first, and the running count and totals follow every tick.
void TestExportBatch::selectionSortedAndCounted()
{
    BatchWorkstations w;
    w.addOrders();
    // Two invoices share the number A-1 (ids 2 and 4), and the expected order puts id 2 first.
    // Invoice 2 has no VAT.
    w.addInvoice(1, 1, "C-3", 30.0, 5.25);
    w.addInvoice(2, 2, "A-1", 10.0, QVariant());
    w.addInvoice(3, 1, "B-2", 20.0, 3.5);
    w.addInvoice(4, 1, "A-1", 1.0, 0.0);
    TDmExportBatch dm;
    bool checked = false;
    // The dialog receives the number of the batch being made. checked proves the dialog ran at
    // all, because a failing QCOMPARE inside the lambda only returns from the lambda.
    dm.SelectInvoicesDialog = [&checked](ExportSelection &s, const QString &number) {
        checked = true;
        QCOMPARE(number, QString("PXP10001"));
        QCOMPARE(s.count(), 4);
        QStringList order;
        for (int i = 0; i < s.count(); ++i) {
            order << s.row(i).fInvoiceNumber + "/" + QString::number(s.row(i).fInvID);
            QVERIFY(!s.row(i).fBatch);
        }
        QCOMPARE(order, QStringList({"A-1/2", "A-1/4", "B-2/3", "C-3/1"}));
        QCOMPARE(s.row(3).fOrderNumber, QString("PO10001"));
        // Row 3 is C-3, invoice 1 on order 1, with a gross of 30 + 5.25 = 35.25.
        QCOMPARE(s.row(3).fGross()->toDouble(), 35.25);
        QVERIFY(!s.row(0).fGross()); // no VAT recorded
        QCOMPARE(s.tickedCount(), 0);
        // Ticking all four sums 10 + 1 + 20 + 30 = 61 net and NULL + 0 + 3.5 + 5.25 = 8.75 VAT.
        // Unticking C-3 (row 3) then leaves 61 − 30 = 31.
        s.setAllTicked(true);
        QCOMPARE(s.tickedCount(), 4);
        QCOMPARE(s.tickedNet().toDouble(), 61.0);
        QCOMPARE(s.tickedVat().toDouble(), 8.75);
        s.setTicked(3, false);
        s.setTicked(3, false); // a second untick changes nothing
        QCOMPARE(s.tickedCount(), 3);
        QCOMPARE(s.tickedNet().toDouble(), 31.0);
        s.setAllTicked(false);
        QCOMPARE(s.tickedCount(), 0);
        QCOMPARE(s.tickedNet().toDouble(), 0.0);
        // Only B-2 is ticked when the dialog returns, so the batch holds one invoice of net 20.
        s.setTicked(2, true);
    };
    dm.CreateBatch();
    QVERIFY(checked);
    QCOMPARE(dm.Batch().BatchInvoiceCount(), 1);
    QCOMPARE(dm.Batch().BatchNetTotal(), 20.0);
}

void TestExportBatch::savedInvoicesNotOfferedAgain()
{
    BatchWorkstations w;
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    w.addInvoice(2, 1, "B-2", 20.0, 3.5);
    TDmExportBatch dm;
    // Only A-1 goes into the saved batch; B-2 stays free.
    dm.SelectInvoicesDialog = ticking({"A-1"});
    dm.CreateBatch();
    dm.SaveBatch();
    // Once saved, A-1 carries a batch number and is no longer offered to this workstation.
    QCOMPARE(offeredNumbers(dm), QStringList({"B-2"}));
    // Nor to another workstation.
    TDmExportBatch theirs(nullptr, w.other);
    QCOMPARE(offeredNumbers(theirs), QStringList({"B-2"}));
}

void TestExportBatch::cancelAfterAdd()
{
    BatchWorkstations w;
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({"*"});
    dm.CreateBatch();
    QCOMPARE(dm.Batch().BatchInvoiceCount(), 1);
    // CancelChanges undoes everything CreateBatch did, removing the batch row itself as well as
    // A-1's stamp.
    dm.CancelChanges();
    dm.SaveBatch(); // a save after the cancel has nothing left to commit
    QCOMPARE(w.stored("select count(*) from export_batches").toInt(), 0);
    QVERIFY(w.stored("select i_export_batch from invoices where i_id = 1").isNull());
    QVERIFY(w.stored("select i_exported_date from invoices where i_id = 1").isNull());
    // A-1 is offered again after the cancel.
    QCOMPARE(offeredNumbers(dm), QStringList({"A-1"}));
}

void TestExportBatch::listOrderedByNumberAsText()
{
    BatchWorkstations w;
    // Batches are inserted directly with ids 10, 90001 and 2. Each number is PXP followed by 10000
    // plus the id.
    for (const auto &[id, number] : std::vector<std::pair<int, QString>>{
             {10, "PXP10010"}, {90001, "PXP100001"}, {2, "PXP10002"}})
        w.otherRuns("insert into export_batches (eb_id, eb_number, eb_exported) values (?, ?, 'F')",
                    {id, number});
    TDmExportBatch dm;
    // Each list item's Key is the batch id and its first text is the batch number. Items are
    // ordered by number compared as text: PXP100001 and PXP10002 first differ at the eighth
    // character, '0' against '2'.
    const TPList list = dm.ExportBatchList();
    QStringList numbers;
    for (const TPListItem &item : list)
        numbers << item.Key + "=" + item.Texts.value(0);
    // As text PXP100001 comes first, although its key is the largest.
    QCOMPARE(numbers, QStringList({"90001=PXP100001", "2=PXP10002", "10=PXP10010"}));
}

void TestExportBatch::concurrentBatches_data()
{
    // server chooses the loopback server over one database file opened twice. theirsSaved says
    // whether the other batch commits before this workstation stamps its invoices.
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("theirsSaved");
    QTest::newRow("file: the other batch saved first") << false << true;
    QTest::newRow("server: the other batch saved first") << true << true;
    // The stamp waits for the other batch's lock until the lock wait gives up.
    QTest::newRow("server: the other batch not yet saved") << true << false;
}

// Two workstations offer the same invoices at once. While this workstation's user is
// still ticking, the other makes and saves (or holds) its batch: the invoices it took
// stay in its batch only, this batch counts only what it stamped, and the user learns
// which invoices were taken.
void TestExportBatch::concurrentBatches()
{
    QFETCH(bool, server);
    QFETCH(bool, theirsSaved);
    BatchWorkstations w(server);
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    w.addInvoice(2, 1, "B-2", 20.0, 3.5);
    w.addInvoice(3, 2, "C-3", 40.0, 7.0);
    TDmExportBatch mine;
    TDmExportBatch theirs(nullptr, w.other);
    theirs.SelectInvoicesDialog = ticking({"A-1", "C-3"});
    // The other workstation makes its batch inside this dialog, after this batch has drawn
    // PXP10001, so it gets a different number and takes A-1 and C-3 while this user is still
    // ticking.
    mine.SelectInvoicesDialog = [&](ExportSelection &selection, const QString &number) {
        QCOMPARE(selection.count(), 3);
        theirs.CreateBatch();
        QVERIFY(theirs.Batch().BatchNumber() != number);
        if (theirsSaved)
            theirs.SaveBatch();
        // This user ticks all three invoices, including the two the other batch already took.
        selection.setAllTicked(true);
    };
    mine.CreateBatch();
    // Stamping finds A-1 and C-3 taken and reports them by number. Only B-2 is counted, giving 1
    // invoice, net 20 and VAT 3.5.
    QCOMPARE(mine.TakenInvoices(), QStringList({"A-1", "C-3"}));
    QCOMPARE(mine.Batch().BatchInvoiceCount(), 1);
    QCOMPARE(mine.Batch().BatchNetTotal(), 20.0);
    QCOMPARE(mine.Batch().BatchVatTotal(), 3.5);
    mine.SaveBatch();
    // A batch that was held open is saved only after this one, so both end saved before the
    // checks.
    if (!theirsSaved)
        theirs.SaveBatch();
    QCOMPARE(w.stored("select i_export_batch from invoices where i_id = 2").toString(),
             QString("PXP10001"));
    // A-1 and C-3 stay only in the other batch, PXP10002.
    for (int invoice : {1, 3})
        QCOMPARE(
            w.stored("select i_export_batch from invoices where i_id = ?", {invoice}).toString(),
            QString("PXP10002"));
    // Every batch's stored totals are the sums of the invoices that carry its number.
    QCOMPARE(w.stored("select count(*) from export_batches eb where eb.eb_no_invoices <> "
                      "(select count(*) from invoices where i_export_batch = eb.eb_number) "
                      "or eb.eb_net_total <> (select sum(i_net_total) from invoices "
                      "where i_export_batch = eb.eb_number)")
                 .toInt(),
             0);
    // Three invoices in all across both batches, none counted twice.
    QCOMPARE(w.stored("select sum(eb_no_invoices) from export_batches").toInt(), 3);
}

// The file of a batch with the awkward cases: numbers holding commas, quotes and
// line breaks, a vendor without an accounts code and an invoice without totals.
void TestExportBatch::batchFileGolden()
{
    BatchWorkstations w;
    w.addOrders();
    // Each invoice has its own received date, at the edges of a day and of a year, so the file's
    // date field differs from row to row.
    w.addInvoice(1, 1, "INV,001", 1234.5, 216.04, "2026-01-31 23:59:59");
    // A net of 0.005 is exactly half a penny and is written as 0.01.
    w.addInvoice(2, 2, "Say \"hi\"", 0.005, 0.0, "2026-02-01 00:00:00");
    // NULL net and VAT: this row's net, VAT and gross fields are written empty.
    w.addInvoice(3, 1, "Two\nlines", QVariant(), QVariant(), "2026-12-24 08:00:00");
    w.addInvoice(4, 2, "Crédit-Ω", -20.0, -3.5);
    // "left out" is not in the ticked list below, so it must not appear in the file.
    w.addInvoice(5, 1, "left out", 9.0, 0.0);
    // 33.33 x 2.5 at 20%: both amounts end in half a penny.
    w.addInvoice(6, 1, "Half-pennies", 83.325, 16.665, "2026-03-01 10:00:00");
    // VAT held to four decimals: rounded on its own it falls to 167.95, and the
    // batch's sums would round otherwise than its rows add up.
    w.addInvoice(7, 2, "VAT-4dp", 839.73, 167.946, "2026-03-02 10:00:00");
    // The credit note gets a NULL received date, and the golden file holds how that row is
    // written.
    w.otherRuns("update invoices set i_received_date = null where i_id = 4");
    TDmExportBatch dm;
    dm.SelectInvoicesDialog =
        ticking({"INV,001", "Say \"hi\"", "Two\nlines", "Crédit-Ω", "Half-pennies", "VAT-4dp"});
    dm.CreateBatch();
    dm.SaveBatch();
    QCOMPARE(dm.DefaultBatchFileName(), QString("PXP10001.csv"));

    QTemporaryDir dir;
    const QString first = dir.filePath("first.csv");
    const QString second = dir.filePath("second.csv");
    // The same batch is written to two files. Both must match the golden file byte for byte, so
    // nothing in the output may vary from one write to the next.
    dm.WriteBatchFile(first);
    dm.WriteBatchFile(second);
    QFile a(first), b(second), golden(goldenPath("PXP10001.csv"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QByteArray bytes = a.readAll();
    QCOMPARE(bytes, golden.readAll());
    QCOMPARE(b.readAll(), bytes);

    // Read back as comma-separated text, each field is what the database holds.
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    kit::CsvReader reader(&buffer);
    QList<QStringList> rows;
    QStringList fields;
    while (reader.next(fields))
        rows << fields;
    // Eight rows: the header, the six ticked invoices and the Total row. Each has eight fields,
    // even where a field holds a comma, a quote or a line break.
    QCOMPARE(rows.size(), 8);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 8);
    QStringList numbers;
    for (int r = 1; r < 7; ++r)
        numbers << rows[r][3];
    // Rows come sorted by invoice number as text, not by received date or id.
    QCOMPARE(numbers, QStringList({"Crédit-Ω", "Half-pennies", "INV,001", "Say \"hi\"",
                                   "Two\nlines", "VAT-4dp"}));
    // The Total row sums the rounded row amounts. Net is 1234.50 + 0.01 − 20.00 + 83.33 + 839.73 =
    // 2137.57, VAT is 216.04 + 0.00 − 3.50 + 16.67 + 167.95 = 397.16, and gross is 2534.73, their
    // sum.
    QCOMPARE(rows[7],
             QStringList({"PXP10001", "Total", "", "6", "", "2137.57", "397.16", "2534.73"}));

    // It balances as written: each gross is its net and VAT, the Total row the rows.
    const auto amount = [](const QString &text) {
        return Currency::fromDouble(text.isEmpty() ? 0.0 : text.toDouble());
    };
    Currency net, vat, gross;
    for (int r = 1; r < 7; ++r) {
        // The invoice without totals has an empty gross field, so its check is skipped and it adds
        // nothing to the sums.
        if (!rows[r][7].isEmpty())
            QCOMPARE(amount(rows[r][7]), amount(rows[r][5]) + amount(rows[r][6]));
        net += amount(rows[r][5]);
        vat += amount(rows[r][6]);
        gross += amount(rows[r][7]);
    }
    QCOMPARE(amount(rows[7][5]), net);
    QCOMPARE(amount(rows[7][6]), vat);
    QCOMPARE(amount(rows[7][7]), gross);
    // The batch keeps the sums the database holds, which the refusal check compares.
    QCOMPARE(Currency::fromDouble(dm.Batch().BatchNetTotal()), Currency::fromDouble(2137.56));
    QCOMPARE(Currency::fromDouble(dm.Batch().BatchVatTotal()), Currency::fromDouble(397.151));
}

void TestExportBatch::batchFileRounding_data()
{
    QTest::addColumn<QVariant>("net"); // as stored; invalid for NULL
    QTest::addColumn<QVariant>("vat");
    QTest::addColumn<QString>("row"); // net, VAT and gross as each of the two rows has them
    QTest::addColumn<QString>("total");
    // Amounts ending in half a penny round away from zero: 83.325 to 83.33 and 16.665 to 16.67.
    // Each row's gross is 100.00, and the Total is 166.66 + 33.34 = 200.00.
    QTest::newRow("33.33 x 2.5 at 20%")
        << QVariant(83.325) << QVariant(16.665) << "83.33,16.67,100.00"
        << "166.66,33.34,200.00";
    // Credits round away from zero too, so −83.325 becomes −83.33.
    QTest::newRow("credit of 33.33 x 2.5")
        << QVariant(-83.325) << QVariant(-16.665) << "-83.33,-16.67,-100.00"
        << "-166.66,-33.34,-200.00";
    // VAT of 167.952 rounds to 167.95, and the Total VAT is 2 × 167.95 = 335.90, although the
    // stored sum is 335.904.
    QTest::newRow("VAT to four decimals")
        << QVariant(839.76) << QVariant(167.952) << "839.76,167.95,1007.71"
        << "1679.52,335.90,2015.42";
    // 167.946 rounds up to 167.95, so the row's gross is 839.73 + 167.95 = 1007.68.
    QTest::newRow("VAT rounding up")
        << QVariant(839.73) << QVariant(167.946) << "839.73,167.95,1007.68"
        << "1679.46,335.90,2015.36";
    QTest::newRow("half a penny") << QVariant(0.005) << QVariant(0.0) << "0.01,0.00,0.01"
                                  << "0.02,0.00,0.02";
    // 0.0049 rounds to 0.00 for either sign, written without a minus sign.
    QTest::newRow("under half a penny") << QVariant(0.0049) << QVariant(0.0049) << "0.00,0.00,0.00"
                                        << "0.00,0.00,0.00";
    QTest::newRow("credit under half a penny")
        << QVariant(-0.0049) << QVariant(-0.0049) << "0.00,0.00,0.00"
        << "0.00,0.00,0.00";
    QTest::newRow("whole pennies")
        << QVariant(1234.5) << QVariant(216.04) << "1234.50,216.04,1450.54"
        << "2469.00,432.08,2901.08";
    // NULL amounts leave all three fields empty, but the Total row still writes 0.00 for each.
    QTest::newRow("no totals") << QVariant() << QVariant() << ",,"
                               << "0.00,0.00,0.00";
    // With VAT NULL the row's gross is left empty. The Total gross of 18.00 is the net total plus
    // a VAT total of 0.00.
    QTest::newRow("net without VAT") << QVariant(9.0) << QVariant() << "9.00,,"
                                     << "18.00,0.00,18.00";
}

// Two invoices of the same amounts: each row as the accounts system books it, and
// a Total row that is their sum as written.
void TestExportBatch::batchFileRounding()
{
    QFETCH(QVariant, net);
    QFETCH(QVariant, vat);
    QFETCH(QString, row);
    QFETCH(QString, total);
    BatchWorkstations w;
    w.addOrders();
    w.addInvoice(1, 1, "A-1", net, vat);
    w.addInvoice(2, 1, "A-2", net, vat);
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({"*"});
    dm.CreateBatch();
    dm.SaveBatch();
    QTemporaryDir dir;
    dm.WriteBatchFile(dir.filePath("batch.csv"));
    QFile file(dir.filePath("batch.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lines end in CR LF. SkipEmptyParts drops the empty piece after the last line ending, leaving
    // the header, both rows and the Total row.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // Fields run: batch number, order number, vendor code, invoice number and the received date
    // alone, then net, VAT and gross. The Total row puts Total in the order field and the invoice
    // count in the invoice-number field, leaving the vendor and date fields empty.
    QCOMPARE(lines[1], "PXP10001,PO10001,ACME01,A-1,2026-03-04," + row);
    QCOMPARE(lines[2], "PXP10001,PO10001,ACME01,A-2,2026-03-04," + row);
    QCOMPARE(lines[3], "PXP10001,Total,,2,," + total);
}

void TestExportBatch::batchFileRefusedWhenTotalsDiffer()
{
    BatchWorkstations w;
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    w.addInvoice(2, 1, "B-2", 20.0, 3.5);
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({"*"});
    dm.CreateBatch();
    dm.SaveBatch();
    QTemporaryDir dir;
    const QString path = dir.filePath("PXP10001.csv");
    dm.WriteBatchFile(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // These are the bytes of the accepted file, kept to show that a refused write leaves them
    // untouched.
    const QByteArray before = file.readAll();
    file.close();

    // Invoice 2's net goes from 20 to 25.5 after the batch is saved, so its invoices now sum to
    // 35.50 against the batch's 30.00.
    w.otherRuns("update invoices set i_net_total = 25.5 where i_id = 2");
    try {
        dm.WriteBatchFile(path);
        QFAIL("a batch whose invoices changed was written");
    } catch (const FileWriteFailure &) {
        QFAIL("refused as a file problem");
    } catch (const Failure &e) {
        // The message gives the batch's stored figures, the invoices' current ones and their
        // differences: 0 invoices, 35.50 − 30.00 = 5.50 net and 0.00 VAT.
        QCOMPARE(e.message(),
                 QString("The file of batch PXP10001 was not written: its invoices no longer "
                         "match the batch. The batch holds 2 invoices, net 30.00, VAT 5.25; its "
                         "invoices now number 2, net 35.50, VAT 5.25 (a difference of 0 "
                         "invoices, net 5.50, VAT 0.00)."));
    }
    // The refused write leaves the earlier file byte for byte as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestExportBatch::batchFileBadPlace_data()
{
    QTest::addColumn<QString>("relative"); // to a temporary folder; absolute when it starts with /
    QTest::addColumn<QString>("reason");
    // Only a missing folder has a known start to its reason. The other rows expect an empty start,
    // so only the reason's length is checked for them.
    QTest::newRow("no such folder") << "missing/PXP10001.csv"
                                    << "the folder";
    // A folder named taken is made below, so this path names a folder where a file is wanted.
    QTest::newRow("a folder in the file's place") << "taken"
                                                  << "";
    // /proc does not let files be created in it.
    QTest::newRow("a place nobody may write") << "/proc/PXP10001.csv"
                                              << "";
}

void TestExportBatch::batchFileBadPlace()
{
    QFETCH(QString, relative);
    QFETCH(QString, reason);
    BatchWorkstations w;
    w.addOrders();
    w.addInvoice(1, 1, "A-1", 10.0, 1.75);
    TDmExportBatch dm;
    dm.SelectInvoicesDialog = ticking({"*"});
    dm.CreateBatch();
    dm.SaveBatch();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("taken"));
    const QString path = relative.startsWith('/') ? relative : dir.filePath(relative);
    try {
        dm.WriteBatchFile(path);
        QFAIL("written where it cannot be");
    } catch (const FileWriteFailure &e) {
        // The failure names the path exactly as given, and its message begins with that path in
        // quotes.
        QCOMPARE(e.fileName(), path);
        QVERIFY2(
            e.message().startsWith(QString("The file \"%1\" could not be written: ").arg(path)),
            qPrintable(e.message()));
        // The reason must begin with the expected text and have more than one character, so a
        // blank reason fails even where the expected start is empty.
        QVERIFY2(e.reason().startsWith(reason) && e.reason().size() > 1, qPrintable(e.reason()));
    }
    // The batch is as it was saved, and can still be written elsewhere.
    QCOMPARE(w.stored("select eb_no_invoices from export_batches").toInt(), 1);
    QCOMPARE(w.stored("select i_export_batch from invoices where i_id = 1").toString(),
             QString("PXP10001"));
    // The same batch can still be written to a place that works.
    dm.WriteBatchFile(dir.filePath("fine.csv"));
    QVERIFY(QFile::exists(dir.filePath("fine.csv")));
}

QTEST_GUILESS_MAIN(TestExportBatch)
#include "tst_exportbatch.moc"
