// The system reports screen and its four procurement reports (un-invoiced orders,
// standing orders, accruals, standing orders by vendor) over a small database: what
// each selects, its totals as printed (a PDF's text compared with the expected text
// in golden/), and the screen that runs them through the output prompt.

#include "app/Commands.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "fb/Statement.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/LookupCombo.h"
#include "orders/fRepAccruals.h"
#include "orders/fRepStandPO.h"
#include "orders/fRepUnInvoice.h"
#include "orders/fReports.h"
#include "orders/fVenSORep.h"
#include "report/ReportOutput.h"
#include "support/DmFixture.h"
#include "support/ExpectedText.h"
#include "support/PdfText.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using kit::MsgType;

namespace {

// Builds a local date and time, with the clock defaulting to midnight, so that data rows can name
// boundary instants such as 23:59:59 or 00:00:01 without spelling out the zeros.
QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Vendors, people and codes every report reads.
void seedReferenceData(DmFixture &f)
{
    // Tests refer to these vendors by key: 1 is Acme Supplies, 2 is Brick & Stone Ltd and 3 is
    // Cobalt Office. The screen's lookup expects them in name order as three rows under its
    // caption.
    const std::pair<int, QString> vendors[] = {
        {1, "Acme Supplies"}, {2, "Brick & Stone Ltd"}, {3, "Cobalt Office"}};
    for (const auto &[id, name] : vendors)
        exec(f, "insert into vendors (v_id, v_name) values (:1, :2)", {id, name});
    // The reference rows outlive every test, because init deletes only invoices, order lines and
    // orders. The read-only test counts exactly these two people.
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Alice Smith')");
    exec(f, "insert into order_people (op_id, op_name) values (2, 'Bob Jones')");
    // Lines name their codes by key: account 1 is AC100 and 2 is AC200, job 1 is JOB-A and 2 is
    // JOB-B. The golden texts print these codes.
    exec(f, "insert into account_codes (ac_id, ac_code) values (1, 'AC100')");
    exec(f, "insert into account_codes (ac_id, ac_code) values (2, 'AC200')");
    exec(f, "insert into job_codes (jc_id, jc_code) values (1, 'JOB-A')");
    exec(f, "insert into job_codes (jc_id, jc_code) values (2, 'JOB-B')");
}

// Filled by brace lists in field order, so the order of the fields here is the order every
// addOrder call writes its values in. Vendor and person are QVariants so that a row can pass a
// null.
struct Order {
    int id;
    QVariant vendor;
    QDateTime started;
    QString number;
    QString requisition;
    double total;
    QVariant person;
    // Written to o_partial as the text "T" or "F". The selection tests treat "T" as a standing
    // order that stays open.
    QString partial;
    // Left null by most rows. Only the standing-order seed sets the day an order was invoiced.
    QVariant dateInvoiced = QVariant();
};

void addOrder(DmFixture &f, const Order &o)
{
    // o_date takes the started time, which is the column the range tests vary. o_order_date is put
    // 20 days earlier, so a row started at 1 April 00:00 has an order date of 12 March.
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_date, o_order_date, o_order_number, "
         "o_requisition_number, o_total_amt, o_ordered_by, o_partial, o_date_invoice) "
         "values (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)",
         {o.id, o.vendor, o.started, o.started.addDays(-20), o.number, o.requisition, o.total,
          o.person, o.partial, o.dateInvoiced});
}

void addLine(DmFixture &f, int id, int order, const QString &description, double quantity,
             double unitPrice, const QVariant &account = {}, const QVariant &job = {},
             int lineOrder = 0)
{
    // ol_price is stored as quantity times unit price, so 2 at 40.125 gives 80.25. A lineOrder of
    // 0 falls back to the line's id, which lists lines in the order their ids were given.
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_quantity, "
         "ol_unit_price, ol_price, ol_account_code_id, ol_job_code_id, ol_line_order) "
         "values (:1, :2, :3, :4, :5, :6, :7, :8, :9)",
         {id, order, description, quantity, unitPrice, quantity * unitPrice, account, job,
          lineOrder ? lineOrder : id});
}

void addInvoice(DmFixture &f, int id, int order, const QString &number, const QDate &received,
                const QVariant &paid, double net, double vat)
{
    // The invoice's vendor is copied from its order by a subquery, so the two never disagree. The
    // order key is bound twice, once for :2 and once for :3. The received day is stored at
    // midnight.
    exec(f,
         "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
         "i_received_date, i_pay_date, i_net_total, i_vat_total) "
         "values (:1, :2, (select o_vendor_id from orders where o_id = :3), :4, :5, :6, :7, :8)",
         {id, order, order, number, QDateTime(received, QTime(0, 0)), paid, net, vat});
}

// Values of one column over every row of a report's main data.
QStringList column(kit::report::ReportData &data, const QString &field)
{
    // Walks the report's main data from first() until next() fails. An empty result gives an empty
    // list, because first() returns false. Values go through toString, so the tests compare totals
    // as text such as "10".
    QStringList values;
    for (bool more = data.first(); more; more = data.next())
        values << data.value(field).toString();
    return values;
}

// The text of a PDF as laid out on its pages, today's date (the run date) replaced by
// "<today>" so that the expected text holds on any day.
QString reportText(const QString &pdf)
{
    // The date is replaced in the default locale's short format, which initTestCase pins to the UK
    // style, for example 31/03/2026. The replacement keeps the golden files independent of the day
    // they run.
    QString text = pdfText(pdf);
    text.replace(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                 QStringLiteral("<today>"));
    // Trailing blanks and the form feed between pages say nothing about the report.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A form feed sits inside the text of a page break. Stripping it and the trailing blanks
    // leaves only the laid-out words to compare.
    for (QString &line : lines) {
        line.replace(QLatin1Char('\f'), QString());
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    // Trailing empty lines are dropped and exactly one newline is added back, so a blank last page
    // or a trailing break does not change the comparison.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Answers the output prompt with "PDF File".
int choosePdfInPrompt(QDialog &dialog)
{
    // When the prompt has no PDF choice, the answer is Rejected, so no report is written in some
    // other form. Otherwise the PDF choice is ticked and the prompt is accepted as the dialog
    // runner's result.
    auto *pdf = dialog.findChild<QRadioButton *>(QStringLiteral("rbPdf"));
    if (!pdf)
        return QDialog::Rejected;
    pdf->setChecked(true);
    return QDialog::Accepted;
}

QString renderedText(TSysReport &report, const QTemporaryDir &dir)
{
    // The counter is static and is never reset, so every render in the run gets a new file name. A
    // test that renders several reports, such as the first-line test with three, never reads an
    // earlier file back.
    static int n = 0;
    const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(++n));
    // The PDF is written first and then read back through reportText, so the caller gets the same
    // normalised text that the golden files hold.
    report.PrintToPdf(pdf);
    return reportText(pdf);
}

} // namespace

namespace {

void compareGolden(const QString &actual, const QString &name)
{
    // The source-tree macro is joined to the literal at compile time. The expected files live
    // under ui/orders/golden in the sources, not in the build directory.
    compareWithExpected(actual, QStringLiteral(TAVERMOSS_TEST_SOURCE "/ui/orders/golden/") + name);
}

} // namespace

// The fixture is shared by the whole run, while the seam and the temporary directory are made new
// for each test. init and cleanup bracket every slot.
class TestSysReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void readOnlyTransaction();

    void unInvoicedSelection_data();
    void unInvoicedSelection();
    void unInvoicedReport();
    void unInvoicedHeadingOnEveryPage();

    void standingSelection_data();
    void standingSelection();
    void standingReports_data();
    void standingReports();
    void standingDescriptionIsFirstLine();
    void grossInCurrencyArithmetic_data();
    void grossInCurrencyArithmetic();

    void accrualsStatement_data();
    void accrualsStatement();
    void accrualsReports_data();
    void accrualsReports();
    void accrualsSkipLinesWithoutTheCode_data();
    void accrualsSkipLinesWithoutTheCode();
    void accrualsOnlyOrdersWithoutInvoices();
    void accrualsAsAt_data();
    void accrualsAsAt();
    void accrualsAsAtStatement();

    void vendorReport();
    void vendorReportWithoutOrders();

    void screenWidgets();
    void screenRecordCommandsStayHidden();
    void screenTodayButtons();
    void screenRunsReportsThroughPrompt_data();
    void screenRunsReportsThroughPrompt();
    void screenAsksForVendor();
    void screenAccrualsAsAtByKeyboard();
    void commandOpensScreen();

private:
    // Seeds six orders across the three vendors that cover the standing-order cases. The standing,
    // vendor and screen tests share this seed.
    void seedStandingOrders();

    // Created once on the first init and kept until cleanupTestCase, so the database and its
    // reference rows survive between tests.
    std::unique_ptr<DmFixture> f;
    std::unique_ptr<ScriptedSeam> seam;
    std::unique_ptr<QTemporaryDir> dir;
};

// Runs once, before any init, so the reports' number and date formats are fixed before any report
// prints.
void TestSysReports::initTestCase()
{
    // Dates and amounts print in the regional formats: pinned so the expected texts hold.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The C library formats amounts from the environment, so the locale is pinned there as well as
    // in Qt.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LC_MONETARY", "C.UTF-8");
}

void TestSysReports::init()
{
    // One database for the whole run (made once: that is the slow part), with the
    // reference data; each test starts from no orders and a data module of its own.
    if (!f) {
        // The first test builds the database and seeds the reference data. Later tests reuse both.
        f = std::make_unique<DmFixture>();
        seedReferenceData(*f);
    } else {
        // The old module is destroyed before the new TDM connects, so nothing a previous test left
        // in it carries over. The new one connects to the same database file as SYSDBA and acts as
        // user 1.
        f->dm.reset();
        f->dm = std::make_unique<TDM>();
        f->dm->DB.connect(f->database.path(), QStringLiteral("SYSDBA"), QString());
        f->dm->UserId = 1;
    }
    // Invoices and lines reference orders (invoices through FK_INVOICES_ORDER, as the plan test
    // checks), so they are deleted before the orders they point to.
    for (const char *table : {"invoices", "order_lines", "orders"})
        exec(*f, QStringLiteral("delete from ") + QLatin1String(table));
    // A new seam and directory for each test mean that queued file names, expected messages and
    // PDFs never leak into the next test.
    seam = std::make_unique<ScriptedSeam>();
    dir = std::make_unique<QTemporaryDir>();
}

void TestSysReports::cleanup()
{
    // A scripted prompt answer set by one test would otherwise answer the prompts of the next.
    kit::setDialogRunner({});
    // Checks that every message a test expected was shown, before the seam holding those
    // expectations is dropped.
    if (seam)
        QVERIFY2(seam->allExpectedShown(), "an expected message was not shown");
    seam.reset();
    dir.reset();
}

void TestSysReports::cleanupTestCase()
{
    f.reset();
}

void TestSysReports::readOnlyTransaction()
{
    // Its only data is the two seeded people, so the count after the failed insert proves nothing
    // was written through the report's transaction.
    TFmRepUnInvoice report(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(report.Transaction().access(), fb::Transaction::Access::ReadOnly);
    fb::Statement insert(f->dm->DB, "insert into order_people (op_id, op_name) values (9, 'X')");
    // An insert through the report's read-only transaction must raise Failure rather than succeed
    // silently.
    QVERIFY_THROWS_EXCEPTION(Failure, insert.execute(report.Transaction()));
    QCOMPARE(count(*f, "select count(*) from order_people"), 2);
}

void TestSysReports::unInvoicedSelection_data()
{
    // Each row seeds one order and states whether the March report lists it.
    QTest::addColumn<QVariant>("vendor");
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<QVariant>("person");
    QTest::addColumn<bool>("invoiced");
    QTest::addColumn<bool>("listed");

    // The boundary rows show the window the report uses. It runs from midnight at the start of 1
    // March up to and including midnight at the start of 1 April, so 00:00:01 on 1 April and
    // 23:59:59 on 28 February fall outside.
    QTest::newRow("31 March 23:59")
        << QVariant(1) << at(2026, 3, 31, 23, 59) << QVariant(1) << false << true;
    QTest::newRow("1 April 00:00") << QVariant(1) << at(2026, 4, 1) << QVariant(1) << false << true;
    QTest::newRow("1 April 00:00:01")
        << QVariant(1) << at(2026, 4, 1, 0, 0, 1) << QVariant(1) << false << false;
    QTest::newRow("1 March 00:00") << QVariant(1) << at(2026, 3, 1) << QVariant(1) << false << true;
    QTest::newRow("28 February 23:59:59")
        << QVariant(1) << at(2026, 2, 28, 23, 59, 59) << QVariant(1) << false << false;
    // Any invoice removes an order from the list. A missing person still lists it, while a missing
    // vendor drops it.
    QTest::newRow("invoiced") << QVariant(1) << at(2026, 3, 10) << QVariant(1) << true << false;
    QTest::newRow("no person") << QVariant(1) << at(2026, 3, 10) << QVariant() << false << true;
    QTest::newRow("no vendor") << QVariant() << at(2026, 3, 10) << QVariant(1) << false << false;
}

void TestSysReports::unInvoicedSelection()
{
    QFETCH(QVariant, vendor);
    QFETCH(QDateTime, started);
    QFETCH(QVariant, person);
    QFETCH(bool, invoiced);
    QFETCH(bool, listed);

    // Order 1, total 10, partial "F". The invoice, when the row asks for one, has net 10 and VAT
    // 2.
    addOrder(*f, {1, vendor, started, "PO-1", "R-1", 10, person, "F"});
    if (invoiced)
        addInvoice(*f, 1, 1, "INV-1", QDate(2026, 3, 20), {}, 10, 2);
    TFmRepUnInvoice report(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(column(report.Data(), "O_ORDER_NUMBER"), listed ? QStringList{"PO-1"} : QStringList());
}

void TestSysReports::unInvoicedReport()
{
    // Only orders 1, 2 and 4 are listed. Order 3 starts after the range, order 5 before it, order
    // 6 is invoiced and order 7 has no vendor. Acme's subtotal is 100.5 + 200.25 = 300.75, and the
    // grand total adds Brick's 1234.5 for 1535.25.
    addOrder(*f, {1, 1, at(2026, 3, 31, 23, 59), "PO-1001", "R-200", 100.5, 1, "F"});
    addOrder(*f, {2, 1, at(2026, 4, 1), "PO-1002", "R-100", 200.25, QVariant(), "F"});
    addOrder(*f, {3, 1, at(2026, 4, 1, 0, 0, 1), "PO-1003", "R-050", 999, 1, "F"});
    addOrder(*f, {4, 2, at(2026, 3, 1), "PO-1004", "R-300", 1234.5, 2, "F"});
    addOrder(*f, {5, 2, at(2026, 2, 28, 23, 59, 59), "PO-1005", "R-301", 888, 2, "F"});
    addOrder(*f, {6, 2, at(2026, 3, 15), "PO-1006", "R-302", 777, 2, "T"});
    addInvoice(*f, 1, 6, "INV-6", QDate(2026, 3, 20), {}, 700, 77);
    addOrder(*f, {7, QVariant(), at(2026, 3, 10), "PO-1007", "R-303", 666, 1, "F"});

    TFmRepUnInvoice report(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(report.Title(), QStringLiteral("Un-Invoiced Purchase Orders"));
    // The subtitle prints the range in the pinned UK format, day first.
    QCOMPARE(report.Subtitles(), QStringList{"From 01/03/2026 To 31/03/2026"});
    QCOMPARE(report.Layout().page.size, QPageSize::A4);
    QCOMPARE(report.Layout().page.orientation, QPageLayout::Portrait);
    compareGolden(renderedText(report, *dir), QStringLiteral("uninvoiced.txt"));
}

void TestSysReports::unInvoicedHeadingOnEveryPage()
{
    // More orders of one vendor than a page holds: the vendor and the captions head
    // each page, and every page is numbered.
    for (int i = 1; i <= 70; ++i)
        addOrder(*f, {i, 1, at(2026, 3, 2), QStringLiteral("PO-%1").arg(i, 3, 10, QLatin1Char('0')),
                      QStringLiteral("R-%1").arg(i, 3, 10, QLatin1Char('0')), 10, 1, "F"});
    TFmRepUnInvoice report(QDate(2026, 3, 1), QDate(2026, 3, 31));
    const QString pdf = dir->filePath("long.pdf");
    // Seventy orders of 10.00 each must run onto at least two pages.
    QVERIFY(report.PrintToPdf(pdf) >= 2);
    // Pages are split on the form feeds that pdfText emits. SkipEmptyParts drops the empty piece
    // after the last break.
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const QString &text = pages[page];
        // The expression requires the page number on each page to match that page's position, so
        // page 2 must carry "Page 2" followed by a line end.
        QVERIFY2(
            text.contains("Un-Invoiced Purchase Orders") && text.contains("Acme Supplies") &&
                text.contains("Order Number") && text.contains("Date Printed") &&
                text.contains(QRegularExpression(QStringLiteral("Page\\s+%1\\n").arg(page + 1))),
            qPrintable(text));
    }
    // The grand total appears once, at the end: 70 × 10.00 = 700.00.
    QVERIFY(pages.last().contains("Grand Total"));
    QVERIFY(pages.last().contains("700.00"));
}

void TestSysReports::seedStandingOrders()
{
    // Acme: open with two invoices, open with none, one-invoice "F" (never listed),
    // closed with two invoices. Brick: open with one invoice. Cobalt: open, no person.
    addOrder(*f, {1, 1, at(2026, 1, 5, 9), "PO-2001", "R-11", 500, 1, "T", at(2026, 2, 1)});
    addLine(*f, 1, 1, "Copier paper A4", 10, 25, 1, 1);
    addLine(*f, 2, 1, "Toner", 5, 50, 1, 2);
    addInvoice(*f, 1, 1, "INV-A2", QDate(2026, 2, 10), at(2026, 3, 1), 150.1, 30.02);
    addInvoice(*f, 2, 1, "INV-A1", QDate(2026, 2, 1), QVariant(), 100, 20);

    addOrder(*f, {2, 1, at(2026, 1, 20), "PO-2002", "R-12", 80.75, 2, "T"});
    addLine(*f, 3, 2, "Desk lamp", 1, 80.75);

    addOrder(*f, {3, 1, at(2026, 1, 25), "PO-2003", "R-13", 300, 1, "F", at(2026, 2, 3)});
    addInvoice(*f, 3, 3, "INV-C1", QDate(2026, 2, 3), at(2026, 2, 28), 300, 60);

    // The closed order's two invoices, 600 and 400, add up to its 1000 total.
    addOrder(*f, {4, 1, at(2026, 2, 2), "PO-2004", "R-14", 1000, 2, "F", at(2026, 3, 3)});
    addLine(*f, 4, 4, "Office chairs", 4, 250);
    addInvoice(*f, 4, 4, "INV-D1", QDate(2026, 2, 20), at(2026, 3, 20), 600, 120);
    addInvoice(*f, 5, 4, "INV-D2", QDate(2026, 3, 3), QVariant(), 400, 80);

    addOrder(*f, {5, 2, at(2026, 1, 10), "PO-2005", "R-15", 2500, 1, "T", at(2026, 1, 30)});
    addLine(*f, 5, 5, "Sand, 20 bags", 20, 125);
    // The net and VAT carry digits beyond four places. Their gross, 1200.006, exercises the
    // rounding the gross column does.
    addInvoice(*f, 6, 5, "INV-B1", QDate(2026, 1, 30), at(2026, 2, 15), 1000.005, 200.001);

    // Cobalt's order has no person, so no standing report lists it.
    addOrder(*f, {6, 3, at(2026, 1, 12), "PO-2006", "R-16", 45, QVariant(), "T"});
    addLine(*f, 6, 6, "Pens", 45, 1);
}

void TestSysReports::standingSelection_data()
{
    // The cases together: a partial order with a person is open whatever its invoices. An order
    // marked "F" is listed only with closed orders, and only after at least two invoices. An order
    // with no person never appears.
    QTest::addColumn<QString>("partial");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<QVariant>("person");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("withClosed");

    QTest::newRow("partial, no invoice") << "T" << 0 << QVariant(1) << true << true;
    QTest::newRow("partial, one invoice") << "T" << 1 << QVariant(1) << true << true;
    QTest::newRow("partial, two invoices") << "T" << 2 << QVariant(1) << true << true;
    QTest::newRow("invoiced at once") << "F" << 1 << QVariant(1) << false << false;
    QTest::newRow("closed after two invoices") << "F" << 2 << QVariant(1) << false << true;
    QTest::newRow("closed after three invoices") << "F" << 3 << QVariant(1) << false << true;
    QTest::newRow("not invoiced") << "F" << 0 << QVariant(1) << false << false;
    QTest::newRow("partial, no person") << "T" << 1 << QVariant() << false << false;
}

void TestSysReports::standingSelection()
{
    QFETCH(QString, partial);
    QFETCH(int, invoices);
    QFETCH(QVariant, person);
    QFETCH(bool, open);
    QFETCH(bool, withClosed);

    // Vendor 2, total 10. Each invoice is received on the i-th of February with net 1 and VAT 0.2.
    addOrder(*f, {1, 2, at(2026, 1, 5), "PO-1", "R-1", 10, person, partial});
    for (int i = 1; i <= invoices; ++i)
        addInvoice(*f, i, 1, QStringLiteral("INV-%1").arg(i), QDate(2026, 2, i), {}, 1, 0.2);
    // The flag chooses between open orders only and open and closed orders together. Both reports
    // run on the same seed.
    TFmRepStandPO openOnly(false);
    QCOMPARE(column(openOnly.Data(), "O_ORDER_NUMBER"), open ? QStringList{"PO-1"} : QStringList());
    TFmRepStandPO all(true);
    QCOMPARE(column(all.Data(), "O_ORDER_NUMBER"),
             withClosed ? QStringList{"PO-1"} : QStringList());
}

void TestSysReports::standingReports_data()
{
    QTest::addColumn<bool>("showClosed");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QString>("golden");

    // PO-2006 (no person) and PO-2003 (a single invoice) never appear. PO-2004 appears only when
    // closed orders are shown.
    QTest::newRow("open") << false << "Open Orders" << QStringList{"PO-2001", "PO-2002", "PO-2005"}
                          << "standing_open.txt";
    QTest::newRow("open and closed")
        << true << "Open and Closed Orders"
        << QStringList{"PO-2001", "PO-2002", "PO-2004", "PO-2005"} << "standing_closed.txt";
}

void TestSysReports::standingReports()
{
    QFETCH(bool, showClosed);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, orders);
    QFETCH(QString, golden);

    seedStandingOrders();
    TFmRepStandPO report(showClosed);
    QCOMPARE(report.Title(), QStringLiteral("Standing Order Report"));
    QCOMPARE(report.Subtitles(), QStringList{subtitle});
    QCOMPARE(column(report.Data(), "O_ORDER_NUMBER"), orders);
    compareGolden(renderedText(report, *dir), golden);
}

void TestSysReports::standingDescriptionIsFirstLine()
{
    // The lines were entered out of their order on the order (and a deleted row's
    // space may be reused): the order's first line is the one it lists first.
    addOrder(*f, {1, 1, at(2026, 1, 5), "PO-1", "R-1", 30, 1, "T"});
    // The line with id 3 carries line order 1, so listing by id or by insertion would print
    // "Listed second" instead of "Listed first".
    addLine(*f, 1, 1, "Listed second", 1, 10, {}, {}, 2);
    addLine(*f, 2, 1, "Listed third", 1, 10, {}, {}, 3);
    addLine(*f, 3, 1, "Listed first", 1, 10, {}, {}, 1);
    addInvoice(*f, 1, 1, "INV-1", QDate(2026, 2, 1), {}, 10, 2);
    for (bool showClosed : {false, true}) {
        TFmRepStandPO report(showClosed);
        const QString text = renderedText(report, *dir);
        QVERIFY2(text.contains("Listed first"), qPrintable(text));
        QVERIFY2(!text.contains("Listed second") && !text.contains("Listed third"),
                 qPrintable(text));
    }
    // The vendor report takes its range and a vendor key. Acme's January window holds PO-1,
    // started 5 January.
    TFmVenSORep byVendor(QDate(2026, 1, 1), QDate(2026, 1, 31), 1);
    const QString text = renderedText(byVendor, *dir);
    QVERIFY2(text.contains("Listed first") && !text.contains("Listed second"), qPrintable(text));
}

void TestSysReports::grossInCurrencyArithmetic_data()
{
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("vat");
    // The gross is stored in ten-thousandths: 3000 is 0.3000 and -603000 is -60.3000.
    QTest::addColumn<qint64>("grossRaw"); // ten-thousandths

    // In plain doubles 0.1 + 0.2 is not 0.3. The expected raw 3000 is the exact 0.3000.
    QTest::newRow("binary noise") << 0.1 << 0.2 << qint64(3000);
    // Rounding each amount to four places with ties to even gives 1000.0000 and 200.0002, and
    // their sum 1200.0002 is raw 12000002.
    QTest::newRow("ties to even") << 1000.00005 << 200.00015 << qint64(12000002);
    QTest::newRow("no VAT") << 99.99 << 0.0 << qint64(999900);
    QTest::newRow("credit") << -50.25 << -10.05 << qint64(-603000);
}

void TestSysReports::grossInCurrencyArithmetic()
{
    QFETCH(double, net);
    QFETCH(double, vat);
    QFETCH(qint64, grossRaw);

    addOrder(*f, {1, 1, at(2026, 1, 5), "PO-1", "R-1", 10, 1, "T"});
    addInvoice(*f, 1, 1, "INV-1", QDate(2026, 2, 1), {}, net, vat);
    TFmRepStandPO report(false);
    QVERIFY(report.Data().first());
    kit::report::ReportData *invoices = report.Data().child("invoices");
    QVERIFY(invoices);
    QVERIFY(invoices->first());
    // Both sides are compared as doubles converted from the same currency value, so the comparison
    // checks the report's arithmetic and not how doubles print.
    QCOMPARE(invoices->value(TStandingOrderReport::GrossColumn).toDouble(),
             Currency::fromRaw(grossRaw).toDouble());
    // One invoice was seeded, so the invoices child must hold exactly one row.
    QVERIFY(!invoices->next());
}

void TestSysReports::accrualsStatement_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sql");

    // The statement is compared as exact text, so the spacing and the "\n" before each added
    // condition are part of what each row expects.
    const QString from = "from orders o, order_lines ol, ";
    const QString where = "where not exists ( select * from invoices i "
                          "                   where i.i_order_id = o.o_id) "
                          "and   o.o_date between :fromdate and :todate "
                          "and   o.o_id = ol.ol_order_id ";
    const QString sums = "sum(ol.ol_quantity) quantity, sum(ol.ol_price) total_net, "
                         "sum(ol.ol_unit_price) unit_price ";
    QTest::newRow("by account code")
        << 0
        << "select ac.ac_code, " + sums + from + "account_codes ac " + where +
               "\nand   ol_account_code_id = ac.ac_id \ngroup by ac.ac_code";
    QTest::newRow("by job code") << 1
                                 << "select jc.jc_code, " + sums + from + "job_codes jc " + where +
                                        "\nand   ol_job_code_id = jc.jc_id \ngroup by jc.jc_code";
    // With both codes the job code comes first in the select list and in the grouping.
    QTest::newRow("by both") << 2
                             << "select jc.jc_code, ac.ac_code, " + sums + from +
                                    "job_codes jc, account_codes ac " + where +
                                    "\nand   ol_account_code_id = ac.ac_id "
                                    "\nand   ol_job_code_id = jc.jc_id "
                                    "\ngroup by jc.jc_code, ac.ac_code";
}

void TestSysReports::accrualsStatement()
{
    QFETCH(int, kind);
    QFETCH(QString, sql);

    TFmRepAccruals report(QDate(2026, 3, 1), QDate(2026, 3, 31), kind);
    // Exact text, then the statement is run on a database with no March orders. first() returning
    // false shows it executed and yielded nothing.
    QCOMPARE(report.SQL(), sql);
    // The statement runs as built.
    QVERIFY(!report.Data().first());
}

void TestSysReports::accrualsReports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("golden");

    // The rows pass the kinds through the class's named values cast to int, as the constructor
    // takes them.
    QTest::newRow("by account code") << int(TFmRepAccruals::ByAccountCode) << "accruals_acc.txt";
    QTest::newRow("by job code") << int(TFmRepAccruals::ByJobCode) << "accruals_job.txt";
    QTest::newRow("by both") << int(TFmRepAccruals::ByBoth) << "accruals_both.txt";
}

void TestSysReports::accrualsReports()
{
    QFETCH(int, kind);
    QFETCH(QString, golden);

    // Two un-invoiced orders in March, one partly invoiced (not accrued), one outside
    // the range, and lines without one code or the other.
    addOrder(*f, {1, 1, at(2026, 3, 31, 23, 59), "PO-1", "R-1", 0, 1, "F"});
    addLine(*f, 1, 1, "Paper", 10, 2.5, 1, 1);    // AC100 JOB-A 25
    addLine(*f, 2, 1, "Toner", 2, 40.125, 2, 1);  // AC200 JOB-A 80.25
    addLine(*f, 3, 1, "Stapler", 1, 9.99, 1, {}); // AC100 only 9.99
    addLine(*f, 4, 1, "Cleaning", 3, 11, {}, 2);  // JOB-B only 33
    addOrder(*f, {2, 2, at(2026, 4, 1), "PO-2", "R-2", 0, 2, "F"});
    addLine(*f, 5, 2, "Bricks", 100, 0.45, 1, 2); // AC100 JOB-B 45
    addOrder(*f, {3, 2, at(2026, 3, 10), "PO-3", "R-3", 0, 2, "T"});
    // The order is partial but has an invoice, and one invoice is enough to remove it from
    // accruals.
    addLine(*f, 6, 3, "Sand", 5, 100, 1, 1); // partly invoiced: not accrued
    addInvoice(*f, 1, 3, "INV-1", QDate(2026, 3, 20), {}, 200, 40);
    // One second past the midnight that ends the range, so it is outside.
    addOrder(*f, {4, 2, at(2026, 4, 1, 0, 0, 1), "PO-4", "R-4", 0, 2, "F"});
    addLine(*f, 7, 4, "Cement", 1, 1000, 1, 1); // after the range

    TFmRepAccruals report(QDate(2026, 3, 1), QDate(2026, 3, 31), kind);
    QCOMPARE(report.Title(), QStringLiteral("Accruals Report"));
    QCOMPARE(report.Subtitles(), QStringList{"From 01/03/2026 To 31/03/2026"});
    compareGolden(renderedText(report, *dir), golden);
}

void TestSysReports::accrualsSkipLinesWithoutTheCode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("account");
    QTest::addColumn<QVariant>("job");
    QTest::addColumn<int>("rows");

    // Each row's two lines, 2 × 3 and 1 × 4, total 10 when every code the kind joins on is
    // present. With any of those codes missing, the lines give no row at all.
    QTest::newRow("by account, no codes") << 0 << QVariant() << QVariant() << 0;
    QTest::newRow("by account, job code only") << 0 << QVariant() << QVariant(1) << 0;
    QTest::newRow("by account, account code") << 0 << QVariant(1) << QVariant() << 1;
    QTest::newRow("by job, account code only") << 1 << QVariant(1) << QVariant() << 0;
    QTest::newRow("by job, job code") << 1 << QVariant() << QVariant(2) << 1;
    QTest::newRow("by both, one code") << 2 << QVariant(1) << QVariant() << 0;
    QTest::newRow("by both, both codes") << 2 << QVariant(1) << QVariant(2) << 1;
}

void TestSysReports::accrualsSkipLinesWithoutTheCode()
{
    QFETCH(int, kind);
    QFETCH(QVariant, account);
    QFETCH(QVariant, job);
    QFETCH(int, rows);

    addOrder(*f, {1, 1, at(2026, 3, 5), "PO-1", "R-1", 0, 1, "F"});
    addLine(*f, 1, 1, "Paper", 2, 3, account, job);
    addLine(*f, 2, 1, "Pens", 1, 4, account, job);
    TFmRepAccruals report(QDate(2026, 3, 1), QDate(2026, 3, 31), kind);
    // TOTAL_NET is the alias of sum(ol.ol_price) in the statement.
    const QStringList totals = column(report.Data(), "TOTAL_NET");
    QCOMPARE(totals.size(), rows);
    if (rows)
        QCOMPARE(totals.first().toDouble(), 10.0);
}

void TestSysReports::accrualsOnlyOrdersWithoutInvoices()
{
    // A partial order ("T") is accrued until its first invoice, just like order 2, which is marked
    // "F".
    addOrder(*f, {1, 1, at(2026, 3, 5), "PO-1", "R-1", 0, 1, "T"});
    addLine(*f, 1, 1, "Paper", 2, 3, 1, 1);
    addOrder(*f, {2, 1, at(2026, 3, 6), "PO-2", "R-2", 0, 1, "F"});
    addLine(*f, 2, 2, "Pens", 1, 4, 1, 1);

    TFmRepAccruals before(QDate(2026, 3, 1), QDate(2026, 3, 31), TFmRepAccruals::ByAccountCode);
    // Both orders share AC100: 6 + 4 = 10.
    QCOMPARE(column(before.Data(), "TOTAL_NET"), QStringList{"10"});
    // A first invoice against the first order: the order is no longer accrued.
    addInvoice(*f, 1, 1, "INV-1", QDate(2026, 3, 20), {}, 3, 0.6);
    TFmRepAccruals after(QDate(2026, 3, 1), QDate(2026, 3, 31), TFmRepAccruals::ByAccountCode);
    // After the invoice only order 2's 4 remains.
    QCOMPARE(column(after.Data(), "TOTAL_NET"), QStringList{"4"});
}

void TestSysReports::accrualsAsAt_data()
{
    // One order of 10.00 (AC100) and its invoices. Each invoice is (invoice date as
    // entered, day the row was recorded); a null invoice date leaves only the latter.
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<QVariantList>("invoices");
    QTest::addColumn<QStringList>("asAt");  // as at 31 March
    QTest::addColumn<QStringList>("today"); // the same range run without an as-at day

    // Order 1 carries a single line of 2 × 5, so the one AC100 group it can make totals 10.
    const QStringList accrued{"10"};
    const QStringList none;
    auto invoice = [](const QVariant &dated, const QDateTime &recorded) {
        return QVariant(QVariantList{dated, recorded});
    };
    const QDateTime april5 = at(2026, 4, 5, 9);

    QTest::newRow("no invoice") << at(2026, 3, 5) << QVariantList() << accrued << accrued;
    QTest::newRow("invoice dated after the day")
        << at(2026, 3, 5) << QVariantList{invoice(at(2026, 4, 2), april5)} << accrued << none;
    QTest::newRow("invoice dated the next midnight")
        << at(2026, 3, 5) << QVariantList{invoice(at(2026, 4, 1), april5)} << accrued << none;
    // The entered date wins over the later recording day: received on 31 March means invoiced as
    // at that day.
    QTest::newRow("invoice dated late on the day, recorded later")
        << at(2026, 3, 5) << QVariantList{invoice(at(2026, 3, 31, 23, 59, 59), april5)} << none
        << none;
    QTest::newRow("invoice dated before the day")
        << at(2026, 3, 5) << QVariantList{invoice(at(2026, 3, 20), at(2026, 3, 20, 9))} << none
        << none;
    QTest::newRow("invoiced before and again after")
        << at(2026, 3, 5)
        << QVariantList{invoice(at(2026, 4, 10), april5), invoice(at(2026, 3, 20), april5)} << none
        << none;
    QTest::newRow("undated invoice recorded after the day")
        << at(2026, 3, 5) << QVariantList{invoice(QVariant(), april5)} << accrued << none;
    QTest::newRow("undated invoice recorded on the day")
        << at(2026, 3, 5) << QVariantList{invoice(QVariant(), at(2026, 3, 31, 17))} << none << none;
    QTest::newRow("order started late on the day")
        << at(2026, 3, 31, 23, 59) << QVariantList() << accrued << accrued;
    // The range runs to 30 April, so today's report still accrues this order. As at 31 March it
    // had not started.
    QTest::newRow("order started after the day")
        << at(2026, 4, 1) << QVariantList() << none << accrued;
    QTest::newRow("order started after the day, invoiced since")
        << at(2026, 4, 3) << QVariantList{invoice(at(2026, 4, 4), april5)} << none << none;
}

void TestSysReports::accrualsAsAt()
{
    QFETCH(QDateTime, started);
    QFETCH(QVariantList, invoices);
    QFETCH(QStringList, asAt);
    QFETCH(QStringList, today);

    addOrder(*f, {1, 1, started, "PO-1", "R-1", 10, 1, "F"});
    addLine(*f, 1, 1, "Paper", 2, 5, 1, 1);
    // Another order, invoiced in February: in neither report.
    addOrder(*f, {2, 1, at(2026, 2, 5), "PO-2", "R-2", 4, 1, "F"});
    addLine(*f, 2, 2, "Pens", 1, 4, 1, 1);
    addInvoice(*f, 100, 2, "INV-100", QDate(2026, 2, 10), {}, 4, 0.8);
    // Invoice ids start at 1 and stay clear of the 100 used above.
    int id = 0;
    for (const QVariant &i : invoices) {
        const QVariantList dates = i.toList();
        ++id;
        // Inserted directly because addInvoice does not set i_date, the recorded day that undated
        // rows fall back on.
        exec(*f,
             "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
             "i_received_date, i_date, i_net_total, i_vat_total) "
             "values (:1, 1, 1, :2, :3, :4, 5, 1)",
             {id, QStringLiteral("INV-%1").arg(id), dates[0], dates[1]});
    }

    const QDate from(2026, 1, 1);
    const QDate to(2026, 4, 30);
    // The fourth argument makes the report as at 31 March. The same range without it gives today's
    // view.
    TFmRepAccruals asAtReport(from, to, TFmRepAccruals::ByAccountCode, QDate(2026, 3, 31));
    QCOMPARE(column(asAtReport.Data(), "TOTAL_NET"), asAt);
    TFmRepAccruals todayReport(from, to, TFmRepAccruals::ByAccountCode);
    QCOMPARE(column(todayReport.Data(), "TOTAL_NET"), today);
}

void TestSysReports::accrualsAsAtStatement()
{
    const QDate asAt(2026, 3, 31);
    for (int kind : {0, 1, 2}) {
        TFmRepAccruals report(QDate(2026, 3, 1), QDate(2026, 3, 31), kind, asAt);
        // The day is kept, and it adds a second subtitle after the range.
        QCOMPARE(report.AsAt(), asAt);
        QCOMPARE(report.Subtitles(),
                 (QStringList{"From 01/03/2026 To 31/03/2026", "As at 31/03/2026"}));
        // The day goes to the server as a value, never inside the statement's text.
        QVERIFY2(report.SQL().contains(":asat"), qPrintable(report.SQL()));
        // Neither the year nor the day may appear as literals, so the date is bound and not
        // spliced into the text.
        QVERIFY2(!report.SQL().contains("2026") && !report.SQL().contains("31"),
                 qPrintable(report.SQL()));
        // No orders are seeded, so the as-at statement must run and return nothing for each kind.
        QVERIFY(!report.Data().first());

        // The invoices of each order are reached through the order's key, never by reading
        // the whole table. How the orders themselves are read is the server's choice from
        // its statistics: on a test's few rows it may start from the lines instead of the
        // date index, so that part is not pinned here.
        fb::Statement statement(report.Transaction().database(), report.SQL());
        const QString plan = statement.plan(report.Transaction());
        QVERIFY2(plan.contains("(I INDEX (FK_INVOICES_ORDER))"), qPrintable(plan));
        QVERIFY2(!plan.contains("I NATURAL"), qPrintable(plan));
    }
    // Without the day the report is today's, its heading and statement as ever.
    TFmRepAccruals today(QDate(2026, 3, 1), QDate(2026, 3, 31), 0);
    // A null as-at day leaves one subtitle and a statement with no as-at parameter.
    QVERIFY(today.AsAt().isNull());
    QCOMPARE(today.Subtitles(), QStringList{"From 01/03/2026 To 31/03/2026"});
    QVERIFY(!today.SQL().contains(":asat"));
}

void TestSysReports::vendorReport()
{
    seedStandingOrders();
    // Another open order of Acme, started after the range.
    addOrder(*f, {7, 1, at(2026, 2, 1, 0, 0, 1), "PO-1999", "R-17", 12, 1, "T"});
    TFmVenSORep report(QDate(2026, 1, 1), QDate(2026, 1, 31), 1);
    QCOMPARE(report.Title(), QStringLiteral("Standing Order Report"));
    QCOMPARE(report.VendorName(), QStringLiteral("Acme Supplies"));
    QCOMPARE(report.Subtitles(),
             (QStringList{"Orders Raised between 01/01/2026 and 31/01/2026", "Acme Supplies"}));
    // PO-2003 is also Acme's and January's, but as an "F" order with one invoice it is left out.
    QCOMPARE(column(report.Data(), "O_ORDER_NUMBER"), (QStringList{"PO-2001", "PO-2002"}));
    compareGolden(renderedText(report, *dir), QStringLiteral("vendor.txt"));
}

void TestSysReports::vendorReportWithoutOrders()
{
    seedStandingOrders();
    // Brick's only standing order started in January. The report still names the
    // vendor, and says that there is nothing to show rather than printing bare totals.
    TFmVenSORep report(QDate(2026, 2, 1), QDate(2026, 2, 28), 2);
    QCOMPARE(report.VendorName(), QStringLiteral("Brick & Stone Ltd"));
    QCOMPARE(report.Subtitles(),
             (QStringList{"Orders Raised between 01/02/2026 and 28/02/2026", "Brick & Stone Ltd"}));
    // No rows, yet the golden text still holds a heading with the vendor's name.
    QVERIFY(!report.Data().first());
    compareGolden(renderedText(report, *dir), QStringLiteral("vendor_empty.txt"));
}

namespace {

// The reports screen as the main window shows it, closed the way it closes it.
struct Screen {
    // Made and closed the way the main window does it: FormClose runs before delete.
    Screen() : fm(new TFmReports(nullptr)) {}
    ~Screen()
    {
        fm->FormClose();
        delete fm;
    }
    // Looks a widget up by object name among the screen's children. The tests use it for the Today
    // buttons and the run buttons.
    template <typename T> T *find(const QString &name) const { return child<T>(*fm, name); }
    TFmReports *fm;
};

bool toolbarShown(QToolButton *button)
{
    // The button keeps the action it stands for in a dynamic property. A button without that
    // property or without an action counts as not shown.
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

} // namespace

void TestSysReports::screenWidgets()
{
    Screen s;
    // Captions are compared letter for letter, so any change to the texts on the screen must be
    // made in the expected texts below too.
    QCOMPARE(s.fm->Label1->text(), QStringLiteral("Tavermoss - Procurement Reports"));
    QCOMPARE(s.fm->objectName(), QStringLiteral("FmReports"));
    QVERIFY(s.fm->DmOrder());

    const std::pair<QString, QString> boxes[] = {{"gbUnInvoiced", "Un-Invoiced Purchase Orders"},
                                                 {"gbStanding", "Standing Orders Report"},
                                                 {"gbAccruals", "Accruals Report"},
                                                 {"gbByVendor", "Standing Orders By Vendor"}};
    for (const auto &[name, title] : boxes)
        QCOMPARE(s.find<QGroupBox>(name)->title(), title);

    QStringList texts;
    // Collects every label under the screen's main group box, so the expected texts may be in any
    // box and in any order.
    for (QLabel *label : s.fm->GroupBox1->findChildren<QLabel *>())
        texts << label->text();
    for (const char *text :
         {"Report gives a list of all Purchase Orders that have no Invoices raised againsted them",
          "Date ranges specify period when Purchase Orders were raised",
          "Gives a list of all Standing Purchase Orders with Order amount shown against total of "
          "all Invoices",
          "Report shows only open Standing Orders by default.", "From Date", "To Date", "&Vendor"})
        QVERIFY2(texts.contains(text), qPrintable(text));

    // Only the text with its ampersands removed is compared, so each button may put its Alt letter
    // under a different character.
    for (QPushButton *run : {s.fm->bRunUn, s.fm->LMDExplorerButton1, s.fm->LMDExplorerButton2,
                             s.fm->LMDExplorerButton3})
        // Each with an Alt letter of its own.
        QCOMPARE(QString(run->text()).remove(u'&'), QStringLiteral("Run\nReport"));
    QCOMPARE(s.fm->bRunUn->objectName(), QStringLiteral("bRunUn"));

    QCOMPARE(s.fm->bShow->text(), QStringLiteral("&Show Closed Orders as well"));
    QVERIFY(!s.fm->bShow->isChecked());
    QCOMPARE(s.fm->rAcc->text(), QStringLiteral("Summary By Acc &Code"));
    QCOMPARE(s.fm->rJob->text(), QStringLiteral("Summary by &Job Code"));
    // The "&&" pair shows a literal ampersand, and "&o" makes o the Alt letter.
    QCOMPARE(s.fm->rBoth->text(), QStringLiteral("J&ob && Acc Code"));
    QVERIFY(s.fm->rAcc->isChecked());
    // The accruals kind follows the ticked radio button: Acc gives 0, Job gives 1 and Both gives
    // 2.
    QCOMPARE(s.fm->AccrualsKind(), 0);
    s.fm->rJob->setChecked(true);
    QCOMPARE(s.fm->AccrualsKind(), 1);
    s.fm->rBoth->setChecked(true);
    QCOMPARE(s.fm->AccrualsKind(), 2);

    // Every date box starts at today, opens a calendar and has a sibling whose name is its own
    // followed by "Today".
    for (QDateEdit *date :
         {s.fm->UnFromDate, s.fm->UnToDate, s.fm->acFrom, s.fm->acTo, s.fm->ovFrom, s.fm->ovTo}) {
        QVERIFY(date->calendarPopup());
        QCOMPARE(date->date(), QDate::currentDate());
        QVERIFY(s.find<QToolButton>(date->objectName() + "Today"));
    }

    // The vendor list under its caption, in name order, nothing chosen yet.
    kit::TLookupModel *vendors = s.fm->cbVendor->lookupModel();
    // Row 0 is the fixed caption row, so the four grid rows are the caption plus the three seeded
    // vendors. Row 1 is Acme and row 3 is Cobalt.
    QCOMPARE(vendors->fixedRows(), 1);
    QCOMPARE(vendors->cell(0, 1), QStringLiteral("Vendor Name"));
    QCOMPARE(vendors->gridRowCount(), 4);
    QCOMPARE(vendors->cell(1, 1), QStringLiteral("Acme Supplies"));
    QCOMPARE(vendors->cell(3, 1), QStringLiteral("Cobalt Office"));
    // A selected key of -1 means no vendor is chosen yet.
    QCOMPARE(s.fm->cbVendor->selectedKey(), -1);
}

void TestSysReports::screenRecordCommandsStayHidden()
{
    Screen s;
    // A role that may do everything: the rights switch Add and Delete on, the screen
    // keeps them hidden.
    s.fm->ApplyPermissions(QStringLiteral("opReports"));
    for (QAction *action : {s.fm->baAdd, s.fm->baDelete, s.fm->baSave, s.fm->baCancel})
        QVERIFY2(!action->isVisible(), qPrintable(action->objectName()));
    // The toolbar buttons are judged by the actions they carry, which is what toolbarShown reads.
    for (QToolButton *button : {s.fm->bAdd, s.fm->bRemove, s.fm->bSave, s.fm->bCancel})
        QVERIFY2(!toolbarShown(button), qPrintable(button->objectName()));
    QVERIFY(toolbarShown(s.fm->bHelp));
    QVERIFY(!s.fm->FModified);
    // Nothing was edited, so closing is allowed without a question.
    QVERIFY(s.fm->FormCloseQuery());
}

void TestSysReports::screenTodayButtons()
{
    Screen s;
    for (QDateEdit *date :
         {s.fm->UnFromDate, s.fm->UnToDate, s.fm->acFrom, s.fm->acTo, s.fm->ovFrom, s.fm->ovTo}) {
        // A date far from today, so that the click visibly changes each box.
        date->setDate(QDate(2001, 2, 3));
        s.find<QToolButton>(date->objectName() + "Today")->click();
        QCOMPARE(date->date(), QDate::currentDate());
    }
}

void TestSysReports::screenRunsReportsThroughPrompt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected"); // lines the PDF holds

    // The un-invoiced and accruals runs use March. PO-3001 (9 March, no invoice) is listed as
    // un-invoiced and accrued.
    QTest::newRow("un-invoiced") << "bRunUn"
                                 << QStringList{"Un-Invoiced Purchase Orders",
                                                "From 01/03/2026 To 31/03/2026", "PO-3001"};
    // The standing run shows closed orders because bShow is ticked below, which is why PO-2004
    // appears.
    QTest::newRow("standing") << "LMDExplorerButton2"
                              << QStringList{"Standing Order Report", "Open and Closed Orders",
                                             "PO-2004"};
    // rBoth is ticked below, so the accruals run groups by job and account and prints JOB-A beside
    // AC100.
    QTest::newRow("accruals") << "LMDExplorerButton1"
                              << QStringList{"Accruals Report", "From 01/03/2026 To 31/03/2026",
                                             "JOB-A", "AC100"};
    // The vendor run uses the January range and vendor 2, whose standing order is PO-2005.
    QTest::newRow("by vendor") << "LMDExplorerButton3"
                               << QStringList{"Standing Order Report",
                                              "Orders Raised between 01/01/2026 and 31/01/2026",
                                              "Brick & Stone Ltd", "PO-2005"};
}

void TestSysReports::screenRunsReportsThroughPrompt()
{
    QFETCH(QString, button);
    QFETCH(QStringList, expected);

    seedStandingOrders();
    addOrder(*f, {8, 3, at(2026, 3, 9), "PO-3001", "R-31", 19.99, 2, "F"});
    // The line carries both codes (key 1), so it accrues under JOB-A and AC100.
    addLine(*f, 8, 8, "Stamps", 1, 19.99, 1, 1);

    Screen s;
    for (QDateEdit *from : {s.fm->UnFromDate, s.fm->acFrom})
        from->setDate(QDate(2026, 3, 1));
    for (QDateEdit *to : {s.fm->UnToDate, s.fm->acTo})
        to->setDate(QDate(2026, 3, 31));
    s.fm->ovFrom->setDate(QDate(2026, 1, 1));
    s.fm->ovTo->setDate(QDate(2026, 1, 31));
    s.fm->bShow->setChecked(true);
    s.fm->rBoth->setChecked(true);
    // selectKey reports whether the key is in the vendor list. Vendor 2 is Brick & Stone Ltd.
    QVERIFY(s.fm->cbVendor->selectKey(2));

    // The output prompt answered with "PDF file", the file named in the chooser.
    int prompts = 0;
    // Counts the prompts: each run button must ask exactly once before writing.
    kit::setDialogRunner([&prompts](QDialog &dialog) {
        ++prompts;
        return choosePdfInPrompt(dialog);
    });
    const QString pdf = dir->filePath("run.pdf");
    // The queued name answers the file chooser that follows the PDF choice.
    seam->queueFileName(pdf);
    s.find<QPushButton>(button)->click();
    QCOMPARE(prompts, 1);
    QVERIFY(QFile::exists(pdf));
    const QString text = reportText(pdf);
    for (const QString &line : expected)
        QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
}

void TestSysReports::screenAsksForVendor()
{
    Screen s;
    int prompts = 0;
    // Any prompt would be rejected, but none should open: without a vendor the button warns and
    // stops.
    kit::setDialogRunner([&prompts](QDialog &) {
        ++prompts;
        return int(QDialog::Rejected);
    });
    // The expected warning is checked both here and in cleanup, which fails the test if it was
    // never shown.
    seam->expect(MsgType::Warning, QStringLiteral("Select a Vendor"));
    s.fm->LMDExplorerButton3->click();
    QCOMPARE(prompts, 0);
    QVERIFY(seam->allExpectedShown());
}

void TestSysReports::screenAccrualsAsAtByKeyboard()
{
    // An order raised in February and invoiced on 2 March: accrued at the end of
    // February, not today. (The day typed is one every month has: the month shown
    // before it is typed may be a short one.)
    addOrder(*f, {1, 1, at(2026, 2, 5), "PO-1", "R-1", 10, 1, "F"});
    addLine(*f, 1, 1, "Paper", 2, 5, 1, 1);
    addInvoice(*f, 1, 1, "INV-1", QDate(2026, 3, 2), {}, 10, 2);

    Screen s;
    // Keyboard focus and Alt shortcuts reach only an active window, so the screen is shown and
    // waited on.
    s.fm->show();
    s.fm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.fm));
    s.fm->acFrom->setDate(QDate(2026, 2, 1));
    s.fm->acTo->setDate(QDate(2026, 2, 28));

    // Off to start with: the report is today's.
    QVERIFY(!s.fm->acAsAtOn->isChecked());
    QVERIFY(!s.fm->acAsAt->isEnabled());
    QVERIFY(s.fm->AccrualsAsAt().isNull());
    // The last month's end is offered.
    const QDate today = QDate::currentDate();
    // The offered day is the last day of the previous month: on 15 May, 1 May minus one day gives
    // 30 April.
    QCOMPARE(s.fm->acAsAt->date(), QDate(today.year(), today.month(), 1).addDays(-1));

    // Tab from the To day's Today button reaches the box.
    s.find<QToolButton>("acToToday")->setFocus(Qt::OtherFocusReason);
    // The tab order runs from the To box's Today button to the as-at tick box.
    pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.fm->acAsAtOn);
    pressKey(Qt::Key_Space);
    QVERIFY(s.fm->acAsAtOn->isChecked());
    // Ticking it goes on to the day; the day is typed.
    QCOMPARE(QApplication::focusWidget(), s.fm->acAsAt);
    // The keys fill the day, month and year sections in turn, for 28/02/2026.
    typeKeys("28022026");
    QCOMPARE(s.fm->acAsAt->date(), QDate(2026, 2, 28));
    QCOMPARE(s.fm->AccrualsAsAt(), QDate(2026, 2, 28));

    auto run = [&](const QString &pdf) {
        // PDF is chosen in the prompt and the queued name answers the chooser for each run.
        kit::setDialogRunner(choosePdfInPrompt);
        seam->queueFileName(pdf);
        s.fm->LMDExplorerButton1->setFocus(Qt::OtherFocusReason);
        // Space on the focused button clicks it, as a keyboard user would.
        pressKey(Qt::Key_Space);
        return reportText(pdf);
    };
    const QString asAt = run(dir->filePath("asat.pdf"));
    QVERIFY2(asAt.contains("As at 28/02/2026"), qPrintable(asAt));
    // As at 28 February the invoice received on 2 March does not count yet, so the order's 2 × 5
    // accrues as AC100 10.00.
    QVERIFY2(asAt.contains(QRegularExpression("AC100 +10\\.00")), qPrintable(asAt));

    // Alt+T takes it off again: today's report, the order invoiced.
    pressKey(Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(!s.fm->acAsAtOn->isChecked());
    QVERIFY(!s.fm->acAsAt->isEnabled());
    const QString now = run(dir->filePath("today.pdf"));
    QVERIFY2(!now.contains("As at"), qPrintable(now));
    // Today the order is invoiced, so AC100 has no row.
    QVERIFY2(!now.contains("AC100"), qPrintable(now));
}

void TestSysReports::commandOpensScreen()
{
    const Command *command = FindCommand(QStringLiteral("opReports"));
    QVERIFY(command);
    QVERIFY(command->factory);
    // The factory builds the screen as the command would open it. The unique pointer deletes it
    // after FormClose.
    std::unique_ptr<TFmBaseChild> screen(command->factory(nullptr, Commands()));
    QVERIFY(qobject_cast<TFmReports *>(screen.get()));
    QCOMPARE(screen->FormName(), QStringLiteral("FmReports"));
    screen->FormClose();
}

// The test class is declared in this source file, so its generated meta-object code is included
// here.
QTEST_MAIN(TestSysReports)
#include "tst_sysreports.moc"
