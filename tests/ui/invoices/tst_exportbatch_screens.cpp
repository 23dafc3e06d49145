// The export batch screens headless on real databases: the batch list and the
// chosen batch, making a batch through the selection dialog, saving and
// cancelling it, invoices another workstation took meanwhile, and writing the
// batch file.

#include "app/fMain.h"
#include "base/FormatFloat.h"
#include "invoices/ExportBatchFile.h"
#include "invoices/dExportBatch.h"
#include "invoices/fExpInvSelect.h"
#include "invoices/fExportBatch.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/GridModel.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kit::MsgType;

namespace {

// Drives the export batch maintenance screen headless against a fixture database. It checks the
// batch list, the shown batch and its invoice grid, adding a batch through the invoice selection
// dialog, saving and cancelling, invoices another workstation claims meanwhile, and writing the
// batch file. Screen seeds a vendor, an authorised order, optionally two saved batches with their
// invoices, and three unbatched invoices, then opens the form; its destructor closes and deletes
// it. Selection installs a dialog runner for its own lifetime, so the dialog bAddClick opens is
// recorded, worked by the test's action and then rejected. FileSeam keeps the folder offered to
// the save chooser, while the scripted seam supplies queued file names and checks expected
// messages.
QString money(double value)
{
    const FormatLocale locale = FormatLocale::system();
    return formatFloat(amountFormat(locale.currencySymbol, locale.currencyDecimals), value);
}

// Footers and total fields show two decimals whatever the locale's currency decimals, while cells
// use money.
QString totals(double value)
{
    return formatFloat(amountFormat(FormatLocale::system().currencySymbol, 2), value);
}

// Keeps the name and folder the screen suggested for the batch file.
class FileSeam : public ScriptedSeam {
public:
    QString suggested;
    // Records the folder before delegating, so the returned name still comes from the queued ones.
    // Only the last call's folder is kept. The tests check that it ends with the batch's file
    // name, e.g. "/PXP10005.csv".
    QString saveFileName(const QString &caption, const QString &folder,
                         const QString &filter) override
    {
        suggested = folder;
        return ScriptedSeam::saveFileName(caption, folder, filter);
    }
};

// The selection dialog worked by the test: what it showed is kept, then the given
// action ticks rows.
struct Selection {
    // May be empty; the dialog is then only recorded and closed, as the second add in
    // addTickSaveAndList needs.
    std::function<void(TFmExpInvSelect &)> work;
    // Counts selection dialogs run since this Selection was made; it is never reset.
    int shown = 0;
    QString caption;
    QStringList numbers;
    QStringList headers;

    Selection()
    {
        // The runner captures this, so the Selection must outlive every dialog it runs. Dialogs of
        // any other type are rejected without being recorded.
        kit::setDialogRunner([this](QDialog &dialog) {
            auto *select = qobject_cast<TFmExpInvSelect *>(&dialog);
            if (!select)
                return int(QDialog::Rejected);
            ++shown;
            caption = select->windowTitle();
            QAbstractItemModel *model = select->gInvoices->model();
            // Cleared on each run so that the lists describe only the latest dialog.
            numbers.clear();
            headers.clear();
            for (int c = 0; c < model->columnCount(); ++c)
                headers << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(); ++r)
                numbers << model->index(r, TExpInvSelectModel::cInvoiceNumber).data().toString();
            if (work)
                work(*select);
            return int(QDialog::Rejected); // the window has no buttons; closing it is all
        });
    }
    // Removes the runner so no later dialog calls into a destroyed Selection.
    ~Selection() { kit::setDialogRunner({}); }
};

// Rows are in the order the dialog lists them, by invoice number: with the three plain invoices,
// row 0 is N-1, row 1 is N-2 and row 2 is N-3.
void tick(TFmExpInvSelect &dialog, int row)
{
    QAbstractItemModel *model = dialog.gInvoices->model();
    QVERIFY(model->setData(model->index(row, TExpInvSelectModel::cBatch), Qt::Checked,
                           Qt::CheckStateRole));
}

// Members are destroyed in reverse order: fm is deleted in the destructor body first, then seam,
// then the fixture database f.
struct Screen {
    DmFixture f;
    FileSeam seam;
    TFmExportBatch *fm = nullptr;

    // With false there is no saved batch and no batched invoice; the tests still expect the first
    // new batch to be PXP10001 either way.
    explicit Screen(bool withBatches = true)
    {
        exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Acme', 'ACME01')");
        exec(f, "insert into orders (o_id, o_vendor_id, o_order_number, o_authorised) "
                "values (1, 1, 'PO10001', 'T')");
        if (withBatches) {
            // Two saved batches, numbered so that their order as text is not by key.
            exec(f, "insert into export_batches (eb_id, eb_number, eb_date, eb_no_invoices, "
                    "eb_net_total, eb_vat_total, eb_exported, eb_cfacs_ref) values "
                    "(90001, 'PXP100001', '2026-02-01 09:00:00', 2, 1500.5, 262.59, 'F', 'R-9')");
            exec(f, "insert into export_batches (eb_id, eb_number, eb_date, eb_no_invoices, "
                    "eb_net_total, eb_vat_total, eb_exported) values "
                    "(5, 'PXP10005', '2026-01-01 09:00:00', 0, 0, 0, 'F')");
            // The two invoices add up to the batch row's totals: net 1000.5 + 500 = 1500.5 and VAT
            // 175.09 + 87.5 = 262.59.
            addInvoice(101, "OLD-2", 1000.5, 175.09, "PXP100001");
            addInvoice(102, "OLD-1", 500.0, 87.5, "PXP100001");
        }
        // Keys 1, 2, 3 carry N-3, N-1, N-2, so key order differs from number order. N-1 has no
        // VAT. Together they give net 60 and VAT 5.25 + 3.5 = 8.75.
        addInvoice(1, "N-3", 30.0, 5.25);
        addInvoice(2, "N-1", 10.0, QVariant());
        addInvoice(3, "N-2", 20.0, 3.5);
        // The form is made only after every row exists, so whatever it loads on opening sees them.
        fm = new TFmExportBatch(nullptr);
        fm->resize(1000, 700);
        fm->show();
    }
    ~Screen()
    {
        // Runs the form's close handling before it is deleted, as a real close would.
        fm->FormClose();
        delete fm;
    }

    // A null batch leaves the invoice unbatched. Every invoice belongs to order 1 and vendor 1 and
    // has the same received date.
    void addInvoice(int id, const QString &number, const QVariant &net, const QVariant &vat,
                    const QVariant &batch = {})
    {
        exec(f,
             "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
             "i_received_date, i_net_total, i_vat_total, i_export_batch) "
             "values (?, 1, 1, ?, '2026-01-15 12:00:00', ?, ?, ?)",
             {id, number, net, vat, batch});
    }

    // Part 0 of each item's text is its first column, the batch number, in the order the list box
    // holds them.
    QStringList listed() const
    {
        QStringList numbers;
        for (int r = 0; r < fm->lbExportBatches->count(); ++r)
            numbers << kit::TColumnListModel::part(fm->lbExportBatches->item(r).Text, 0);
        return numbers;
    }
    // A name with no QLineEdit gives an empty string, so a missing field compares as blank.
    QString field(const char *name) const
    {
        if (auto *edit = fm->findChild<QLineEdit *>(name))
            return edit->text();
        return QString();
    }
    // Shown batch: number, count, net and VAT as the fields show them.
    QStringList shownBatch() const
    {
        return {field("eBatchNumber"), field("eNoInvoices"), field("eTotalNet"),
                field("eTotalVat")};
    }
    // Sorted so that comparisons do not depend on the grid's own row order; column 0 holds the
    // invoice number.
    QStringList gridNumbers() const
    {
        QStringList numbers;
        QAbstractItemModel *model = fm->gInvoices->model();
        // As the grid does when it is scrolled down.
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int r = 0; r < model->rowCount(); ++r)
            numbers << model->index(r, 0).data().toString();
        numbers.sort();
        return numbers;
    }
};

} // namespace

class TestExportBatchScreens : public QObject {
    Q_OBJECT

private slots:
    void openingShowsTheFirstBatchByNumber();
    void choosingABatchShowsIt();
    void clickedBatchIsShownAndWritten();
    void newBatchIsNotShownAsAListedOne();
    void addTickSaveAndList();
    void selectAllAndNoneWithRunningFigures();
    void figuresAsTheFileHasThem();
    void cancelAfterAddLeavesNothing();
    void closingWithANewBatchAsksFirst();
    void invoicesTakenByAnotherWorkstationAreNamed();
    void saveBatchFile_data();
    void saveBatchFile();
    void openedFromTheMainWindow();
};

void TestExportBatchScreens::openingShowsTheFirstBatchByNumber()
{
    Screen s;
    QCOMPARE(s.fm->windowTitle(), QString("Export Batch Maintenance"));
    // Ordered by number as text: at the eighth character '0' < '5', so PXP100001 comes before
    // PXP10005, although key 5 is lower than 90001.
    QCOMPARE(s.listed(), QStringList({"PXP100001", "PXP10005"}));
    QCOMPARE(s.shownBatch(), QStringList({"PXP100001", "2", totals(1500.5), totals(262.59)}));
    QCOMPARE(s.field("eCfacsRef"), QString("R-9"));
    QCOMPARE(s.fm->findChild<QDateEdit *>("eExportDate")->date(), QDate(2026, 2, 1));
    QVERIFY(s.fm->findChild<QLineEdit *>("eBatchNumber")->isReadOnly());
    QVERIFY(!s.fm->findChild<QDateEdit *>("eExportDate")->isReadOnly());
    QCOMPARE(s.gridNumbers(), QStringList({"OLD-1", "OLD-2"}));
    kit::TGridModel *grid = s.fm->gInvoices->gridModel();
    QStringList captions;
    for (int c = 0; c < grid->columnCount(); ++c)
        captions << grid->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"Invoice Number", "Invoice Date", "Invoice Net", "Invoice Vat",
                                    "Invoice Gross"}));
    const int net = grid->columnOf("i_net_total");
    const int gross = grid->columnOf("i_gross");
    // The grid's row order is not fixed, so the row of OLD-2 is found by its number.
    const int oldTwo = grid->index(0, 0).data().toString() == "OLD-2" ? 0 : 1;
    QCOMPARE(grid->index(oldTwo, net).data().toString(), money(1000.5));
    QCOMPARE(grid->footerText(net), totals(1500.5));
    QCOMPARE(grid->footerText(grid->columnOf("i_vat_total")), totals(262.59));
    // Gross footer is net plus VAT: 1500.5 + 262.59 = 1763.09.
    QCOMPARE(grid->footerText(gross), totals(1763.09));
    // Batches are never deleted; making one is offered.
    QVERIFY(!s.fm->baDelete->isVisible());
    QVERIFY(!s.fm->bRemove->isVisible());
    QVERIFY(s.fm->baAdd->isVisible());
    QVERIFY(!s.fm->bSave->isEnabled());
}

void TestExportBatchScreens::choosingABatchShowsIt()
{
    Screen s;
    // Index 1 is PXP10005, which has no invoices, so its grid is empty; going back to index 0
    // restores the two old invoices.
    s.fm->lbExportBatches->setItemIndex(1);
    QCOMPARE(s.shownBatch(), QStringList({"PXP10005", "0", totals(0), totals(0)}));
    QCOMPARE(s.gridNumbers(), QStringList());
    s.fm->lbExportBatches->setItemIndex(0);
    QCOMPARE(s.gridNumbers(), QStringList({"OLD-1", "OLD-2"}));
}

// The batch clicked in the list is the one shown, and the one whose file is written.
void TestExportBatchScreens::clickedBatchIsShownAndWritten()
{
    Screen s;
    // The window must be exposed before clickRow can deliver real mouse events to the list.
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    clickRow(s.fm->lbExportBatches, 1);
    QCOMPARE(s.shownBatch(), QStringList({"PXP10005", "0", totals(0), totals(0)}));
    QCOMPARE(s.gridNumbers(), QStringList());
    // An empty name makes the chooser return nothing, so only the suggested name is checked and no
    // file or message follows.
    s.seam.queueFileName(QString());
    s.fm->baSaveFile->trigger();
    QVERIFY2(s.seam.suggested.endsWith("/PXP10005.csv"), qPrintable(s.seam.suggested));
    // Up from row 1 moves to row 0, the other batch.
    QTest::keyClick(s.fm->lbExportBatches, Qt::Key_Up);
    QCOMPARE(s.shownBatch(), QStringList({"PXP100001", "2", totals(1500.5), totals(262.59)}));
    clickRow(s.fm->lbExportBatches, 1);
    QCOMPARE(s.shownBatch().first(), QString("PXP10005"));
}

// A new batch is not in the list yet: while it is shown no listed batch is
// highlighted, a click on one does not pretend to show it, and Cancel goes back to
// the batch shown before.
void TestExportBatchScreens::newBatchIsNotShownAsAListedOne()
{
    Screen s;
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    Selection selection;
    selection.work = [](TFmExpInvSelect &dialog) { tick(dialog, 0); };
    clickRow(s.fm->lbExportBatches, 1);
    QCOMPARE(s.shownBatch().first(), QString("PXP10005"));
    s.fm->bAddClick();
    const QStringList added = s.shownBatch();
    // Only the number and count are compared here; the whole added batch is kept to check that the
    // later click leaves it shown.
    QCOMPARE(added.mid(0, 2), QStringList({"PXP10001", "1"}));
    QCOMPARE(s.fm->lbExportBatches->itemIndex(), -1);
    clickRow(s.fm->lbExportBatches, 0);
    QCOMPARE(s.shownBatch(), added);
    QTRY_COMPARE(s.fm->lbExportBatches->itemIndex(), -1);
    QVERIFY(s.fm->bSave->isEnabled());
    s.fm->bCancelClick();
    QCOMPARE(s.shownBatch().first(), QString("PXP10005"));
    // Key 5 is the eb_id of PXP10005, the batch shown before the add.
    QCOMPARE(s.fm->lbExportBatches->selectedKey(), 5);
    clickRow(s.fm->lbExportBatches, 0);
    QCOMPARE(s.shownBatch().first(), QString("PXP100001"));
    // No message was shown at any step, neither on the click during the new batch nor on Cancel.
    QVERIFY(s.seam.shown().empty());
}

void TestExportBatchScreens::addTickSaveAndList()
{
    Screen s(false);
    QCOMPARE(s.listed(), QStringList());
    QCOMPARE(s.field("eBatchNumber"), QString());
    Selection selection;
    selection.work = [](TFmExpInvSelect &dialog) {
        // N-1 and N-3: the first and last rows by number.
        tick(dialog, 0);
        tick(dialog, 2);
    };
    s.fm->bAddClick();
    QCOMPARE(selection.shown, 1);
    QCOMPARE(selection.caption, QString("Select Invoices for Export"));
    QCOMPARE(selection.headers, QStringList({"Batch?", "Invoice Num", "Invoice Date", "Order Num",
                                             "Invoice Net", "Invoice Vat", "Invoice Gross"}));
    // Listed by number, not by key, and N-1 is first even though its VAT is null.
    QCOMPARE(selection.numbers, QStringList({"N-1", "N-2", "N-3"}));
    QVERIFY(s.fm->bSave->isEnabled());
    // N-1 and N-3 give net 10 + 30 = 40 and VAT 5.25, as N-1 has none.
    QCOMPARE(s.shownBatch(), QStringList({"PXP10001", "2", totals(40), totals(5.25)}));
    QCOMPARE(s.gridNumbers(), QStringList({"N-1", "N-3"}));

    s.fm->SaveCommand();
    QVERIFY(!s.fm->bSave->isEnabled());
    QCOMPARE(s.listed(), QStringList({"PXP10001"}));
    QCOMPARE(s.shownBatch(), QStringList({"PXP10001", "2", totals(40), totals(5.25)}));
    // The saved batch row carries the count and the totals shown on screen.
    QCOMPARE(count(s.f, "select count(*) from export_batches where eb_no_invoices = 2 "
                        "and eb_net_total = 40 and eb_vat_total = 5.25"),
             1);
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch = 'PXP10001'"), 2);

    // The next batch offers only what is left.
    selection.work = {};
    s.fm->bAddClick();
    QCOMPARE(selection.numbers, QStringList({"N-2"}));
    s.fm->bCancelClick();
}

void TestExportBatchScreens::selectAllAndNoneWithRunningFigures()
{
    Screen s(false);
    Selection selection;
    QStringList figures;
    selection.work = [&figures](TFmExpInvSelect &dialog) {
        // Checks the dialog model's consistency for as long as the action runs, reporting any
        // breach as a test failure.
        QAbstractItemModelTester tester(dialog.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModel *model = dialog.gInvoices->model();
        QVERIFY(model->flags(model->index(0, TExpInvSelectModel::cBatch)) &
                Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(0, TExpInvSelectModel::cNet)) &
                  (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
        // N-1 has no VAT: its VAT and gross are blank, not 0.
        QCOMPARE(model->index(0, TExpInvSelectModel::cVat).data().toString(), QString());
        QCOMPARE(model->index(0, TExpInvSelectModel::cGross).data().toString(), QString());
        QCOMPARE(model->index(2, TExpInvSelectModel::cGross).data().toString(), money(35.25));
        QCOMPARE(model->index(2, TExpInvSelectModel::cOrderNumber).data().toString(),
                 QString("PO10001"));
        // The running text is taken before any tick, after Select All, after Select None and after
        // one tick.
        figures << dialog.lTicked->text();
        QTest::mouseClick(dialog.bSelectAll, Qt::LeftButton);
        figures << dialog.lTicked->text();
        QCOMPARE(model->index(1, TExpInvSelectModel::cBatch).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QTest::mouseClick(dialog.bSelectNone, Qt::LeftButton);
        figures << dialog.lTicked->text();
        tick(dialog, 1);
        figures << dialog.lTicked->text();
    };
    s.fm->bAddClick();
    // Expected texts: 0 ticked with net 0, all 3 with net 60, 0 again, then 1 with N-2's net of
    // 20.
    const QString text = "%1 of 3 invoices ticked, net %2";
    QCOMPARE(figures, QStringList({text.arg(0).arg(money(0)), text.arg(3).arg(money(60)),
                                   text.arg(0).arg(money(0)), text.arg(1).arg(money(20))}));
    // Only N-2 stays ticked, so the batch shows net 20 and VAT 3.5.
    QCOMPARE(s.shownBatch(), QStringList({"PXP10001", "1", totals(20), totals(3.5)}));
    s.fm->bCancelClick();
}

// Two invoices of 33.33 x 2.5 at 20% (net 83.325, VAT 16.665 each): the selection,
// the grid, its footers and the batch's totals show the pennies of the batch file,
// whose rows and Total row add up; the batch row keeps the sums the database holds.
void TestExportBatchScreens::figuresAsTheFileHasThem()
{
    Screen s(false);
    s.addInvoice(11, "H-1", 83.325, 16.665);
    s.addInvoice(12, "H-2", 83.325, 16.665);
    Selection selection;
    QStringList offered;
    selection.work = [&offered](TFmExpInvSelect &dialog) {
        QAbstractItemModel *model = dialog.gInvoices->model();
        for (int c :
             {TExpInvSelectModel::cNet, TExpInvSelectModel::cVat, TExpInvSelectModel::cGross})
            offered << model->index(0, c).data().toString();
        tick(dialog, 0);
        tick(dialog, 1);
        offered << dialog.lTicked->text();
    };
    s.fm->bAddClick();
    // Each row rounds on its own: 83.325 shows as 83.33, 16.665 as 16.67 and gross as 100. Two
    // ticked rows give 2 × 83.33 = 166.66, not 166.65.
    QCOMPARE(offered, QStringList({money(83.33), money(16.67), money(100),
                                   "2 of 5 invoices ticked, net " + money(166.66)}));
    // VAT likewise is 2 × 16.67 = 33.34.
    const QStringList shown{"PXP10001", "2", totals(166.66), totals(33.34)};
    QCOMPARE(s.shownBatch(), shown);
    kit::TGridModel *grid = s.fm->gInvoices->gridModel();
    const int net = grid->columnOf("i_net_total");
    const int vat = grid->columnOf("i_vat_total");
    const int gross = grid->columnOf("i_gross");
    QCOMPARE(s.gridNumbers(), QStringList({"H-1", "H-2"}));
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(grid->index(r, net).data().toString(), money(83.33));
        QCOMPARE(grid->index(r, vat).data().toString(), money(16.67));
        QCOMPARE(grid->index(r, gross).data().toString(), money(100));
    }
    QCOMPARE(grid->footerText(net), totals(166.66));
    QCOMPARE(grid->footerText(vat), totals(33.34));
    QCOMPARE(grid->footerText(gross), totals(200));

    s.fm->SaveCommand();
    QCOMPARE(s.shownBatch(), shown);
    QCOMPARE(grid->footerText(gross), totals(200));
    // The stored row holds the sums of the raw values: 2 × 83.325 = 166.65 and 2 × 16.665 = 33.33.
    QCOMPARE(count(s.f, "select count(*) from export_batches where eb_number = 'PXP10001' "
                        "and eb_net_total = 166.65 and eb_vat_total = 33.33"),
             1);
}

void TestExportBatchScreens::cancelAfterAddLeavesNothing()
{
    Screen s;
    Selection selection;
    // Select All ticks the three unbatched invoices: net 60 and VAT 8.75.
    selection.work = [](TFmExpInvSelect &dialog) { dialog.bSelectAll->click(); };
    s.fm->bAddClick();
    QCOMPARE(s.shownBatch(), QStringList({"PXP10001", "3", totals(60), totals(8.75)}));
    s.fm->bCancelClick();
    QVERIFY(!s.fm->bSave->isEnabled());
    // Cancel writes nothing: still the two seeded batches and the three unbatched invoices.
    QCOMPARE(count(s.f, "select count(*) from export_batches"), 2);
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch is null"), 3);
    // The batch chosen in the list is shown again.
    QCOMPARE(s.shownBatch(), QStringList({"PXP100001", "2", totals(1500.5), totals(262.59)}));
    QCOMPARE(s.gridNumbers(), QStringList({"OLD-1", "OLD-2"}));
}

void TestExportBatchScreens::closingWithANewBatchAsksFirst()
{
    Screen s;
    Selection selection;
    selection.work = [](TFmExpInvSelect &dialog) { tick(dialog, 0); };
    s.fm->bAddClick();
    // The first answer, Cancel, keeps the form open; the second, Ok, lets it close.
    s.seam.expectPrefix(MsgType::Confirmation, "Data was not saved.", kit::MsgButton::Cancel);
    QVERIFY(!s.fm->FormCloseQuery());
    s.seam.expectPrefix(MsgType::Confirmation, "Data was not saved.", kit::MsgButton::Ok);
    QVERIFY(s.fm->FormCloseQuery());
    QVERIFY(s.seam.allExpectedShown());
    s.fm->FormClose();
    // Closing after Ok drops the unsaved batch without storing it.
    QCOMPARE(count(s.f, "select count(*) from export_batches"), 2);
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch is null"), 3);
}

// While the user ticks, another workstation saves a batch holding two of the
// invoices: the new batch holds only the third, and the user is told which two.
void TestExportBatchScreens::invoicesTakenByAnotherWorkstationAreNamed()
{
    Screen s(false);
    Selection selection;
    selection.work = [&s](TFmExpInvSelect &dialog) {
        // This runs while the dialog is open and before any tick, so the rows it shows are already
        // stale. Keys 1 and 2 are N-3 and N-1.
        exec(s.f, "insert into export_batches (eb_id, eb_number, eb_exported) "
                  "values (500, 'PXP10500', 'F')");
        exec(s.f, "update invoices set i_export_batch = 'PXP10500' where i_id in (1, 2)");
        dialog.bSelectAll->click();
    };
    // The taken invoices are named in number order, separated by ", ", after a CRLF.
    s.seam.expect(MsgType::Warning,
                  "Another workstation put these invoices into its own batch while you were "
                  "choosing them, so batch PXP10001 does not hold them:\r\nN-1, N-3");
    s.fm->bAddClick();
    QVERIFY(s.seam.allExpectedShown());
    // Only N-2 is left in the new batch: net 20 and VAT 3.5.
    QCOMPARE(s.shownBatch(), QStringList({"PXP10001", "1", totals(20), totals(3.5)}));
    s.fm->SaveCommand();
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch = 'PXP10500'"), 2);
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch = 'PXP10001'"), 1);
}

void TestExportBatchScreens::saveBatchFile_data()
{
    QTest::addColumn<QString>("chosen");  // in a temporary folder; empty: the chooser cancelled
    QTest::addColumn<bool>("unsaved");    // a new batch not yet saved is shown
    QTest::addColumn<bool>("changed");    // an invoice of the batch changed since
    QTest::addColumn<int>("type");        // the message shown; -1 none
    QTest::addColumn<QString>("message"); // its start; "%1" is the chosen path
    // Each row gives the chosen name, whether a new batch is shown, whether an invoice changed,
    // and the message expected.
    QTest::newRow("written") << "out.csv" << false << false << int(MsgType::Information)
                             << "Batch PXP100001 was written to \"%1\".";
    QTest::newRow("chooser cancelled") << "" << false << false << -1 << "";
    // The missing subfolder does not exist in the temporary folder, so the write fails.
    QTest::newRow("no such folder") << "missing/out.csv" << false << false << int(MsgType::Warning)
                                    << "The file \"%1\" could not be written: the folder";
    QTest::newRow("totals no longer match")
        << "out.csv" << false << true << int(MsgType::Error)
        << "The file of batch PXP100001 was not written: its invoices no longer match";
    QTest::newRow("new batch not yet saved")
        << "out.csv" << true << false << int(MsgType::Information)
        << "Save the batch before writing its file";
}

void TestExportBatchScreens::saveBatchFile()
{
    QFETCH(QString, chosen);
    QFETCH(bool, unsaved);
    QFETCH(bool, changed);
    QFETCH(int, type);
    QFETCH(QString, message);
    Screen s;
    QTemporaryDir dir;
    // An empty path makes the queued chooser answer a cancel.
    const QString path = chosen.isEmpty() ? QString() : dir.filePath(chosen);
    Selection selection;
    if (unsaved)
        s.fm->bAddClick();
    if (changed)
        exec(s.f, "update invoices set i_vat_total = 175.1 where i_id = 101");
    s.seam.queueFileName(path);
    if (type >= 0)
        s.seam.expectPrefix(MsgType(type), message.contains("%1") ? message.arg(path) : message);
    const QStringList shownBefore = s.shownBatch();
    const QStringList gridBefore = s.gridNumbers();
    s.fm->baSaveFile->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // Writing the file, or refusing to, leaves the batch on screen as it was, its
    // invoices still listed under it.
    QCOMPARE(s.shownBatch(), shownBefore);
    QCOMPARE(s.gridNumbers(), gridBefore);
    // Exactly one message when one is expected, none when the chooser was cancelled.
    QCOMPARE(s.seam.shown().size(), size_t(type >= 0 ? 1 : 0));
    if (!unsaved)
        QVERIFY2(s.seam.suggested.endsWith("/PXP100001.csv"), qPrintable(s.seam.suggested));
    // Only the plain row writes a file; the cancelled, missing-folder, changed and unsaved rows
    // must leave none.
    const bool written = chosen == "out.csv" && !unsaved && !changed;
    QCOMPARE(QFile::exists(dir.filePath("out.csv")), written);
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must hold exactly what ExportBatchFile produces for the batch the form's data
        // module holds.
        QCOMPARE(file.readAll(), ExportBatchFile::contents(s.fm->DmExportBatch()->Batch()));
    }
    // The batch is as it was.
    QCOMPARE(count(s.f, "select count(*) from invoices where i_export_batch = 'PXP100001'"), 2);
    // Save stays enabled only for the unsaved new batch, which Cancel then drops.
    QCOMPARE(s.fm->bSave->isEnabled(), unsaved);
    if (unsaved)
        s.fm->bCancelClick();
}

// The command opens the screen; whether batches may be made follows the role's
// rights on it, which a new database gives the administrators in full.
void TestExportBatchScreens::openedFromTheMainWindow()
{
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    main.resize(1000, 700);
    main.show();
    // The command is looked up by its permission name before the screen is opened through it.
    QAction *command = main.CommandAction("obExportBatch");
    QVERIFY(command);
    QCOMPARE(command->text(), QString("&Export Batch Maintenance"));
    QVERIFY(command->isEnabled());
    main.OpenScreen("obExportBatch");
    auto *screen = qobject_cast<TFmExportBatch *>(main.CurrentScreen());
    QVERIFY(screen);
    QVERIFY(screen->bAdd->isVisible());
    QVERIFY(!screen->bRemove->isVisible()); // not even with the delete right
    QVERIFY(screen->baSaveFile->isEnabled());
    main.CloseCurrentScreen();

    // Withdrawing only the insert right hides Add on the next opening.
    exec(f, "update permissions set p_can_insert = 'F' where p_name = 'obExportBatch'");
    main.OpenScreen("obExportBatch");
    screen = qobject_cast<TFmExportBatch *>(main.CurrentScreen());
    QVERIFY(screen);
    QVERIFY(!screen->bAdd->isVisible());
    QVERIFY(screen->baSaveFile->isEnabled()); // writing the file changes nothing stored
    main.CloseCurrentScreen();
}

// Creates the application object and runs each private slot in turn, saveBatchFile once per data
// row.
QTEST_MAIN(TestExportBatchScreens)
#include "tst_exportbatch_screens.moc"
