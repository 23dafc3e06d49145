// The order entry and order search screens, driven headless through the message-box
// seam on real databases, and the mail hand-off through a recording xdg-email.

#include "app/Commands.h"
#include "app/fMain.h"
#include "base/Currency.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "data/cConfig.h"
#include "data/cData.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/GridModel.h"
#include "kit/LookupCombo.h"
#include "orders/OrderEditor.h"
#include "orders/OrderLineGrid.h"
#include "orders/OrderMail.h"
#include "orders/PrintHistoryDialog.h"
#include "orders/dOrder.h"
#include "orders/fOrder.h"
#include "orders/fSearchPO.h"
#include "support/DmFixture.h"
#include "support/PdfText.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <QTableWidget>
#include <optional>

using kit::MsgButton;
using kit::MsgType;

namespace {

// Drives the purchase-order entry screen and the order search screen, each test on a database
// fixture of its own, with every message box answered and checked through a scripted seam. A
// harness seeds vendors, people and codes, opens a screen, exposes its named controls and closes
// it in the same steps the main window uses. Tests then type into grid cells, either through the
// grid model or with real key presses, call the save, cancel and close handlers, and check both
// the widgets and the rows read back with SQL. Each expected message is queued on the seam before
// the call that shows it, and allExpectedShown confirms that every queued message was used. The
// mail tests put a recording or failing xdg-email shell script first on the PATH and read what it
// was given. The close question below is the text expected whenever a changed order is left or
// switched.
const QString kCloseQuestion = QStringLiteral(
    "Data was not saved. You will loose any changes.\nPress Cancel to cancel close and "
    "save\nor OK to continue and discard changes.");

// Writes one setup row keyed by s_name, inserting it or overwriting its s_param, so the same
// setting can be written twice in one test without a key clash. Tests call it before they open a
// screen.
void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// Seeds fixed rows that the tests refer to by id: vendor 1 in chooseHeader, vendor 2 and person 1
// in insertOrder, and id 2 for AC200 and JOB8 in the saved-line checks. The generators are then
// restarted at 1000, so keys drawn from them stay clear of the explicit ids 1 and 2 used here.
void addReferenceRows(DmFixture &f)
{
    // Vendor 1's name sorts after vendor 2's but its code sorts before it. vendorListByNameOrCode
    // relies on these two orders differing.
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Zenith Tools', 'AAA')");
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (2, 'Acme Supplies', 'ZZZ')");
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
    exec(f,
         "insert into account_codes (ac_id, ac_code, ac_desc) values (1, 'AC100', 'Stationery')");
    exec(f, "insert into account_codes (ac_id, ac_code, ac_desc) values (2, 'AC200', 'Travel')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (1, 'JOB7', 'Refit')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (2, 'JOB8', 'Move')");
    // Rows made here from now on get keys of their own.
    for (const char *generator : {"v_id", "op_id", "ac_id", "jc_id", "o_id", "ol_id"})
        exec(f, QString("alter sequence %1 restart with 1000").arg(generator));
}

// Stores an unprinted, not partial order for vendor 2, ordered by person 1 and raised by user 1 at
// one fixed date and time. It has a single line of quantity 1 at the given price, so the line's
// net cost and the order total both equal price. invoiced and authorised are 'T' or 'F' flags and
// default to 'F'.
void insertOrder(DmFixture &f, int id, const QString &number, double price,
                 const QString &invoiced = "F", const QString &authorised = "F")
{
    exec(f,
         "insert into orders (o_id, o_order_number, o_vendor_id, o_ordered_by, o_order_date, "
         "o_total_amt, o_invoiced, o_partial, o_printed, o_authorised, o_user_id) "
         "values (?, ?, 2, 1, ?, ?, ?, 'F', 'F', ?, 1)",
         {id, number, QDateTime(QDate(2026, 3, 14), QTime(9, 30)), price, invoiced, authorised});
    // The line key is id * 100, for example 700 for order 7, so each inserted order gets a line
    // key of its own.
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, ol_quantity, "
         "ol_unit_price, ol_price) values (?, ?, 'Stored item', 'AB1', 1, ?, ?)",
         {id * 100, id, price, price});
}

// Collects the header texts of the visible columns in model order and skips the hidden ones. A
// code column that is switched off still exists in the model (cAccCode and cJobCode still index
// it, with empty pick lists) and is only hidden, so it drops out here.
QStringList columnCaptions(kit::TDBGrid *grid)
{
    QStringList captions;
    for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            captions << grid->gridModel()->headerData(c, Qt::Horizontal).toString();
    return captions;
}

// Reads the QAction that the button stores in its toolbarAction property. The result is false when
// the property is missing or holds no QAction, and otherwise follows that action's visibility.
bool toolbarShown(QToolButton *button)
{
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

// Types into a grid cell as the cell editor hands it over.
bool typeInto(kit::TDBGrid *grid, int column, const QVariant &text)
{
    // The row is the data set's current record, so the cell written always lies on the current
    // line. Tests that want another line first move the data set with MoveTo, or add a line, which
    // becomes current.
    TData *data = grid->dataSet();
    // Goes through the model's setData and returns its result, so a value the grid refuses shows
    // up here as false.
    return grid->gridModel()->setData(grid->gridModel()->index(data->RecNo(), column), text);
}

// The controls of the entry screen the tests work, by their names.
struct EntryControls {
    // Resolves each control by object name once the screen is built. The pointers belong to the
    // screen, so this object must be dropped before the screen is deleted, as close does in both
    // harnesses.
    explicit EntryControls(QWidget *fm)
        : eOrderNumber(child<kit::TDBEdit>(*fm, "eOrderNumber")),
          DBDateEdit1(child<kit::TDBDateEdit>(*fm, "DBDateEdit1")),
          rgVendors(child<QGroupBox>(*fm, "rgVendors")),
          rbByName(child<QRadioButton>(*fm, "rbByName")),
          rbByCode(child<QRadioButton>(*fm, "rbByCode")),
          cbVendors(child<kit::TDBLookupCombo>(*fm, "cbVendors")),
          LMDDBEdit2(child<kit::TDBEdit>(*fm, "LMDDBEdit2")),
          cbPerson(child<kit::TDBLookupCombo>(*fm, "cbPerson")),
          gOrderLines(child<kit::TDBGrid>(*fm, "gOrderLines"))
    {}
    kit::TDBEdit *eOrderNumber;
    // The order date edit: validationOrder clears o_order_date and then finds the invalid property
    // set on this control.
    kit::TDBDateEdit *DBDateEdit1;
    QGroupBox *rgVendors;
    QRadioButton *rbByName;
    QRadioButton *rbByCode;
    kit::TDBLookupCombo *cbVendors;
    // The vendor reference edit: saveStartsTheNextOrder types REF-1 into it and then finds REF-1
    // in o_vendor_ref.
    kit::TDBEdit *LMDDBEdit2;
    kit::TDBLookupCombo *cbPerson;
    kit::TDBGrid *gOrderLines;
};

// Search screen controls whose read-only state follows the edit rule. eAuthorisedBy is a plain
// QLineEdit rather than a TDBEdit, and it shows who authorised the order shown.
struct SearchControls {
    explicit SearchControls(QWidget *fm)
        : gbHeader(child<QGroupBox>(*fm, "gbHeader")), gbLines(child<QGroupBox>(*fm, "gbLines")),
          eOrderNumber(child<kit::TDBEdit>(*fm, "eOrderNumber")),
          eOrderDate(child<kit::TDBDateEdit>(*fm, "eOrderDate")),
          eVendorRef(child<kit::TDBEdit>(*fm, "eVendorRef")),
          eDateInvoiced(child<kit::TDBDateEdit>(*fm, "eDateInvoiced")),
          eTelNo(child<kit::TDBEdit>(*fm, "eTelNo")), eReqNo(child<kit::TDBEdit>(*fm, "eReqNo")),
          cbVendor(child<kit::TDBLookupCombo>(*fm, "cbVendor")),
          cbOrderedBy(child<kit::TDBLookupCombo>(*fm, "cbOrderedBy")),
          eAuthorisedBy(child<QLineEdit>(*fm, "eAuthorisedBy")),
          gOrderLines(child<kit::TDBGrid>(*fm, "gOrderLines"))
    {}
    QGroupBox *gbHeader;
    QGroupBox *gbLines;
    kit::TDBEdit *eOrderNumber;
    kit::TDBDateEdit *eOrderDate;
    kit::TDBEdit *eVendorRef;
    kit::TDBDateEdit *eDateInvoiced;
    kit::TDBEdit *eTelNo;
    kit::TDBEdit *eReqNo;
    kit::TDBLookupCombo *cbVendor;
    kit::TDBLookupCombo *cbOrderedBy;
    QLineEdit *eAuthorisedBy;
    kit::TDBGrid *gOrderLines;
};

// An entry screen on a fresh database, closed as the main window closes it.
struct EntryHarness {
    // Seeds the reference rows, sets the order prefix to PO and switches the account and job code
    // columns on or off. No screen exists until open, so a test can change settings or a user's
    // level in between.
    EntryHarness(bool accCodes = true, bool jobCodes = true)
    {
        addReferenceRows(f);
        setSetting(f, "OrderPrefix", "PO");
        useCodes(f, accCodes, jobCodes);
    }
    // Closing in the destructor tears the screen down even when a QVERIFY has returned early from
    // the test.
    ~EntryHarness() { close(); }
    void open()
    {
        // A new entry screen opens a new order at once (see entryScreenFrame), so controls are
        // resolved on a screen that already holds an order.
        fm = new TFmOrder(nullptr);
        controls = std::make_unique<EntryControls>(fm);
    }
    // Does nothing when no screen is open, so the destructor after an explicit close has nothing
    // left to do. The controls go first because they point into the screen. FormClose runs before
    // delete in the same order the main window uses, and clearing fm lets open follow again, as
    // printChoiceIsRemembered does.
    void close()
    {
        if (!fm)
            return;
        controls.reset();
        fm->FormClose();
        delete fm;
        fm = nullptr;
    }
    EntryControls *ui() const { return controls.get(); }
    kit::TDBGrid *grid() const { return ui()->gOrderLines; }
    // Picks the vendor by key 1 through rowOfKey rather than by row, because the row order depends
    // on the By Name or By Code choice. activated is emitted by hand because setCurrentIndex does
    // not emit it, and the order's vendor id is only set once the screen sees that signal.
    void chooseHeader()
    {
        ui()->cbVendors->setCurrentIndex(ui()->cbVendors->lookupModel()->rowOfKey(1));
        emit ui()->cbVendors->activated(ui()->cbVendors->currentIndex());
        ui()->cbPerson->setCurrentIndex(0);
        emit ui()->cbPerson->activated(0);
    }
    // Adds a line, which becomes current, and types description, quantity and price into it. A
    // failing QVERIFY here returns from addLine only, but QTest still records the failure.
    void addLine(const QString &quantity, const QString &price)
    {
        fm->AddOrderLineItem1Click();
        QVERIFY(typeInto(grid(), TOrderLineGrid::cItemDesc, "Paper"));
        QVERIFY(typeInto(grid(), TOrderLineGrid::cQuantity, quantity));
        QVERIFY(typeInto(grid(), TOrderLineGrid::cUnitPrice, price));
    }

    DmFixture f;
    ScriptedSeam seam;
    TFmOrder *fm = nullptr;
    std::unique_ptr<EntryControls> controls;
};

struct SearchHarness {
    // The same reference rows and both code columns, but no order prefix, because the tests here
    // insert their orders with their own numbers.
    SearchHarness()
    {
        addReferenceRows(f);
        useCodes(f, true, true);
    }
    ~SearchHarness() { close(); }
    // orderId -1 opens the screen with no order shown. A stored id opens it on that order, with
    // the Order Number criterion chosen (see openingOnAnOrder).
    void open(qint64 orderId = -1)
    {
        fm = new TFmSearchPO(nullptr, orderId);
        // Docked and shown as the main window docks and shows a screen's toolbars.
        for (QToolBar *bar : fm->Toolbars()) {
            window.addToolBar(bar);
            bar->show();
        }
        // The screen is shown so that the isHidden checks on criterion toolbars and the window
        // exposure waits work on a visible screen.
        fm->show();
        controls = std::make_unique<SearchControls>(fm);
    }
    void close()
    {
        if (!fm)
            return;
        controls.reset();
        fm->FormClose();
        delete fm;
        fm = nullptr;
    }
    SearchControls *ui() const { return controls.get(); }
    kit::TDBGrid *grid() const { return ui()->gOrderLines; }
    // The texts of the result list's items from top to bottom. The list is empty before any list
    // search and when nothing matched.
    QStringList listed() const
    {
        QStringList texts;
        for (int i = 0; i < fm->lbOrders->count(); ++i)
            texts << fm->lbOrders->item(i).Text;
        return texts;
    }

    DmFixture f;
    ScriptedSeam seam;
    // Hosts the screen's toolbars. The destructor's close deletes the screen before this window is
    // destroyed.
    QMainWindow window;
    TFmSearchPO *fm = nullptr;
    std::unique_ptr<SearchControls> controls;
};

} // namespace

// Each private slot is one test, and QTest runs them in declaration order. A slot with a _data
// partner runs once for each row that partner adds, and reads the columns back with QFETCH.
class TestOrderScreens : public QObject {
    Q_OBJECT

private slots:
    void entryScreenFrame();
    void codedColumnsPerSwitch_data();
    void codedColumnsPerSwitch();
    void vendorListByNameOrCode();
    void validationOrder();
    void saveStartsTheNextOrder_data();
    void saveStartsTheNextOrder();
    void cancelStartsABlankOrderAndDropsNewPeople();
    void leavingTheNewOrder_data();
    void leavingTheNewOrder();
    void saveSaysWhetherTheOrderWaits_data();
    void saveSaysWhetherTheOrderWaits();
    void pickedCodesSetTheirIds();
    void typedAmounts_data();
    void typedAmounts();
    void amountsTypedInTheCells_data();
    void amountsTypedInTheCells();
    void netCostTooLargeKeepsTheLine();
    void incompleteLineIsRefused_data();
    void incompleteLineIsRefused();
    void incompleteLineIsRefusedOnTheSearchScreen();
    void lineTypedByKeysAlone_data();
    void lineTypedByKeysAlone();
    void printChoiceIsRemembered();
    void addLineWithoutHeaderSaysSo();
    void pastedHeaderFieldsKeepToOneLine();

    void searchScreenFrame();
    void criterionToolbarsOneAtATime();
    void listSearchShowsTheFirstOrder();
    void directSearches();
    void editRuleLocksEverything_data();
    void editRuleLocksEverything();
    void overLevelSaveWarnsAndKeepsTheChanges();
    void deletingOrders();
    void openingOnAnOrder();
    void leavingAChangedOrderAsksFirst();
    void clickedOrderIsShown();
    void emailForAuthorisation();
    void mailProgramThatCannotOpenIsSaid_data();
    void mailProgramThatCannotOpenIsSaid();
    void mainWindowOpensBothScreens_data();
    void mainWindowOpensBothScreens();

    void sameEditorOnBothScreens_data();
    void sameEditorOnBothScreens();
    void saveOfAnOrderChangedElsewhereSaysSo();
    void printHistoryOfTheShownOrder();
};

// Checks the fixed frame of a freshly opened entry screen: captions and mnemonics, shortcuts, help
// context 9, which toolbar buttons show, the new order's number and date, and the kinds of the
// line grid's columns.
void TestOrderScreens::entryScreenFrame()
{
    EntryHarness h;
    h.open();
    TFmOrder *fm = h.fm;
    QCOMPARE(fm->Label1->text(), QString("Raise New Purchase Order"));
    QCOMPARE(fm->MainMenu1->title(), QString("&Orders"));
    QCOMPARE(fm->HelpContext(), 9);
    // Remove is left off the toolbar on this screen. The search screen does the opposite: it shows
    // Remove and hides Add.
    QVERIFY(!toolbarShown(fm->bRemove));
    QVERIFY(toolbarShown(fm->bAdd));
    QVERIFY(toolbarShown(fm->bSave));
    QCOMPARE(fm->bPrint->text(), QString(" &Print Order"));
    QStringList labels;
    for (QLabel *label : fm->GroupBox1->findChildren<QLabel *>())
        labels << label->text();
    QCOMPARE(labels, (QStringList{"O&rder Number", "Order &Date", "&Vendor", "V&endor Ref",
                                  "&Telephone No", "Ordered B&y", "Re&quisition No"}));
    QCOMPARE(h.ui()->rgVendors->title(), QString("Vendor"));
    QCOMPARE(h.ui()->rbByName->text(), QString("By &Name"));
    QCOMPARE(h.ui()->rbByCode->text(), QString("By &Code"));
    QVERIFY(h.ui()->rbByName->isChecked());
    QVERIFY(h.ui()->eOrderNumber->isReadOnly());
    QCOMPARE(fm->AddOrderLineItem1->text(), QString("Add Order &Line Item"));
    QCOMPARE(fm->AddOrderLineItem1->shortcut(), QKeySequence("Ctrl+A"));
    QCOMPARE(fm->RemoveOrderLineItem1->text(), QString("&Remove Order Line Item"));
    QCOMPARE(fm->RemoveOrderLineItem1->shortcut(), QKeySequence("Ctrl+R"));
    // A new order is open at once: numbered, dated today, ready to save; nothing is
    // typed into it yet, so there is nothing to lose.
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO10001"));
    QCOMPARE(h.ui()->DBDateEdit1->date(), QDate::currentDate());
    QVERIFY(fm->bSave->isEnabled());
    QVERIFY(!fm->FModified);
    QCOMPARE(h.ui()->cbPerson->lookupModel()->headerData(1, Qt::Horizontal).toString(),
             QString("Person Name"));
    kit::TGridModel *model = h.grid()->gridModel();
    // Net Cost is worked out from quantity times unit price, so it cannot be typed into and is
    // summed in the grid's footer.
    QVERIFY(model->column(TOrderLineGrid::cPrice).readOnly);
    QVERIFY(model->column(TOrderLineGrid::cPrice).footerSum);
    QCOMPARE(model->column(TOrderLineGrid::cItemDesc).kind, kit::TGridColumn::Kind::MultiLine);
    QCOMPARE(model->column(TOrderLineGrid::cQuantity).kind, kit::TGridColumn::Kind::Number);
}

void TestOrderScreens::codedColumnsPerSwitch_data()
{
    QTest::addColumn<bool>("acc");
    QTest::addColumn<bool>("job");
    QTest::addColumn<QStringList>("captions");
    const QStringList plain{"Item Description", "Item Code", "Unit Price", "Quantity", "Net Cost"};
    QTest::newRow("both") << true << true << (plain + QStringList{"Acc Code", "Job Code"});
    QTest::newRow("account codes only") << true << false << (plain + QStringList{"Acc Code"});
    QTest::newRow("job codes only") << false << true << (plain + QStringList{"Job Code"});
    QTest::newRow("none") << false << false << plain;
}

// Pick lists hold the codes from the code tables, in code order. A column that is switched off
// keeps an empty pick list.
void TestOrderScreens::codedColumnsPerSwitch()
{
    QFETCH(bool, acc);
    QFETCH(bool, job);
    QFETCH(QStringList, captions);
    EntryHarness h(acc, job);
    h.open();
    QCOMPARE(columnCaptions(h.grid()), captions);
    kit::TGridModel *model = h.grid()->gridModel();
    QCOMPARE(model->column(TOrderLineGrid::cAccCode).pickList,
             (acc ? QStringList{"AC100", "AC200"} : QStringList{}));
    QCOMPARE(model->column(TOrderLineGrid::cJobCode).pickList,
             (job ? QStringList{"JOB7", "JOB8"} : QStringList{}));
}

void TestOrderScreens::vendorListByNameOrCode()
{
    EntryHarness h;
    h.open();
    kit::TDBLookupCombo *vendors = h.ui()->cbVendors;
    // By Name, the first entry is vendor 2's name.
    QCOMPARE(vendors->itemText(0), QString("Acme Supplies"));
    QCOMPARE(vendors->lookupModel()->headerData(1, Qt::Horizontal).toString(),
             QString("Vendor Name"));
    h.chooseHeader(); // Zenith Tools, id 1
    // Switching to By Code gives the lookup two columns, code first and then name, and sorts by
    // code, so the first entry becomes vendor 1's code, AAA.
    h.ui()->rbByCode->click();
    QCOMPARE(vendors->lookupModel()->colCount(), 2);
    QCOMPARE(vendors->lookupModel()->headerData(1, Qt::Horizontal).toString(),
             QString("Vendor Code"));
    QCOMPARE(vendors->lookupModel()->headerData(2, Qt::Horizontal).toString(),
             QString("Vendor Name"));
    QCOMPARE(vendors->itemText(0), QString("AAA"));
    // The vendor chosen stays chosen.
    QCOMPARE(h.fm->DmOrder()->Order().VendorId(), 1);
    QCOMPARE(vendors->selectedKey(), 1);
}

// Checks run in order, the first failure marks its field and stops the save.
void TestOrderScreens::validationOrder()
{
    // The checks fire in this order: date, vendor, buyer, then at least one item. Each step puts
    // right the field that the previous save refused, so that the next check is reached.
    EntryHarness h;
    h.open();
    TData *order = h.fm->DmOrder()->Order().Data();
    order->FieldByName("o_order_date").Clear();
    h.seam.expect(MsgType::Error, "Must enter Order Date");
    h.fm->SaveCommand();
    // The refused control carries an invalid property. The next save clears it from the date once
    // the date check passes and sets it on the vendor combo instead.
    QVERIFY(h.ui()->DBDateEdit1->property("invalid").toBool());
    order->FieldByName("o_order_date").SetValue(QDateTime::currentDateTime());
    h.seam.expect(MsgType::Error, "Must select a Vendor");
    h.fm->SaveCommand();
    QVERIFY(!h.ui()->DBDateEdit1->property("invalid").toBool());
    QVERIFY(h.ui()->cbVendors->property("invalid").toBool());
    h.chooseHeader();
    // chooseHeader has set both vendor and buyer. Clearing only o_ordered_by leaves the vendor
    // set, so the buyer check is the one that fails.
    order->FieldByName("o_ordered_by").Clear();
    h.seam.expect(MsgType::Error, "Must select a Buyer");
    h.fm->SaveCommand();
    // With the header complete again and no lines, the item check is the one that fails.
    h.chooseHeader();
    h.seam.expect(MsgType::Error, "Must enter at least one Order Item");
    h.fm->SaveCommand();
    // The only line removed again: still no item.
    h.addLine("1", "5");
    h.fm->RemoveOrderLineItem1Click();
    h.seam.expect(MsgType::Error, "Must enter at least one Order Item");
    h.fm->SaveCommand();
    QVERIFY(h.seam.allExpectedShown());
    // None of the refused saves wrote an order, and Save is still offered.
    QCOMPARE(h.f.count("select count(*) from orders"), 0);
    QVERIFY(h.fm->bSave->isEnabled());
}

void TestOrderScreens::saveStartsTheNextOrder_data()
{
    QTest::addColumn<QString>("poNumOrder");
    QTest::addColumn<QString>("nextShown");
    QTest::newRow("numbered on starting") << "0"
                                          << "PO10002";
    QTest::newRow("numbered on saving") << "1"
                                        << "";
}

void TestOrderScreens::saveStartsTheNextOrder()
{
    QFETCH(QString, poNumOrder);
    QFETCH(QString, nextShown);
    EntryHarness h;
    setSetting(h.f, "PONumOrder", poNumOrder);
    // Level 100 covers the total of 40, so the order is saved authorised with 'T'.
    exec(h.f, "update users set u_authorisation_level = 100 where u_id = 1");
    h.open();
    // The number field shows PO10001 only when numbering happens at start. Either way the saved
    // order gets PO10001.
    QCOMPARE(h.ui()->eOrderNumber->text(), poNumOrder == "0" ? QString("PO10001") : QString());
    h.chooseHeader();
    h.ui()->LMDDBEdit2->setText("REF-1");
    emit h.ui()->LMDDBEdit2->textEdited("REF-1");
    // 3 × 12.5 = 37.5 and 2 × 1.25 = 2.5, so the footer and o_total_amt both come to 40.
    h.addLine("3", "12.5");
    h.addLine("2", "1.25");
    // The footer is recomputed by hand before its text is read.
    h.grid()->footer()->recompute();
    QVERIFY(h.grid()->footer()->text(TOrderLineGrid::cPrice).contains("40"));
    h.fm->SaveCommand();
    // The save went through without any error or question being shown.
    QVERIFY(h.seam.shown().empty());
    QCOMPARE(value(h.f, "select o_order_number from orders").toString(), QString("PO10001"));
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 40.0);
    QCOMPARE(value(h.f, "select o_vendor_ref from orders").toString(), QString("REF-1"));
    QCOMPARE(value(h.f, "select o_authorised from orders").toString(), QString("T"));
    QCOMPARE(h.f.count("select count(*) from order_lines"), 2);
    // The next blank order, pending at once; its number, checked at the save, still
    // looks read-only.
    QCOMPARE(h.ui()->eOrderNumber->text(), nextShown);
    QVERIFY(h.ui()->eOrderNumber->isReadOnly());
    // The read-only look is checked as the edit's base colour matching the button colour of its
    // parent.
    QCOMPARE(h.ui()->eOrderNumber->palette().color(QPalette::Base),
             h.ui()->eOrderNumber->parentWidget()->palette().color(QPalette::Button));
    // The next order starts with no vendor chosen and no lines.
    QCOMPARE(h.ui()->cbVendors->selectedKey(), -1);
    QCOMPARE(h.grid()->gridModel()->rowCount(), 0);
    QVERIFY(h.fm->bSave->isEnabled());
    QVERIFY(h.fm->bCancel->isEnabled());
}

void TestOrderScreens::cancelStartsABlankOrderAndDropsNewPeople()
{
    EntryHarness h;
    // A stored order 900 with one line, so counting lines per order shows which order a new line
    // went to.
    insertOrder(h.f, 900, "PO-STORED", 10);
    h.open();
    h.chooseHeader();
    // A name nobody has: a new person, chosen at once.
    QLineEdit *typed = h.ui()->cbPerson->lineEdit();
    // A name that is not in the person list. Finishing the edit adds a new person row and chooses
    // it, and its key is then above 1, the only person seeded.
    typed->setText("Robin New");
    emit typed->textEdited("Robin New");
    emit typed->editingFinished();
    QCOMPARE(h.ui()->cbPerson->currentText(), QString("Robin New"));
    const qint64 person = h.fm->DmOrder()->Order().Data()->FieldByName("o_ordered_by").AsInteger();
    QVERIFY(person > 1);
    h.addLine("1", "2");
    // Cancel drops the pending order together with the person added for it. The table is back to
    // its one seeded person, and the combo no longer lists the new key.
    h.fm->bCancelClick();
    QCOMPARE(h.f.count("select count(*) from order_people"), 1);
    QCOMPARE(h.ui()->cbPerson->lookupModel()->rowOfKey(int(person)), -1);
    // A blank order is there, and a line goes to it, not to the stored order.
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO10002"));
    // The blank order left after Cancel shows PO10002; a new header and line go into it.
    h.chooseHeader();
    h.addLine("1", "4");
    // The new line's order id is the new order's id, not 900.
    QCOMPARE(h.fm->DmOrder()->Lines().LineOrderId(), h.fm->DmOrder()->Order().Id());
    h.fm->SaveCommand();
    // Order 900 still has only its own line, and the save added a second order.
    QCOMPARE(h.f.count("select count(*) from order_lines where ol_order_id = 900"), 1);
    QCOMPARE(h.f.count("select count(*) from orders"), 2);
}

void TestOrderScreens::leavingTheNewOrder_data()
{
    QTest::addColumn<QString>("poNumOrder");
    QTest::addColumn<QString>("done"); // what the user did before leaving
    QTest::addColumn<bool>("asked");
    for (const QString numbered : {"0", "1"}) {
        const QString when = numbered == "0" ? "numbered on starting" : "numbered on saving";
        QTest::addRow("untouched, %s", qPrintable(when)) << numbered << "nothing" << false;
        QTest::addRow("reference typed, %s", qPrintable(when)) << numbered << "reference" << true;
        QTest::addRow("line added, %s", qPrintable(when)) << numbered << "line" << true;
        QTest::addRow("saved, next untouched, %s", qPrintable(when))
            << numbered << "saved" << false;
        QTest::addRow("cancelled, %s", qPrintable(when)) << numbered << "cancelled" << false;
    }
}

// A new order nobody has typed into holds nothing to lose: leaving it asks nothing.
// Anything typed into it, a line added, is asked about first.
void TestOrderScreens::leavingTheNewOrder()
{
    QFETCH(QString, poNumOrder);
    QFETCH(QString, done);
    QFETCH(bool, asked);
    EntryHarness h;
    setSetting(h.f, "PONumOrder", poNumOrder);
    h.open();
    // The screen is sized, shown and exposed so that real key clicks can reach the reference edit.
    h.fm->resize(1200, 700);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    if (done == "reference") {
        h.ui()->LMDDBEdit2->setFocus();
        // Typed with key clicks, as a user types, so the screen counts the text as a change.
        QTest::keyClicks(h.ui()->LMDDBEdit2, "R-7");
    } else if (done == "line") {
        h.chooseHeader();
        // A line added with nothing typed into it still counts as a change, so closing asks.
        h.fm->AddOrderLineItem1Click();
    } else if (done == "saved") {
        h.chooseHeader();
        h.addLine("1", "2");
        h.fm->SaveCommand();
        QCOMPARE(h.f.count("select count(*) from orders"), 1);
    } else if (done == "cancelled") {
        h.chooseHeader();
        h.fm->bCancelClick();
    }
    // Save stays offered for the order being raised.
    QVERIFY(h.fm->bSave->isEnabled());
    // The scripted answer is Cancel, so FormCloseQuery returns false exactly when the question was
    // asked.
    if (asked)
        h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Cancel);
    QCOMPARE(h.fm->FormCloseQuery(), !asked);
    QVERIFY(h.seam.allExpectedShown());
    // Exactly one message when the question was asked and none otherwise, so no other box was
    // shown.
    QVERIFY(h.seam.shown().size() == (asked ? 1u : 0u));
}

void TestOrderScreens::saveSaysWhetherTheOrderWaits_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("price"); // of the one line, quantity 1
    QTest::addColumn<bool>("waits");
    QTest::newRow("within the level") << 1000 << "999.99" << false;
    QTest::newRow("at the level") << 1000 << "1000" << false;
    QTest::newRow("above the level") << 1000 << "1496" << true;
    QTest::newRow("no level at all") << -1 << "2.5" << true;
}

// Saved above the user's level, the order is saved all the same; the status bar says
// that it waits for authorisation and by what level.
void TestOrderScreens::saveSaysWhetherTheOrderWaits()
{
    QFETCH(int, level);
    QFETCH(QString, price);
    QFETCH(bool, waits);
    DmFixture f;
    ScriptedSeam seam;
    addReferenceRows(f);
    setSetting(f, "OrderPrefix", "PO");
    // The -1 row stores a null level rather than zero.
    if (level >= 0)
        exec(f, "update users set u_authorisation_level = ? where u_id = 1", {level});
    else
        exec(f, "update users set u_authorisation_level = null where u_id = 1");
    // Opened through the main window's obPOP command, because the status pane that carries the
    // saved-order words belongs to the main window.
    TFmMain main;
    main.show();
    main.CommandAction("obPOP")->trigger();
    auto *fm = qobject_cast<TFmOrder *>(main.CurrentScreen());
    QVERIFY(fm);
    EntryControls ui(fm);
    // The same steps as chooseHeader and addLine in EntryHarness, done on the screen the main
    // window made.
    ui.cbVendors->setCurrentIndex(ui.cbVendors->lookupModel()->rowOfKey(1));
    emit ui.cbVendors->activated(ui.cbVendors->currentIndex());
    ui.cbPerson->setCurrentIndex(0);
    emit ui.cbPerson->activated(0);
    fm->AddOrderLineItem1Click();
    QVERIFY(typeInto(ui.gOrderLines, TOrderLineGrid::cItemDesc, "Paper"));
    QVERIFY(typeInto(ui.gOrderLines, TOrderLineGrid::cQuantity, "1"));
    QVERIFY(typeInto(ui.gOrderLines, TOrderLineGrid::cUnitPrice, price));
    auto *status = child<QLabel>(main, "RzStatusPane");
    QVERIFY(status->text().isEmpty());
    fm->SaveCommand();
    QVERIFY(seam.shown().empty());
    QCOMPARE(value(f, "select o_authorised from orders").toString(), waits ? "F" : "T");
    // The level named in the message is the line price formatted with the order's own price
    // format. With quantity 1 it equals the order total.
    const QString total = formatFloat(fm->DmOrder()->PriceFormat(), price.toDouble());
    QCOMPARE(status->text(),
             waits ? "Order PO10001 was saved and waits for authorisation by a user whose "
                     "authorisation level is at least " +
                         total + "."
                   : QString("Order PO10001 was saved and authorised."));
    // The words belong to the screen: another screen shown, they go.
    QVERIFY(main.CanShowScreen(QStringLiteral("FmVendor")));
    QVERIFY(status->text().isEmpty());
}

void TestOrderScreens::pickedCodesSetTheirIds()
{
    // Job codes only; the account code column is off.
    EntryHarness h(false, true);
    h.open();
    h.chooseHeader();
    h.addLine("1", "3");
    // A code from the pick list is taken and stored twice: its text goes in ol_hold2 and its id in
    // ol_job_code_id, which is 2 for JOB8. An unknown code is refused and leaves JOB8 in place.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cJobCode, "JOB8"));
    QVERIFY(!typeInto(h.grid(), TOrderLineGrid::cJobCode, "NO SUCH CODE"));
    h.fm->SaveCommand();
    QCOMPARE(value(h.f, "select ol_hold2 from order_lines").toString(), QString("JOB8"));
    QCOMPARE(value(h.f, "select ol_job_code_id from order_lines").toLongLong(), 2);
    // No account code was chosen, so its id stays null.
    QVERIFY(value(h.f, "select ol_account_code_id from order_lines").isNull());
}

void TestOrderScreens::typedAmounts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why"); // empty: taken; otherwise why it was refused
    const int price = TOrderLineGrid::cUnitPrice;
    const int quantity = TOrderLineGrid::cQuantity;
    // The bound appears in the message as 1e12 formatted with thousands separators and no
    // decimals.
    const QString tooLarge = "cannot be more than " + formatFloat(",0", 1e12);
    QTest::newRow("price") << price << "12.34"
                           << "";
    QTest::newRow("price, not a number") << price << "12,3x"
                                         << "must be a number";
    QTest::newRow("price, SQL") << price << "1; drop table orders"
                                << "must be a number";
    QTest::newRow("price, negative") << price << "-5"
                                     << "cannot be negative";
    QTest::newRow("price, 10^12") << price << "1000000000000"
                                  << "";
    QTest::newRow("price, above 10^12") << price << "1000000000000.01" << tooLarge;
    QTest::newRow("price, 20 digits") << price << "99999999999999999999" << tooLarge;
    QTest::newRow("price, 1e300") << price << "1e300" << tooLarge;
    QTest::newRow("price, too many decimals") << price << "1.234"
                                              << "takes at most 2 decimals";
    QTest::newRow("quantity") << quantity << "2.5"
                              << "";
    QTest::newRow("quantity, negative") << quantity << "-1"
                                        << "cannot be negative";
    QTest::newRow("quantity, above 10^12") << quantity << "2e12" << tooLarge;
    QTest::newRow("quantity, text") << quantity << "lots"
                                    << "must be a number";
}

// What may go into the amount cells; a refused entry says why and leaves the line and
// total as they were.
void TestOrderScreens::typedAmounts()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, why);
    const bool taken = why.isEmpty();
    EntryHarness h;
    h.open();
    h.chooseHeader();
    // The line starts at 2 × 3 = 6, so a refused entry must leave quantity 2, price 3 and total 6.
    h.addLine("2", "3");
    const double before = h.fm->DmOrder()->Order().TotalAmount();
    QCOMPARE(before, 6.0);
    // The message names the cell, the reason and the text exactly as typed.
    if (!taken)
        h.seam.expect(
            MsgType::Error,
            QStringLiteral("The %1 %2; \"%3\" was not entered and the cell was left as "
                           "it was.")
                .arg(column == TOrderLineGrid::cUnitPrice ? "Unit Price" : "Quantity", why, typed));
    QCOMPARE(typeInto(h.grid(), column, typed), taken);
    QVERIFY(h.seam.allExpectedShown());
    // After a taken entry the line holds the new value: price 12.34 at quantity 2, for example,
    // gives a net cost and total of 24.68.
    TData *line = h.fm->DmOrder()->Lines().Data();
    const double quantity = line->FieldByName("ol_quantity").AsFloat();
    const double price = line->FieldByName("ol_unit_price").AsFloat();
    if (!taken) {
        QCOMPARE(quantity, 2.0);
        QCOMPARE(price, 3.0);
    }
    // Whatever was taken, the total agrees with the line.
    QCOMPARE(line->FieldByName("ol_price").AsFloat(), quantity * price);
    QCOMPARE(h.fm->DmOrder()->Order().TotalAmount(), quantity * price);
}

void TestOrderScreens::amountsTypedInTheCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message"); // empty: taken
    const int price = TOrderLineGrid::cUnitPrice;
    const int quantity = TOrderLineGrid::cQuantity;
    const QString tail = "; \"%1\" was not entered and the cell was left as it was.";
    const QString tooLarge = "cannot be more than " + formatFloat(",0", 1e12);
    QTest::newRow("price") << price << "7.5"
                           << "";
    QTest::newRow("price, negative") << price << "-5"
                                     << "The Unit Price cannot be negative" + tail.arg("-5");
    // The cell takes fifteen digits, which is already too large.
    QTest::newRow("price, 20 digits") << price << "99999999999999999999"
                                      << "The Unit Price " + tooLarge + tail.arg("999999999999999");
    QTest::newRow("quantity") << quantity << "4"
                              << "";
    QTest::newRow("quantity, negative") << quantity << "-5"
                                        << "The Quantity cannot be negative" + tail.arg("-5");
    QTest::newRow("quantity, 20 digits")
        << quantity << "99999999999999999999"
        << "The Quantity " + tooLarge + tail.arg("999999999999999");
}

// Typed into a cell's editor and entered, as the user does: a value out of range is
// not lost without a word.
void TestOrderScreens::amountsTypedInTheCells()
{
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    EntryHarness h;
    h.open();
    // The screen is shown and exposed so that key clicks reach the grid and its editor.
    h.fm->resize(1200, 700);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    h.chooseHeader();
    h.addLine("2", "3");
    kit::TDBGrid *grid = h.grid();
    grid->setFocus();
    // F2 opens the editor on the current cell, and the focused widget afterwards must be that
    // editor, inside the grid.
    grid->setCurrentIndex(grid->gridModel()->index(0, column));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && grid->isAncestorOf(editor));
    // Ctrl+A selects the editor's text, so the keys typed next replace the old value.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, keys);
    if (!message.isEmpty())
        h.seam.expect(MsgType::Error, message);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the grid takes the entry once the key is handled
    QVERIFY(h.seam.allExpectedShown());
    TData *line = h.fm->DmOrder()->Lines().Data();
    const QString field = column == TOrderLineGrid::cUnitPrice ? "ol_unit_price" : "ol_quantity";
    const double was = column == TOrderLineGrid::cUnitPrice ? 3.0 : 2.0;
    // A refused entry leaves the field at its starting value (price 3, quantity 2), both in the
    // data set and in what the model shows.
    QCOMPARE(line->FieldByName(field).AsFloat(), message.isEmpty() ? keys.toDouble() : was);
    QCOMPARE(grid->gridModel()->index(0, column).data(Qt::EditRole).toDouble(),
             message.isEmpty() ? keys.toDouble() : was);
}

// Two amounts each within bounds whose product an amount cannot hold: the line keeps
// the values it had, and says so.
void TestOrderScreens::netCostTooLargeKeepsTheLine()
{
    EntryHarness h;
    h.open();
    h.chooseHeader();
    // A quantity of 10^12 is at the bound and is taken; at price 2 the net cost is 2e12.
    h.addLine("1000000000000", "2");
    QCOMPARE(h.fm->DmOrder()->Order().TotalAmount(), 2e12);
    h.seam.expect(MsgType::Error, "The Net Cost of this line would be too large; the quantity "
                                  "and unit price were left as they were.");
    // A price of 10^12 is within bounds on its own, but 10^12 × 10^12 = 10^24 for the net cost.
    // setData still reports true while the message says the values were kept, and the line stays
    // at price 2 with a net cost of 2e12.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cUnitPrice, "1000000000000"));
    QVERIFY(h.seam.allExpectedShown());
    TData *line = h.fm->DmOrder()->Lines().Data();
    QCOMPARE(line->FieldByName("ol_unit_price").AsFloat(), 2.0);
    QCOMPARE(line->FieldByName("ol_price").AsFloat(), 2e12);
    QCOMPARE(h.fm->DmOrder()->Order().TotalAmount(), 2e12);
    h.fm->SaveCommand();
    // The kept line is saved with its 2e12 total.
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 2e12);
}

void TestOrderScreens::incompleteLineIsRefused_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("column"); // the cell marked and focused
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("typed"); // into that cell to complete the line
    QTest::newRow("no unit price")
        << "3"
        << "" << int(TOrderLineGrid::cUnitPrice)
        << "The line \"Toner\" has no Unit Price: enter its unit price, or remove the line."
        << "4";
    QTest::newRow("no quantity")
        << ""
        << "4" << int(TOrderLineGrid::cQuantity)
        << "The line \"Toner\" has no Quantity: enter its quantity, or remove the line."
        << "3";
}

// A line with a description but no unit price or no quantity would be saved without a
// net cost, left out of the total and authorised as if it cost nothing: the save
// refuses it as it refuses an empty header field.
void TestOrderScreens::incompleteLineIsRefused()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(int, column);
    QFETCH(QString, message);
    QFETCH(QString, typed);
    EntryHarness h;
    // Level 20: a first line of 2 × 5 = 10 and, once complete, 3 × 4 = 12 make 22, which is above
    // it.
    exec(h.f, "update users set u_authorisation_level = 20 where u_id = 1");
    h.open();
    h.fm->resize(1200, 700);
    h.fm->show();
    h.chooseHeader();
    // A complete first line; the incomplete Toner line becomes the second line, row 1.
    h.addLine("2", "5");
    h.fm->AddOrderLineItem1Click();
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cItemDesc, "Toner"));
    if (!quantity.isEmpty())
        QVERIFY(typeInto(h.grid(), TOrderLineGrid::cQuantity, quantity));
    if (!price.isEmpty())
        QVERIFY(typeInto(h.grid(), TOrderLineGrid::cUnitPrice, price));
    // Another line is current when Save is pressed.
    h.grid()->dataSet()->MoveTo(0);
    h.seam.expect(MsgType::Error, message);
    h.fm->SaveCommand();
    QVERIFY(h.seam.allExpectedShown());
    QCOMPARE(h.f.count("select count(*) from orders"), 0);
    kit::TGridModel *model = h.grid()->gridModel();
    const QModelIndex cell = model->index(1, column);
    // The marked cell has a yellow background, is the grid's current index, and the screen's focus
    // is on the grid.
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    QCOMPARE(h.grid()->currentIndex(), cell);
    QCOMPARE(h.fm->focusWidget(), static_cast<QWidget *>(h.grid()));
    QVERIFY(h.fm->bSave->isEnabled());

    // Completed, the line is saved and counts in the total, which is now above the
    // user's level: the order waits for authorisation.
    QVERIFY(typeInto(h.grid(), column, typed));
    h.fm->SaveCommand();
    // Still only the one error from the first save, so the second save showed nothing.
    QCOMPARE(h.seam.shown().size(), size_t(1));
    // markedRow of -1 means no row is marked any more.
    QCOMPARE(model->markedRow(), -1);
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 22.0);
    QCOMPARE(value(h.f, "select o_authorised from orders").toString(), QString("F"));
    // No stored line is left without a net cost.
    QCOMPARE(h.f.count("select count(*) from order_lines where ol_price is null"), 0);
}

void TestOrderScreens::incompleteLineIsRefusedOnTheSearchScreen()
{
    SearchHarness h;
    // Level 1000 covers the order of 80, so the screen is editable and a line can be added.
    exec(h.f, "update users set u_authorisation_level = 1000 where u_id = 1");
    insertOrder(h.f, 1, "PO-A", 80);
    h.open(1);
    // The new line is row 1, after the stored line. It gets a description and a quantity but no
    // price.
    h.fm->baAddLineExecute();
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cItemDesc, "Toner"));
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cQuantity, "2"));
    h.seam.expect(
        MsgType::Error,
        "The line \"Toner\" has no Unit Price: enter its unit price, or remove the line.");
    h.fm->SaveCommand();
    QVERIFY(h.seam.allExpectedShown());
    // Only the stored line is in the table, so nothing was written.
    QCOMPARE(h.f.count("select count(*) from order_lines"), 1);
    QCOMPARE(h.grid()->gridModel()->index(1, TOrderLineGrid::cUnitPrice).data(Qt::BackgroundRole),
             QVariant(QColor(Qt::yellow)));
    // The changes are still pending.
    QVERIFY(h.fm->FModified);
}

void TestOrderScreens::lineTypedByKeysAlone_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("newLine"); // the modifier that makes Enter start a new line
    QTest::newRow("order entry, Shift+Enter") << false << int(Qt::ShiftModifier);
    QTest::newRow("order search, Ctrl+Enter") << true << int(Qt::ControlModifier);
}

// An order line typed as someone at the keyboard types it: Ctrl+A for the line, each
// cell's text and Tab to the next cell (past the net cost, which is worked out), Shift
// or Ctrl with Enter for a second line of description, and Enter to end an edit.
void TestOrderScreens::lineTypedByKeysAlone()
{
    QFETCH(bool, search);
    QFETCH(int, newLine);
    // Only one harness is built for each row. The pointers below let the same key steps run on
    // either screen.
    std::optional<EntryHarness> entry;
    std::optional<SearchHarness> found;
    TFmBaseChild *screen = nullptr;
    kit::TDBGrid *grid = nullptr;
    DmFixture *f = nullptr;
    ScriptedSeam *seam = nullptr;
    if (search) {
        found.emplace();
        f = &found->f;
        seam = &found->seam;
        // Level 1000 and a stored order of 80, so the search screen opens on an editable order.
        exec(*f, "update users set u_authorisation_level = 1000 where u_id = 1");
        insertOrder(*f, 1, "PO-A", 80);
        found->open(1);
        screen = found->fm;
        grid = found->grid();
    } else {
        entry.emplace();
        f = &entry->f;
        seam = &entry->seam;
        entry->open();
        entry->chooseHeader();
        screen = entry->fm;
        grid = entry->grid();
    }
    screen->resize(1200, 700);
    screen->show();
    // The screen is made active and the grid focused before any key is sent; focus is then checked
    // against the grid along the way.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen));
    grid->setFocus();
    const int rows = grid->gridModel()->rowCount();
    // Ctrl+A adds a line, giving one row more than before, whether the grid started empty or
    // holding the stored line.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->gridModel()->rowCount(), rows + 1);

    typeKeys("Desk lamp");
    pressKey(Qt::Key_Return, Qt::KeyboardModifiers(newLine));
    typeKeys("with bulb");
    // Enter ends the description's edit; Tab then goes on from the cell.
    pressKey(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    pressKey(Qt::Key_Tab);
    typeKeys("DL-1");
    pressKey(Qt::Key_Tab);
    typeKeys("12.5");
    pressKey(Qt::Key_Tab);
    typeKeys("3");
    pressKey(Qt::Key_Tab);
    // AC2 is completed from the account code list to AC200, id 2, as the final count shows.
    typeKeys("AC2");
    pressKey(Qt::Key_Tab);
    typeKeys("JOB8");
    // Enter ends the job code edit, and the current cell stays on that column.
    pressKey(Qt::Key_Return);
    QCoreApplication::processEvents(); // the grid takes the entry once the key is handled
    // The edit is over: the keys go to the grid again, not into a cell.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->currentIndex().column(), int(TOrderLineGrid::cJobCode));

    // F9 saves with no message. Exactly one line holds every typed value: the two parts of the
    // description joined by a line feed, and a net cost of 12.5 × 3 = 37.5.
    pressKey(Qt::Key_F9);
    QVERIFY(seam->shown().empty());
    QCOMPARE(f->count("select count(*) from order_lines where ol_item_code = 'DL-1' and "
                      "ol_item_desc = 'Desk lamp' || ascii_char(10) || 'with bulb' and "
                      "ol_unit_price = 12.5 and ol_quantity = 3 and ol_price = 37.5 and "
                      "ol_hold = 'AC200' and ol_account_code_id = 2 and "
                      "ol_hold2 = 'JOB8' and ol_job_code_id = 2"),
             1);
}

void TestOrderScreens::printChoiceIsRemembered()
{
    EntryHarness h;
    h.open();
    QVERIFY(!h.fm->bPrint->isChecked());
    // Clicking Print stores AutoPrint in the configuration, and a screen opened later reads it
    // back as checked.
    h.fm->bPrint->click();
    QVERIFY(Config().AutoPrint());
    h.close();
    h.open();
    QVERIFY(h.fm->bPrint->isChecked());
    // Ticked, an authorised order is previewed before it is committed.
    QList<qint64> previewed;
    qint64 committed = -1;
    // The order printer is replaced by a recorder. It notes each order id and how many orders were
    // committed when it ran, and returns the toScreen flag it was given.
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &, bool toScreen) {
        previewed << id;
        committed = h.f.count("select count(*) from orders");
        return toScreen;
    };
    h.chooseHeader(); // Super's level 0 covers an order of 0
    // A line of 1 × 0 keeps the total at 0, which the level covers, so the order is authorised and
    // previewed once. A committed count of 0 shows that the preview ran before the commit.
    h.addLine("1", "0");
    h.fm->SaveCommand();
    QCOMPARE(previewed.size(), 1);
    QCOMPARE(committed, 0);
    QCOMPARE(h.f.count("select count(*) from orders where o_authorised = 'T'"), 1);
    // Not authorised: not shown.
    h.chooseHeader();
    // A total of 1 is above that level, so the order waits and no preview runs.
    h.addLine("1", "1");
    h.fm->SaveCommand();
    QCOMPARE(previewed.size(), 1);
    QCOMPARE(h.f.count("select count(*) from orders where o_authorised = 'F'"), 1);
    // The hook is emptied before the test ends, because its lambda captures h by reference.
    DM->OrderPrinter = {};
}

void TestOrderScreens::addLineWithoutHeaderSaysSo()
{
    EntryHarness h;
    h.open();
    // A vendor that exists long enough to be set on the order and is then deleted, so the order's
    // vendor id points at no row.
    exec(h.f, "insert into vendors (v_id, v_name) values (9, 'Gone Soon')");
    TData *order = h.fm->DmOrder()->Order().Data();
    order->FieldByName("o_vendor_id").SetAsInteger(9);
    exec(h.f, "delete from vendors where v_id = 9");
    h.seam.expect(MsgType::Error,
                  "Please complete order heading section before adding Order Lines");
    // With the header incomplete, adding a line is refused with the header message and no row is
    // added.
    h.fm->AddOrderLineItem1Click();
    QVERIFY(h.seam.allExpectedShown());
    QCOMPARE(h.grid()->gridModel()->rowCount(), 0);
}

// ---------------------------------------------------------------------------------

// Requisition number and vendor reference pasted with tabs and line breaks (from a
// spreadsheet or a mail) are saved on one line each.
void TestOrderScreens::pastedHeaderFieldsKeepToOneLine()
{
    EntryHarness h;
    // Level 100 covers the total of 5, so the save goes through without a question.
    exec(h.f, "update users set u_authorisation_level = 100 where u_id = 1");
    h.open();
    h.fm->resize(1200, 700);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    h.chooseHeader();
    // Each pasted text carries tabs, line breaks or a control character. In the saved values each
    // such character becomes one space: REQ, tab, 42, CR, LF becomes 'REQ 42  ', with two trailing
    // spaces for CR and LF.
    for (const auto &[name, text] :
         {std::pair{"LMDDBEdit1", "REQ\t42\r\n"}, std::pair{"LMDDBEdit2", "Your ref:\n77\x1f"}}) {
        auto *edit = child<kit::TDBEdit>(*h.fm, name);
        edit->setFocus();
        // Pasted through the clipboard with the standard paste shortcut, as a user pastes.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QTest::keySequence(edit, QKeySequence::Paste);
    }
    h.addLine("1", "5");
    h.fm->SaveCommand();
    QVERIFY(h.seam.shown().empty());
    QCOMPARE(value(h.f, "select o_requisition_number from orders").toString(), QString("REQ 42  "));
    QCOMPARE(value(h.f, "select o_vendor_ref from orders").toString(), QString("Your ref: 77 "));
}

void TestOrderScreens::searchScreenFrame()
{
    SearchHarness h;
    h.open();
    TFmSearchPO *fm = h.fm;
    QCOMPARE(fm->Label1->text(), QString("Search for Purchase Orders"));
    QCOMPARE(fm->MainMenu1->title(), QString("&Purchase order"));
    QCOMPARE(fm->HelpContext(), 11);
    QVERIFY(!toolbarShown(fm->bAdd));
    QVERIFY(!fm->baAdd->isEnabled());
    QVERIFY(toolbarShown(fm->bRemove));
    QStringList criteria;
    for (int i = 0; i < fm->cbSelector->count(); ++i)
        criteria << fm->cbSelector->itemText(i);
    QCOMPARE(criteria,
             (QStringList{"Order Number", "Date Range", "Vendor", "Un-Invoiced", "Job Code",
                          "Ordering Officer", "Requisition Number", "Authorising User",
                          "Ordering User", "Account Code", "Item Code", "All"}));
    QCOMPARE(fm->cbSelector->currentIndex(), -1);
    QCOMPARE(fm->lbOrders->listModel()->headerData(0, Qt::Horizontal).toString(),
             QString("Order Number"));
    QCOMPARE(h.ui()->gbHeader->title(), QString("Purchase Order Header"));
    QCOMPARE(h.ui()->gbLines->title(), QString("Purchase Order Details"));
    QCOMPARE(fm->baEmailAuth->text(), QString("&Email PO For Authorisation"));
    QVERIFY(!fm->baEmailAuth->isEnabled());
    QStringList menu;
    // Only visible, non-separator actions count, so the two line item actions must be offered in
    // this menu too.
    for (QAction *a : fm->MainMenu1->actions())
        if (!a->isSeparator() && a->isVisible())
            menu << a->text();
    QVERIFY(menu.contains("Add Order &Line Item"));
    QVERIFY(menu.contains("&Remove Order Line Item"));
    QStringList captions;
    // Ten criteria have a toolbar. Un-Invoiced and All take no input and have none, so
    // CriterionToolbar gives null for them.
    for (int c : {TFmSearchPO::scOrderNumber, TFmSearchPO::scDateRange, TFmSearchPO::scVendor,
                  TFmSearchPO::scJobCode, TFmSearchPO::scOrderingOfficer,
                  TFmSearchPO::scRequisition, TFmSearchPO::scAuthorisingUser,
                  TFmSearchPO::scOrderingUser, TFmSearchPO::scAccountCode, TFmSearchPO::scItemCode})
        captions << fm->CriterionToolbar(c)->windowTitle();
    QCOMPARE(captions,
             (QStringList{"Order Number Toolbar", "Data Selector Toolbar", "Vendor Toolbar",
                          "Job Code Toolbar", "Order By Toolbar", "Requisition Number Toolbar",
                          "Authorised By Toolbar", "Ordered By User Toolbar",
                          "Account Code Toolbar", "Item Code Toolbar"}));
    QVERIFY(!fm->CriterionToolbar(TFmSearchPO::scUninvoiced));
    QVERIFY(!fm->CriterionToolbar(TFmSearchPO::scAll));
    QCOMPARE(fm->cbJobCode->lookupModel()->headerData(2, Qt::Horizontal).toString(),
             QString("Job Desc"));
    QCOMPARE(fm->cbUser->lookupModel()->headerData(1, Qt::Horizontal).toString(),
             QString("Authorising User"));
    QCOMPARE(fm->cbOrderUser->lookupModel()->headerData(1, Qt::Horizontal).toString(),
             QString("Ordering User"));
    QCOMPARE(fm->cbAccCode->lookupModel()->headerData(2, Qt::Horizontal).toString(),
             QString("Acc Desc"));
    // Nothing shown: nothing to edit.
    QVERIFY(h.ui()->eOrderNumber->text().isEmpty());
    QVERIFY(!fm->baDelete->isEnabled());
    QVERIFY(!fm->FModified);
}

void TestOrderScreens::criterionToolbarsOneAtATime()
{
    SearchHarness h;
    h.open();
    for (int c = 0; c < h.fm->cbSelector->count(); ++c) {
        h.fm->cbSelector->setCurrentIndex(c);
        for (int other = 0; other < h.fm->cbSelector->count(); ++other)
            if (QToolBar *bar = h.fm->CriterionToolbar(other))
                QCOMPARE(!bar->isHidden(), other == c);
    }
}

void TestOrderScreens::listSearchShowsTheFirstOrder()
{
    SearchHarness h;
    // Inserted with id 2 first, so the list order is not insert order. Order 2's line then gets
    // item code XAB.
    insertOrder(h.f, 2, "PO-B", 20);
    insertOrder(h.f, 1, "PO-A", 10);
    exec(h.f, "update order_lines set ol_item_code = 'XAB' where ol_order_id = 2");
    h.open();
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    // All lists both orders by number and shows the first one, with its single line.
    QCOMPARE(h.listed(), (QStringList{"PO-A", "PO-B"}));
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A"));
    QCOMPARE(h.grid()->gridModel()->rowCount(), 1);
    QVERIFY(h.fm->baEmailAuth->isEnabled()); // not authorised
    h.fm->lbOrders->setItemIndex(1);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-B"));

    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scItemCode);
    // The item code search matches codes that start with the typed text: AB finds order 1's AB1
    // but not order 2's XAB.
    h.fm->efItemCode->setText("AB");
    h.fm->efItemCodeKeyDown();
    QCOMPARE(h.listed(), QStringList{"PO-A"});
    // Nothing found: no order shown.
    h.fm->efItemCode->setText("NOTHING");
    h.fm->efItemCodeKeyDown();
    QCOMPARE(h.listed(), QStringList{});
    QVERIFY(h.ui()->eOrderNumber->text().isEmpty());
    QCOMPARE(h.grid()->gridModel()->rowCount(), 0);
    QVERIFY(!h.fm->baEmailAuth->isEnabled());

    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scVendor);
    // key 2 is the vendor of both orders, and emitting keyChosen with it runs the vendor search.
    h.fm->cbsVendors->selectKey(2);
    emit h.fm->cbsVendors->keyChosen(2);
    QCOMPARE(h.listed(), (QStringList{"PO-A", "PO-B"}));
    h.fm->ceFrom->setDate(QDate(2026, 3, 14));
    h.fm->ceTo->setDate(QDate(2026, 3, 14));
    // Both orders are dated on that day, and triggering LMDDockOfficeButton1 runs the date range
    // search, which finds both.
    h.fm->LMDDockOfficeButton1->trigger();
    QCOMPARE(h.listed(), (QStringList{"PO-A", "PO-B"}));
    // None of the searches showed a message.
    QVERIFY(h.seam.shown().empty());
}

void TestOrderScreens::directSearches()
{
    SearchHarness h;
    insertOrder(h.f, 1, "PO-A", 10);
    exec(h.f, "update orders set o_requisition_number = 'REQ-1' where o_id = 1");
    h.open();
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scOrderNumber);
    h.fm->esOrderNumber->setText("PO-A");
    // An order number search shows the order found without filling the result list.
    h.fm->esOrderNumberKeyDown();
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A"));
    // A prefix, text with quotes and a 10000-character string each find nothing. The text is
    // matched whole, with the quotes taken as part of the number, and the order shown stays.
    for (const QString &typed : {QString("PO-"), QString("PO-A' or '1'='1"), QString(10000, 'x')}) {
        h.fm->esOrderNumber->setText(typed);
        h.seam.expect(MsgType::Error, "No such Order Number!");
        h.fm->esOrderNumberKeyDown();
        QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A")); // still shown
    }
    // The field keeps at most 30 characters, so the long text was cut to 30 and still found
    // nothing.
    QCOMPARE(h.fm->esOrderNumber->text().size(), 30);
    // A requisition search that finds nothing reports the same No such Order Number! message.
    h.fm->eRequisition->setText("REQ-2");
    h.seam.expect(MsgType::Error, "No such Order Number!");
    h.fm->eRequisitionKeyDown();
    h.fm->eRequisition->setText("REQ-1");
    h.fm->eRequisitionKeyDown();
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A"));
    QVERIFY(h.seam.allExpectedShown());
    QCOMPARE(h.listed(), QStringList{}); // the list is left as it was
}

void TestOrderScreens::editRuleLocksEverything_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("invoiced");
    QTest::addColumn<bool>("editable");
    QTest::newRow("level 100, order 150") << 100.0 << 150.0 << "F" << false;
    QTest::newRow("level 100, order 80") << 100.0 << 80.0 << "F" << true;
    QTest::newRow("invoiced") << 1e6 << 80.0 << "T" << false;
}

void TestOrderScreens::editRuleLocksEverything()
{
    QFETCH(double, level);
    QFETCH(double, total);
    QFETCH(QString, invoiced);
    QFETCH(bool, editable);
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = ? where u_id = 1", {level});
    insertOrder(h.f, 1, "PO-A", total, invoiced);
    h.open(1);
    QCOMPARE(h.fm->OrderEditable(), editable);
    // readOnly is read as a property, so date edits and text edits are checked the same way.
    for (QWidget *w :
         std::initializer_list<QWidget *>{h.ui()->eOrderDate, h.ui()->eVendorRef,
                                          h.ui()->eDateInvoiced, h.ui()->eTelNo, h.ui()->eReqNo})
        QCOMPARE(w->property("readOnly").toBool(), !editable);
    QCOMPARE(h.ui()->cbVendor->isReadOnly(), !editable);
    QCOMPARE(h.ui()->cbOrderedBy->isReadOnly(), !editable);
    kit::TGridModel *model = h.grid()->gridModel();
    // The item code is locked with the other columns.
    for (int c : {TOrderLineGrid::cItemDesc, TOrderLineGrid::cItemCode, TOrderLineGrid::cUnitPrice,
                  TOrderLineGrid::cQuantity, TOrderLineGrid::cAccCode, TOrderLineGrid::cJobCode})
        QCOMPARE(bool(model->flags(model->index(0, c)) & Qt::ItemIsEditable), editable);
    // Delete and both line actions follow the same rule.
    QCOMPARE(h.fm->baDelete->isEnabled(), editable);
    QCOMPARE(h.fm->baAddLine->isEnabled(), editable);
    QCOMPARE(h.fm->baRemoveLine->isEnabled(), editable);
}

// Beyond the user's level nothing is saved, the user is told, the changes stay pending
// (and closing asks first); Cancel brings the stored order back.
void TestOrderScreens::overLevelSaveWarnsAndKeepsTheChanges()
{
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = 100 where u_id = 1");
    insertOrder(h.f, 1, "PO-A", 80);
    h.open(1);
    h.grid()->dataSet()->MoveTo(0);
    // A line of 1 × 120 lifts the total from 80 to 120, above level 100.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cUnitPrice, "120"));
    QVERIFY(h.fm->FModified);
    h.seam.expect(MsgType::Warning,
                  "The order's new total is above your authorisation level, so nothing was "
                  "saved.\nCorrect the order and save again, or cancel the changes.");
    // The save refuses with a warning. The database keeps 80, and the edit stays pending.
    h.fm->SaveCommand();
    QVERIFY(h.seam.allExpectedShown());
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 80.0);
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    // Closing now asks, and answered Cancel, the screen stays open.
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Cancel);
    QVERIFY(!h.fm->FormCloseQuery());
    // Cancel reloads the stored order: the total and the grid's price are back at 80, with nothing
    // pending.
    h.fm->bCancelClick();
    QCOMPARE(h.fm->DmOrder()->Order().TotalAmount(), 80.0);
    QCOMPARE(
        h.grid()->gridModel()->index(0, TOrderLineGrid::cUnitPrice).data(Qt::EditRole).toDouble(),
        80.0);
    QVERIFY(!h.fm->FModified);
    // Within the level it is saved and authorised by the user.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cUnitPrice, "90"));
    h.fm->SaveCommand();
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 90.0);
    QCOMPARE(value(h.f, "select o_authorised from orders").toString(), QString("T"));
    QVERIFY(!h.fm->FModified);
    QCOMPARE(h.ui()->eAuthorisedBy->text(), QString("Super User"));
    QVERIFY(!h.fm->baEmailAuth->isEnabled()); // authorised now
}

void TestOrderScreens::deletingOrders()
{
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = 1000 where u_id = 1");
    // Three orders of 10, all within level 1000.
    for (int i = 1; i <= 3; ++i)
        insertOrder(h.f, i, QString("PO-%1").arg(i), 10);
    h.open();
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    h.fm->lbOrders->setItemIndex(1);
    // Answered No, nothing is removed.
    h.seam.expect(MsgType::Confirmation, "Delete this Order?", MsgButton::No);
    h.fm->bRemoveClick();
    QCOMPARE(h.listed().size(), 3);
    // Answered Yes, the second order leaves the list, and PO-3, now at row 1, is shown.
    h.seam.expect(MsgType::Confirmation, "Delete this Order?", MsgButton::Yes);
    h.fm->bRemoveClick();
    QCOMPARE(h.listed(), (QStringList{"PO-1", "PO-3"}));
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-3")); // the row now at its place
    QVERIFY(h.fm->FModified);
    QCOMPARE(h.f.count("select count(*) from orders"), 3); // not yet committed
    // The last row: no order shown afterwards.
    h.seam.expect(MsgType::Confirmation, "Delete this Order?", MsgButton::Yes);
    h.fm->bRemoveClick();
    QCOMPARE(h.listed(), QStringList{"PO-1"});
    QVERIFY(h.ui()->eOrderNumber->text().isEmpty());
    QVERIFY(!h.fm->baDelete->isEnabled());
    // The save commits both deletes together with their lines. PO-1 is untouched and still
    // unauthorised.
    h.fm->SaveCommand();
    QCOMPARE(h.f.count("select count(*) from orders"), 1);
    QCOMPARE(h.f.count("select count(*) from order_lines"), 1);
    QCOMPARE(value(h.f, "select o_authorised from orders").toString(), QString("F"));
    QVERIFY(h.seam.allExpectedShown());
}

void TestOrderScreens::openingOnAnOrder()
{
    SearchHarness h;
    // An authorised order, id 7. Opening on it chooses the Order Number criterion, shows its
    // toolbar and shows vendor 2's name in the combo; no mail is offered.
    insertOrder(h.f, 7, "PO-7", 10, "F", "T");
    h.open(7);
    QCOMPARE(h.fm->cbSelector->currentIndex(), int(TFmSearchPO::scOrderNumber));
    QVERIFY(!h.fm->CriterionToolbar(TFmSearchPO::scOrderNumber)->isHidden());
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-7"));
    QCOMPARE(h.ui()->cbVendor->currentText(), QString("Acme Supplies"));
    QVERIFY(!h.fm->baEmailAuth->isEnabled()); // authorised
}

void TestOrderScreens::leavingAChangedOrderAsksFirst()
{
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = 1000 where u_id = 1");
    insertOrder(h.f, 1, "PO-1", 10);
    insertOrder(h.f, 2, "PO-2", 20);
    h.open();
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    // Quantity 3 on PO-1's one line at 10 makes a pending total of 30.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cQuantity, "3"));
    // Moving to row 1 asks first. Cancel keeps PO-1 shown, the list on row 0 and the edit pending.
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Cancel);
    h.fm->lbOrders->setItemIndex(1);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-1"));
    QCOMPARE(h.fm->lbOrders->itemIndex(), 0);
    QCOMPARE(h.fm->DmOrder()->Order().TotalAmount(), 30.0);
    // OK discards the edit and moves to PO-2, with nothing pending.
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Ok);
    h.fm->lbOrders->setItemIndex(1);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-2"));
    QVERIFY(!h.fm->FModified);
    // Saving now writes nothing for PO-1, whose stored total stays 10.
    h.fm->SaveCommand();
    QCOMPARE(value(h.f, "select o_total_amt from orders where o_id = 1").toDouble(), 10.0);
    QVERIFY(h.seam.allExpectedShown());
}

// The order clicked in the result list is the one shown; a change of the order shown
// is asked about first, and Cancel leaves the list on the order still shown.
void TestOrderScreens::clickedOrderIsShown()
{
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = 1000 where u_id = 1");
    insertOrder(h.f, 1, "PO-A", 10);
    insertOrder(h.f, 2, "PO-B", 20);
    insertOrder(h.f, 3, "PO-C", 30);
    h.open();
    h.fm->resize(1200, 700);
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    QCOMPARE(h.listed(), (QStringList{"PO-A", "PO-B", "PO-C"}));
    // A mouse click on row 2 shows PO-C, whose one line of 30 is also the footer sum.
    clickRow(h.fm->lbOrders, 2);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-C"));
    QCOMPARE(h.grid()->gridModel()->footerSum(TOrderLineGrid::cPrice), 30.0);

    // Quantity 3 on PO-C's line makes the order changed, so switching asks first.
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cQuantity, "3"));
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Cancel);
    clickRow(h.fm->lbOrders, 0);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-C"));
    QCOMPARE(h.fm->lbOrders->itemIndex(), 2);
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Ok);
    clickRow(h.fm->lbOrders, 0);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A"));
    QCOMPARE(h.fm->lbOrders->itemIndex(), 0);
    // The Down arrow moves to PO-B without asking, because nothing is pending after the discard.
    QTest::keyClick(h.fm->lbOrders, Qt::Key_Down);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-B"));
    QVERIFY(h.seam.allExpectedShown());
}

// The mail client gets the subject, the body and the order as a PDF.
void TestOrderScreens::emailForAuthorisation()
{
    SearchHarness h;
    insertOrder(h.f, 1, "PO10042", 123.45);
    // A temporary folder holding a recording xdg-email; QTemporaryDir removes the folder and its
    // files when the test ends.
    QTemporaryDir bin;
    const QString record = bin.filePath("arguments");
    {
        QFile script(bin.filePath("xdg-email"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes each argument followed by a NUL byte to a .part file and renames it
        // once done, so the test never reads a half-written record.
        script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record +
                      ".part' && mv '" + record + ".part' '" + record + "'\n")
                         .toUtf8());
        script.close();
        // Owner-only rights including execute, so the shell can run the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Prepended to PATH, so this script is found before any installed xdg-email.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    h.open(1);
    QVERIFY(h.fm->baEmailAuth->isEnabled());
    h.fm->baEmailAuth->trigger();
    // The record appears only once the script has run, so the test waits up to 10 seconds for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    // PATH is restored before pdfText reads the PDF.
    qputenv("PATH", path);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Split on NUL; the trailing NUL leaves an empty last piece, which is dropped.
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
    arguments.removeLast();
    // The body gives the order date in the system locale's long format.
    const QString date = QLocale::system().toString(QDate(2026, 3, 14), QLocale::LongFormat);
    QCOMPARE(arguments.mid(0, 5),
             (QStringList{"--utf8", "--subject", "PO Authorisation Request for : PO10042", "--body",
                          "Could you please authorise the following Purchase Order:\n\n"
                          "    Purchase Order Number : PO10042\n"
                          "    Ordered               : " +
                              date +
                              "\n"
                              "    Vendor                : Acme Supplies\n\n"}));
    // After the body come --attach and the PDF path. The PDF's text must carry the number, the
    // vendor, the line and the amount.
    QCOMPARE(arguments.value(5), QString("--attach"));
    const QString pdf = arguments.value(6);
    QVERIFY(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("PO10042"), qPrintable(text));
    QVERIFY2(text.contains("Acme Supplies"), qPrintable(text));
    QVERIFY2(text.contains("Stored item"), qPrintable(text));
    QVERIFY2(text.contains("123.45"), qPrintable(text));
    QFile::remove(pdf);
}

void TestOrderScreens::mailProgramThatCannotOpenIsSaid_data()
{
    QTest::addColumn<QString>("script"); // the xdg-email found first on the PATH; empty: none
    QTest::addColumn<QString>("why");
    QTest::newRow("no xdg-email") << ""
                                  << "xdg-email (from xdg-utils) was not found or could not be "
                                     "started";
    QTest::newRow("no mail program set up")
        << "echo \"xdg-email: no method available for opening 'mailto:'\" >&2; exit 3"
        << "xdg-email says no mail program is set up on this desktop (xdg-email: no method "
           "available for opening 'mailto:')";
    QTest::newRow("mail program refuses") << "exit 4"
                                          << "xdg-email says the mail program refused to open";
    QTest::newRow("killed") << "kill -9 $$"
                            << "xdg-email stopped unexpectedly";
}

// The PDF is written before the mail program is asked for: the user is told where.
void TestOrderScreens::mailProgramThatCannotOpenIsSaid()
{
    QFETCH(QString, script);
    QFETCH(QString, why);
    SearchHarness h;
    insertOrder(h.f, 1, "PO10042", 123.45);
    QTemporaryDir bin;
    // The first row writes no script, so nothing called xdg-email is on the PATH.
    if (!script.isEmpty()) {
        QFile file(bin.filePath("xdg-email"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Only the folder: the system's own xdg-email, if any, is out of reach.
    qputenv("PATH", bin.path().toUtf8());
    // Scope guards put PATH and TMPDIR back however the test ends, and TMPDIR is unset again if it
    // was unset before.
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    // The attachment goes to a temporary folder of this test's own: another test run
    // at the same time mails orders of the same number.
    QTemporaryDir temp;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restoreTemp = qScopeGuard([&tmpdir] {
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
    });
    h.open(1);
    // Asks where the attachment will be written and removes any file already there, so finding it
    // afterwards shows this run wrote it.
    const QString pdf = TOrderMail(*h.fm->DmOrder()).AttachmentPath();
    QVERIFY2(pdf.startsWith(temp.path()), qPrintable(pdf));
    QFile::remove(pdf);
    h.seam.expect(MsgType::Error, "The mail program could not be opened: " + why +
                                      ".\nThe order was written to\n" + pdf +
                                      "\nAttach that file to a mail yourself.");
    h.fm->baEmailAuth->trigger();
    // The message may come only after xdg-email has ended, so the test waits up to 10 seconds for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(h.seam.allExpectedShown(), 10000);
    qputenv("PATH", path); // pdftotext is needed again
    QVERIFY(QFile::exists(pdf));
    QVERIFY2(pdfText(pdf).contains("PO10042"), qPrintable(pdfText(pdf)));
    QFile::remove(pdf);
}

void TestOrderScreens::mainWindowOpensBothScreens_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("menu");
    QTest::newRow("entry") << "obPOP"
                           << "FmOrder"
                           << "Raise New Purchase Order"
                           << "&Orders";
    QTest::newRow("search") << "obSearchPO"
                            << "FmSearchPO"
                            << "Search for Purchase Orders"
                            << "&Purchase order";
}

void TestOrderScreens::mainWindowOpensBothScreens()
{
    QFETCH(QString, command);
    QFETCH(QString, formName);
    QFETCH(QString, title);
    QFETCH(QString, menu);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    main.show();
    QAction *action = main.CommandAction(command);
    // The command's action must exist and be enabled before it is triggered.
    QVERIFY(action && action->isEnabled());
    action->trigger();
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    QCOMPARE(main.CurrentFormName(), formName);
    QCOMPARE(screen->Label1->text(), title);
    // The screen's permission name is its command name, and its help context matches the one in
    // the command table.
    QCOMPARE(screen->FPermissionName, command);
    QCOMPARE(FindCommand(command)->helpContext, screen->HelpContext());
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    QVERIFY2(menus.contains(menu), qPrintable(menus.join(", ")));
    // The record toolbar is docked and shown; of the criteria's none until one is chosen.
    int shown = 0;
    for (QToolBar *bar : screen->Toolbars()) {
        // Each toolbar is reparented to the main window.
        QCOMPARE(bar->parentWidget(), &main);
        shown += bar->isHidden() ? 0 : 1;
    }
    QCOMPARE(shown, 1);
    // Leaving the new order untouched asks nothing: nothing was typed into it.
    QVERIFY(main.CanShowScreen(QStringLiteral("FmVendor")));
    QVERIFY(seam.allExpectedShown());
    // Switching to another screen closed this one, so no screen is current.
    QVERIFY(!main.CurrentScreen());
}

// The shown order's copies, read-only, from the keyboard (Ctrl+H) and the mouse: the
// order clicked in the result list is the one whose history shows.
void TestOrderScreens::printHistoryOfTheShownOrder()
{
    SearchHarness h;
    insertOrder(h.f, 1, "PO-A", 10);
    insertOrder(h.f, 2, "PO-B", 20);
    // Two prints of order 2, the first on a printer and the second to a PDF; order 1 has none.
    exec(h.f,
         "insert into order_prints (opr_order_id, opr_copy, opr_date, opr_user_id, "
         "opr_how, opr_where) values (2, 1, ?, 1, 'Printer', 'Office Laser')",
         {QDateTime(QDate(2026, 3, 15), QTime(9, 0))});
    exec(h.f,
         "insert into order_prints (opr_order_id, opr_copy, opr_date, opr_user_id, "
         "opr_how, opr_where) values (2, 2, ?, 1, 'PDF', '/tmp/PO-B.pdf')",
         {QDateTime(QDate(2026, 3, 16), QTime(9, 0))});
    h.open();
    h.fm->resize(1200, 700);
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    QAction *history = h.fm->findChild<QAction *>("baPrintHistory");
    QVERIFY(history);
    QVERIFY(!history->isEnabled()); // no order shown yet
    h.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    clickRow(h.fm->lbOrders, 1);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-B"));
    QVERIFY(history->isEnabled());

    QList<QStringList> rows;
    QString title;
    bool editable = true;
    // Replaces the dialog runner with a recorder. It keeps the print history dialog's title,
    // whether its table can be edited and every cell, and rejects every dialog.
    kit::setDialogRunner([&](QDialog &dialog) {
        auto *shown = qobject_cast<TPrintHistoryDialog *>(&dialog);
        if (!shown)
            return int(QDialog::Rejected);
        title = dialog.windowTitle();
        QTableWidget *grid = shown->Grid();
        editable = grid->editTriggers() != QAbstractItemView::NoEditTriggers;
        rows.clear();
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << grid->item(r, c)->text();
            rows << cells;
        }
        return int(QDialog::Rejected);
    });
    // The runner is reset however the test ends.
    const auto restore = qScopeGuard([] { kit::setDialogRunner({}); });
    h.fm->lbOrders->setFocus();
    // Ctrl+H on the list opens the history of the order shown.
    QTest::keyClick(h.fm->lbOrders, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(title, QString("Print History - PO-B"));
    QVERIFY(!editable);
    QCOMPARE(rows.size(), 2);
    // Copy 1 shows as Original and later copies as Copy n. Columns 2 to 4 are the user, how the
    // copy was made and where it went.
    QCOMPARE(rows[0].value(0), QString("Original"));
    QCOMPARE(rows[0].value(2), QString("Super User"));
    QCOMPARE(rows[0].value(3), QString("Printer"));
    QCOMPARE(rows[0].value(4), QString("Office Laser"));
    QCOMPARE(rows[1].value(0), QString("Copy 2"));
    QCOMPARE(rows[1].value(3), QString("PDF"));
    QCOMPARE(rows[1].value(4), QString("/tmp/PO-B.pdf"));

    // The other order, never printed, chosen with the mouse; the history opened from
    // the screen's menu.
    clickRow(h.fm->lbOrders, 0);
    QCOMPARE(h.ui()->eOrderNumber->text(), QString("PO-A"));
    // A stale row, so an empty list afterwards shows the dialog ran again and cleared it for an
    // order that was never printed.
    rows << QStringList{"stale"};
    history->trigger();
    QCOMPARE(title, QString("Print History - PO-A"));
    QVERIFY(rows.isEmpty());
    QVERIFY(h.seam.allExpectedShown());
}

// Builds the application object and runs every private slot, including the two defined below.
QTEST_MAIN(TestOrderScreens)

// Both order screens edit an order through the one editor panel: a line added from the
// grid's pop-up menu by mouse, typed by keys with its codes looked up, a second line
// removed by its key and the save give the same lines, totals and stored order on each.
void TestOrderScreens::sameEditorOnBothScreens_data()
{
    // One row for each screen; the steps that follow are the same on both.
    QTest::addColumn<bool>("search");
    QTest::newRow("order entry") << false;
    QTest::newRow("order search") << true;
}

void TestOrderScreens::sameEditorOnBothScreens()
{
    QFETCH(bool, search);
    std::optional<EntryHarness> entry;
    std::optional<SearchHarness> found;
    TFmBaseChild *screen = nullptr;
    TOrderEditor *editor = nullptr;
    TDmOrder *dm = nullptr;
    DmFixture *f = nullptr;
    ScriptedSeam *seam = nullptr;
    if (search) {
        found.emplace();
        f = &found->f;
        seam = &found->seam;
        exec(*f, "update users set u_authorisation_level = 1000 where u_id = 1");
        insertOrder(*f, 1, "PO-A", 80);
        // The stored order starts without lines, as a new one does.
        exec(*f, "delete from order_lines");
        exec(*f, "update orders set o_total_amt = 0");
        found->open(1);
        screen = found->fm;
        editor = found->fm->Editor();
        dm = found->fm->DmOrder();
    } else {
        entry.emplace();
        f = &entry->f;
        seam = &entry->seam;
        exec(*f, "update users set u_authorisation_level = 1000 where u_id = 1");
        entry->open();
        entry->chooseHeader();
        screen = entry->fm;
        editor = entry->fm->Editor();
        dm = entry->fm->DmOrder();
    }
    kit::TDBGrid *grid = editor->Grid();
    // Both screens name the editor's grid gOrderLines.
    QCOMPARE(child<kit::TDBGrid>(*screen, "gOrderLines"), grid);
    screen->resize(1200, 700);
    screen->show();
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen));
    grid->setFocus();

    // A right click, as the window hands it to the grid.
    const QPoint inLines(30, 10);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inLines,
                                 grid->viewport()->mapToGlobal(inLines));
    QApplication::sendEvent(grid->viewport(), &rightClick);
    QMenu *menu = editor->LinesMenu();
    QTRY_VERIFY(menu->isVisible());
    QStringList offered;
    for (QAction *a : menu->actions())
        offered << a->text() + " " + a->shortcut().toString();
    // The menu offers exactly the two line actions, each with its shortcut.
    QCOMPARE(offered,
             (QStringList{"Add Order &Line Item Ctrl+A", "&Remove Order Line Item Ctrl+R"}));
    // Add is clicked at the centre of its menu item. The menu closes and one row is added.
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(editor->AddLineAction()).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(grid->gridModel()->rowCount(), 1);
    // The offscreen platform gives the window back its activation only when asked.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));

    typeKeys("Desk lamp");
    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Tab);
    typeKeys("DL-1");
    pressKey(Qt::Key_Tab);
    typeKeys("12.5");
    pressKey(Qt::Key_Tab);
    typeKeys("3");
    pressKey(Qt::Key_Tab);
    typeKeys("AC2"); // looked up: AC200
    pressKey(Qt::Key_Tab);
    typeKeys("JOB8");
    pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();
    // Amounts are compared as Currency rather than raw doubles: 12.5 × 3 = 37.5.
    QCOMPARE(Currency::fromDouble(grid->gridModel()->footerSum(TOrderLineGrid::cPrice)),
             Currency::fromDouble(37.5));

    // A second line, then removed by its key: the total is the first line's again.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("Paper");
    pressKey(Qt::Key_Return);
    // Two Tabs pass the empty item code to reach the price.
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    typeKeys("2");
    pressKey(Qt::Key_Tab);
    typeKeys("1");
    pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(grid->gridModel()->rowCount(), 2);
    // Paper at 2 × 1 = 2 brings the total to 39.5. Ctrl+R then removes the current line, and the
    // total is back at 37.5.
    QCOMPARE(Currency::fromDouble(dm->Order().TotalAmount()), Currency::fromDouble(39.5));
    pressKey(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(grid->gridModel()->rowCount(), 1);
    QCOMPARE(Currency::fromDouble(dm->Order().TotalAmount()), Currency::fromDouble(37.5));
    QCOMPARE(Currency::fromDouble(grid->gridModel()->footerSum(TOrderLineGrid::cPrice)),
             Currency::fromDouble(37.5));
    QVERIFY(screen->FModified);

    // F9 saves. Any message text shown is joined into the failure report.
    pressKey(Qt::Key_F9);
    QVERIFY2(seam->shown().empty(), qPrintable(seam->texts().join(" | ")));
    QVERIFY(!screen->FModified);
    QCOMPARE(f->count("select count(*) from order_lines"), 1);
    QCOMPARE(f->count("select count(*) from order_lines where ol_item_code = 'DL-1' and "
                      "ol_item_desc = 'Desk lamp' and ol_unit_price = 12.5 and "
                      "ol_quantity = 3 and ol_price = 37.5 and ol_hold = 'AC200' and "
                      "ol_account_code_id = 2 and ol_hold2 = 'JOB8' and ol_job_code_id = 2"),
             1);
    // The order is stored at 37.5, authorised by user 1, within level 1000.
    QCOMPARE(f->count("select count(*) from orders o join order_lines ol on "
                      "ol.ol_order_id = o.o_id where o.o_total_amt = 37.5 and "
                      "o.o_authorised = 'T' and o.o_authorised_user_id = 1"),
             1);
}

// Another workstation changes the shown order's header after it was shown: the save
// writes nothing, says which order and why, and keeps the edits when the user keeps
// them.
void TestOrderScreens::saveOfAnOrderChangedElsewhereSaysSo()
{
    SearchHarness h;
    exec(h.f, "update users set u_authorisation_level = 1000 where u_id = 1");
    insertOrder(h.f, 1, "PO-A", 80);
    h.open(1);
    // Price 90 on the stored line is the pending edit.
    h.grid()->dataSet()->MoveTo(0);
    QVERIFY(typeInto(h.grid(), TOrderLineGrid::cUnitPrice, "90"));
    // Changes the header in the database behind the screen, as another workstation would after the
    // order was shown.
    exec(h.f, "update orders set o_vendor_ref = 'REF-9' where o_id = 1");
    // Any confirmation text is taken and answered No; its content is checked below.
    h.seam.expectPrefix(MsgType::Confirmation, "", MsgButton::No);
    h.fm->SaveCommand();
    QVERIFY(h.seam.allExpectedShown());
    const QString said = h.seam.texts().value(0);
    QVERIFY2(said.contains("PO-A") && said.contains("changed on another workstation") &&
                 said.contains("your changes were not saved"),
             qPrintable(said));
    // Nothing was written: the total is still 80, the other workstation's change is kept, and the
    // stored line price is still 80.
    QCOMPARE(value(h.f, "select o_total_amt from orders").toDouble(), 80.0);
    QCOMPARE(value(h.f, "select o_vendor_ref from orders").toString(), QString("REF-9"));
    QCOMPARE(h.f.count("select count(*) from order_lines where ol_unit_price = 80"), 1);
    // Answered No, the edit stays pending and the grid still shows 90.
    QVERIFY(h.fm->FModified);
    QCOMPARE(
        h.grid()->gridModel()->index(0, TOrderLineGrid::cUnitPrice).data(Qt::EditRole).toDouble(),
        90.0);
}

#include "tst_orderscreens.moc"
