// Orders and invoices listed while their number or an item code is typed on the two
// search screens, driven by keys on real databases.

#include "data/data.h"
#include "fb/Statement.h"
#include "invoices/dInvoice.h"
#include "invoices/fSearchInvoice.h"
#include "kit/ColumnListBox.h"
#include "kit/MatchList.h"
#include "orders/dOrder.h"
#include "orders/fSearchPO.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace {

// Inserts one order header and one order line that reuses the order's id as its own id, so each
// order gets exactly one line and ids must not repeat between calls. The vendor and user ids are
// fixed at 1, matching the rows that OrderSearch and invoiceNumbers insert before any order.
void addOrder(DmFixture &f, int id, const QString &number, const QString &itemCode)
{
    exec(f,
         "insert into orders (o_id, o_order_number, o_vendor_id, o_order_date, o_total_amt, "
         "o_invoiced, o_partial, o_printed, o_authorised, o_user_id) "
         "values (?, ?, 1, current_timestamp, 10, 'F', 'F', 'F', 'F', 1)",
         {id, number});
    exec(f,
         "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, ol_quantity, "
         "ol_unit_price, ol_price) values (?, ?, 'Item', ?, 1, 10, 10)",
         {id, id, itemCode});
}

// Every invoice points at order 1 and vendor 1, so invoiceNumbers adds order 1 before calling
// this; only the id and the number vary.
void addInvoice(DmFixture &f, int id, const QString &number)
{
    exec(f,
         "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, i_net_total, "
         "i_vat_total, i_received_date) values (?, 1, 1, ?, 10, 0, current_timestamp)",
         {id, number});
}

// Reads each row's text as the list stands, and returns an empty list while the list is closed, so
// one comparison with an empty list covers both no popup and no rows.
QStringList rows(kit::TMatchList *matches)
{
    QStringList texts;
    if (matches->isOpen())
        for (int i = 0; i < matches->list()->count(); ++i)
            texts << matches->list()->item(i)->text();
    return texts;
}

// The order search, its toolbars docked into a window as the main window docks them.
struct OrderSearch {
    // Seeds the vendor and the person that addOrder's fixed ids refer to; each test adds its own
    // orders before calling open.
    OrderSearch()
    {
        exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
        exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
    }
    // The form exists only if open ran. It is closed, then deleted here in the body, so it goes
    // before the window, seam and fixture members are destroyed.
    ~OrderSearch()
    {
        if (fm) {
            fm->FormClose();
            delete fm;
        }
    }
    // The toolbars are moved into a real main window at a desktop size so the popup has geometry
    // to measure; limitAndMore checks that the list stays inside window.rect(). The criterion is
    // set after show, and focus is given last so the keystrokes reach the chosen box.
    void open(int criterion)
    {
        fm = new TFmSearchPO(nullptr);
        for (QToolBar *bar : fm->Toolbars()) {
            window.addToolBar(bar);
            bar->show();
        }
        window.resize(1366, 768);
        window.show();
        fm->show();
        fm->cbSelector->setCurrentIndex(criterion);
        QLineEdit *box = edit();
        window.activateWindow();
        box->setFocus();
    }
    // With the item code criterion the box is efItemCode; every other index, scAll included, gives
    // esOrderNumber.
    QLineEdit *edit() const
    {
        return fm->cbSelector->currentIndex() == TFmSearchPO::scItemCode ? fm->efItemCode
                                                                         : fm->esOrderNumber;
    }
    // Follows the same rule as edit, so the box and its match list always come as a pair.
    kit::TMatchList *matches() const
    {
        return fm->cbSelector->currentIndex() == TFmSearchPO::scItemCode ? fm->ItemCodeMatches
                                                                         : fm->OrderNumberMatches;
    }
    // The number of the order the data module has loaded; tests read it to see which order Enter
    // or a click opened.
    QString shown() const { return fm->DmOrder()->Order().OrderNumber(); }

    DmFixture f;
    ScriptedSeam seam;
    QMainWindow window;
    TFmSearchPO *fm = nullptr;
};

} // namespace

class TestTypedSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesAfterThePause_data();
    void matchesAfterThePause();
    void newerKeystrokeDropsOlderRows();
    void limitAndMore_data();
    void limitAndMore();
    void keys();
    void hostileText_data();
    void hostileText();
    void otherWorkstationsOrderOnNextKeystroke();
    void invoiceNumbers();
    void indexedPlans_data();
    void indexedPlans();
};

// Rows with an item code show the order number, three spaces, then the code. With "AB", AB1
// (PO-10) and ABX (PO-20) start with the text, XAB (PO-11) does not, and "ab" matches nothing.
void TestTypedSearch::matchesAfterThePause_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("number") << int(TFmSearchPO::scOrderNumber) << "PO-1"
                            << QStringList{"PO-10", "PO-11"};
    QTest::newRow("item code") << int(TFmSearchPO::scItemCode) << "AB"
                               << QStringList{"PO-10   AB1", "PO-20   ABX"};
    QTest::newRow("item code is case-sensitive, from the start")
        << int(TFmSearchPO::scItemCode) << "ab" << QStringList{};
    QTest::newRow("nothing found") << int(TFmSearchPO::scOrderNumber) << "PO-9" << QStringList{};
}

void TestTypedSearch::matchesAfterThePause()
{
    QFETCH(int, criterion);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    OrderSearch s;
    addOrder(s.f, 1, "PO-10", "AB1");
    addOrder(s.f, 2, "PO-11", "XAB");
    addOrder(s.f, 3, "PO-20", "ABX");
    s.open(criterion);
    QTest::keyClicks(s.edit(), typed);
    // Not before the pause: typing is never held up by a search.
    QVERIFY(!s.matches()->isOpen());
    // An empty expectation would pass a QTRY at once because a closed list already gives no rows,
    // so this waits three pauses to give a late popup time to appear.
    if (expected.isEmpty()) {
        QTest::qWait(3 * kit::TMatchList::PauseMs);
        QVERIFY(!s.matches()->isOpen());
    } else {
        QTRY_COMPARE(rows(s.matches()), expected);
    }
    // Focus stays in the box and the seam recorded nothing, so typing raised no message.
    QVERIFY(s.edit()->hasFocus());
    QVERIFY(s.seam.shown().empty());
}

void TestTypedSearch::newerKeystrokeDropsOlderRows()
{
    OrderSearch s;
    addOrder(s.f, 1, "PO-10", "A");
    addOrder(s.f, 2, "PO-20", "A");
    s.open(TFmSearchPO::scOrderNumber);
    QTest::keyClicks(s.edit(), "PO-");
    QTRY_COMPARE(rows(s.matches()), (QStringList{"PO-10", "PO-20"}));
    QTest::keyClicks(s.edit(), "2");
    // The rows for "PO-" are gone at once, before the search for "PO-2" has run.
    QVERIFY(!s.matches()->isOpen());
    QTRY_COMPARE(rows(s.matches()), QStringList{"PO-20"});
    // A keystroke within the pause: only the last text is searched for.
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    QTest::keyClicks(s.edit(), "1");
    // Backspace then "1" inside one pause leaves "PO-1", so only PO-10 matches; the search for the
    // "PO-" text in between has no rows to show.
    QTRY_COMPARE(rows(s.matches()), QStringList{"PO-10"});
}

// The row names take PageSize as 50: 60 orders give a page plus the more row, 50 give exactly a
// page with no more row, and 51 item codes go one over.
void TestTypedSearch::limitAndMore_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<int>("orders");
    QTest::newRow("number, a page and more") << int(TFmSearchPO::scOrderNumber) << 60;
    QTest::newRow("number, one page exactly") << int(TFmSearchPO::scOrderNumber) << 50;
    QTest::newRow("item code, a page and more") << int(TFmSearchPO::scItemCode) << 51;
}

void TestTypedSearch::limitAndMore()
{
    QFETCH(int, criterion);
    QFETCH(int, orders);
    OrderSearch s;
    // Order i gets number PO-(100+i) and code CODE(100+i); QQ-1 with code ZZZ matches neither
    // prefix and must never be listed.
    for (int i = 0; i < orders; ++i)
        addOrder(s.f, i + 1, QString("PO-%1").arg(100 + i), QString("CODE%1").arg(100 + i));
    addOrder(s.f, 999, "QQ-1", "ZZZ");
    s.open(criterion);
    QTest::keyClicks(s.edit(), criterion == TFmSearchPO::scItemCode ? "CODE" : "PO-");
    const bool more = orders > TPrefixMatches::PageSize;
    // Worked example: with 60 orders, more is true, listed is 50 and found holds 51 rows, the last
    // being the more text; with 50 orders, found holds 50 rows and no more text.
    const int listed = std::min(orders, int(TPrefixMatches::PageSize));
    QTRY_VERIFY(s.matches()->isOpen());
    const QStringList found = rows(s.matches());
    QCOMPARE(found.size(), listed + (more ? 1 : 0));
    QCOMPARE(found.last() == kit::TMatchList::moreText(), more);
    // startsWith, because item code rows append the code after the number.
    QVERIFY(found.first().startsWith("PO-100"));
    // The list fits the window.
    QVERIFY(s.window.rect().contains(s.matches()->list()->geometry()));
    if (!more)
        return;
    // "more..." runs the full search: every order found, in the result list.
    for (int i = 0; i < found.size(); ++i)
        QTest::keyClick(s.edit(), Qt::Key_Down);
    QTest::keyClick(s.edit(), Qt::Key_Return);
    QVERIFY(!s.matches()->isOpen());
    // The full search lists every order past the page but not QQ-1, and loads the first one,
    // PO-100.
    QCOMPARE(s.fm->lbOrders->count(), orders);
    QCOMPARE(s.shown(), QString("PO-100"));
}

void TestTypedSearch::keys()
{
    OrderSearch s;
    addOrder(s.f, 1, "PO-10", "A");
    addOrder(s.f, 2, "PO-11", "A");
    addOrder(s.f, 3, "PO-12", "A");
    s.open(TFmSearchPO::scOrderNumber);
    // Listing all three orders first gives the result list a known count, which the check after
    // Enter shows was left untouched.
    s.fm->cbSelector->setCurrentIndex(TFmSearchPO::scAll);
    QCOMPARE(s.fm->lbOrders->count(), 3);
    s.fm->cbSelector->setCurrentIndex(TFmSearchPO::scOrderNumber);
    s.edit()->setFocus();
    QTest::keyClicks(s.edit(), "PO-1");
    QTRY_VERIFY(s.matches()->isOpen());
    // Escape closes the list, and the text stays for more typing.
    QTest::keyClick(s.edit(), Qt::Key_Escape);
    QVERIFY(!s.matches()->isOpen());
    QCOMPARE(s.edit()->text(), QString("PO-1"));
    QTest::keyClicks(s.edit(), "1");
    QTRY_COMPARE(rows(s.matches()), QStringList{"PO-11"});
    // Back to "PO-1", which again matches all three orders.
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    QTRY_COMPARE(rows(s.matches()).size(), 3);
    // Down into the list (the focus stays in the box), Enter opens the highlighted order.
    QTest::keyClick(s.edit(), Qt::Key_Down);
    QTest::keyClick(s.edit(), Qt::Key_Down);
    QCOMPARE(s.matches()->list()->currentItem()->text(), QString("PO-11"));
    QVERIFY(s.edit()->hasFocus());
    QTest::keyClick(s.edit(), Qt::Key_Return);
    QVERIFY(!s.matches()->isOpen());
    QCOMPARE(s.shown(), QString("PO-11"));
    QVERIFY(s.seam.shown().empty());      // not the exact search's "No such Order Number!"
    QCOMPARE(s.fm->lbOrders->count(), 3); // the result list as it was
    // Enter with nothing highlighted is the exact search it always was.
    QTest::keyClicks(s.edit(), "2");
    QTRY_VERIFY(s.matches()->isOpen());
    // With "PO-12" typed and no row highlighted, Enter loads PO-12 by its exact number.
    QTest::keyClick(s.edit(), Qt::Key_Return);
    QVERIFY(!s.matches()->isOpen());
    QCOMPARE(s.shown(), QString("PO-12"));
    // A click chooses too.
    QTest::keyClick(s.edit(), Qt::Key_Backspace);
    QTRY_COMPARE(rows(s.matches()).size(), 3);
    QListWidget *list = s.matches()->list();
    // The click point is the centre of the first row's rectangle, in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(s.shown(), QString("PO-10"));
    QVERIFY(s.edit()->hasFocus());
}

// Quote, percent and underscore must match literally: "A_" finds the code A_ but not AXB, so
// underscore stands for no single character. The statement text and the 10,000 letters match
// nothing.
void TestTypedSearch::hostileText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quote") << "O'" << QStringList{"O'BRIEN   O'B"};
    QTest::newRow("percent is no wildcard") << "%" << QStringList{"%OFF   %"};
    QTest::newRow("underscore is no wildcard") << "A_" << QStringList{"A_B   A_"};
    QTest::newRow("statement text") << "x' or '1'='1" << QStringList{};
    QTest::newRow("10,000 characters") << QString(10000, 'A') << QStringList{};
}

void TestTypedSearch::hostileText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    OrderSearch s;
    addOrder(s.f, 1, "O'BRIEN", "O'B");
    addOrder(s.f, 2, "%OFF", "%");
    addOrder(s.f, 3, "A_B", "A_");
    addOrder(s.f, 4, "AXB", "AXB");
    s.open(TFmSearchPO::scItemCode);
    // The data module's queries take any text; the box holds as much as the column.
    TDmOrder *dm = s.fm->DmOrder();
    // Item code, order number and number prefix queries each get the full text and must give the
    // same count; with "O'" each finds only O'BRIEN.
    QCOMPARE(dm->ItemCodeMatches(typed).Rows.size(), size_t(expected.size()));
    QCOMPARE(dm->OrderNumberMatches(typed).Rows.size(), size_t(expected.size()));
    QCOMPARE(int(dm->OrderListByNumberPrefix(typed).size()), int(expected.size()));
    // Only the first 200 characters go through the keyboard; the full 10,000 have already reached
    // the data module above.
    QTest::keyClicks(s.edit(), typed.left(200));
    if (expected.isEmpty()) {
        QTest::qWait(3 * kit::TMatchList::PauseMs);
        QVERIFY(!s.matches()->isOpen());
    } else {
        QTRY_COMPARE(rows(s.matches()), expected);
    }
    QVERIFY(s.seam.shown().empty());
}

void TestTypedSearch::otherWorkstationsOrderOnNextKeystroke()
{
    OrderSearch s;
    addOrder(s.f, 1, "PO-10", "A");
    s.open(TFmSearchPO::scOrderNumber);
    QTest::keyClicks(s.edit(), "PO");
    QTRY_COMPARE(rows(s.matches()), QStringList{"PO-10"});
    // Another workstation raises an order (its own connection, committed).
    addOrder(s.f, 2, "PO-11", "A");
    QTest::keyClicks(s.edit(), "-");
    QTRY_COMPARE(rows(s.matches()), (QStringList{"PO-10", "PO-11"}));
    // And deletes one: gone on the next keystroke.
    exec(s.f, "delete from order_lines where ol_order_id = 1");
    exec(s.f, "delete from orders where o_id = 1");
    QTest::keyClicks(s.edit(), "1");
    // After order 1 is deleted, "PO-1" leaves only PO-11.
    QTRY_COMPARE(rows(s.matches()), QStringList{"PO-11"});
}

void TestTypedSearch::invoiceNumbers()
{
    DmFixture f;
    ScriptedSeam seam;
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
    addOrder(f, 1, "PO-10", "A");
    // 55 invoices, INV-100 to INV-154, give more than one page; X_1 and XA1 check that underscore
    // is matched literally.
    for (int i = 0; i < 55; ++i)
        addInvoice(f, i + 1, QString("INV-%1").arg(100 + i));
    addInvoice(f, 100, "X_1");
    addInvoice(f, 101, "XA1");
    auto *fm = new TFmSearchInvoice(nullptr);
    QMainWindow window;
    for (QToolBar *bar : fm->Toolbars()) {
        window.addToolBar(bar);
        bar->show();
    }
    window.resize(1366, 768);
    window.show();
    fm->show();
    fm->cbSelector->setCurrentIndex(TFmSearchInvoice::ByNumber);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted here by hand as a user's pick would.
    emit fm->cbSelector->activated(TFmSearchInvoice::ByNumber);
    QLineEdit *box = fm->esOrderNumber;
    box->setFocus();
    kit::TMatchList *matches = fm->InvoiceNumberMatches;

    QTest::keyClicks(box, "X_");
    // "X_" matches X_1 but not XA1; invoice rows show the number, three spaces, then the vendor
    // name.
    QTRY_COMPARE(rows(matches), QStringList{"X_1   Acme Supplies"});
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    // Down highlights the single row, and Enter loads that invoice, id 100.
    QCOMPARE(fm->DmInvoice()->Invoice().InvoiceId(), 100);

    box->clear();
    QTest::keyClicks(box, "INV-10");
    // "INV-10" matches INV-100 to INV-109, ten rows.
    QTRY_COMPARE(rows(matches).size(), 10);
    QTest::keyClick(box, Qt::Key_Backspace);
    // "INV-1" matches all 55, more than a page, so PageSize rows plus the more row.
    QTRY_COMPARE(rows(matches).size(), TPrefixMatches::PageSize + 1);
    QCOMPARE(rows(matches).last(), kit::TMatchList::moreText());
    QTest::keyClick(box, Qt::Key_Up); // from nothing highlighted: the first row
    QCOMPARE(matches->list()->currentRow(), 0);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!matches->isOpen());
    // Back to "INV-", which again matches the 55 invoices and reopens the list.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTRY_VERIFY(matches->isOpen());
    // PageSize+1 presses from nothing highlighted land on row PageSize, the more row; Enter then
    // lists all 55 INV invoices, without X_1 and XA1.
    for (int i = 0; i <= TPrefixMatches::PageSize; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(fm->lbInvoices->count(), 55);
    QVERIFY(seam.shown().empty());
    // The form is closed and deleted by hand before the local window goes out of scope.
    fm->FormClose();
    delete fm;
}

// The searches run on each pause in typing find their rows through an index, in its
// order, rather than reading a table through.
void TestTypedSearch::indexedPlans_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("order number") << TDmOrder::OrderNumberQuery().Sql() << "IX_ORDERS_NUMBER";
    QTest::newRow("item code") << TDmOrder::ItemCodeQuery().Sql() << "IX_ORDER_LINES_ITEM_CODE";
    QTest::newRow("invoice number")
        << TDmInvoice::InvoiceNumberQuery().Sql() << "IX_INVOICES_NUMBER";
}

void TestTypedSearch::indexedPlans()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    DmFixture f;
    // The plan is read inside a started transaction; on failure the plan text is printed as the
    // message.
    fb::Transaction tr(DM->DB);
    tr.start();
    fb::Statement query(DM->DB, sql);
    const QString plan = query.plan(tr);
    QVERIFY2(plan.contains(QStringLiteral("ORDER ") + index), qPrintable(plan));
    // A NATURAL entry in the plan means a table is read through rather than reached by an index.
    QVERIFY2(!plan.contains(QStringLiteral("NATURAL")), qPrintable(plan));
}

// Creates the application the widgets need and runs each private slot as a test, feeding each one
// the rows from its _data function.
QTEST_MAIN(TestTypedSearch)
#include "tst_typedsearch.moc"
