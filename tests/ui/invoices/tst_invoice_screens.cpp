// The invoice screens headless on real databases: the close question, the
// calculator, recording an invoice against an order, and finding and correcting it.

#include "app/fMain.h"
#include "base/FormatFloat.h"
#include "data/cSimpleData.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLinesGrid.h"
#include "invoices/dInvoice.h"
#include "invoices/fCalculator.h"
#include "invoices/fInvClose.h"
#include "invoices/fInvoice.h"
#include "invoices/fSearchInvoice.h"
#include "kit/Calculator.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/GridModel.h"
#include "kit/LookupCombo.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <optional>

using kit::MsgType;

namespace {

// Money format handed to every close dialog built here: the pound sign with two decimals, so the
// expected over texts such as £12.50 and £0.01 assume this format.
const QString Pounds = amountFormat(QStringLiteral("£"), 2);

void addReferenceRows(DmFixture &f)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f, "insert into vendors (v_id, v_name) values (2, 'Brook Paper')");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (1, 'SR', 0.175)");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (2, 'ZR', 0)");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (1, 'JC1', 'Roof')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (2, 'JC2', 'Yard')");
}

// Adds an authorised order for user 1 that is neither invoiced nor partly invoiced. Its number is
// PO followed by 10000 plus the id, so order 1 is PO10001, the number the warnings quote. The
// vendor is 1 unless one is given.
void addOrder(DmFixture &f, int id, double total, int vendor = 1)
{
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_order_number, o_total_amt, o_authorised, "
         "o_invoiced, o_partial, o_user_id) values (?, ?, ?, ?, 'T', 'F', 'F', 1)",
         {id, vendor, QStringLiteral("PO%1").arg(10000 + id), total});
}

// Each line takes its id from the ol_id generator stepped by one, so several lines on one order
// get distinct ids. All lines carry item code X. The import copies these lines into the invoice
// being entered.
void addOrderLine(DmFixture &f, int order, const QString &desc, double price)
{
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, ol_price) "
         "values (gen_id(ol_id, 1), ?, ?, 'X', ?)",
         {order, desc, price});
}

// Stores an invoice of net 10 and VAT 1.75 (10 at the SR rate), shown gross as 11.75, with one
// line of 10 at VAT rate 1 and code SR, and returns its id. A valid batch marks it exported and
// sets the exported date to the received time; without a batch both stay null.
qlonglong addInvoice(DmFixture &f, int order, const QString &number, const QDateTime &received,
                     const QVariant &batch = {})
{
    exec(f,
         "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, i_net_total, "
         "i_vat_total, i_received_date, i_export_batch, i_exported_date) "
         "values (gen_id(i_id, 1), ?, 1, ?, 10, 1.75, ?, ?, ?)",
         {order, number, received, batch, batch.isValid() ? QVariant(received) : QVariant()});
    // The generator assigned the id inside the insert, so it is read back as the highest i_id
    // before the invoice's line is added under it.
    const qlonglong id = value(f, "select max(i_id) from invoices").toLongLong();
    exec(f,
         "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_amount, il_hold, "
         "il_desc) values (gen_id(il_id, 1), ?, 1, 10, 'SR', 'Line')",
         {id});
    return id;
}

// The close question answered: Partial Invoice as given (Close Order the other way),
// or Cancel; what the dialog showed is kept.
struct CloseAnswers {
    // Decides how the dialog closes: Accepted when true, Rejected when false. Tests flip it
    // between saves to cancel first and then go ahead.
    bool ok = true;
    // True ticks Partial Invoice and unticks Close Order; false does the reverse, whatever the
    // dialog ticked from the totals.
    bool partial = false;
    // Counts the close questions run while this object lives. Tests expect 0 where a check refuses
    // the save before the question, and 2 where the question is asked again.
    int asked = 0;
    // These four texts are read after meanwhile has run, so they hold what the last question
    // showed.
    QString message;
    QString invoiceValue;
    QString orderValue;
    QString paid;
    QStringList paidAsked; // Previously Paid of every question
    // What happens elsewhere while the question is open, by its count.
    std::function<void(int)> meanwhile;

    // While the object lives, every dialog a screen runs comes here instead of being shown. Any
    // dialog that is not the close question is rejected.
    CloseAnswers()
    {
        kit::setDialogRunner([this](QDialog &dialog) {
            auto *close = qobject_cast<TFmInvClose *>(&dialog);
            if (!close)
                return int(QDialog::Rejected);
            ++asked;
            // Read before meanwhile runs, so each entry is what that question showed as it opened.
            // A change made by another workstation appears only in the next question.
            paidAsked << close->ePaid->text();
            // Gets the question's count, so a test can change the database during the first
            // question only, as another workstation would.
            if (meanwhile)
                meanwhile(asked);
            message = close->lEqual->text();
            invoiceValue = close->eInvoiceValue->text();
            orderValue = close->eOrderValue->text();
            paid = close->ePaid->text();
            // Both boxes are set, not just one, so the answer depends on partial alone and not on
            // what the totals ticked.
            close->cbClose->setChecked(!partial);
            close->cbPartial->setChecked(partial);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    // Clears the runner so no later dialog reaches a lambda that captured this destroyed object.
    ~CloseAnswers() { kit::setDialogRunner({}); }
};

// Wraps one screen over a fresh database. The reference rows and any prepare step go in before the
// screen is created, so its lookups load the prepared data when it opens.
template <typename Screen> struct Fixture {
    // Declared first, so it is destroyed last. The screen is deleted in the destructor body while
    // the database still exists.
    DmFixture f;
    // Tests script the messages they expect through it and read back the ones shown; an empty
    // shown list means no message appeared.
    ScriptedSeam seam;
    // Owned by the fixture: created in the constructor and deleted in the destructor.
    Screen *fm = nullptr;

    explicit Fixture(const std::function<void(DmFixture &)> &prepare = {})
    {
        addReferenceRows(f);
        if (prepare)
            prepare(f);
        fm = new Screen(nullptr);
        // Clicks by row and the key tests need a shown window with real widget geometry.
        fm->resize(1000, 700);
        fm->show();
    }
    ~Fixture()
    {
        // FormClose runs the screen's own close handling before the object is deleted.
        fm->FormClose();
        delete fm;
    }
};

using Entry = Fixture<TFmInvoice>;
using Search = Fixture<TFmSearchInvoice>;

// Types a number and chooses the order on the entry screen.
void startInvoice(Entry &s, const QString &number, int order)
{
    // The order list stays disabled until a number is typed (see orderListFollowsTheNumber), so
    // the number goes in before the order is chosen.
    s.fm->eInvoiceNumber->setFocus();
    QTest::keyClicks(s.fm->eInvoiceNumber, number);
    choose(s.fm->cbOrders, order);
}

// Types a new invoice line into the screen's grid by keys alone, and saves it: Ctrl+A
// for the line, each cell's text and Tab to the next, Enter to end, F9 to save.
template <typename Screen> void typeLineAndSave(Fixture<Screen> &s, bool withItemCode)
{
    // pressKey and typeKeys name no widget, so the screen must be the active window with the grid
    // focused, or the keys go elsewhere.
    s.fm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.fm));
    kit::TDBGrid *grid = s.fm->gInvoiceLines;
    grid->setFocus();
    // The rows are counted first, so the check below proves that Ctrl+A adds exactly one line.
    const int rows = grid->gridModel()->rowCount();
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->gridModel()->rowCount(), rows + 1);
    // Ctrl+A leaves the cursor on the description cell (oneEditorOnBothScreens checks this
    // column), so the text lands there.
    typeKeys("Desk lamp");
    pressKey(Qt::Key_Tab);
    // The entry screen has an item code cell between description and amount; the search screen's
    // call passes false, and its stored line then has no item code.
    if (withItemCode) {
        typeKeys("DL-1");
        pressKey(Qt::Key_Tab);
    }
    // Amount 37.5 at VAT code ZR with job code JC2: the values lineTypedByKeysAlone then looks for
    // in invoice_lines, with rate id 2 and job code id 2.
    typeKeys("37.5");
    pressKey(Qt::Key_Tab);
    typeKeys("ZR");
    pressKey(Qt::Key_Tab);
    typeKeys("JC2");
    pressKey(Qt::Key_Return);
    QCoreApplication::processEvents(); // the grid takes the entry once the key is handled
    // The edit is over: the keys go to the grid again, not into a cell.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    // The cursor stays on the last cell typed, the job code, rather than moving on to a new line.
    QCOMPARE(grid->currentIndex().column(), int(TInvoiceLinesGrid::cJobCode));
    // The answers are installed only now, just before F9, with Partial Invoice ticked, so the
    // order stays open to further invoices.
    CloseAnswers answers;
    answers.partial = true;
    pressKey(Qt::Key_F9);
    // One question proves that F9 reached the save and that the save passed every check before the
    // question.
    QCOMPARE(answers.asked, 1);
}

// Sets a cell as the user's editor does.
void setCell(kit::TDBGrid *grid, int row, int column, const QVariant &value)
{
    QVERIFY(grid->gridModel()->setData(grid->gridModel()->index(row, column), value));
}

} // namespace

class TestInvoiceScreens : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each slot once for every row that its _data slot of the same name adds, fetching
    // the columns by name.
    void closeQuestion_data();
    void closeQuestion();
    void closeQuestionBoxes();
    void calculator_data();
    void calculator();
    void calculatorDialog();
    void orderListFollowsTheNumber();
    void noOpenOrders();
    void orderListShowsAmountsAsMoney_data();
    void orderListShowsAmountsAsMoney();
    void importOffered();
    void importWithCodesNamesTheLinesToPick();
    void screenChecks_data();
    void screenChecks();
    void saveClosesOrPartlyInvoices_data();
    void saveClosesOrPartlyInvoices();
    void cancelledCloseQuestion();
    void recomputedVatReplacesTypedVat();
    void linesFromTheGrid();
    void lineTypedByKeysAlone_data();
    void lineTypedByKeysAlone();
    void oneEditorOnBothScreens_data();
    void oneEditorOnBothScreens();
    void ctrlK_data();
    void ctrlK();
    void orderClosedMeanwhile();
    void anotherWorkstationInvoicesWhileAsked_data();
    void anotherWorkstationInvoicesWhileAsked();
    void cancelStartsAfresh();
    void searchByDate();
    void searchByJobCodeListsOnce();
    void searchByNumber();
    void exportedIsReadOnly();
    void clickedInvoiceIsShown();
    void searchSaveAndCancel();
    void searchVatTotal_data();
    void searchVatTotal();
    void openedFromTheMainWindow();
};

void TestInvoiceScreens::closeQuestion_data()
{
    QTest::addColumn<double>("order");
    QTest::addColumn<double>("invoice");
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("match");
    // The close question compares this invoice with the order alone. In "half, paid before", 60
    // against 120 does not match, although 60 plus the 60 paid before equals the order.
    QTest::addColumn<QString>("over"); // empty: the red line is not shown
    QTest::newRow("equal") << 120.0 << 120.0 << 0.0 << true << "";
    QTest::newRow("half, paid before") << 120.0 << 60.0 << 60.0 << false << "";
    // In doubles, 0.1 + 0.1 + 0.1 is 0.30000000000000004, yet the row expects a match, so the
    // dialog's match must not rest on exact double equality.
    QTest::newRow("three lines of 0.10 against 0.30")
        << 0.3 << (0.1 + 0.1 + 0.1) << 0.0 << true << "";
    // 80 plus the 32.5 paid before comes to 112.5 against an order of 100, so the over line reads
    // £12.50.
    QTest::newRow("beyond the order with the others")
        << 100.0 << 80.0 << 32.5 << false << "Invoices exceed the order by £12.50";
    // With nothing paid before, 100.01 against 100 is over by £0.01.
    QTest::newRow("this invoice alone beyond")
        << 100.0 << 100.01 << 0.0 << false << "Invoices exceed the order by £0.01";
    // A credit of -20 after 100 paid comes to 80, below the order, so the over line stays hidden.
    QTest::newRow("credit note") << 100.0 << -20.0 << 100.0 << false << "";
}

void TestInvoiceScreens::closeQuestion()
{
    QFETCH(double, order);
    QFETCH(double, invoice);
    QFETCH(double, paid);
    QFETCH(bool, match);
    QFETCH(QString, over);
    // Before any value is set, the dialog shows the match text and Close Order is unticked.
    TFmInvClose dialog(Pounds);
    QCOMPARE(dialog.lEqual->text(), QString("Invoice and Order Total Match"));
    QVERIFY(!dialog.cbClose->isChecked());
    // The three setters are called once each, and the checks below read the state after the last
    // one.
    dialog.SetOrderValue(order);
    dialog.SetInvoiceValue(invoice);
    dialog.SetPaid(paid);
    QCOMPARE(dialog.lEqual->text(), match ? QString("Invoice and Order Total Match")
                                          : QString("Invoice and Order Total Do Not Match!"));
    // A match ticks Close Order; a mismatch ticks Partial Invoice and leaves it enabled, so the
    // user can switch to closing.
    QCOMPARE(dialog.cbClose->isChecked(), match);
    QCOMPARE(dialog.cbPartial->isChecked(), !match);
    QCOMPARE(dialog.cbPartial->isEnabled(), !match);
    // The over line is hidden exactly when the row expects no over text.
    QCOMPARE(dialog.lOver->isHidden(), over.isEmpty());
    QCOMPARE(dialog.lOver->text(), over);
    QCOMPARE(dialog.eOrderValue->text(), formatFloat(Pounds, order));
    QCOMPARE(dialog.ePaid->text(), formatFloat(Pounds, paid));
}

// After a match the user unticks Close Order: Partial Invoice comes back unticked,
// and OK then closes the order (neither box ticked).
void TestInvoiceScreens::closeQuestionBoxes()
{
    // Unticks Close Order by a click. If Partial Invoice is then disabled or ticked, the dialog is
    // rejected so that the Ok check fails.
    kit::setDialogRunner([](QDialog &dialog) {
        auto *close = qobject_cast<TFmInvClose *>(&dialog);
        close->cbClose->click();
        if (!close->cbPartial->isEnabled() || close->cbPartial->isChecked())
            return int(QDialog::Rejected);
        // Button1 accepts the dialog; dialog.result() then hands that outcome back to Ask.
        close->Button1->click();
        return dialog.result();
    });
    // With totals that match and both boxes unticked, the answer is Ok with neither Close nor
    // Partial set.
    const TCloseAnswer answer = TFmInvClose::Ask({120, 120, 0}, Pounds);
    // Cleared straight after each Ask, so a later dialog does not reach this lambda.
    kit::setDialogRunner({});
    QVERIFY(answer.Ok);
    QVERIFY(!answer.Close);
    QVERIFY(!answer.Partial);

    kit::setDialogRunner([](QDialog &dialog) {
        // Button2 closes with a rejection, so Ask reports Ok as false.
        qobject_cast<TFmInvClose *>(&dialog)->Button2->click();
        return dialog.result();
    });
    QVERIFY(!TFmInvClose::Ask({120, 60, 0}, Pounds).Ok);
    kit::setDialogRunner({});
}

void TestInvoiceScreens::calculator_data()
{
    // Each character is one key. "c" clears, "%" takes a percentage of the first operand, and a
    // second operator replaces the first.
    QTest::addColumn<QString>("keys"); // typed on the keyboard; "\b" is back-space
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("display"); // empty: the value as the system shows it
    // Worked rows: "200+10%=" adds 10% of 200, so 200 + 20 = 220; "200*17.5%=" gives 17.5% of 200,
    // which is 35; "123\b\b4=" leaves 1, then 14.
    QTest::newRow("add") << "12+30=" << 42.0 << "";
    QTest::newRow("chain") << "2*3+4=" << 10.0 << "";
    QTest::newRow("decimals") << "0.1+0.2=" << 0.3 << "";
    QTest::newRow("percent added") << "200+10%=" << 220.0 << "";
    QTest::newRow("percent of") << "200*17.5%=" << 35.0 << "";
    QTest::newRow("back-space") << "123\b\b4=" << 14.0 << "";
    // "9+-4=": the minus replaces the plus, so 9 − 4 = 5.
    QTest::newRow("operator replaced") << "9+-4=" << 5.0 << "";
    // "45+5c7=": c drops both the pending 45 and the 5, leaving 7.
    QTest::newRow("clear") << "45+5c7=" << 7.0 << "";
    QTest::newRow("divide by zero") << "7/0=" << 0.0 << "Cannot divide by zero";
    // After the divide-by-zero error, typing starts afresh: 3 + 1 = 4.
    QTest::newRow("after an error") << "7/0=3+1=" << 4.0 << "";
}

void TestInvoiceScreens::calculator()
{
    QFETCH(QString, keys);
    QFETCH(double, value);
    QFETCH(QString, display);
    kit::TCalculator calc;
    calc.show();
    for (const QChar c : keys) {
        // Back-space goes as its key code; every other character goes as typed text.
        if (c == u'\b')
            QTest::keyClick(&calc, Qt::Key_Backspace);
        else
            QTest::keyClicks(&calc, QString(c));
    }
    QCOMPARE(calc.value(), value);
    // With no expected display, the check uses the value in the system locale at 12 significant
    // digits, so 0.3 shows as 0.3 rather than with its double rounding tail.
    QCOMPARE(calc.displayText(),
             display.isEmpty() ? QLocale::system().toString(value, 'g', 12) : display);
}

// Seeded with an amount; OK gives the result back, Cancel keeps the amount. The
// buttons of the calculator work as its keys do.
void TestInvoiceScreens::calculatorDialog()
{
    kit::setDialogRunner([](QDialog &dialog) {
        auto *calc = qobject_cast<TFmCalculator *>(&dialog);
        // The buttons are found by object name and clicked. Seeded with 17.5, × 2 = gives 35, the
        // same as the keys would.
        for (const char *name : {"bMultiply", "b2", "bEquals"})
            calc->Calculator1->findChild<QPushButton *>(name)->click();
        calc->bOK->click();
        return dialog.result();
    });
    double value = 17.5;
    // Execute returns true on OK and writes the result back into value.
    QVERIFY(TFmCalculator::Execute(value));
    QCOMPARE(value, 35.0);
    kit::setDialogRunner([](QDialog &dialog) {
        // A 9 pressed before Cancel is dropped; Execute returns false and value stays 35.
        qobject_cast<TFmCalculator *>(&dialog)->Calculator1->press("9");
        qobject_cast<TFmCalculator *>(&dialog)->bCancel->click();
        return dialog.result();
    });
    QVERIFY(!TFmCalculator::Execute(value));
    QCOMPARE(value, 35.0);
    kit::setDialogRunner({});
}

void TestInvoiceScreens::orderListFollowsTheNumber()
{
    Entry s([](DmFixture &f) { addOrder(f, 1, 100); });
    QCOMPARE(s.fm->windowTitle(), QString("Process Invoices"));
    QCOMPARE(s.fm->HelpContext(), 13);
    // Until a number is typed, the order list, the import and the save are disabled.
    QVERIFY(!s.fm->cbOrders->isEnabled());
    QVERIFY(!s.fm->bCopy->isEnabled());
    QVERIFY(!s.fm->bSave->isEnabled());
    s.fm->eInvoiceNumber->setFocus();
    QTest::keyClicks(s.fm->eInvoiceNumber, "A1");
    QVERIFY(s.fm->cbOrders->isEnabled());
    QVERIFY(s.fm->bSave->isEnabled());
    // Two back-spaces empty the number "A1", which disables the order list again.
    QTest::keyClick(s.fm->eInvoiceNumber, Qt::Key_Backspace);
    QTest::keyClick(s.fm->eInvoiceNumber, Qt::Key_Backspace);
    QVERIFY(!s.fm->cbOrders->isEnabled());
    QTest::keyClicks(s.fm->eInvoiceNumber, "A2");
    // Choosing order 1 fills the vendor name and order amount and sets the invoice's vendor id
    // from the order's vendor.
    choose(s.fm->cbOrders, 1);
    QCOMPARE(s.fm->eVendorName->text(), QString("Acme Supplies"));
    QCOMPARE(s.fm->eOrderAmount->text(), formatFloat(s.fm->DmInvoice()->PriceFormat(), 100));
    QCOMPARE(s.fm->DmInvoice()->Invoice().InvoiceVendorId(), 1);
}

void TestInvoiceScreens::noOpenOrders()
{
    Entry s;
    // With no open order, the lookup still holds one row: the "No Data Available" placeholder.
    QCOMPARE(s.fm->cbOrders->lookupModel()->rowCount(), 1);
    QCOMPARE(s.fm->cbOrders->currentText(), QString("No Data Available"));
}

// The import is offered for an invoice without lines once its order is chosen.
void TestInvoiceScreens::orderListShowsAmountsAsMoney_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("digits"); // what the shown amount holds beside its symbol
    // 226.9442 shows rounded to 226.94; large amounts show grouped in thousands, as in
    // 1,234,567.50.
    QTest::newRow("whole") << 1496.0 << "1,496.00";
    QTest::newRow("four decimals") << 226.9442 << "226.94";
    QTest::newRow("millions") << 1234567.5 << "1,234,567.50";
}

// The order drop-down shows each order's amount as the screen's other amounts show
// money, not as the number stored.
void TestInvoiceScreens::orderListShowsAmountsAsMoney()
{
    QFETCH(double, total);
    QFETCH(QString, digits);
    Entry s([total](DmFixture &f) { addOrder(f, 1, total); });
    kit::TLookupModel *model = s.fm->cbOrders->lookupModel();
    // The column is found by its header text rather than a fixed index; it stays -1, and fails the
    // check, if no header matches.
    int amountColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "Order Amt")
            amountColumn = c;
    QVERIFY(amountColumn >= 0);
    // The row is found by its key, so the placeholder and the row order do not matter.
    const QString shown = model->index(model->rowOfKey(1), amountColumn).data().toString();
    QCOMPARE(shown, formatFloat(s.fm->DmInvoice()->PriceFormat(), total));
    QVERIFY2(shown.contains(digits), qPrintable(shown));
}

void TestInvoiceScreens::importOffered()
{
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 150);
        addOrderLine(f, 1, "Paper", 100);
        addOrderLine(f, 1, "Toner", 50);
    });
    startInvoice(s, "INV-1", 1);
    QVERIFY(s.fm->bCopy->isEnabled());
    s.fm->bCopy->click();
    // An empty shown list means the import gave no warning.
    QVERIFY(s.seam.shown().empty());
    QCOMPARE(s.fm->gInvoiceLines->gridModel()->rowCount(), 2);
    // Once the invoice has lines, the import is disabled.
    QVERIFY(!s.fm->bCopy->isEnabled());
    // Net 100 + 50 = 150, and VAT 150 × 0.175 = 26.25, so both imported lines took the SR rate.
    QCOMPARE(s.fm->DmInvoice()->Invoice().NetTotal(), 150.0);
    QCOMPARE(s.fm->DmInvoice()->Invoice().VatTotal(), 26.25);
    // The footer is recomputed first, so its amount total reflects the imported lines.
    s.fm->gInvoiceLines->footer()->recompute();
    QCOMPARE(s.fm->gInvoiceLines->footer()->text(TInvoiceLinesGrid::cAmount),
             formatFloat(s.fm->DmInvoice()->PriceFormat(), 150));
}

// Job codes switched on and an order whose lines have none: every line is imported and
// named for the user to pick its code; the save waits until they are picked.
void TestInvoiceScreens::importWithCodesNamesTheLinesToPick()
{
    Entry s([](DmFixture &f) {
        useCodes(f, false, true);
        addOrder(f, 1, 150);
        addOrderLine(f, 1, "Paper", 100);
        addOrderLine(f, 1, "Toner", 50);
    });
    kit::TDBGrid *grid = s.fm->gInvoiceLines;
    // With codes switched on, the job code column is shown.
    QVERIFY(!grid->isColumnHidden(TInvoiceLinesGrid::cJobCode));
    startInvoice(s, "INV-1", 1);
    // The warning names each imported line that lacks a job code, one per line of text.
    s.seam.expect(MsgType::Warning, "Every line of the order was imported, but these lines have "
                                    "no code where one is required. Pick the codes before saving "
                                    "the invoice:\n\"Paper\": no Job Code\n\"Toner\": no Job Code");
    s.fm->bCopy->click();
    QVERIFY(s.seam.allExpectedShown());
    QCOMPARE(grid->gridModel()->rowCount(), 2);
    QCOMPARE(s.fm->DmInvoice()->Invoice().NetTotal(), 150.0);
    CloseAnswers answers;
    // After JC1 is set on the first line, only "Toner" is still named, so the check is made again
    // on each save.
    s.seam.expect(MsgType::Error, "The invoice was not saved: these lines have no code where one "
                                  "is required. Pick the codes, then save again.\n\"Toner\": no "
                                  "Job Code");
    setCell(grid, 0, TInvoiceLinesGrid::cJobCode, "JC1");
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // The save is refused before the close question: nothing is stored, and the save stays
    // enabled.
    QCOMPARE(answers.asked, 0);
    QCOMPARE(count(s.f, "select count(*) from invoices"), 0);
    QVERIFY(s.fm->bSave->isEnabled());
    setCell(grid, 1, TInvoiceLinesGrid::cJobCode, "JC2");
    s.fm->baSave->trigger();
    QCOMPARE(answers.asked, 1);
    // Each saved line holds the job code both as its id in il_job_code_id and as its text in
    // il_hold3.
    QCOMPARE(count(s.f, "select count(*) from invoice_lines where il_job_code_id = 1 and "
                        "il_hold3 = 'JC1' and il_amount = 100"),
             1);
    QCOMPARE(count(s.f, "select count(*) from invoice_lines where il_job_code_id = 2 and "
                        "il_hold3 = 'JC2' and il_amount = 50"),
             1);
}

void TestInvoiceScreens::screenChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("order");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("marked");
    // The checks run in this order: number, order, line. Each row fills only the fields ahead of
    // the check it expects to fail.
    QTest::newRow("nothing") << "" << false << "Must enter Invoice Number"
                             << "eInvoiceNumber";
    QTest::newRow("no order") << "INV-1" << false << "Must select an Order"
                              << "cbOrders";
    QTest::newRow("no line") << "INV-1" << true << "Must enter at least one Invoice Item"
                             << "gInvoiceLines";
}

void TestInvoiceScreens::screenChecks()
{
    QFETCH(QString, number);
    QFETCH(bool, order);
    QFETCH(QString, message);
    QFETCH(QString, marked);
    Entry s([](DmFixture &f) { addOrder(f, 1, 100); });
    if (!number.isEmpty()) {
        s.fm->eInvoiceNumber->setFocus();
        QTest::keyClicks(s.fm->eInvoiceNumber, number);
    }
    if (order)
        choose(s.fm->cbOrders, 1);
    s.seam.expect(MsgType::Error, message);
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // The widget is found by object name and must carry the "invalid" property set by the failed
    // check.
    QVERIFY(s.fm->findChild<QWidget *>(marked)->property("invalid").toBool());
    QCOMPARE(count(s.f, "select count(*) from invoices"), 0);
}

void TestInvoiceScreens::saveClosesOrPartlyInvoices_data()
{
    QTest::addColumn<bool>("partial");
    // o_invoiced followed by o_partial: a full invoice leaves TF, a partial one TT.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("ordersListed"); // after the save, "No Data Available" counting
    // In both rows the list holds one row, but for different reasons: after a full invoice only
    // the placeholder is left, while after a partial one order 1 is listed again. The rowOfKey
    // check tells the two apart.
    QTest::newRow("full") << false << "TF" << 1;
    QTest::newRow("partial") << true << "TT" << 1;
}

void TestInvoiceScreens::saveClosesOrPartlyInvoices()
{
    QFETCH(bool, partial);
    QFETCH(QString, flags);
    QFETCH(int, ordersListed);
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 150);
        addOrderLine(f, 1, "Paper", 100);
        addOrderLine(f, 1, "Toner", 50);
    });
    CloseAnswers answers;
    answers.partial = partial;
    startInvoice(s, "INV-1", 1);
    s.fm->bCopy->click();
    s.fm->baSave->trigger();
    QCOMPARE(answers.asked, 1);
    // The imported 150 equals the order's 150, so the dialog reports a match.
    QCOMPARE(answers.message, QString("Invoice and Order Total Match"));
    QCOMPARE(value(s.f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             flags);
    QCOMPARE(count(s.f, "select count(*) from invoices where i_invoice_number = 'INV-1' and "
                        "i_net_total = 150 and i_vat_total = 26.25"),
             1);
    // Only the two imported lines are stored, not the order's lines again.
    QCOMPARE(count(s.f, "select count(*) from invoice_lines"), 2);
    // A new invoice waits; the order is offered again only when partly invoiced.
    QVERIFY(!s.fm->bSave->isEnabled());
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString());
    QCOMPARE(s.fm->eVendorName->text(), QString());
    QCOMPARE(s.fm->gInvoiceLines->gridModel()->rowCount(), 0);
    QCOMPARE(s.fm->cbOrders->lookupModel()->rowCount(), ordersListed);
    QCOMPARE(s.fm->cbOrders->lookupModel()->rowOfKey(1) >= 0, partial);
}

void TestInvoiceScreens::cancelledCloseQuestion()
{
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 150);
        addOrderLine(f, 1, "Paper", 100);
    });
    CloseAnswers answers;
    answers.ok = false;
    startInvoice(s, "INV-1", 1);
    s.fm->bCopy->click();
    s.fm->baSave->trigger();
    QCOMPARE(answers.asked, 1);
    // A line of 100 against an order of 150 does not match.
    QCOMPARE(answers.message, QString("Invoice and Order Total Do Not Match!"));
    // A cancelled question leaves the order unflagged and stores no invoice.
    QCOMPARE(value(s.f, "select o_invoiced from orders where o_id = 1").toString(), QString("F"));
    QCOMPARE(count(s.f, "select count(*) from invoices"), 0);
    // Still on screen and still to be saved.
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-1"));
    QVERIFY(s.fm->bSave->isEnabled());
    // The same answers object now accepts, and the invoice left on screen saves as it stands.
    answers.ok = true;
    s.fm->baSave->trigger();
    QCOMPARE(count(s.f, "select count(*) from invoices"), 1);
}

// A VAT amount typed over the sums is replaced by the sums when saving.
void TestInvoiceScreens::recomputedVatReplacesTypedVat()
{
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 100);
        addOrderLine(f, 1, "Paper", 100);
    });
    CloseAnswers answers;
    startInvoice(s, "INV-1", 1);
    s.fm->bCopy->click();
    s.fm->eInvVat->setFocus();
    s.fm->eInvVat->selectAll();
    QTest::keyClicks(s.fm->eInvVat, "99.99");
    // The typed VAT reaches the model while it is typed, and saving replaces it.
    QCOMPARE(s.fm->DmInvoice()->Invoice().VatTotal(), 99.99);
    s.fm->baSave->trigger();
    // The stored VAT is recomputed from the line: 100 × 0.175 = 17.5.
    QCOMPARE(value(s.f, "select i_vat_total from invoices").toDouble(), 17.5);
}

// Lines added by hand: codes chosen from the pick list set the ids, and every change
// of an amount or a code recomputes the totals; removing lines recomputes them too.
void TestInvoiceScreens::linesFromTheGrid()
{
    Entry s([](DmFixture &f) { addOrder(f, 1, 100); });
    startInvoice(s, "INV-1", 1);
    kit::TDBGrid *grid = s.fm->gInvoiceLines;
    // The VAT code pick list holds the codes of the vat_rate rows, SR and ZR.
    QCOMPARE(grid->gridModel()->column(TInvoiceLinesGrid::cVatCode).pickList,
             (QStringList{"SR", "ZR"}));
    // The account code column is hidden in this setup.
    QVERIFY(grid->isColumnHidden(TInvoiceLinesGrid::cAccCode));
    s.fm->Editor->AddInvoiceLines1->trigger();
    // A new line puts the cursor on its description cell.
    QCOMPARE(grid->currentIndex().column(), int(TInvoiceLinesGrid::cDesc));
    setCell(grid, 0, TInvoiceLinesGrid::cDesc, "Paper");
    setCell(grid, 0, TInvoiceLinesGrid::cAmount, "80");
    setCell(grid, 0, TInvoiceLinesGrid::cVatCode, "SR");
    TInvoice &invoice = s.fm->DmInvoice()->Invoice();
    QCOMPARE(invoice.NetTotal(), 80.0);
    // 80 at SR gives VAT 80 × 0.175 = 14.
    QCOMPARE(invoice.VatTotal(), 14.0);
    // A code that is not in the list is refused and changes nothing.
    QVERIFY(!grid->gridModel()->setData(grid->gridModel()->index(0, TInvoiceLinesGrid::cVatCode),
                                        "XX"));
    s.fm->Editor->AddInvoiceLines1->trigger();
    setCell(grid, 1, TInvoiceLinesGrid::cAmount, "20");
    // A second line of 20 at ZR raises the net to 100 and adds no VAT.
    setCell(grid, 1, TInvoiceLinesGrid::cVatCode, "ZR");
    QCOMPARE(invoice.NetTotal(), 100.0);
    QCOMPARE(invoice.VatTotal(), 14.0);
    setCell(grid, 0, TInvoiceLinesGrid::cVatCode, "ZR");
    // Moving the first line to ZR drops the VAT to 0, so a change of code recomputes the totals.
    QCOMPARE(invoice.VatTotal(), 0.0);
    QCOMPARE(count(s.f, "select count(*) from invoice_lines"), 0); // nothing committed
    // The line last changed is the focused one.
    s.fm->Editor->RemoveInvoiceLine1->trigger();
    QCOMPARE(grid->gridModel()->rowCount(), 1);
    // The first line, the last one changed, is removed, leaving the 20.
    QCOMPARE(invoice.NetTotal(), 20.0);
    CloseAnswers answers;
    answers.partial = true;
    s.fm->baSave->trigger();
    // 20 against an order of 100 does not match; Partial Invoice keeps the order open.
    QCOMPARE(answers.message, QString("Invoice and Order Total Do Not Match!"));
    // The test expects the line's VAT rate id 2 in il_vate_rate_id and its code in il_hold.
    QCOMPARE(count(s.f, "select count(*) from invoice_lines where il_vate_rate_id = 2 and "
                        "il_hold = 'ZR' and il_amount = 20"),
             1);
}

void TestInvoiceScreens::lineTypedByKeysAlone_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("Process Invoices") << false;
    QTest::newRow("Search for Invoices") << true;
}

void TestInvoiceScreens::lineTypedByKeysAlone()
{
    QFETCH(bool, search);
    // The order is marked partly invoiced, so it still appears on the entry screen. INV-1 already
    // has a line coded JC1; the search row adds its line to INV-1, while the entry row starts
    // INV-2 on the same order.
    const auto prepare = [](DmFixture &f) {
        useCodes(f, false, true);
        addOrder(f, 1, 100);
        exec(f, "update orders set o_partial = 'T' where o_id = 1");
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        exec(f, "update invoice_lines set il_job_code_id = 1, il_hold3 = 'JC1'");
    };
    std::optional<Entry> entry;
    std::optional<Search> found;
    DmFixture *f = nullptr;
    ScriptedSeam *seam = nullptr;
    if (search) {
        found.emplace(prepare);
        f = &found->f;
        seam = &found->seam;
        found->fm->esOrderNumber->setText("INV-1");
        // Enter in this field runs the search by number, which opens INV-1.
        emit found->fm->esOrderNumber->returnPressed();
        typeLineAndSave(*found, false);
    } else {
        entry.emplace(prepare);
        f = &entry->f;
        seam = &entry->seam;
        startInvoice(*entry, "INV-2", 1);
        typeLineAndSave(*entry, true);
    }
    // Nothing was shown, so no code check and no workstation warning interrupted the save.
    QVERIFY(seam->shown().empty());
    QCOMPARE(count(*f, QString("select count(*) from invoice_lines where il_desc = 'Desk lamp' "
                               "and il_amount = 37.5 and il_hold = 'ZR' and "
                               "il_vate_rate_id = 2 and il_hold3 = 'JC2' and "
                               "il_job_code_id = 2 and il_item_code %1")
                           .arg(search ? "is null" : "= 'DL-1'")),
             1);
}

void TestInvoiceScreens::oneEditorOnBothScreens_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("Process Invoices") << false;
    QTest::newRow("Search for Invoices") << true;
}

// Both screens edit the invoice with the same editor, so the same keys and clicks give
// the same invoice: order PO10001 of 90, an invoice INV-1 with one line of 10 at SR (a
// new one with the order's line imported, or the stored one found), a line of 80 at SR
// added, and while the close question is open another workstation saves an invoice of
// 40 for the order. The user is told, asked again with that as Previously Paid, and
// the invoice is saved closing the order.
void TestInvoiceScreens::oneEditorOnBothScreens()
{
    QFETCH(bool, search);
    const auto prepare = [search](DmFixture &f) {
        addOrder(f, 1, 90);
        addOrderLine(f, 1, "Line", 10);
        if (search)
            addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
    };
    std::optional<Entry> entry;
    std::optional<Search> found;
    TFmBaseChild *screen = nullptr;
    DmFixture *f = nullptr;
    ScriptedSeam *seam = nullptr;
    if (search) {
        found.emplace(prepare);
        screen = found->fm;
        f = &found->f;
        seam = &found->seam;
        // Listing all invoices and clicking the first row opens the stored INV-1; on the entry
        // screen the import puts the order's line of 10 into a new INV-1 instead.
        found->fm->cbSelector->setCurrentIndex(TFmSearchInvoice::AllInvoices);
        emit found->fm->cbSelector->activated(TFmSearchInvoice::AllInvoices);
        clickRow(found->fm->lbInvoices, 0);
    } else {
        entry.emplace(prepare);
        screen = entry->fm;
        f = &entry->f;
        seam = &entry->seam;
        startInvoice(*entry, "INV-1", 1);
        QTest::mouseClick(entry->fm->bCopy, Qt::LeftButton);
    }
    // Both screens hold the same editor type, so every step below works on either screen.
    auto *editor = screen->findChild<TInvoiceEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->eInvoiceNumber->text(), QString("INV-1"));
    QCOMPARE(editor->eVendorName->text(), QString("Acme Supplies"));
    const QString format = editor->PriceFormat();
    QCOMPARE(editor->eOrderAmount->text(), formatFloat(format, 90));
    kit::TDBGrid *grid = editor->gInvoiceLines;
    QCOMPARE(grid->gridModel()->rowCount(), 1);

    // The line: Ctrl+A, its description, a click on its amount, the amount, Tab, the code.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen));
    grid->setFocus();
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->gridModel()->rowCount(), 2);
    QCOMPARE(grid->currentIndex().column(), int(TInvoiceLinesGrid::cDesc));
    typeKeys("Desk lamp");
    // The amount cell is reached by a mouse click rather than by Tab.
    clickRow(grid, 1, TInvoiceLinesGrid::cAmount);
    typeKeys("80");
    pressKey(Qt::Key_Tab);
    typeKeys("SR");
    pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(screen->bSave->isEnabled());
    TInvoice &invoice = static_cast<TDmInvoice *>(screen->DataModule())->Invoice();
    // 10 + 80 = 90 net; VAT 90 × 0.175 = 15.75.
    QCOMPARE(invoice.NetTotal(), 90.0);
    QCOMPARE(invoice.VatTotal(), 15.75);
    QCOMPARE(editor->eVat->text(), formatFloat(format, 15.75));
    grid->footer()->recompute();
    QCOMPARE(grid->footer()->text(TInvoiceLinesGrid::cAmount), formatFloat(format, 90));

    CloseAnswers answers;
    // On the first question only, another workstation stores B-1 for 40 and flags the order as
    // invoiced and partly invoiced.
    answers.meanwhile = [f](int question) {
        if (question != 1)
            return;
        exec(*f, "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
                 "i_net_total, i_vat_total, i_received_date) "
                 "values (gen_id(i_id, 1), 1, 1, 'B-1', 40, 7, current_timestamp)");
        exec(*f, "update orders set o_invoiced = 'T', o_partial = 'T', o_date_invoice = "
                 "current_timestamp where o_id = 1");
    };
    seam->expect(MsgType::Warning,
                 QStringLiteral("Another workstation saved an invoice of order PO10001, or "
                                "changed the order, after the close question was asked here, "
                                "so nothing was saved yet. The question is asked again with the "
                                "order as it is now: Previously Paid %1.")
                     .arg(formatFloat(format, 40)));
    // F9 saves. The first question sees the order changed, the warning is shown, and the second
    // question is answered.
    pressKey(Qt::Key_F9);
    QVERIFY(seam->allExpectedShown());
    QCOMPARE(seam->shown().size(), size_t(1));
    QCOMPARE(answers.asked, 2);
    // Previously Paid is 0 at the first question and 40 at the second, after the other invoice.
    QCOMPARE(answers.paidAsked, (QStringList{formatFloat(format, 0), formatFloat(format, 40)}));
    QCOMPARE(answers.invoiceValue, formatFloat(format, 90));
    QCOMPARE(answers.orderValue, formatFloat(format, 90));
    // Still a match, since 90 is compared with the order's 90 and not with 90 plus the 40 paid
    // before.
    QCOMPARE(answers.message, QString("Invoice and Order Total Match"));
    QVERIFY(!screen->bSave->isEnabled());
    // The second answer ticks Close Order, which leaves TF.
    QCOMPARE(value(*f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             QString("TF"));
    QCOMPARE(count(*f, "select count(*) from invoices where i_invoice_number = 'INV-1' and "
                       "i_net_total = 90 and i_vat_total = 15.75"),
             1);
    QCOMPARE(count(*f, "select count(*) from invoice_lines il join invoices i on i.i_id = "
                       "il.il_invoice_id where i.i_invoice_number = 'INV-1'"),
             2);
    QCOMPARE(count(*f, "select count(*) from invoice_lines where il_desc = 'Desk lamp' and "
                       "il_amount = 80 and il_hold = 'SR' and il_vate_rate_id = 1"),
             1);
}

void TestInvoiceScreens::ctrlK_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    // Only Ctrl with no other modifier opens the calculator; Shift or Alt with it, or K alone,
    // does not.
    QTest::newRow("Ctrl+K") << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+K") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Alt+K") << int(Qt::ControlModifier | Qt::AltModifier) << false;
    QTest::newRow("K") << int(Qt::NoModifier) << false;
}

void TestInvoiceScreens::ctrlK()
{
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    Entry s;
    int shown = 0;
    double seeded = -1;
    // Records how often the calculator is run and the value it opened with, then hands back
    // 12.34567.
    kit::setDialogRunner([&](QDialog &dialog) {
        auto *calc = qobject_cast<TFmCalculator *>(&dialog);
        ++shown;
        seeded = calc->Calculator1->value();
        calc->Calculator1->setValue(12.34567);
        return int(QDialog::Accepted);
    });
    s.fm->DmInvoice()->Invoice().SetVatTotal(3.5);
    s.fm->eInvVat->setFocus();
    QTest::keyClick(s.fm->eInvVat, Qt::Key_K, Qt::KeyboardModifiers(modifiers));
    // Cleared before the checks, since a failing QCOMPARE returns at once and would leave this
    // runner installed.
    kit::setDialogRunner({});
    QCOMPARE(shown, opens ? 1 : 0);
    if (opens) {
        QCOMPARE(seeded, 3.5);
        // The calculator opened with the VAT of 3.5, and its result is kept to four decimals:
        // 12.34567 becomes 12.3457.
        QCOMPARE(s.fm->DmInvoice()->Invoice().VatTotal(), 12.3457);
    }
}

// Another workstation invoiced the order in full while this invoice was entered.
void TestInvoiceScreens::orderClosedMeanwhile()
{
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 100);
        addOrderLine(f, 1, "Paper", 100);
    });
    CloseAnswers answers;
    startInvoice(s, "INV-1", 1);
    s.fm->bCopy->click();
    // After the import, the order is closed behind the screen's back, as another workstation's
    // full invoice would leave it.
    exec(s.f, "update orders set o_invoiced = 'T', o_partial = 'F' where o_id = 1");
    s.seam.expectPrefix(MsgType::Error, "The order PO10001 is no longer open for invoicing");
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // The save is refused before the close question; nothing is stored, and the save stays
    // enabled.
    QCOMPARE(answers.asked, 0);
    QVERIFY(s.fm->bSave->isEnabled());
    QCOMPARE(count(s.f, "select count(*) from invoices"), 0);
    // After the refusal the order list is reloaded, and with the closed order gone only the
    // placeholder is left.
    QCOMPARE(s.fm->cbOrders->currentText(), QString("No Data Available"));
}

void TestInvoiceScreens::anotherWorkstationInvoicesWhileAsked_data()
{
    QTest::addColumn<double>("otherNet");
    QTest::addColumn<QString>("otherFlags"); // the order's flags as its save left them
    // The two characters before the text choose the message type; the rest is matched as the start
    // of the message.
    QTest::addColumn<QString>("told");       // "E:" error or "W:" warning, and its start
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<QString>("flags");
    // An other invoice of 420 equals the whole order and closes it: this save is refused, so B-1
    // stays the only invoice and the flags stay TF.
    QTest::newRow("closed by the other invoice")
        << 420.0 << "TF"
        << "E:Order PO10001 was invoiced in full on another workstation" << 1 << 1 << "TF";
    // An other invoice of 200 leaves the order part invoiced: the question is asked again with 200
    // paid, and this invoice is saved closing the order, giving two invoices and TF.
    QTest::newRow("part invoiced by the other")
        << 200.0 << "TT"
        << "W:Another workstation saved an invoice of order PO10001" << 2 << 2 << "TF";
}

// Order PO10001 of 420: while this workstation's close question is open (Previously
// Paid 0, totals match), another workstation saves an invoice of the order. Pressing
// Ok here must not put a second closing invoice on the order unseen.
void TestInvoiceScreens::anotherWorkstationInvoicesWhileAsked()
{
    QFETCH(double, otherNet);
    QFETCH(QString, otherFlags);
    QFETCH(QString, told);
    QFETCH(int, asked);
    QFETCH(int, invoices);
    QFETCH(QString, flags);
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 420);
        addOrderLine(f, 1, "Desk", 420);
    });
    CloseAnswers answers;
    // Captures the fixture by reference, so the other workstation writes to the same database the
    // screen reads.
    answers.meanwhile = [&](int question) {
        if (question != 1)
            return;
        exec(s.f,
             "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
             "i_net_total, i_vat_total, i_received_date) "
             "values (gen_id(i_id, 1), 1, 1, 'B-1', ?, 0, current_timestamp)",
             {otherNet});
        exec(s.f,
             "update orders set o_invoiced = ?, o_partial = ?, o_date_invoice = "
             "current_timestamp where o_id = 1",
             {otherFlags.left(1), otherFlags.mid(1)});
    };
    startInvoice(s, "A-1", 1);
    s.fm->bCopy->click();
    s.seam.expectPrefix(told.startsWith("E:") ? MsgType::Error : MsgType::Warning, told.mid(2));
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());
    QCOMPARE(s.seam.shown().size(), size_t(1));
    QCOMPARE(answers.asked, asked);
    const QString format = s.fm->DmInvoice()->PriceFormat();
    // The first question was always asked before anything else changed, so it showed nothing paid.
    QCOMPARE(answers.paidAsked.value(0), formatFloat(format, 0));
    if (asked == 2) {
        // Asked again with what the other invoice came to.
        QCOMPARE(answers.paidAsked.value(1), formatFloat(format, otherNet));
        // The warning ends with the other invoice's amount and a full stop.
        QVERIFY(s.seam.texts().value(0).endsWith(formatFloat(format, otherNet) + "."));
    } else {
        // Refused: the invoice stays on the screen, and the order leaves the list.
        QCOMPARE(s.fm->eInvoiceNumber->text(), QString("A-1"));
        QVERIFY(s.fm->bSave->isEnabled());
        // The closed order is no longer in the list.
        QCOMPARE(s.fm->cbOrders->lookupModel()->rowOfKey(1), -1);
    }
    QCOMPARE(count(s.f, "select count(*) from invoices where i_order_id = 1"), invoices);
    QCOMPARE(value(s.f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             flags);
}

void TestInvoiceScreens::cancelStartsAfresh()
{
    Entry s([](DmFixture &f) {
        addOrder(f, 1, 100);
        addOrderLine(f, 1, "Paper", 100);
    });
    startInvoice(s, "INV-1", 1);
    s.fm->bCopy->click();
    s.fm->baCancel->trigger();
    // Cancel empties the number and the lines and disables the save, as after a save.
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString());
    QCOMPARE(s.fm->gInvoiceLines->gridModel()->rowCount(), 0);
    QVERIFY(!s.fm->bSave->isEnabled());
    // The next invoice goes ahead as usual.
    CloseAnswers answers;
    startInvoice(s, "INV-2", 1);
    s.fm->bCopy->click();
    s.fm->baSave->trigger();
    QCOMPARE(count(s.f, "select count(*) from invoices"), 1);
    QCOMPARE(value(s.f, "select i_invoice_number from invoices").toString(), QString("INV-2"));
}

// From 1 March to 1 March finds the whole day and the first instant of 2 March.
void TestInvoiceScreens::searchByDate()
{
    const QDate march1(2026, 3, 1);
    // Each invoice number's letter gives its expected place in the list: A-MIDNIGHT sorts before
    // B-NOON although it is later in time. C-LATER, one second after midnight, and D-BEFORE, one
    // second before the day, are outside the range.
    Search s([&](DmFixture &f) {
        addOrder(f, 1, 100);
        addInvoice(f, 1, "B-NOON", QDateTime(march1, QTime(12, 0)));
        addInvoice(f, 1, "A-MIDNIGHT", QDateTime(march1.addDays(1), QTime(0, 0)));
        addInvoice(f, 1, "C-LATER", QDateTime(march1.addDays(1), QTime(0, 0, 1)));
        addInvoice(f, 1, "D-BEFORE", QDateTime(march1.addDays(-1), QTime(23, 59, 59)));
    });
    QCOMPARE(s.fm->windowTitle(), QString("Search for Invoices"));
    QCOMPARE(s.fm->HelpContext(), 14);
    // No filter is chosen at first, so every filter tool bar is hidden.
    QCOMPARE(s.fm->cbSelector->currentIndex(), -1);
    for (QToolBar *bar : {s.fm->tbDate, s.fm->tbVendor, s.fm->tbNumber, s.fm->tbJobCode})
        QVERIFY(bar->isHidden());
    s.fm->cbSelector->setCurrentIndex(TFmSearchInvoice::ByDate);
    // The test sets the index and then emits activated, since setCurrentIndex alone does not emit
    // activated.
    emit s.fm->cbSelector->activated(TFmSearchInvoice::ByDate);
    QVERIFY(!s.fm->tbDate->isHidden());
    QVERIFY(s.fm->tbVendor->isHidden());
    s.fm->ceFrom->setDate(march1);
    s.fm->ceTo->setDate(march1);
    s.fm->bSearchDate->trigger();
    QCOMPARE(s.fm->lbInvoices->count(), 2);
    QCOMPARE(s.fm->lbInvoices->item(0).Text, QString("A-MIDNIGHT"));
    QCOMPARE(s.fm->lbInvoices->item(1).Text, QString("B-NOON"));
    // The header shows the first listed invoice.
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("A-MIDNIGHT"));
    QCOMPARE(s.fm->eVendorName->text(), QString("Acme Supplies"));
    QCOMPARE(s.fm->eOrderNumber->text(), QString("PO10001"));
    // Gross 10 + 1.75 = 11.75, as addInvoice stored it.
    QCOMPARE(s.fm->eInvoiceGross->text(), formatFloat(s.fm->DmInvoice()->PriceFormat(), 11.75));
    // Nothing found: an empty list and an empty header.
    s.fm->ceFrom->setDate(march1.addYears(-5));
    s.fm->ceTo->setDate(march1.addYears(-5));
    s.fm->bSearchDate->trigger();
    QCOMPARE(s.fm->lbInvoices->count(), 0);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString());
    QCOMPARE(s.fm->eVendorName->text(), QString());
    // All invoices at once.
    s.fm->cbSelector->setCurrentIndex(TFmSearchInvoice::AllInvoices);
    emit s.fm->cbSelector->activated(TFmSearchInvoice::AllInvoices);
    QCOMPARE(s.fm->lbInvoices->count(), 4);
    QVERIFY(s.fm->tbDate->isHidden());
}

void TestInvoiceScreens::searchByJobCodeListsOnce()
{
    Search s([](DmFixture &f) {
        addOrder(f, 1, 100);
        const qlonglong id = addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        addInvoice(f, 1, "INV-2", QDateTime::currentDateTime());
        // INV-1 gets three lines with job code 1; INV-2 keeps only its line without a code.
        for (int i = 0; i < 3; ++i)
            exec(f,
                 "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_amount, "
                 "il_job_code_id) values (gen_id(il_id, 1), ?, 1, 1, 1)",
                 {id});
    });
    // Choosing a job code runs the search: three matching lines still list INV-1 once.
    choose(s.fm->cbJobCode, 1);
    QCOMPARE(s.fm->lbInvoices->count(), 1);
    QCOMPARE(s.fm->lbInvoices->item(0).Text, QString("INV-1"));
    choose(s.fm->cbJobCode, 2);
    QCOMPARE(s.fm->lbInvoices->count(), 0);
    // Choosing vendor 1 lists both invoices of its order.
    choose(s.fm->cbsVendors, 1);
    QCOMPARE(s.fm->lbInvoices->count(), 2);
}

void TestInvoiceScreens::searchByNumber()
{
    Search s([](DmFixture &f) {
        addOrder(f, 1, 100);
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        addInvoice(f, 1, "INV-2", QDateTime::currentDateTime());
    });
    s.fm->esOrderNumber->setText("INV-2");
    emit s.fm->esOrderNumber->returnPressed();
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-2"));
    // A search by number shows the invoice without filling the result list.
    QCOMPARE(s.fm->lbInvoices->count(), 0);
    s.seam.expect(MsgType::Error, "No such Order Number!");
    s.fm->esOrderNumber->setText("INV-9");
    emit s.fm->esOrderNumber->returnPressed();
    QVERIFY(s.seam.allExpectedShown());
    // An unknown number gives the error and leaves the invoice already shown.
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-2"));
}

// An exported invoice shows its batch and accepts no change, in the header, the grid
// or through the line commands.
void TestInvoiceScreens::exportedIsReadOnly()
{
    Search s([](DmFixture &f) {
        addOrder(f, 1, 100);
        exec(f, "insert into export_batches (eb_id, eb_number) values (1, 'PXP10001')");
        // A batch makes addInvoice set the exported date, which the date edit below shows.
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime(), "PXP10001");
        addInvoice(f, 1, "INV-2", QDateTime::currentDateTime());
    });
    s.fm->cbSelector->setCurrentIndex(TFmSearchInvoice::AllInvoices);
    emit s.fm->cbSelector->activated(TFmSearchInvoice::AllInvoices);
    // INV-1, the exported invoice, is listed first and shown.
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-1"));
    QCOMPARE(s.fm->LMDDBEdit1->text(), QString("PXP10001"));
    QVERIFY(!s.fm->DBDateEdit2->isNull());
    QVERIFY(s.fm->eInvoiceNumber->isReadOnly());
    QVERIFY(s.fm->eInvoiceVat->isReadOnly());
    QVERIFY(s.fm->eInvoiceDate->isReadOnly());
    // The header fields and the grid's model are read-only for an exported invoice.
    QVERIFY(s.fm->gInvoiceLines->gridModel()->isReadOnly());
    s.seam.expect(MsgType::Error, "This invoice is in export batch PXP10001: its lines can no "
                                  "longer be changed.");
    // Each line command shows the batch error instead of acting.
    s.fm->Editor->AddInvoiceLines1->trigger();
    s.seam.expect(MsgType::Error, "This invoice is in export batch PXP10001: its lines can no "
                                  "longer be changed.");
    s.fm->Editor->RemoveInvoiceLine1->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // The line count and the disabled save show that neither command changed the invoice.
    QCOMPARE(s.fm->gInvoiceLines->gridModel()->rowCount(), 1);
    QVERIFY(!s.fm->bSave->isEnabled());
    // The next one is not exported: open to correction.
    s.fm->lbInvoices->setItemIndex(1);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-2"));
    QVERIFY(!s.fm->eInvoiceNumber->isReadOnly());
    QVERIFY(!s.fm->gInvoiceLines->gridModel()->isReadOnly());
}

// The invoice clicked in the result list is the one shown; the keys go on from it.
void TestInvoiceScreens::clickedInvoiceIsShown()
{
    Search s([](DmFixture &f) {
        addOrder(f, 1, 100);
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        addInvoice(f, 1, "INV-2", QDateTime::currentDateTime());
        addInvoice(f, 1, "INV-3", QDateTime::currentDateTime());
    });
    // The window must be exposed before clickRow, so the clicks land on real rows.
    QVERIFY(QTest::qWaitForWindowExposed(s.fm));
    s.fm->cbSelector->setCurrentIndex(TFmSearchInvoice::AllInvoices);
    emit s.fm->cbSelector->activated(TFmSearchInvoice::AllInvoices);
    QCOMPARE(s.fm->lbInvoices->count(), 3);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-1"));
    clickRow(s.fm->lbInvoices, 2);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-3"));
    // Up moves from the third row to the second.
    QTest::keyClick(s.fm->lbInvoices, Qt::Key_Up);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-2"));
    clickRow(s.fm->lbInvoices, 0);
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-1"));
}

// A correction is saved through the close question and rewrites the order's flags;
// Cancel drops what was not saved.
void TestInvoiceScreens::searchSaveAndCancel()
{
    Search s([](DmFixture &f) {
        addOrder(f, 1, 10);
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        // The order is closed by INV-1; the invoice's 10 equals the order's 10.
        exec(f, "update orders set o_invoiced = 'T', o_partial = 'F' where o_id = 1");
    });
    s.fm->esOrderNumber->setText("INV-1");
    emit s.fm->esOrderNumber->returnPressed();
    s.fm->eInvoiceNumber->setFocus();
    s.fm->eInvoiceNumber->selectAll();
    QTest::keyClicks(s.fm->eInvoiceNumber, "INV-1B");
    QVERIFY(s.fm->bSave->isEnabled());
    // Cancel reloads the stored number, drops the typed INV-1B and disables the save.
    s.fm->baCancel->trigger();
    QCOMPARE(s.fm->eInvoiceNumber->text(), QString("INV-1"));
    QVERIFY(!s.fm->bSave->isEnabled());
    QCOMPARE(count(s.f, "select count(*) from invoices where i_invoice_number = 'INV-1'"), 1);

    CloseAnswers answers;
    // Although the totals match, the answer ticks Partial Invoice, so the saved flags follow the
    // answer: TT.
    answers.partial = true;
    s.fm->eInvoiceNumber->setFocus();
    s.fm->eInvoiceNumber->selectAll();
    QTest::keyClicks(s.fm->eInvoiceNumber, "INV-1C");
    s.fm->baSave->trigger();
    QCOMPARE(answers.asked, 1);
    QCOMPARE(answers.message, QString("Invoice and Order Total Match"));
    QCOMPARE(value(s.f, "select o_invoiced || o_partial from orders where o_id = 1").toString(),
             QString("TT"));
    QCOMPARE(count(s.f, "select count(*) from invoices where i_invoice_number = 'INV-1C'"), 1);
    QVERIFY(!s.fm->bSave->isEnabled());
}

void TestInvoiceScreens::searchVatTotal_data()
{
    QTest::addColumn<QString>("typed");
    // The limit is 1,000,000,000,000 in either direction: 999999999999.99 is stored, while a
    // trillion, minus a trillion and fifteen nines are refused.
    QTest::addColumn<double>("stored"); // NaN: refused, the stored VAT stays
    const double refused = std::nan("");
    QTest::newRow("below a trillion") << "999999999999.99" << 999999999999.99;
    QTest::newRow("a trillion") << "1000000000000" << refused;
    QTest::newRow("a trillion of credit") << "-1000000000000" << refused;
    QTest::newRow("fifteen digits") << "999999999999999" << refused;
}

// A VAT total typed on the search screen is kept, as the search does not recompute
// it; one of a trillion or more is refused before the close question, nothing is
// saved and the correction stays on screen.
void TestInvoiceScreens::searchVatTotal()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    Search s([](DmFixture &f) {
        addOrder(f, 1, 10);
        addInvoice(f, 1, "INV-1", QDateTime::currentDateTime());
        exec(f, "update orders set o_invoiced = 'T', o_partial = 'F' where o_id = 1");
    });
    CloseAnswers answers;
    s.fm->esOrderNumber->setText("INV-1");
    emit s.fm->esOrderNumber->returnPressed();
    s.fm->eInvoiceVat->setFocus();
    s.fm->eInvoiceVat->selectAll();
    QTest::keyClicks(s.fm->eInvoiceVat, typed);
    // The typed text is converted the same way, so the model's VAT can be compared exactly.
    const double amount = typed.toDouble();
    QCOMPARE(s.fm->DmInvoice()->Invoice().VatTotal(), amount);
    if (std::isnan(stored)) {
        s.seam.expect(MsgType::Error,
                      QStringLiteral("The VAT total %1 is too large: an invoice's VAT must stay "
                                     "below 1,000,000,000,000. Cannot Save!")
                          .arg(QString::number(amount, 'f', 4)));
        s.fm->baSave->trigger();
        QVERIFY(s.seam.allExpectedShown());
        QCOMPARE(answers.asked, 0);
        // The stored VAT stays the 1.75 that addInvoice wrote, while the typed value stays on
        // screen to be corrected.
        QCOMPARE(value(s.f, "select i_vat_total from invoices").toDouble(), 1.75);
        QVERIFY(s.fm->bSave->isEnabled());
        QCOMPARE(s.fm->DmInvoice()->Invoice().VatTotal(), amount);
        return;
    }
    s.fm->baSave->trigger();
    QCOMPARE(answers.asked, 1);
    // Below the limit, the typed VAT is stored as typed and not recomputed from the line.
    QCOMPARE(value(s.f, "select i_vat_total from invoices").toDouble(), stored);
    QVERIFY(!s.fm->bSave->isEnabled());
}

// Both commands open their screens; of the search's filter tool bars only the chosen
// filter's is shown, although the main window shows a screen's tool bars.
void TestInvoiceScreens::openedFromTheMainWindow()
{
    DmFixture f;
    ScriptedSeam seam;
    // The main window opens its screens by command name and shows one at a time.
    TFmMain main;
    main.resize(1000, 700);
    main.show();
    main.OpenScreen("obInvoice");
    QVERIFY(qobject_cast<TFmInvoice *>(main.CurrentScreen()));
    // The invoice entry screen is closed before the search opens, so CurrentScreen returns the
    // search screen.
    main.CloseCurrentScreen();
    main.OpenScreen("obSearchInvoice");
    auto *search = qobject_cast<TFmSearchInvoice *>(main.CurrentScreen());
    QVERIFY(search);
    QVERIFY(search->isVisible());
    // isVisible is checked rather than isHidden, since the main window shows a screen's tool bars.
    for (QToolBar *bar : {search->tbDate, search->tbVendor, search->tbNumber, search->tbJobCode})
        QVERIFY(!bar->isVisible());
    search->cbSelector->setCurrentIndex(TFmSearchInvoice::ByVendor);
    // Choosing By Vendor shows that filter's tool bar and no other.
    emit search->cbSelector->activated(TFmSearchInvoice::ByVendor);
    QVERIFY(search->tbVendor->isVisible());
    QVERIFY(!search->tbDate->isVisible());
    main.CloseCurrentScreen();
}

// Creates the application object QtTest needs for the widgets and runs every slot above in order.
QTEST_MAIN(TestInvoiceScreens)
#include "tst_invoice_screens.moc"
