// The purchase order report: its data, captions and layouts, printing and the printed
// flag, and the print and reprint screen's queue.

#include "admin/dSetup.h"
#include "fb/Transaction.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/GridModel.h"
#include "orders/PrintHistory.h"
#include "orders/dReprintOrder.h"
#include "orders/fRepPO.h"
#include "orders/fReprintOrder.h"
#include "report/ReportDesigner.h"
#include "report/ReportOutput.h"
#include "report/ReportPreview.h"
#include "support/DmFixture.h"
#include "support/ExpectedText.h"
#include "support/PdfText.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using kit::MsgButton;
using kit::MsgType;
using kit::report::ReportDevice;

namespace {

void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    // Firebird's update or insert matching s_name replaces an existing row with the same key.
    // Calling it twice for one key leaves one row holding the second text.
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// Vendor 1 "Acme Supplies" with a three-line address; user 1 (Super) has no site, user
// 2 belongs to site 1.
void addReferenceData(DmFixture &f)
{
    // The address lines are separated by CRLF, and the report checks look for each line on its
    // own.
    exec(f, "insert into vendors (v_id, v_name, v_address) values (1, 'Acme Supplies', ?)",
         {QString("1 Mill Lane\r\nLittle Town\r\nLT1 2AB")});
    exec(f,
         "insert into sites (s_id, s_name, s_contact_name, s_contact_phone, s_contact_address) "
         "values (1, 'North', 'Nora North', '0111 222', ?)",
         {QString("North Depot\r\nHigh Street\r\nNorthtown")});
    exec(f,
         "insert into users (u_id, u_user_name, u_name, u_site_id) values (2, 'nora', 'Nora', 1)");
    // These setup values are the address and contact printed for an order whose creator has no
    // site: user 1 here.
    setSetting(f, "OrderAddress", "Head Office\r\nMain Road\r\nCapital City");
    setSetting(f, "ContactName", "Harry Head");
    setSetting(f, "ContactPhone", "0999 000");
}

// By default an order is authorised and unprinted ("T", "F"), which puts it on the reprint
// screen's "Unprinted Order" list. Every order gets the same fixed order date.
void addOrder(DmFixture &f, int id, const QString &number, int creator, const QVariant &total = 0.0,
              const QString &authorised = "T", const QString &printed = "F")
{
    exec(
        f,
        "insert into orders (o_id, o_vendor_id, o_order_number, o_vendor_ref, o_order_date, "
        "o_total_amt, o_user_id, o_authorised, o_printed) values (?, 1, ?, 'REF-9', ?, ?, ?, ?, ?)",
        {id, number, QDateTime(QDate(2026, 3, 14), QTime(10, 30)), total, creator, authorised,
         printed});
}

void addLine(DmFixture &f, int id, int order, const QString &desc, double unit, double qty)
{
    // Each line's price is unit × quantity, for example 1.2345 × 20 = 24.69. Its item code is
    // "CODE-" followed by the line id.
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, "
         "ol_unit_price, ol_quantity, ol_price) values (?, ?, ?, ?, ?, ?, ?)",
         {id, order, desc, QString("CODE-%1").arg(id), unit, qty, unit * qty});
}

QString renderedText(int orderId, fb::Transaction &tr, const QTemporaryDir &dir)
{
    // Each order id gets its own PDF in the folder. Rendering the same id again writes over that
    // file.
    const QString file = dir.filePath(QString("order%1.pdf").arg(orderId));
    TFmRepPO report;
    // Prepare reads the order through the given transaction, so the report sees that transaction's
    // view of the data.
    report.Prepare(orderId, tr);
    report.PrintToPdf(file);
    return pdfText(file);
}

// Points the application printer at a PDF file, so "the printer" prints there.
void printToFile(const QString &file)
{
    // This is the application-wide printer, so the setting carries over to every later print in
    // the same test.
    QPrinter &printer = kit::report::applicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
}

// The rows of a grid, all fetched (a grid fetches as it is scrolled).
QAbstractItemModel *fetched(QAbstractItemView *grid)
{
    // Loops until nothing more can be fetched and returns the model, whose rowCount and index then
    // cover every row.
    QAbstractItemModel *model = grid->model();
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model;
}

// The copies recorded for an order: "copy how where", oldest first.
QStringList copiesOf(DmFixture &f, int orderId)
{
    // The history is read through a transaction scope of its own, not the test's.
    QStringList copies;
    fb::TransactionScope scope(f.database.db());
    for (const TPrintHistoryEntry &e : PrintHistory(f.database.db(), scope.transaction(), orderId))
        copies << QString("%1 %2 %3").arg(e.Copy).arg(e.How, e.Where);
    return copies;
}

void storeLayout(DmFixture &f, const QByteArray &json)
{
    // Each call inserts a new row under "Purchase Order"; it does not replace an existing one.
    exec(f, "insert into reports (report_name, template) values ('Purchase Order', ?)", {json});
}

} // namespace

class TestOrderReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressAndCaptions_data();
    void addressAndCaptions();
    void builtInLayoutText();
    void longAndEmptyOrders();
    void storedLayout();
    void printerMarksPrinted();
    void laterCopiesAreStamped();
    void failedPrintIsNotRecorded();
    void storedLayoutWithoutTheStamp();
    void designerSavesLayout();
    void reprintQueueOrder();
    void reprintAnswers_data();
    void reprintAnswers();
    void printTickSaved();
    void printTickWritesOnlyTheFlag_data();
    void printTickWritesOnlyTheFlag();
    void cancelledPrintEndsTheRun();
    void missingOrderIsNotPrinted();
    void printRunNeedsTheModifyRight_data();
    void printRunNeedsTheModifyRight();
    void clickedOrderShowsItsLines();
    void vendorReadsAsTextAndStaysFixed();

private:
    // Set up in init and checked in cleanup, as in the authorisation tests. Some tests also queue
    // a file name on it for a save dialog.
    std::unique_ptr<ScriptedSeam> FSeam;
};

void TestOrderReport::initTestCase()
{
    // Amounts are formatted by the regional settings; the expected texts use plain C ones.
    qputenv("LC_ALL", "C.UTF-8");
}

void TestOrderReport::init()
{
    FSeam = std::make_unique<ScriptedSeam>();
    kit::Seam::install(FSeam.get());
}

void TestOrderReport::cleanup()
{
    // The dialog runner is reset before anything else, so a runner lambda capturing a finished
    // test's locals is never called again.
    kit::setDialogRunner({});
    kit::Seam::install(nullptr);
    QVERIFY(FSeam->allExpectedShown());
    FSeam.reset();
}

void TestOrderReport::addressAndCaptions_data()
{
    // Creator 1 has no site; creator 2 belongs to site 1, whose address and contact replace the
    // setup ones.
    QTest::addColumn<int>("creator");
    QTest::addColumn<QString>("taxText"); // empty: no setup row
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // No site, so the setup address and contact are printed. TaxText "0" gives "Plus VAT". Without
    // UnitDecimals the unit price 1.2345 prints as 1.23 and the total as 24.69.
    QTest::newRow("no site: setup address, VAT")
        << 1 << "0"
        << "" << QStringList{"Head Office",     "Main Road", "Capital City", "Contact: Harry Head",
                             "Phone: 0999 000", "Plus VAT",  "1.23",         "24.69"}
        << QStringList{"North Depot", "Plus Tax"};
    // Creator 2's site address and contact replace the setup ones, and TaxText "1" gives "Plus
    // Tax".
    QTest::newRow("site address, Tax")
        << 2 << "1"
        << "2" << QStringList{"North Depot",         "High Street",     "Northtown",
                              "Contact: Nora North", "Phone: 0111 222", "Plus Tax"}
        << QStringList{"Head Office", "Harry Head", "Plus VAT"};
    // With no TaxText row the caption is "Plus VAT", as for "0". Three unit decimals give 1.235
    // and a total of 24.690, and the stored 1.2345 never appears.
    QTest::newRow("no tax setting, three decimals")
        << 1 << ""
        << "3" << QStringList{"Plus VAT", "1.235", "24.690"} << QStringList{"1.2345"};
}

void TestOrderReport::addressAndCaptions()
{
    QFETCH(int, creator);
    QFETCH(QString, taxText);
    QFETCH(QString, decimals);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    DmFixture f;
    addReferenceData(f);
    // An empty string in a data column means that setup row is not written.
    if (!taxText.isEmpty())
        setSetting(f, "TaxText", taxText);
    if (!decimals.isEmpty())
        setSetting(f, "UnitDecimals", decimals);
    addOrder(f, 7, "PO10007", creator, 24.69);
    addLine(f, 1, 7, "Widgets", 1.2345, 20);
    QTemporaryDir dir;
    // The report reads through a transaction on the application's database connection, DM->DB.
    fb::TransactionScope scope(DM->DB);
    const QString text = renderedText(7, scope.transaction(), dir);
    for (const QString &s : present)
        QVERIFY2(text.contains(s), qPrintable(s + " missing in:\n" + text));
    for (const QString &s : absent)
        QVERIFY2(!text.contains(s), qPrintable(s + " present in:\n" + text));
    // The stored unit price is not changed by printing it.
    QCOMPARE(value(f, "select ol_unit_price from order_lines where ol_id = 1").toDouble(), 1.2345);
}

void TestOrderReport::builtInLayoutText()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1, 1268.5);
    // The lines sum to 250 + 18.5 + 1000 = 1268.5, matching the order total given.
    addLine(f, 1, 7, "Steel brackets, galvanised", 2.5, 100);
    addLine(f, 2, 7, "Delivery", 18.5, 1);
    // A description with a line break checks that multi-line text is laid out in the golden
    // output.
    addLine(f, 3, 7, "Bolts M8\nboxes of fifty", 1000, 1);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    // Lines containing a time (hh:mm) are dropped because they change with each run; everything
    // else must match the golden text exactly.
    const QString text =
        withoutLinesMatching(renderedText(7, scope.transaction(), dir), "\\d\\d:\\d\\d");
    compareWithExpected(text, TAVERMOSS_TEST_SOURCE "/ui/orders/golden/purchase_order.txt");
}

void TestOrderReport::longAndEmptyOrders()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 1, "PO-LONG", 1);
    // Sixty lines of twelve repeated words each are enough to spread the order over several pages.
    for (int i = 1; i <= 60; ++i)
        addLine(f, i, 1,
                QString("Line %1 ").arg(i, 3, 10, QChar('0')) + QString("word ").repeated(12), 1,
                i);
    QStringList tall;
    for (int i = 1; i <= 150; ++i)
        tall << QString("Tall row %1").arg(i);
    // One line holding 150 text rows is taller than a single page.
    addLine(f, 100, 1, tall.join("\n"), 5, 1);
    // PO-EMPTY has no lines and a NULL total.
    addOrder(f, 2, "PO-EMPTY", 1, QVariant());
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    {
        TFmRepPO report;
        report.Prepare(1, scope.transaction());
        const QString file = dir.filePath("long.pdf");
        const int pages = report.PrintToPdf(file);
        // At least four pages are expected from the long lines and the tall row together.
        QVERIFY(pages >= 4);
        // The page count PrintToPdf returns must equal the pages actually in the PDF.
        QCOMPARE(pdfPageCount(file), pages);
        const QString text = pdfText(file);
        QVERIFY(text.contains(QString("Page 1 of %1").arg(pages)));
        // The "Page n of m" footer uses the final count, on the first page as on the last.
        QVERIFY(text.contains(QString("Page %1 of %1").arg(pages)));
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(text.count(QString("Line %1 ").arg(i, 3, 10, QChar('0'))), 1);
        for (int i = 1; i <= 150; ++i)
            QVERIFY2(text.contains(QRegularExpression(QString("Tall row %1\\b").arg(i))),
                     qPrintable(QString::number(i)));
        // The column heading starts every page of lines.
        QCOMPARE(text.count("Item Description"), pages);
    }
    {
        TFmRepPO report;
        report.Prepare(2, scope.transaction());
        const QString file = dir.filePath("empty.pdf");
        // An order with no lines and a NULL total still prints one page, with its number and tax
        // caption.
        QCOMPARE(report.PrintToPdf(file), 1);
        const QString text = pdfText(file);
        QVERIFY(text.contains("PO-EMPTY"));
        QVERIFY(text.contains("Plus VAT"));
    }
}

void TestOrderReport::storedLayout()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);

    // The layout is a copy of the built-in one with only the first element of the first band
    // changed, which holds the report's title text.
    kit::report::ReportLayout ours = TFmRepPO::BuiltInLayout();
    ours.bands[0].elements[0].text = "Order From Us";
    storeLayout(f, ours.toJson());
    QString text = renderedText(7, scope.transaction(), dir);
    QVERIFY(text.contains("Order From Us"));
    // A stored layout replaces the built-in one as a whole, so the built-in title does not print.
    QVERIFY(!text.contains("Purchase Order"));

    // A layout that cannot be read stops the report with the engine's message.
    exec(f, "update reports set template = ? where report_name = 'Purchase Order'",
         {QByteArray("{ not a layout")});
    {
        TFmRepPO report;
        // Prepare reads the stored layout and throws ReportError when it cannot be parsed.
        QVERIFY_THROWS_EXCEPTION(kit::report::ReportError, report.Prepare(7, scope.transaction()));
    }

    // After the reset the built-in layout prints again.
    exec(f, "delete from reports where report_name = 'Purchase Order'");
    text = renderedText(7, scope.transaction(), dir);
    QVERIFY(text.contains("Purchase Order"));
}

void TestOrderReport::printerMarksPrinted()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    // The preview marks nothing.
    int previews = 0;
    // The runner stands in for running each dialog. Here it counts the previews and rejects them
    // without showing anything.
    kit::setDialogRunner([&](QDialog &) {
        ++previews;
        return int(QDialog::Rejected);
    });
    // Sent to the screen, the report reports the preview as its device and marks nothing.
    QCOMPARE(PrintOrderReport(7, scope.transaction(), true), ReportDevice::Preview);
    QCOMPARE(previews, 1);
    kit::setDialogRunner({});

    printToFile(dir.filePath("printer.pdf"));
    // Sent to the printer, which now writes the PDF, the report reports the printer and marks the
    // order.
    QCOMPARE(PrintOrderReport(7, scope.transaction(), false), ReportDevice::Printer);
    QVERIFY(pdfText(dir.filePath("printer.pdf")).contains("PO10007"));
    // Written in the caller's transaction, not committed there.
    QCOMPARE(value(f, "select o_printed from orders where o_id = 7").toString(), QString("F"));
    // Committing the test's scope makes the flag and date visible to the fixture.
    scope.commit();
    QCOMPARE(value(f, "select o_printed from orders where o_id = 7").toString(), QString("T"));
    // The printed date falls no earlier than one second before the print began.
    QVERIFY(value(f, "select o_printed_date from orders where o_id = 7").toDateTime() >= before);
}

// The first print is the original; every later one, on paper or as a PDF saved from the
// preview, says on its page which copy it is. Looking at the preview prints nothing.
void TestOrderReport::laterCopiesAreStamped()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);

    const QString first = dir.filePath("first.pdf");
    printToFile(first);
    QCOMPARE(PrintOrderReport(7, scope.transaction(), false), ReportDevice::Printer);
    QVERIFY(pdfText(first).contains("PO10007"));
    // The first print carries no "COPY" text at all.
    QVERIFY2(!pdfText(first).contains("COPY"), qPrintable(pdfText(first)));

    const QString second = dir.filePath("second.pdf");
    printToFile(second);
    QCOMPARE(PrintOrderReport(7, scope.transaction(), false), ReportDevice::Printer);
    // The second print to the printer is stamped "COPY 2".
    QVERIFY2(pdfText(second).contains("COPY 2"), qPrintable(pdfText(second)));

    // From the preview: shown without a stamp, saved as a PDF with the next one.
    const QString saved = dir.filePath("saved.pdf");
    int shown = 0;
    // Dialogs that are not a report preview are rejected untouched. Only the second preview saves
    // a PDF, with the file name queued on the seam answering the save dialog.
    kit::setDialogRunner([&](QDialog &dialog) {
        auto *preview = qobject_cast<kit::report::ReportPreview *>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        ++shown;
        if (shown == 2) {
            FSeam->queueFileName(saved);
            preview->saveAsPdf();
        }
        return int(QDialog::Rejected);
    });
    QCOMPARE(PrintOrderReport(7, scope.transaction(), true), ReportDevice::Preview);
    // Showing the first preview recorded nothing, so there are still two copies.
    QCOMPARE(copiesOf(f, 7).size(), 2);
    QCOMPARE(PrintOrderReport(7, scope.transaction(), true), ReportDevice::Preview);
    kit::setDialogRunner({});
    QVERIFY2(pdfText(saved).contains("COPY 3"), qPrintable(pdfText(saved)));

    // Recorded at once, whatever becomes of the screen's transaction.
    scope.transaction().rollback();
    // The copies are listed oldest first, and the file path is recorded with native separators.
    QCOMPARE(copiesOf(f, 7), (QStringList{"1 Printer " + QDir::toNativeSeparators(first),
                                          "2 Printer " + QDir::toNativeSeparators(second),
                                          "3 PDF " + QDir::toNativeSeparators(saved)}));
}

void TestOrderReport::failedPrintIsNotRecorded()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    // The folder does not exist, so writing the PDF fails, and PrintOrderReport throws Failure.
    printToFile(dir.filePath("no such folder/order.pdf"));
    QVERIFY_THROWS_EXCEPTION(Failure, PrintOrderReport(7, scope.transaction(), false));
    // A print that fails is not recorded.
    QCOMPARE(copiesOf(f, 7), QStringList{});

    // The next print that is made is the original.
    const QString file = dir.filePath("order.pdf");
    printToFile(file);
    QCOMPARE(PrintOrderReport(7, scope.transaction(), false), ReportDevice::Printer);
    QVERIFY(!pdfText(file).contains("COPY"));
    // Because the failed attempt was not counted, this print is copy 1 and carries no stamp.
    QCOMPARE(copiesOf(f, 7), QStringList{"1 Printer " + QDir::toNativeSeparators(file)});
}

// A layout stored before copies were stamped gets the stamp in its page header when it
// runs; the stored layout itself is not changed.
void TestOrderReport::storedLayoutWithoutTheStamp()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 7, "PO10007", 1);
    kit::report::ReportLayout older = TFmRepPO::BuiltInLayout();
    // Every COPY_STAMP element is removed from every band, the field name compared
    // case-insensitively, to imitate a layout saved before stamping.
    for (kit::report::Band &band : older.bands)
        std::erase_if(band.elements, [](const kit::report::Element &e) {
            return e.field.compare("COPY_STAMP", Qt::CaseInsensitive) == 0;
        });
    // Confirms the built-in layout had a stamp element to remove.
    QVERIFY(older != TFmRepPO::BuiltInLayout());
    older.bands[0].elements[0].text = "Order From Us";
    const QByteArray json = older.toJson();
    storeLayout(f, json);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    for (const QString name : {"first.pdf", "second.pdf"}) {
        printToFile(dir.filePath(name));
        QCOMPARE(PrintOrderReport(7, scope.transaction(), false), ReportDevice::Printer);
    }
    // The stored layout is the one that prints, as its title shows.
    QVERIFY(pdfText(dir.filePath("first.pdf")).contains("Order From Us"));
    QVERIFY(!pdfText(dir.filePath("first.pdf")).contains("COPY"));
    // The stamp is added when the report runs, so the second print still reads "COPY 2".
    QVERIFY2(pdfText(dir.filePath("second.pdf")).contains("COPY 2"),
             qPrintable(pdfText(dir.filePath("second.pdf"))));
    // The stored layout must match the bytes written, compared as a binary blob.
    QCOMPARE(count(f,
                   "select count(*) from reports where report_name = 'Purchase Order' and "
                   "template = cast(? as blob sub_type binary)",
                   {json}),
             1);
}

void TestOrderReport::designerSavesLayout()
{
    DmFixture f;
    addReferenceData(f);
    QTemporaryDir dir;
    fb::TransactionScope scope(DM->DB);
    // With no orders the designer opens on an empty order.
    QString caption;
    // This runner only records the designer's window title and rejects, so nothing is saved.
    kit::setDialogRunner([&](QDialog &dialog) {
        caption = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    DesignOrderReport(scope.transaction());
    QCOMPARE(caption, QString("Purchase Order Report Designer"));
    // Closing the designer without saving stores no layout row.
    QCOMPARE(count(f, "select count(*) from reports"), 0);

    // A user retitles the order and saves: stored under "Purchase Order" and committed.
    addOrder(f, 7, "PO10007", 1);
    bool committedWhileOpen = false;
    // The runner picks the element named "title" in the designer's outline, types the new text,
    // and presses Return to apply it before saving.
    kit::setDialogRunner([&](QDialog &dialog) {
        auto &designer = dynamic_cast<kit::report::ReportDesigner &>(dialog);
        auto *outline = designer.findChild<QTreeWidget *>("elementList");
        const QList<QTreeWidgetItem *> found = outline->findItems(
            "title", Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
        // qFatal ends the whole test run, since without the element nothing after this could be
        // checked.
        if (found.isEmpty())
            qFatal("no title element in the designer");
        outline->setCurrentItem(found.first());
        auto *text = designer.findChild<QLineEdit *>("propText");
        text->setFocus();
        text->selectAll();
        QTest::keyClicks(text, "Our Order Form");
        QTest::keyClick(text, Qt::Key_Return);
        if (!designer.save())
            return int(QDialog::Rejected);
        // The count is taken while the dialog is still open, through the fixture's own connection.
        committedWhileOpen =
            count(f, "select count(*) from reports where report_name = 'Purchase Order'") == 1;
        return int(QDialog::Accepted);
    });
    DesignOrderReport(scope.transaction());
    kit::setDialogRunner({});
    // Committed when Save reports success, not later when the report is freed:
    // another workstation sees it while the designer is still open.
    QVERIFY(committedWhileOpen);
    QCOMPARE(count(f, "select count(*) from reports where report_name = 'Purchase Order'"), 1);
    QString text = renderedText(7, scope.transaction(), dir);
    QVERIFY2(text.contains("Our Order Form"), qPrintable(text));
    QVERIFY(text.contains("PO10007"));

    // Saving again updates the one row; the reset brings the built-in layout back.
    kit::setDialogRunner([](QDialog &dialog) {
        // Saving again and accepting when save() succeeds, rejecting otherwise.
        return dynamic_cast<kit::report::ReportDesigner &>(dialog).save() ? 1 : 0;
    });
    DesignOrderReport(scope.transaction());
    kit::setDialogRunner({});
    // A second save updates the existing row instead of adding one.
    QCOMPARE(count(f, "select count(*) from reports"), 1);
    {
        TDmSetup setup;
        // The reset, run on the setup data module, deletes the stored layout.
        setup.ResetOrderReport();
    }
    QCOMPARE(count(f, "select count(*) from reports"), 0);
    // With no stored row left, the built-in title prints again.
    text = renderedText(7, scope.transaction(), dir);
    QVERIFY(text.contains("Purchase Order"));
    QVERIFY(!text.contains("Our Order Form"));
}

void TestOrderReport::reprintQueueOrder()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1);
    addOrder(f, 3, "PO10003", 1);
    addOrder(f, 10, "PO10010", 1);
    // Order id 9 has the longest number. In plain text order PO100009 would sort before PO10002.
    addOrder(f, 9, "PO100009", 1);
    QList<qint64> printed;
    // The stub records each id printed and reports success. It fails the run at once if the screen
    // asks for a preview.
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &, bool toScreen) {
        if (toScreen)
            qFatal("the reprint screen prints to the printer");
        printed << id;
        return true;
    };
    TFmRePrintOrder screen(nullptr);
    QCOMPARE(screen.lbSelect->currentText(), QString("Unprinted Order"));
    // Queued in the order 10002, 100009, 10010, 10003; the queue sorts them by number.
    const QMap<QString, int> rowOf = [&] {
        QMap<QString, int> rows;
        for (int r = 0; r < fetched(screen.gPOs)->rowCount(); ++r)
            rows[fetched(screen.gPOs)->index(r, 0).data().toString()] = r;
        return rows;
    }();
    QCOMPARE(rowOf.size(), 4);
    // With no grid row selected, the popup leaves "Add to queue" disabled.
    screen.pmViewPopup();
    QVERIFY(!screen.AddPOtoReprintQueue1->isEnabled());
    // The orders are queued one at a time in a mixed order, each selected as the only row.
    for (const QString number : {"PO10002", "PO100009", "PO10010", "PO10003"}) {
        screen.gPOs->selectionModel()->select(fetched(screen.gPOs)->index(rowOf[number], 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        screen.pmViewPopup();
        QVERIFY(screen.AddPOtoReprintQueue1->isEnabled());
        screen.AddPOtoReprintQueue1Click();
    }
    QStringList queued;
    for (const TPORef &ref : screen.Queue())
        queued << ref.OrderNumber;
    // The queue is kept sorted: PO100009, longest, comes last.
    QCOMPARE(queued, (QStringList{"PO10002", "PO10003", "PO10010", "PO100009"}));

    // The question after a run is answered No.
    FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?",
                  MsgButton::No);
    screen.ToolbarButton971Click();
    // The run prints from the end of the queue back to the start: ids 9, 10, 3, 2.
    QCOMPARE(printed, (QList<qint64>{9, 10, 3, 2}));
    // After No the queue keeps all four orders.
    QCOMPARE(screen.lbPOQ->count(), 4); // kept after No
    screen.lbPOQ->item(1)->setSelected(true);
    // The popup enables "Remove" only once a queue item is selected.
    screen.pmQPopup();
    QVERIFY(screen.RemovefromQueue1->isEnabled());
    screen.RemovefromQueue1Click();
    QCOMPARE(screen.lbPOQ->count(), 3);
    screen.ClearReprintQueue1Click();
    screen.pmQPopup();
    // With the queue cleared, the popup disables "Clear".
    QVERIFY(!screen.ClearReprintQueue1->isEnabled());
    screen.bCancelClick();
    screen.FormClose();
}

void TestOrderReport::reprintAnswers_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("cancelAfter");
    QTest::addColumn<QString>("flagInDatabase");
    QTest::addColumn<int>("listedAfter");
    // Yes marks the three orders as printed at once, and all three leave the unprinted list.
    QTest::newRow("yes saves") << MsgButton::Yes << false << "T" << 0;
    // No followed by Cancel leaves the flags "F" and the dates NULL, and all three stay listed.
    QTest::newRow("no, then cancel") << MsgButton::No << true << "F" << 3;
    // No followed by Save still writes the printed flags and dates.
    QTest::newRow("no, then save") << MsgButton::No << false << "T" << 0;
}

// Printed to the printer for real: the flag and date follow the answer to the question.
void TestOrderReport::reprintAnswers()
{
    QFETCH(MsgButton, answer);
    QFETCH(bool, cancelAfter);
    QFETCH(QString, flagInDatabase);
    QFETCH(int, listedAfter);
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1);
    addOrder(f, 3, "PO10003", 1);
    // The slash makes this number one that cannot be used in a file name as it is.
    addOrder(f, 4, "PO/10004", 1);
    QTemporaryDir dir;
    printToFile(dir.filePath("run.pdf"));
    // The orders go through the real report to the printer, which writes PDF files.
    DM->OrderPrinter = [](qint64 id, fb::Transaction &tr, bool toScreen) {
        return PrintOrderReport(int(id), tr, toScreen) == ReportDevice::Printer;
    };
    TFmRePrintOrder screen(nullptr);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 3);
    screen.gPOs->selectAll();
    screen.AddPOtoReprintQueue1Click();
    // The answer comes from the data row.
    FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?", answer);
    screen.ToolbarButton971Click();
    // The printer writes a file: the first order printed (the last in the queue) keeps
    // the file, the others get files of their own beside it, their numbers made safe
    // for a file name, so none replaces another. The queue is in number order, the
    // prefix first: PO10002, PO10003, PO/10004.
    QVERIFY(pdfText(dir.filePath("run.pdf")).contains("PO/10004"));
    QVERIFY(pdfText(dir.filePath("run-PO10002.pdf")).contains("PO10002"));
    QVERIFY(pdfText(dir.filePath("run-PO10003.pdf")).contains("PO10003"));
    // After the run the printer's file name is back to run.pdf, as the test set it.
    QCOMPARE(kit::report::applicationPrinter().outputFileName(), dir.filePath("run.pdf"));
    if (answer == MsgButton::Yes) {
        // Yes empties the queue and leaves nothing for Save to do.
        QCOMPARE(screen.lbPOQ->count(), 0);
        QVERIFY(!screen.bSave->isEnabled());
    } else {
        QCOMPARE(screen.lbPOQ->count(), 3);
        QVERIFY(screen.bSave->isEnabled());
        if (cancelAfter)
            screen.bCancelClick();
        else
            screen.bSaveClick();
    }
    QCOMPARE(count(f, "select count(*) from orders where o_printed = ?", {flagInDatabase}), 3);
    // The printed dates are NULL only when the flags stayed "F".
    QCOMPARE(count(f, "select count(*) from orders where o_printed_date is null"),
             flagInDatabase == "F" ? 3 : 0);
    // The rows still listed are those the unprinted list shows after the answer.
    QCOMPARE(fetched(screen.gPOs)->rowCount(), listedAfter);
    screen.FormClose();
}

void TestOrderReport::printTickSaved()
{
    DmFixture f;
    addReferenceData(f);
    // Order 2 is already printed, and order 3 is unauthorised, so the unprinted list starts empty.
    addOrder(f, 2, "PO10002", 1, 0.0, "T", "T");
    addOrder(f, 3, "PO10003", 1, 0.0, "F", "F"); // never listed: not authorised
    TFmRePrintOrder screen(nullptr);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 0);
    // Index 1 of lbSelect lists every authorised order, printed or not.
    screen.lbSelect->setCurrentIndex(1);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 1);
    // Column 1 holds the printed tick, which starts checked for order 2.
    const QModelIndex tick = fetched(screen.gPOs)->index(0, 1);
    QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Unticking changes the grid only and enables Save; the database sees it only on Save.
    QVERIFY(fetched(screen.gPOs)->setData(tick, int(Qt::Unchecked), Qt::CheckStateRole));
    QVERIFY(screen.bSave->isEnabled());
    screen.bSaveClick();
    QCOMPARE(value(f, "select o_printed from orders where o_id = 2").toString(), QString("F"));
    // Back on the unprinted list, order 2 now appears.
    screen.lbSelect->setCurrentIndex(0);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 1);

    // Ticked by hand, then printed before saving: the print's date survives the save.
    QVERIFY(fetched(screen.gPOs)
                ->setData(fetched(screen.gPOs)->index(0, 1), int(Qt::Checked), Qt::CheckStateRole));
    QTemporaryDir dir;
    printToFile(dir.filePath("ticked.pdf"));
    DM->OrderPrinter = [](qint64 id, fb::Transaction &tr, bool toScreen) {
        return PrintOrderReport(int(id), tr, toScreen) == ReportDevice::Printer;
    };
    screen.gPOs->selectAll();
    screen.AddPOtoReprintQueue1Click();
    FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?",
                  MsgButton::Yes);
    screen.ToolbarButton971Click();
    // After the run answered Yes, the flag is "T" and the run's printed date is still there.
    QCOMPARE(value(f, "select o_printed from orders where o_id = 2").toString(), QString("T"));
    QVERIFY(!value(f, "select o_printed_date from orders where o_id = 2").isNull());
    screen.FormClose();
}

void TestOrderReport::printTickWritesOnlyTheFlag_data()
{
    QTest::addColumn<QString>("before");  // "invoiced": another workstation invoices the order;
                                          // "run": a print run of it answered No
    QTest::addColumn<QString>("printed"); // the flag stored at the start
    QTest::addColumn<QString>("tick");    // what the user sets in the grid
    QTest::addColumn<QString>("kept");    // a condition on the order's other columns
    // The order is printed ("T") and the user unticks it. Meanwhile another workstation invoices
    // it, and that invoice must survive.
    QTest::newRow("invoiced elsewhere, untick")
        << "invoiced"
        << "T"
        << "F"
        << "o_invoiced = 'T' and o_date_invoice is not null";
    // The same, with an unprinted order the user ticks.
    QTest::newRow("invoiced elsewhere, tick") << "invoiced"
                                              << "F"
                                              << "T"
                                              << "o_invoiced = 'T' and o_date_invoice is not null";
    // A run answered No writes the printed date but leaves the flag. The user then ticks the flag,
    // and the date must survive.
    QTest::newRow("run answered No, tick") << "run"
                                           << "F"
                                           << "T"
                                           << "o_printed_date is not null";
}

// Both workstations list order 2 on "all authorised" orders; what happens to it
// meanwhile survives the tick's Save.
void TestOrderReport::printTickWritesOnlyTheFlag()
{
    QFETCH(QString, before);
    QFETCH(QString, printed);
    QFETCH(QString, tick);
    QFETCH(QString, kept);
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1, 0.0, "T", printed);
    QTemporaryDir dir;
    printToFile(dir.filePath("run.pdf"));
    DM->OrderPrinter = [](qint64 id, fb::Transaction &tr, bool toScreen) {
        return PrintOrderReport(int(id), tr, toScreen) == ReportDevice::Printer;
    };
    TFmRePrintOrder screen(nullptr);
    // The "all authorised" list keeps the order listed whether or not it is printed.
    screen.lbSelect->setCurrentIndex(1);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 1);
    if (before == "invoiced") {
        // This commits on the fixture's connection after the screen has loaded the order.
        exec(f, "update orders set o_invoiced = 'T', o_date_invoice = current_timestamp "
                "where o_id = 2");
    } else {
        // The print run with No goes through the real report into run.pdf.
        screen.gPOs->selectAll();
        screen.AddPOtoReprintQueue1Click();
        FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?",
                      MsgButton::No);
        screen.ToolbarButton971Click();
    }
    QVERIFY(fetched(screen.gPOs)
                ->setData(fetched(screen.gPOs)->index(0, 1),
                          int(tick == "T" ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole));
    // Saved through the screen's save action rather than the button's slot.
    screen.baSave->trigger();
    // The flag becomes exactly what was ticked.
    QCOMPARE(value(f, "select o_printed from orders where o_id = 2").toString(), tick);
    // The other workstation's columns, or the run's printed date, are still there after the Save.
    QCOMPARE(count(f, "select count(*) from orders where o_id = 2 and " + kept), 1);
    screen.FormClose();
}

// The user cancels the print dialog for the second order of the run: the run stops
// there, that order and those after it stay unmarked, and no question is asked.
void TestOrderReport::cancelledPrintEndsTheRun()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1);
    addOrder(f, 3, "PO10003", 1);
    addOrder(f, 4, "PO10004", 1);
    QList<qint64> asked;
    // The stub succeeds for the first order asked and fails from the second on, as if that print
    // dialog were cancelled.
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &, bool) {
        asked << id;
        return asked.size() < 2;
    };
    TFmRePrintOrder screen(nullptr);
    QAbstractItemModel *model = fetched(screen.gPOs);
    QCOMPARE(model->rowCount(), 3);
    screen.gPOs->selectAll();
    screen.AddPOtoReprintQueue1Click();
    screen.ToolbarButton971Click();
    // Order 4 is printed first, from the end of the queue. Order 3 is cancelled, and order 2 is
    // never asked.
    QCOMPARE(asked, (QList<qint64>{4, 3}));
    // Save writes the printed flag for order 4 alone.
    screen.bSaveClick();
    QCOMPARE(count(f, "select count(*) from orders where o_printed = 'T'"), 1);
    QCOMPARE(value(f, "select o_printed from orders where o_id = 4").toString(), QString("T"));
    screen.FormClose();
}

// An order deleted on another workstation while it waited in the queue: refused by
// its number, the others print, and no blank order row appears in its place.
void TestOrderReport::missingOrderIsNotPrinted()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1);
    addOrder(f, 3, "PO10003", 1);
    QList<qint64> printed;
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &tr, bool toScreen) {
        printed << id;
        return PrintOrderReport(int(id), tr, toScreen) == ReportDevice::Printer;
    };
    QTemporaryDir dir;
    printToFile(dir.filePath("run.pdf"));
    TFmRePrintOrder screen(nullptr);
    QCOMPARE(fetched(screen.gPOs)->rowCount(), 2);
    screen.gPOs->selectAll();
    screen.AddPOtoReprintQueue1Click();
    QCOMPARE(screen.lbPOQ->count(), 2);
    // The order is deleted after it was queued, as if by another workstation.
    exec(f, "delete from orders where o_id = 3");
    // The error names the missing order by its number and comes before the run's question.
    FSeam->expect(MsgType::Error,
                  "Purchase order PO10003 is no longer in the database: another "
                  "workstation deleted it after it was queued. It was not printed.");
    FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?",
                  MsgButton::Yes);
    screen.ToolbarButton971Click();
    // The printer is never called for order 3.
    QCOMPARE(printed, QList<qint64>{2});
    // No blank order is inserted in place of the deleted one.
    QCOMPARE(count(f, "select count(*) from orders"), 1);
    QCOMPARE(value(f, "select o_printed from orders where o_id = 2").toString(), QString("T"));

    // Printed from anywhere else, the report itself refuses it.
    fb::Transaction tr(DM->DB);
    tr.start();
    try {
        PrintOrderReport(3, tr, false);
        QFAIL("a missing order was printed");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), QStringLiteral("The purchase order to be printed (id 3) is not in "
                                             "the database: another workstation may have deleted "
                                             "it."));
    }
    // Nothing was written, so the commit leaves one order.
    tr.commit();
    QCOMPARE(count(f, "select count(*) from orders"), 1);
    screen.FormClose();
}

void TestOrderReport::printRunNeedsTheModifyRight_data()
{
    // "F" gives the role view only; "T" lets it modify.
    QTest::addColumn<QString>("modify"); // p_can_update of the role on the screen
    QTest::newRow("view only") << "F";
    QTest::newRow("modify") << "T";
}

// The print run marks orders printed and the "Print?" tick writes them: both need the
// modify right. Looking at the orders, queueing them and the printer set-up do not.
void TestOrderReport::printRunNeedsTheModifyRight()
{
    QFETCH(QString, modify);
    const bool canModify = modify == "T";
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1);
    addOrder(f, 3, "PO10003", 1);
    // The update right is set on the permission row that the reprint screen applies.
    exec(f, "update permissions set p_can_update = ? where p_name = 'obReprint'", {modify});
    QList<qint64> printed;
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &, bool) {
        printed << id;
        return true;
    };
    TFmRePrintOrder screen(nullptr);
    screen.ApplyPermissions("obReprint");
    QAbstractItemModel *model = fetched(screen.gPOs);
    QCOMPARE(model->rowCount(), 2);
    // Without the modify right the print-run button is disabled, while printer set-up stays
    // enabled.
    QCOMPARE(screen.ToolbarButton971->isEnabled(), canModify);
    QVERIFY(screen.tbPSetup->isEnabled());
    // The printed tick can be checked only with the modify right. Without it setData returns false
    // and changes nothing.
    QCOMPARE(bool(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable), canModify);
    QCOMPARE(model->setData(model->index(0, 1), int(Qt::Checked), Qt::CheckStateRole), canModify);
    screen.gPOs->selectAll();
    screen.pmViewPopup();
    // Queueing needs only the view right.
    QVERIFY(screen.AddPOtoReprintQueue1->isEnabled());
    screen.AddPOtoReprintQueue1Click();
    QCOMPARE(screen.lbPOQ->count(), 2);
    // With the right, the question is asked once. The first run prints both orders and Yes empties
    // the queue, so the second call has nothing left to print.
    if (canModify)
        FSeam->expect(MsgType::Confirmation, "Did the Purchase Orders reprint without error?",
                      MsgButton::Yes);
    screen.ToolbarButton971->trigger();
    // The slot is also called directly, so a call that bypasses the disabled button is refused as
    // well.
    screen.ToolbarButton971Click(); // however it is reached
    // Without the right, nothing is printed by either route.
    QCOMPARE(printed.size(), canModify ? 2 : 0);
    QCOMPARE(count(f, "select count(*) from orders where o_printed = 'T'"), canModify ? 2 : 0);
    // Neither route leaves unsaved changes behind.
    QVERIFY(!screen.FModified);
    screen.FormClose();
}

// The order clicked in the grid is the one whose header and lines are shown.
void TestOrderReport::clickedOrderShowsItsLines()
{
    DmFixture f;
    addReferenceData(f);
    addOrder(f, 2, "PO10002", 1, 10.0);
    addOrder(f, 3, "PO10003", 1, 20.0);
    addOrder(f, 4, "PO10004", 1, 30.0);
    // Each order has one line, described by the word for its id's last digit.
    addLine(f, 20, 2, "Two", 10, 1);
    addLine(f, 30, 3, "Three", 20, 1);
    addLine(f, 40, 4, "Four", 30, 1);
    TFmRePrintOrder screen(nullptr);
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QAbstractItemModel *model = fetched(screen.gPOs);
    auto *number = screen.findChild<QLineEdit *>("eOrderNumber");
    // The rows are clicked out of order, so each check depends on the click alone.
    for (const int row : {2, 0, 1}) {
        clickRow(screen.gPOs, row);
        const QString clicked = model->index(row, 0).data().toString();
        QCOMPARE(number->text(), clicked);
        QAbstractItemModel *lines = fetched(screen.gLines);
        QCOMPARE(lines->rowCount(), 1);
        // The last digit of the clicked number picks the expected description: PO10003 gives index
        // 3, which is "Three".
        QCOMPARE(lines->index(0, 0).data().toString(),
                 QStringList({"", "", "Two", "Three", "Four"})[clicked.right(1).toInt()]);
    }
    // From row 1, the last one clicked, Key_Down moves to row 2, and the header follows it.
    QTest::keyClick(screen.gPOs, Qt::Key_Down);
    QCOMPARE(number->text(), model->index(2, 0).data().toString());
    screen.FormClose();
}

// The vendor is shown to read (a disabled box greys it out) and cannot be changed here.
void TestOrderReport::vendorReadsAsTextAndStaysFixed()
{
    DmFixture f;
    addReferenceData(f);
    exec(f, "insert into vendors (v_id, v_name) values (2, 'Brook Stationers')");
    addOrder(f, 2, "PO10002", 1, 10.0);
    TFmRePrintOrder screen(nullptr);
    screen.resize(1000, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The first row is clicked so that the header shows order 2 and its vendor.
    clickRow(screen.gPOs, 0);
    auto *vendor = screen.findChild<kit::TDBLookupCombo *>("cbVendor");
    QVERIFY(vendor);
    QVERIFY(vendor->isEnabled());
    // The combo is read-only but enabled, so it reads as text and is not greyed out.
    QVERIFY(vendor->isReadOnly());
    QCOMPARE(vendor->currentText(), QString("Acme Supplies"));
    vendor->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Up})
        QTest::keyClick(vendor, key);
    // Typing a vendor's name does not switch to it.
    QTest::keyClicks(vendor, "Brook");
    QCOMPARE(vendor->currentText(), QString("Acme Supplies"));
    // The order still refers to vendor 1 in the database.
    QCOMPARE(value(f, "select o_vendor_id from orders where o_id = 2").toInt(), 1);
    screen.FormClose();
}

QTEST_MAIN(TestOrderReport)
#include "tst_orderreport.moc"
