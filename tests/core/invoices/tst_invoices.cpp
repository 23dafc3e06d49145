// Invoices and their lines on real databases: the checks before posting, copying an
// order's lines, the totals, the numbers a vendor may use once, and saving an
// invoice together with its order's flags.

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "invoices/cInvoice.h"
#include "invoices/dInvoice.h"
#include "orders/cOrders.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <cmath>

using kit::MsgType;

// Registers TCloseResult with Qt's meta-type system, which QTest::addColumn<TCloseResult> and
// QFETCH need so that closingTogetherWithAnotherWorkstation_data can store the expected result in
// each data row.
Q_DECLARE_METATYPE(TCloseResult)

namespace {

// The message CopyOrderLines shows when saving the invoice fails during the import;
// duplicateNumber expects it followed by a newline and the cause that names the order already
// holding the number.
const QString CopyFailed =
    QStringLiteral("Failed to save. You might have a duplicate invoice number for this vendor.");

// Upserts one setup row keyed by s_name through Firebird's "update or insert ... matching", so
// setting the same key twice replaces its value instead of adding a second row; the tests that
// change UseAccCode or UseJobCode call f.dm->LoadCodingFlags() afterwards.
void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// The reference rows most tests need: two vendors, the VAT codes SR (17.5 %) and
// ZR, an account code and a job code.
void addReferenceRows(DmFixture &f, bool standardRate = true)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f, "insert into vendors (v_id, v_name) values (2, 'Brook Paper')");
    // With standardRate false no "SR" row exists, which copyWithoutStandardRate needs; the fixed
    // ids matter elsewhere, since SetLineVatRateId(1) means SR at 0.175 and 2 means ZR at 0.
    if (standardRate)
        exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (1, 'SR', 0.175)");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (2, 'ZR', 0)");
    exec(f, "insert into account_codes (ac_id, ac_code) values (1, 'AC1')");
    exec(f, "insert into job_codes (jc_id, jc_code) values (1, 'JC1')");
}

// An authorised order of vendor 1 as another workstation committed it.
void addOrder(DmFixture &f, int id, double total, const QString &invoiced = "F",
              const QString &partial = "F", int vendor = 1)
{
    // The order number is "PO" followed by 10000 + id, so id 1 gives PO10001 and id 2 gives
    // PO10002; the expected messages in the tests name orders by these numbers. Invoiced "F" with
    // partial "F" is an order still open for invoicing.
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_order_number, o_total_amt, o_authorised, "
         "o_invoiced, o_partial, o_user_id) values (?, ?, ?, ?, 'T', ?, ?, 1)",
         {id, vendor, QStringLiteral("PO%1").arg(10000 + id), total, invoiced, partial});
}

// The item code is the first three letters of the description in capitals ("Paper" gives "PAP",
// "Toner" gives "TON"), which the tests use to find copied lines; accText and jobText go into
// ol_hold and ol_hold2, the texts the import copies.
void addOrderLine(DmFixture &f, int order, const QString &desc, double price,
                  const QVariant &account, const QVariant &job, const QString &accText,
                  const QString &jobText)
{
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, ol_price, "
         "ol_account_code_id, ol_job_code_id, ol_hold, ol_hold2) "
         "values (gen_id(ol_id, 1), ?, ?, ?, ?, ?, ?, ?, ?)",
         {order, desc, desc.left(3).toUpper(), price, account, job, accText, jobText});
}

// A committed invoice of an order; returns its id.
qlonglong addInvoice(DmFixture &f, int order, int vendor, const QString &number, double net,
                     const QVariant &batch = {})
{
    // Written straight through the fixture's connection with a VAT total of 0, so the gross equals
    // the net; an invalid batch variant stores NULL, which leaves the invoice unexported.
    exec(f,
         "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, i_net_total, "
         "i_vat_total, i_export_batch, i_received_date) "
         "values (gen_id(i_id, 1), ?, ?, ?, ?, 0, ?, current_timestamp)",
         {order, vendor, number, net, batch});
    // The new id is read back as the largest i_id, which holds while the generator only grows and
    // no other connection inserts invoices during the test.
    return value(f, "select max(i_id) from invoices").toLongLong();
}

// A new invoice of order 1 (vendor 1) numbered number, posted with its lines.
void newInvoice(TDmInvoice &dm, const QString &number)
{
    dm.StartNewInvoice();
    dm.Invoice().SetInvoiceNumber(number);
    dm.SetInvoiceOrder(1);
}

// A new invoice of order 1 with one standard-rated line of net, its totals summed.
void invoiceWithLine(TDmInvoice &dm, const QString &number, double net)
{
    newInvoice(dm, number);
    // A failing QVERIFY only returns from this helper, so the calling test goes on to its own
    // checks, which then fail.
    QVERIFY(dm.AddLine());
    dm.Invoice().Lines().SetLineAmount(net);
    dm.Invoice().Lines().SetLineVatRateId(1);
    // With rate id 1 (SR, 0.175) a net of 420 gives a VAT total of 73.5 and a gross of 493.5.
    dm.RecalcInvoiceTotals();
}

// Builds a scripted reply to the close question: ok false stands for a cancelled question, and
// Close is always the opposite of Partial, so answer(true, false) closes the order and
// answer(true, true) leaves it open as a part invoice.
TCloseAnswer answer(bool ok, bool partial)
{
    TCloseAnswer a;
    a.Ok = ok;
    a.Close = !partial;
    a.Partial = partial;
    return a;
}

} // namespace

// QTest runs each private slot as a test, and a slot named X_data supplies the rows that X reads
// with QFETCH; initTestCase_data adds rows that repeat every test.
class TestInvoices : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void invoiceChecks_data();
    void invoiceChecks();
    void lineChecks_data();
    void lineChecks();
    void lineAmount_data();
    void lineAmount();
    void copyOrderLines_data();
    void copyOrderLines();
    void copyOrderWithoutLines();
    void copyNamesLinesWithoutCodes_data();
    void copyNamesLinesWithoutCodes();
    void copyWithoutStandardRate();
    void totals();
    void otherInvoicesNet();
    void duplicateNumber();
    void findLoadAndExport();
    void linesFollowTheInvoice();
    void orderList();
    void closeOrderAndSave_data();
    void closeOrderAndSave();
    void failedSaveUndoesTheOrderFlags();
    void removingTheLastLineZeroesTheTotals();
    void orderClosedWhileTheQuestionWasOpen();
    void closingTogetherWithAnotherWorkstation_data();
    void closingTogetherWithAnotherWorkstation();
    void lostConnectionIsSaidInWords_data();
    void lostConnectionIsSaidInWords();
};

// The rows fix the precedence of the messages: a missing number is reported over a missing vendor,
// and a missing vendor over a missing order, so only a complete invoice is posted.
void TestInvoices::invoiceChecks_data()
{
    QTest::addColumn<bool>("withOrder");
    QTest::addColumn<bool>("withVendor");
    QTest::addColumn<bool>("withNumber");
    QTest::addColumn<QString>("message"); // empty: posted
    QTest::newRow("nothing set: the last check speaks")
        << false << false << false << "Please enter Invoice Number before proceeding";
    QTest::newRow("no order, no vendor") << false << false << true << "Vendor was not selected";
    QTest::newRow("no order") << false << true << true
                              << "Please Select an Order before proceeding";
    QTest::newRow("no vendor, no number")
        << true << false << false << "Please enter Invoice Number before proceeding";
    QTest::newRow("complete") << true << true << true << "";
}

void TestInvoices::invoiceChecks()
{
    QFETCH(bool, withOrder);
    QFETCH(bool, withVendor);
    QFETCH(bool, withNumber);
    QFETCH(QString, message);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    TDmInvoice dm;
    TInvoice &invoice = dm.Invoice();
    // One second is taken off so that a received date stored with coarser precision still compares
    // as not earlier than the moment the invoice was created.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // NewInvoice already reserves an id above 0 and sets the received date to now, before any
    // field is filled in.
    invoice.NewInvoice();
    QVERIFY(invoice.InvoiceId() > 0);
    QVERIFY(invoice.ReceivedDate() >= before);
    if (withOrder)
        invoice.SetOrderId(1);
    if (withVendor)
        invoice.SetInvoiceVendorId(1);
    if (withNumber)
        invoice.SetInvoiceNumber("INV-1");
    if (message.isEmpty()) {
        invoice.Save();
        // The screen's transaction is committed so that the fixture's own queries can see the
        // posted row, including the i_user_id and i_date that Save filled in.
        DM->CommitWork(dm.TMain);
        QCOMPARE(count(f, "select count(*) from invoices where i_invoice_number = 'INV-1' and "
                          "i_user_id = 1 and i_date is not null"),
                 1);
        return;
    }
    try {
        invoice.Save();
        QFAIL("the invoice was posted");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), message);
    }
    // Committing after the refused Save shows that nothing of the invoice reached the database,
    // not even an empty row.
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from invoices"), 0);
}

void TestInvoices::lineChecks_data()
{
    QTest::addColumn<bool>("useAccCode");
    QTest::addColumn<bool>("useJobCode");
    QTest::addColumn<QVariant>("account"); // invalid: left NULL
    QTest::addColumn<QVariant>("job");
    QTest::addColumn<QString>("message"); // empty: posted
    const QVariant none;
    // Each row turns the account and job code requirements on or off; a code id of 0 counts as
    // missing just like NULL, and when both are missing the job code message wins.
    QTest::newRow("no coding") << false << false << none << none << "";
    QTest::newRow("account required, NULL")
        << true << false << none << QVariant(1) << "Account Code is missing. Cannot Save!";
    QTest::newRow("account required, 0 like NULL")
        << true << false << QVariant(0) << none << "Account Code is missing. Cannot Save!";
    QTest::newRow("account required, given") << true << false << QVariant(1) << none << "";
    QTest::newRow("job required, 0")
        << false << true << QVariant(1) << QVariant(0) << "Job Code is missing. Cannot Save!";
    QTest::newRow("both required, both missing: the job message")
        << true << true << none << QVariant(0) << "Job Code is missing. Cannot Save!";
    QTest::newRow("both required, given") << true << true << QVariant(1) << QVariant(1) << "";
}

void TestInvoices::lineChecks()
{
    QFETCH(bool, useAccCode);
    QFETCH(bool, useJobCode);
    QFETCH(QVariant, account);
    QFETCH(QVariant, job);
    QFETCH(QString, message);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    useCodes(f, useAccCode, useJobCode);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(dm.AddLine());
    TInvoiceLines &lines = dm.Invoice().Lines();
    // A line added by AddLine starts with an amount of 0 and is already tied to the current
    // invoice's id.
    QCOMPARE(lines.Data()->FieldByName("il_amount").AsFloat(), 0.0);
    QCOMPARE(lines.LineInvoiceId(), dm.Invoice().InvoiceId());
    lines.SetLineVatRateId(1);
    if (account.isValid())
        lines.SetLineAccountCodeId(account.toLongLong());
    if (job.isValid())
        lines.SetLineJobCodeId(job.toLongLong());
    if (message.isEmpty()) {
        lines.Save();
        // A line that posts leaves edit mode, while a refused one stays in edit mode so that the
        // user can correct it.
        QVERIFY(!lines.IsEditing());
        return;
    }
    try {
        lines.Save();
        QFAIL("the line was posted");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(lines.IsEditing());
}

void TestInvoices::lineAmount_data()
{
    // Amounts are kept to four decimals, rounding ties to the even digit: 1.03125 becomes 1.0312
    // and 1.09375 becomes 1.0938, both exact binary fractions and so true ties. The magnitude must
    // stay below 1e12 either way, so 999999999999.99 passes while 1e12 and -1e12 are refused.
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("stored"); // NaN: refused when posted
    // NaN marks a refused amount, because no finite value could stand for "not stored".
    const double refused = std::nan("");
    QTest::newRow("tie to even, down") << 1.03125 << 1.0312;
    QTest::newRow("tie to even, up") << 1.09375 << 1.0938;
    QTest::newRow("more than four decimals") << 2.123456 << 2.1235;
    QTest::newRow("credit note") << -12.5 << -12.5;
    QTest::newRow("below a trillion") << 999999999999.99 << 999999999999.99;
    QTest::newRow("a trillion") << 1e12 << refused;
    QTest::newRow("a trillion of credit") << -1e12 << refused;
}

void TestInvoices::lineAmount()
{
    QFETCH(double, amount);
    QFETCH(double, stored);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    ScriptedSeam seam;
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(dm.AddLine());
    TInvoiceLines &lines = dm.Invoice().Lines();
    lines.SetLineVatRateId(1);
    lines.SetLineAmount(amount);
    if (std::isnan(stored)) {
        // The amount is shown with four decimals, so 1e12 appears as 1000000000000.0000 in the
        // message.
        seam.expect(MsgType::Error,
                    QStringLiteral("The amount %1 is too large: a line amount must stay below "
                                   "1,000,000,000,000. Cannot Save!")
                        .arg(QString::number(amount, 'f', 4)));
        // SaveInvoice reports the refusal by showing the message and returning false instead of
        // throwing, and no line row is stored.
        QVERIFY(!dm.SaveInvoice());
        QVERIFY(seam.allExpectedShown());
        QCOMPARE(count(f, "select count(*) from invoice_lines"), 0);
        return;
    }
    // The rounding already happens when the amount is set on the line, before anything is saved.
    QCOMPARE(lines.Data()->FieldByName("il_amount").AsFloat(), stored);
    QVERIFY(dm.SaveInvoice());
    QCOMPARE(value(f, "select il_amount from invoice_lines").toDouble(), stored);
}

void TestInvoices::copyOrderLines_data()
{
    QTest::addColumn<bool>("useAccCode");
    QTest::addColumn<bool>("useJobCode");
    QTest::newRow("no coding") << false << false;
    QTest::newRow("account codes") << true << false;
    QTest::newRow("job codes") << false << true;
    QTest::newRow("both") << true << true;
}

// The ids follow the setup switches; the texts and the VAT code "SR" are copied
// whatever they say.
void TestInvoices::copyOrderLines()
{
    QFETCH(bool, useAccCode);
    QFETCH(bool, useJobCode);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 150);
    // Toner's 50.03125 is a tie and rounds to 50.0312, so the net total is 100 + 50.0312 =
    // 150.0312 and the VAT at 17.5 % is 17.5 + 8.75546, kept as 26.2555.
    addOrderLine(f, 1, "Paper", 100, 1, 1, "AC1", "JC1");
    addOrderLine(f, 1, "Toner", 50.03125, 1, 1, "AC1", "JC1");
    setSetting(f, "UseAccCode", useAccCode ? "True" : "False");
    setSetting(f, "UseJobCode", useJobCode ? "True" : "False");
    // The coding flags are reloaded after the setup rows change, so that the import sees the
    // switches of this row.
    f.dm->LoadCodingFlags();
    ScriptedSeam seam;
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(dm.CopyOrderLines(1));
    // With every code present on the order lines, the import shows no message at all.
    QVERIFY(seam.shown().empty());
    QVERIFY(dm.SaveInvoice());
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 2);
    QCOMPARE(count(f, "select count(*) from invoice_lines where il_hold = 'SR' and "
                      "il_vate_rate_id = 1 and il_hold2 = 'AC1' and il_hold3 = 'JC1'"),
             2);
    // The account code ids are copied only when account codes are in use; otherwise the column
    // stays empty while the text in il_hold2 is still copied.
    QCOMPARE(count(f, "select count(*) from invoice_lines where il_account_code_id = 1"),
             useAccCode ? 2 : 0);
    QCOMPARE(count(f, "select count(*) from invoice_lines where il_job_code_id = 1"),
             useJobCode ? 2 : 0);
    QCOMPARE(value(f, "select il_amount from invoice_lines where il_item_code = 'TON'").toDouble(),
             50.0312);
    QCOMPARE(value(f, "select cast(il_desc as varchar(20)) from invoice_lines "
                      "where il_item_code = 'PAP'")
                 .toString(),
             QString("Paper"));
    // The totals are the sums over the copied lines.
    QCOMPARE(value(f, "select i_net_total from invoices").toDouble(), 150.0312);
    QCOMPARE(value(f, "select i_vat_total from invoices").toDouble(), 26.2555);
}

void TestInvoices::copyOrderWithoutLines()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 0);
    ScriptedSeam seam;
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    // CopyOrderLines posts the invoice itself even when the order has no lines to copy, so after
    // the commit the invoice exists with no lines.
    QVERIFY(dm.CopyOrderLines(1));
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from invoices where i_invoice_number = 'INV-1'"), 1);
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 0);
}

void TestInvoices::copyNamesLinesWithoutCodes_data()
{
    QTest::addColumn<bool>("useAccCode");
    QTest::addColumn<bool>("useJobCode");
    QTest::addColumn<QString>("lacks");
    QTest::newRow("account codes") << true << false << "Account Code";
    QTest::newRow("job codes") << false << true << "Job Code";
    // The lacks text completes "no ...", so with both codes required the message reads "no Account
    // Code and no Job Code".
    QTest::newRow("both") << true << true << "Account Code and no Job Code";
}

// With codes required, an order line without them is copied like the others and named
// for the user to pick its codes; the invoice is not saved until they are picked.
void TestInvoices::copyNamesLinesWithoutCodes()
{
    QFETCH(bool, useAccCode);
    QFETCH(bool, useJobCode);
    QFETCH(QString, lacks);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 150);
    addOrderLine(f, 1, "Paper", 100, 1, 1, "AC1", "JC1");
    addOrderLine(f, 1, "Toner", 50, {}, {}, "", "");
    setSetting(f, "UseAccCode", useAccCode ? "True" : "False");
    setSetting(f, "UseJobCode", useJobCode ? "True" : "False");
    f.dm->LoadCodingFlags();
    ScriptedSeam seam;
    seam.expect(MsgType::Warning, "Every line of the order was imported, but these lines have "
                                  "no code where one is required. Pick the codes before saving "
                                  "the invoice:\n\"Toner\": no " +
                                      lacks);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(dm.CopyOrderLines(1));
    QVERIFY(seam.allExpectedShown());
    TInvoiceLines &lines = dm.Invoice().Lines();
    // After the import no line is left in edit mode, and the Toner line without codes is still one
    // of the two lines and counted in the net of 150.
    QVERIFY(!lines.IsEditing());
    QCOMPARE(lines.Data()->RecordCount(), 2);
    QCOMPARE(dm.Invoice().NetTotal(), 150.0);

    seam.expect(MsgType::Error, "The invoice was not saved: these lines have no code where one "
                                "is required. Pick the codes, then save again.\n\"Toner\": no " +
                                    lacks);
    // The refused save stores nothing, not even the invoice header, because the import did not
    // commit it.
    QVERIFY(!dm.SaveInvoice());
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(count(f, "select count(*) from invoices"), 0);

    // The user picks the codes of the line named.
    QVERIFY(lines.Data()->MoveTo(1));
    QCOMPARE(lines.Data()->FieldByName("il_desc").AsString(), QString("Toner"));
    if (useAccCode)
        lines.SetLineAccountCodeId(1);
    if (useJobCode)
        lines.SetLineJobCodeId(1);
    // Once the codes are picked, the save goes through without any further message, storing both
    // lines and the net of 150.
    QVERIFY(dm.SaveInvoice());
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 2);
    QCOMPARE(value(f, "select i_net_total from invoices").toDouble(), 150.0);
}

void TestInvoices::copyWithoutStandardRate()
{
    DmFixture f;
    // Without the "SR" row the import cannot give its lines their VAT code, so it fails.
    addReferenceRows(f, false);
    addOrder(f, 1, 150);
    addOrderLine(f, 1, "Paper", 100, {}, {}, "", "");
    ScriptedSeam seam;
    // Not a duplicate number: that is not given as the cause.
    seam.expect(MsgType::Error, "The order's lines could not be imported.\nThere is no VAT code "
                                "\"SR\" for the imported lines: add it under Vat Code "
                                "Maintenance.");
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(!dm.CopyOrderLines(1));
    QVERIFY(seam.allExpectedShown());
    // The commit after the failed import shows that no line of the order reached the database.
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 0);
}

// Two lines of 100.00 at 17.5 % and one of 50.00 at 0: net 250, VAT 35, gross 285.
void TestInvoices::totals()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 250);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    // Each pair holds an amount and a VAT rate id: 1 is SR at 17.5 %, 2 is ZR at 0.
    const std::pair<double, int> lines[] = {{100, 1}, {100, 1}, {50, 2}};
    for (const auto &[amount, vat] : lines) {
        QVERIFY(dm.AddLine());
        dm.Invoice().Lines().SetLineAmount(amount);
        dm.Invoice().Lines().SetLineVatRateId(vat);
        // RecalcInvoiceTotals returns the new net total, which after each line is 100, then 200,
        // then 250.
        const double net = dm.RecalcInvoiceTotals();
        QCOMPARE(net, dm.Invoice().NetTotal());
    }
    QCOMPARE(dm.Invoice().NetTotal(), 250.0);
    QCOMPARE(dm.Invoice().VatTotal(), 35.0);
    QCOMPARE(dm.Invoice().GrossTotal(), 285.0);
    QCOMPARE(dm.Invoice().Lines().LinesNetSum(), 250.0);
    // A line without a VAT code is not summed yet: nothing is recomputed.
    QVERIFY(dm.AddLine());
    dm.Invoice().Lines().SetLineAmount(10);
    // The last line has an amount but no VAT code, so the recalculation returns 0 and leaves the
    // stored totals at 250.
    QCOMPARE(dm.RecalcInvoiceTotals(), 0.0);
    QCOMPARE(dm.Invoice().NetTotal(), 250.0);
}

void TestInvoices::otherInvoicesNet()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 300);
    addOrder(f, 2, 300);
    addInvoice(f, 2, 1, "INV-OTHER", 99);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    // The 99 invoiced against order 2 does not count, so order 1 starts with 0.
    QCOMPARE(dm.Invoice().OtherInvoicesNet(1), 0.0);
    addInvoice(f, 1, 1, "INV-A", 60);
    addInvoice(f, 1, 1, "INV-B", 0.1);
    // 60 + 0.1 gives 60.1; a sum of invoices is returned, not a count of them.
    QCOMPARE(dm.Invoice().OtherInvoicesNet(1), 60.1);
    // A credit note that makes the sum exactly -1 is not taken for "nothing".
    addInvoice(f, 1, 1, "CREDIT", -61.1);
    // 60.1 - 61.1 = -1, which is returned as the true sum and not taken as a sign that no invoice
    // exists.
    QCOMPARE(dm.Invoice().OtherInvoicesNet(1), -1.0);
    // This invoice itself does not count.
    dm.Invoice().SetNetTotal(5);
    dm.Invoice().Save();
    QCOMPARE(dm.Invoice().OtherInvoicesNet(1), -1.0);
}

void TestInvoices::duplicateNumber()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    addOrder(f, 2, 100);
    // Order 3 belongs to vendor 2, the vendor that may reuse a number already taken by vendor 1.
    addOrder(f, 3, 100, "F", "F", 2);
    addInvoice(f, 2, 1, "INV-7", 10);
    ScriptedSeam seam;
    TDmInvoice dm;
    newInvoice(dm, "INV-7");
    try {
        dm.Invoice().Save();
        QFAIL("the same vendor's number was posted twice");
    } catch (const Failure &e) {
        // Save names the order that holds the number by its order number, PO10002, not by its id.
        QCOMPARE(e.message(),
                 QString("Invoice number INV-7 of this vendor is already recorded against order "
                         "PO10002."));
    }
    // Through the import the message names the order as well.
    seam.expect(MsgType::Error, CopyFailed +
                                    "\nInvoice number INV-7 of this vendor is already recorded "
                                    "against order PO10002.");
    QVERIFY(!dm.CopyOrderLines(1));
    QVERIFY(seam.allExpectedShown());
    // Another vendor may use the same number.
    dm.CancelChanges();
    dm.StartNewInvoice();
    dm.Invoice().SetInvoiceNumber("INV-7");
    // Order 3 carries vendor 2, so INV-7 is free for this invoice although vendor 1 already uses
    // it.
    dm.SetInvoiceOrder(3);
    dm.Invoice().Save();
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from invoices where i_invoice_number = 'INV-7'"), 2);
    // The database itself refuses the number again, whatever writes it.
    QVERIFY_THROWS_EXCEPTION(Failure, addInvoice(f, 1, 1, "INV-7", 1));
}

void TestInvoices::findLoadAndExport()
{
    DmFixture f;
    addReferenceRows(f);
    exec(f, "update vendors set v_cfacs_code = 'ACM01' where v_id = 1");
    addOrder(f, 1, 100);
    const qlonglong first = addInvoice(f, 1, 1, "INV-1", 40);
    const qlonglong second = addInvoice(f, 1, 1, "INV-2", 60);
    TDmInvoice dm;
    TInvoice &invoice = dm.Invoice();
    // Opening id -1 finds no row and leaves the invoice data set empty.
    dm.OpenInvoice(-1);
    QVERIFY(invoice.Data()->IsEmpty());
    QVERIFY(dm.FindInvoice("INV-2"));
    QCOMPARE(invoice.InvoiceId(), second);
    // A number that is not found returns false and leaves the invoice already loaded as the
    // current one.
    QVERIFY(!dm.FindInvoice("NO-SUCH"));
    QCOMPARE(invoice.InvoiceId(), second);
    // An invoice without an export batch counts as not exported.
    QVERIFY(dm.IsNotExported());

    invoice.LoadUnexportedInvoices();
    // The rows are fetched in full before RecordCount is read, so that the count covers the whole
    // result and not only what was fetched so far.
    invoice.Data()->FetchAll();
    QCOMPARE(invoice.Data()->RecordCount(), 2);
    // The unexported list carries the order number of each invoice, PO10001 for both invoices
    // here.
    QCOMPARE(invoice.Data()->FieldByName("o_order_number").AsString(), QString("PO10001"));
    exec(f, "insert into export_batches (eb_id, eb_number) values (1, 'PXP10001')");
    // MarkExported writes the batch number and an exported date on the first invoice, so it drops
    // out of the unexported list.
    invoice.MarkExported(first, "PXP10001");
    invoice.LoadUnexportedInvoices();
    invoice.Data()->FetchAll();
    QCOMPARE(invoice.Data()->RecordCount(), 1);
    invoice.LoadBatchInvoices("PXP10001");
    QCOMPARE(invoice.Data()->RecordCount(), 1);
    QCOMPARE(invoice.Data()->FieldByName("v_cfacs_code").AsString(), QString("ACM01"));
    // The gross equals the net of 40 because addInvoice stores a VAT total of 0.
    QCOMPARE(invoice.Data()->FieldByName("i_gross").AsFloat(), 40.0);
    DM->CommitWork(dm.TMain);
    QCOMPARE(value(f, "select i_export_batch from invoices where i_id = ?", {first}).toString(),
             QString("PXP10001"));
    QVERIFY(value(f, "select i_exported_date from invoices where i_id = ?", {first}).isValid());
    dm.OpenInvoice(first);
    QVERIFY(!dm.IsNotExported());
    QCOMPARE(invoice.ExportBatch(), QString("PXP10001"));
}

void TestInvoices::linesFollowTheInvoice()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    const qlonglong first = addInvoice(f, 1, 1, "INV-1", 40);
    const qlonglong second = addInvoice(f, 1, 1, "INV-2", 60);
    // Two lines go to the first invoice and one to the second, each at rate 1 (SR) with an amount
    // of 10.
    for (const qlonglong invoice : {first, first, second})
        exec(f,
             "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_amount) "
             "values (gen_id(il_id, 1), ?, 1, 10)",
             {invoice});
    // A line whose VAT code is gone is not listed.
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (9, 'OLD', 0.1)");
    exec(f,
         "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_amount) "
         "values (gen_id(il_id, 1), ?, 9, 10)",
         {second});
    // The rate id is set to NULL after the insert, leaving a line with no VAT code; the second
    // invoice still lists only its one coded line.
    exec(f, "update invoice_lines set il_vate_rate_id = null where il_vate_rate_id = 9");
    TDmInvoice dm;
    dm.OpenInvoice(first);
    dm.Invoice().Lines().Data()->FetchAll();
    QCOMPARE(dm.Invoice().Lines().Data()->RecordCount(), 2);
    QCOMPARE(dm.Invoice().Lines().Data()->FieldByName("vr_code").AsString(), QString("SR"));
    dm.OpenInvoice(second);
    dm.Invoice().Lines().Data()->FetchAll();
    QCOMPARE(dm.Invoice().Lines().Data()->RecordCount(), 1);
    // Opening an invoice also loads the order it belongs to.
    QCOMPARE(dm.Invoice().Order().OrderNumber(), QString("PO10001"));
}

void TestInvoices::orderList()
{
    DmFixture f;
    addReferenceRows(f);
    // An order is offered for invoicing while it is authorised and either not invoiced or invoiced
    // only in part (o_invoiced "T" with o_partial "T").
    addOrder(f, 1, 100);           // open
    addOrder(f, 2, 100, "T", "T"); // invoiced in part: still open
    addOrder(f, 3, 100, "T", "F"); // closed
    exec(f, "insert into orders (o_id, o_vendor_id, o_order_number, o_authorised, o_invoiced, "
            "o_partial) values (4, 1, 'PO10004', 'F', 'F', 'F')"); // not authorised
    TDmInvoice dm;
    TPList list;
    dm.OpenOrderList(list);
    QStringList numbers;
    for (const TPListItem &item : list)
        numbers << item.Texts.value(0);
    // The order of the list is not relied on, so the numbers are sorted before they are compared.
    numbers.sort();
    QCOMPARE(numbers, (QStringList{"PO10001", "PO10002"}));
    QVERIFY(dm.OrderOpenForInvoicing(2));
    QVERIFY(!dm.OrderOpenForInvoicing(3));
    QVERIFY(!dm.OrderOpenForInvoicing(4));
    // An id with no order is reported as not open.
    QVERIFY(!dm.OrderOpenForInvoicing(99));
}

void TestInvoices::closeOrderAndSave_data()
{
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("stillOpen");
    // The flags are o_invoiced followed by o_partial: a closing invoice leaves "TF" and takes the
    // order off the list, while a part invoice leaves "TT" and keeps it there.
    QTest::newRow("closing invoice") << false << "TF" << false;
    QTest::newRow("part invoice") << true << "TT" << true;
}

void TestInvoices::closeOrderAndSave()
{
    QFETCH(bool, partial);
    QFETCH(QString, flags);
    QFETCH(bool, stillOpen);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    QVERIFY(dm.AddLine());
    dm.Invoice().Lines().SetLineAmount(100);
    dm.Invoice().Lines().SetLineVatRateId(1);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // A single call posts the invoice, its line and the order's flags and invoice date.
    QVERIFY(dm.CloseOrderAndSave(partial));
    QCOMPARE(value(f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             flags);
    QVERIFY(value(f, "select o_date_invoice from orders where o_id = 1").toDateTime() >= before);
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 1);
    TPList list;
    dm.OpenOrderList(list);
    QCOMPARE(list.size(), size_t(stillOpen ? 1 : 0));
}

// A commit refused by the database after the order's flags were posted: the flags are
// undone in the screen's transaction, the invoice stays pending, and a later save of
// the corrected invoice commits everything once.
void TestInvoices::failedSaveUndoesTheOrderFlags()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    // The trigger runs at every commit and raises ex_refused while an invoice numbered BAD exists,
    // so the commit fails only after everything has been posted.
    exec(f, "create exception ex_refused 'refused at commit'");
    exec(f, "create trigger refuse_commit on transaction commit as begin "
            "if (exists(select 1 from invoices where i_invoice_number = 'BAD')) then "
            "exception ex_refused; end");
    // A connection reads the database's triggers when it is made.
    DM->DB.disconnect();
    // A new connection is made so that the new trigger takes effect on the commits that follow.
    f.database.connect(DM->DB);
    ScriptedSeam seam;
    seam.expectPrefix(MsgType::Error, "The invoice was not saved and the order was left as it "
                                      "was.\n");
    TDmInvoice dm;
    newInvoice(dm, "BAD");
    QVERIFY(dm.AddLine());
    dm.Invoice().Lines().SetLineAmount(100);
    dm.Invoice().Lines().SetLineVatRateId(1);
    QVERIFY(!dm.CloseOrderAndSave(false));
    QVERIFY(seam.allExpectedShown());
    // The engine's own text follows the fixed start of the message, so the cause is not lost.
    QVERIFY2(seam.shown().back().text.contains("refused at commit"),
             qPrintable(seam.shown().back().text));
    // Not committed, and not pending either: the screen's transaction holds the order
    // as it was.
    QCOMPARE(value(f, "select o_invoiced from orders where o_id = 1").toString(), QString("F"));
    // The in-memory order row is reverted too, so the screen shows the order as it was and not as
    // the refused save left it.
    QVERIFY(dm.Invoice().Order().Data()->FieldByName("o_invoiced").AsString() == "F");
    QCOMPARE(dm.Invoice().Order().Data()->FieldByName("o_date_invoice").IsNull(), true);
    // The invoice is still there to correct.
    dm.Invoice().SetInvoiceNumber("GOOD");
    QVERIFY(dm.CloseOrderAndSave(true));
    QCOMPARE(value(f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             QString("TT"));
    QCOMPARE(count(f, "select count(*) from invoices where i_invoice_number = 'GOOD'"), 1);
    QCOMPARE(count(f, "select count(*) from invoice_lines"), 1);
}

void TestInvoices::removingTheLastLineZeroesTheTotals()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    TDmInvoice dm;
    newInvoice(dm, "INV-1");
    for (double amount : {30.0, 70.0}) {
        QVERIFY(dm.AddLine());
        dm.Invoice().Lines().SetLineAmount(amount);
        dm.Invoice().Lines().SetLineVatRateId(1);
        dm.RecalcInvoiceTotals();
    }
    QCOMPARE(dm.Invoice().NetTotal(), 100.0);
    QVERIFY(dm.RemoveLine());
    QCOMPARE(dm.Invoice().NetTotal(), 30.0);
    QCOMPARE(dm.Invoice().VatTotal(), 5.25);
    QVERIFY(dm.RemoveLine());
    QCOMPARE(dm.Invoice().NetTotal(), 0.0);
    QCOMPARE(dm.Invoice().VatTotal(), 0.0);
    QVERIFY(dm.SaveInvoice());
    QCOMPARE(value(f, "select i_net_total from invoices").toDouble(), 0.0);
}

// Order PO10001 of 420: this workstation is asked whether its invoice of 420 closes
// it, and while the question is open another workstation saves an invoice of 420 that
// closes it. The save that follows here must not put a second closing invoice on the
// order: it is refused in words, the invoice stays pending, and nothing of it is stored.
void TestInvoices::orderClosedWhileTheQuestionWasOpen()
{
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 420);
    TDmInvoice dm;
    invoiceWithLine(dm, "A-1", 420);
    dm.CloseOrderDialog = [](const TCloseQuestion &) { return answer(true, false); };
    // The second argument is the order total of 420; the question is answered by CloseOrderDialog
    // and nothing is saved yet.
    const TCloseAnswer asked = dm.AskCloseOrder(dm.Invoice().NetTotal(), 420);
    QVERIFY(asked.Ok && !asked.Partial);
    // The other workstation's whole save, committed.
    addInvoice(f, 1, 1, "B-1", 420);
    exec(f, "update orders set o_invoiced = 'T', o_partial = 'F', o_date_invoice = "
            "current_timestamp where o_id = 1");
    ScriptedSeam seam;
    seam.expectPrefix(MsgType::Error, "Order PO10001 was invoiced in full on another workstation "
                                      "after the close question was asked here: its other "
                                      "invoices now come to ");
    QVERIFY(!dm.CloseOrderAndSave(asked.Partial));
    QVERIFY(seam.allExpectedShown());
    QVERIFY2(seam.texts().value(0).contains("This invoice was not saved"),
             qPrintable(seam.texts().value(0)));
    // Only the other workstation's B-1 is stored: the sum stays 420 and the flags stay "TF".
    QCOMPARE(count(f, "select count(*) from invoices where i_order_id = 1"), 1);
    QCOMPARE(value(f, "select sum(i_net_total) from invoices").toDouble(), 420.0);
    QCOMPARE(value(f, "select o_invoiced || o_partial from orders").toString(), QString("TF"));
    // Still pending here, and the order's row is not held: the other workstation can
    // still change it.
    QCOMPARE(dm.Invoice().Lines().Data()->RecordCount(), 1);
    // This update through the fixture's connection succeeds while the invoice is still pending,
    // showing that the refused save does not leave the order row held.
    exec(f, "update orders set o_partial = 'T' where o_id = 1");
    // Asked again, it can now go on as a part invoice of the reopened order.
    dm.CloseOrderDialog = [](const TCloseQuestion &q) {
        return answer(q.PreviouslyPaid == 420, true);
    };
    // SaveClosingInvoice asks the question and saves in one call; as a part invoice of the
    // reopened order the flags become "TT" and the order has two invoices.
    QCOMPARE(dm.SaveClosingInvoice(dm.Invoice().NetTotal(), 420), TCloseResult::Saved);
    QCOMPARE(count(f, "select count(*) from invoices where i_order_id = 1"), 2);
    QCOMPARE(value(f, "select o_invoiced || o_partial from orders").toString(), QString("TT"));
}

void TestInvoices::closingTogetherWithAnotherWorkstation_data()
{
    QTest::addColumn<double>("otherNet");    // the other workstation's invoice
    QTest::addColumn<bool>("otherPartial");  // and its answer
    QTest::addColumn<bool>("secondOk");      // this one's answer when asked again
    QTest::addColumn<QString>("told");       // what this workstation is told first
    QTest::addColumn<QList<double>>("paid"); // Previously Paid of each question here
    QTest::addColumn<TCloseResult>("result");
    QTest::addColumn<int>("invoices"); // stored on the order afterwards
    QTest::addColumn<QString>("flags");

    // The first two characters pick the message type ("E:" for Error, "W:" for Warning) and the
    // rest is the start of the expected text.
    const QString closed = "E:Order PO10001 was invoiced in full on another workstation";
    const QString again = "W:Another workstation saved an invoice of order PO10001, or changed "
                          "the order, after the close question was asked here, so nothing was "
                          "saved yet. The question is asked again with the order as it is now: "
                          "Previously Paid ";
    // When the other workstation closes the order with 420, this one is told so once, is not asked
    // again and saves nothing.
    QTest::newRow("other closed it") << 420.0 << false << true << closed << QList<double>{0}
                                     << TCloseResult::NotSaved << 1 << "TF";
    // After the other workstation's part invoice of 200, this one is asked again with Previously
    // Paid 200: accepting closes the order with two invoices ("TF"), while cancelling keeps only
    // the other's invoice and its "TT".
    QTest::newRow("other part invoice, this one closes")
        << 200.0 << true << true << again << QList<double>{0, 200} << TCloseResult::Saved << 2
        << "TF";
    QTest::newRow("other part invoice, cancelled when asked again")
        << 200.0 << true << false << again << QList<double>{0, 200} << TCloseResult::Cancelled << 1
        << "TT";
}

// Two workstations, each with its own connection, record an invoice of order PO10001
// (420) and reach the close question together; the other one answers first and saves.
void TestInvoices::closingTogetherWithAnotherWorkstation()
{
    QFETCH(double, otherNet);
    QFETCH(bool, otherPartial);
    QFETCH(bool, secondOk);
    QFETCH(QString, told);
    QFETCH(QList<double>, paid);
    QFETCH(TCloseResult, result);
    QFETCH(int, invoices);
    QFETCH(QString, flags);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 420);
    fb::Attachment otherConnection;
    // A second attachment to the same database stands for the other workstation, so each side
    // works in its own transactions.
    f.database.connect(otherConnection);
    {
        TDmInvoice here;
        TDmInvoice other(nullptr, otherConnection);
        invoiceWithLine(here, "A-1", 420);
        invoiceWithLine(other, "B-1", otherNet);
        QList<double> otherPaid;
        other.CloseOrderDialog = [&](const TCloseQuestion &q) {
            otherPaid << q.PreviouslyPaid;
            return answer(true, otherPartial);
        };
        QList<double> asked;
        TCloseResult otherResult = TCloseResult::Cancelled;
        // While this workstation's first question is open, the dialog runs the other workstation's
        // whole save, which reproduces the race between the question and the save.
        here.CloseOrderDialog = [&](const TCloseQuestion &q) {
            asked << q.PreviouslyPaid;
            if (asked.size() == 1)
                otherResult = other.SaveClosingInvoice(otherNet, 420);
            // The first answer always accepts, and the second accepts only when secondOk is set;
            // this workstation always answers with a closing invoice, never a part one.
            return answer(asked.size() == 1 || secondOk, false);
        };
        ScriptedSeam seam;
        seam.expectPrefix(told.startsWith("E:") ? MsgType::Error : MsgType::Warning, told.mid(2));
        QCOMPARE(here.SaveClosingInvoice(420, 420), result);
        QVERIFY(seam.allExpectedShown());
        // Exactly one message is shown here, whichever way the race ends.
        QCOMPARE(seam.shown().size(), size_t(1));
        QCOMPARE(otherResult, TCloseResult::Saved);
        // The other workstation is asked only once and sees nothing paid before it.
        QCOMPARE(otherPaid, QList<double>{0});
        QCOMPARE(asked, paid);
        // Never two closing invoices without the second user having seen the first.
        QCOMPARE(count(f, "select count(*) from invoices where i_order_id = 1"), invoices);
        QCOMPARE(value(f, "select o_invoiced || o_partial from orders").toString(), flags);
        // When this workstation does not save, its invoice stays pending with its single line.
        if (result != TCloseResult::Saved)
            QCOMPARE(here.Invoice().Lines().Data()->RecordCount(), 1);
    }
    otherConnection.disconnect();
}

// Defines main, which runs TestInvoices under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestInvoices)
void TestInvoices::lostConnectionIsSaidInWords_data()
{
    QTest::addColumn<QString>("step");
    // Only the import puts a sentence of its own before the lost-connection text; the two saves
    // start with that text directly.
    QTest::addColumn<QString>("before"); // what the message says before the cause
    QTest::newRow("importing the order's lines") << "copy"
                                                 << "The order's lines could not be imported.\n";
    QTest::newRow("saving") << "save"
                            << "";
    QTest::newRow("saving with the close question") << "close"
                                                    << "";
}

// The connection goes while an invoice is worked on: the user reads that it was lost
// and that the invoice was not saved, not the engine's text alone.
void TestInvoices::lostConnectionIsSaidInWords()
{
    QFETCH(QString, step);
    QFETCH(QString, before);
    DmFixture f;
    addReferenceRows(f);
    addOrder(f, 1, 100);
    addOrderLine(f, 1, "Paper", 100, 1, 1, "AC1", "JC1");
    ScriptedSeam seam;
    TDmInvoice dm;
    invoiceWithLine(dm, "INV-1", 100);
    dm.CloseOrderDialog = [](const TCloseQuestion &) { return answer(true, false); };
    // For the "close" step the question is answered while the connection still works, so
    // CloseOrderAndSave fails only when it tries to write.
    if (step == "close")
        QVERIFY(dm.AskCloseOrder(100, 100).Ok);
    endDataModuleConnection(f);
    seam.expectPrefix(MsgType::Error,
                      before + "The connection to the database was lost, so this was not saved. "
                               "Connect again, then save again.\n");
    if (step == "copy")
        QVERIFY(!dm.CopyOrderLines(1));
    else if (step == "save")
        QVERIFY(!dm.SaveInvoice());
    else
        QVERIFY(!dm.CloseOrderAndSave(false));
    QVERIFY(seam.allExpectedShown());
    // Nothing of the invoice is stored and the order keeps o_invoiced "F", whichever step lost the
    // connection.
    QCOMPARE(count(f, "select count(*) from invoices"), 0);
    QCOMPARE(value(f, "select o_invoiced from orders").toString(), QString("F"));
}

#include "tst_invoices.moc"
