// Purchase orders, their lines and the people who order.

#include "data/cSetup.h"
#include "invoices/dInvoice.h"
#include "orders/cOrders.h"
#include "orders/cPerson.h"
#include "orders/dAuthorise.h"
#include "orders/dOrder.h"
#include "reference/cVendor.h"
#include "support/DmFixture.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <cmath>
#include <functional>

namespace {

// Exercises the order data module against a test database. Each test builds a DmFixture, seeds
// rows with raw SQL through exec, drives TDmOrder and its TOrder and TOrderLines through the calls
// a screen makes, and checks the results through the objects and by reading the tables back.
// Changes made through the module stay in dm.TMain until DM->CommitWork, so tests that read the
// tables commit first, and deleteWithLinesAndMarkPrinted relies on the rows being unseen before
// that. Data-driven tests take their cases from the matching _data function, and numbersOf reduces
// either a loaded order dataset or a TPList to order numbers so that lists compare as string
// lists.
void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    // Upserts keyed on s_name, so setting the same key twice leaves one row holding the last text.
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// An order as another workstation would have committed it.
void insertOrder(DmFixture &f, int id, const QString &number, const QVariant &authorised,
                 const QVariant &printed, const QDateTime &orderDate, const QVariant &total = {})
{
    // The ordering user is always 1, the same user that authorisation() expects as the current one
    // when an order is authorised.
    exec(f,
         "insert into orders (o_id, o_order_number, o_authorised, o_printed, o_order_date, "
         "o_total_amt, o_user_id) values (?, ?, ?, ?, ?, ?, 1)",
         {id, number, authorised, printed, orderDate, total});
}

// Walks the dataset from First to Eof, so it leaves the order's cursor past the last row.
QStringList numbersOf(TOrder &order)
{
    QStringList numbers;
    TData *data = order.Data();
    for (data->First(); !data->Eof(); data->Next())
        numbers << data->FieldByName("o_order_number").AsString();
    return numbers;
}

// value(0) gives an empty string for an item with no texts instead of failing.
QStringList numbersOf(const TPList &list)
{
    QStringList numbers;
    for (const TPListItem &item : list)
        numbers << item.Texts.value(0);
    return numbers;
}

// Reads one list of orders: every order of the fixture below belongs in each of them.
using OrderListReader = std::function<QStringList()>;

} // namespace

// Needed so that addColumn<OrderListReader> and QFETCH can carry a std::function through QTest's
// data table.
Q_DECLARE_METATYPE(OrderListReader)

class TestOrders : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void numbering_data();
    void numbering();
    void numberAfterSaving();
    void newOrderDefaults();
    void linePrice_data();
    void linePrice();
    void totals();
    void authorisation_data();
    void authorisation();
    void findExact();
    void unprintedAndAuthorisedLists();
    void listsInNumberOrder_data();
    void listsInNumberOrder();
    void authorisedUserName();
    void linesFollowTheOrder();
    void deleteWithLinesAndMarkPrinted();
    void firstOrderId();
    void person();
};

void TestOrders::numbering_data()
{
    QTest::addColumn<QVariant>("prefix"); // invalid: no setup row
    QTest::addColumn<QStringList>("expected");
    // The third number is 10004, not 10003: the cancelled order in numbering() drew 10003 and the
    // rollback does not give it back.
    QTest::newRow("prefix PO") << QVariant("PO") << QStringList{"PO10001", "PO10002", "PO10004"};
    QTest::newRow("no prefix row") << QVariant() << QStringList{"10001", "10002", "10004"};
    QTest::newRow("empty prefix") << QVariant("") << QStringList{"10001", "10002", "10004"};
}

// Two orders in a row get consecutive numbers; an order started and cancelled still
// used its number, so the next one leaves a gap.
void TestOrders::numbering()
{
    QFETCH(QVariant, prefix);
    QFETCH(QStringList, expected);
    DmFixture f;
    // With an invalid prefix no setup row is written; the empty-prefix row shows an empty text
    // numbers the same way as a missing row.
    if (prefix.isValid())
        setSetting(f, "OrderPrefix", prefix.toString());
    TDmOrder dm;
    QStringList numbers;
    // Both orders are saved in the same open transaction and get consecutive numbers before
    // anything is committed.
    for (int i = 0; i < 2; ++i) {
        dm.Order().NewOrder();
        numbers << dm.Order().OrderNumber();
        dm.Order().Save();
    }
    DM->CommitWork(dm.TMain);
    // The expected gap shows that the number drawn here outlives the rollback on the next line.
    dm.Order().NewOrder(); // started, then cancelled
    DM->RollbackWork(dm.TMain);
    dm.Order().NewOrder();
    numbers << dm.Order().OrderNumber();
    QCOMPARE(numbers, expected);
}

void TestOrders::numberAfterSaving()
{
    DmFixture f;
    // With PONumOrder set to 1, NewOrder leaves the number empty and AssignOrderNumber draws it
    // later, giving PO10001 with the PO prefix.
    setSetting(f, "PONumOrder", "1");
    setSetting(f, "OrderPrefix", "PO");
    TDmOrder dm;
    dm.Order().NewOrder();
    QCOMPARE(dm.Order().OrderNumber(), QString());
    QCOMPARE(dm.Order().AssignOrderNumber(), QString("PO10001"));
    QCOMPARE(dm.Order().OrderNumber(), QString("PO10001"));
}

void TestOrders::newOrderDefaults()
{
    DmFixture f;
    TDmOrder dm;
    // Taken one second early so that a stored time without the current second's fractions still
    // compares as not earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dm.Order().NewOrder();
    dm.Order().Save();
    DM->CommitWork(dm.TMain);
    const qint64 id = dm.Order().Id();
    QVERIFY(id > 0);
    // Concatenating the four flags checks all of them in one query; each must be F, giving FFFF.
    QCOMPARE(value(f,
                   "select o_invoiced || o_partial || o_printed || o_authorised from orders "
                   "where o_id = ?",
                   {id})
                 .toString(),
             QString("FFFF"));
    QCOMPARE(value(f, "select o_user_id from orders where o_id = ?", {id}).toLongLong(), 1);
    const QDateTime created =
        value(f, "select o_date from orders where o_id = ?", {id}).toDateTime();
    QVERIFY(created >= before);
    // A new order's order date is the same instant as its creation date.
    QCOMPARE(value(f, "select o_order_date from orders where o_id = ?", {id}).toDateTime(),
             created);
    QVERIFY(!dm.Order().IsAuthorised());
    QVERIFY(!dm.Order().IsInvoiced());
}

void TestOrders::linePrice_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("price");
    // The price is quantity times unit price kept to 4 decimals, not pence: 3 × 0.333 = 0.999
    // stays 0.999.
    QTest::newRow("no rounding to pence") << 3.0 << 0.333 << 0.999;
    // 0.5 × 0.0005 = 0.00025, a tie rounded to the even digit: 0.0002.
    QTest::newRow("tie to even, down") << 0.5 << 0.0005 << 0.0002;
    // 0.5 × 0.0015 = 0.00075, a tie rounded to the even digit: 0.0008.
    QTest::newRow("tie to even, up") << 0.5 << 0.0015 << 0.0008;
    // 0.3 × 0.0001 = 0.00003, below half of the fourth decimal, so it becomes 0.
    QTest::newRow("below half") << 0.3 << 0.0001 << 0.0;
    QTest::newRow("whole quantity") << 7.0 << 12.3456 << 86.4192;
    // A negative quantity gives a negative price: -2 × 10.005 = -20.01.
    QTest::newRow("credit line") << -2.0 << 10.005 << -20.01;
    // 1000000 × 99999.9999 = 99999999900, checking that large amounts keep their digits.
    QTest::newRow("large") << 1000000.0 << 99999.9999 << 99999999900.0;
}

void TestOrders::linePrice()
{
    QFETCH(double, quantity);
    QFETCH(double, unitPrice);
    QFETCH(double, price);
    DmFixture f;
    TDmOrder dm;
    dm.Order().NewOrder();
    dm.Order().Save();
    TOrderLines &lines = dm.Order().Lines();
    lines.NewLine();
    lines.SetLineOrderId(dm.Order().Id());
    // A fresh line starts with price 0 before quantity and unit price are set.
    QCOMPARE(lines.Data()->FieldByName("ol_price").AsFloat(), 0.0);
    lines.Data()->FieldByName("ol_quantity").SetValue(quantity);
    lines.Data()->FieldByName("ol_unit_price").SetValue(unitPrice);
    QCOMPARE(lines.ComputeLinePrice(), price);
    lines.Save();
    // Once the single line is posted, the lines total equals its price.
    QCOMPARE(lines.LinesTotal(), price);
}

void TestOrders::totals()
{
    DmFixture f;
    TDmOrder dm;
    TOrder &order = dm.Order();
    order.NewOrder();
    order.SetTotalAmount(123.0);
    order.Save();
    TOrderLines &lines = order.Lines();
    // With no lines loaded, the line order id reads as 0 rather than an error.
    QCOMPARE(lines.LineOrderId(), 0); // no lines: read as 0
    lines.NewLine();
    lines.SetLineOrderId(order.Id());
    // The line from NewLine is still being inserted, so nothing is posted and LinesTotal returns
    // -1.
    QCOMPARE(lines.LinesTotal(), -1.0); // nothing posted yet
    // With no posted lines the total written back is NULL, replacing the 123 set above.
    order.UpdateTotalFromLines();
    DM->CommitWork(dm.TMain);
    QVERIFY(value(f, "select o_total_amt from orders where o_id = ?", {order.Id()}).isNull());

    for (double p : {0.1, 0.2, 0.0002}) {
        // On the first pass the line opened before the loop is still being inserted, so no new
        // line is started.
        if (!lines.IsEditing()) {
            lines.NewLine();
            lines.SetLineOrderId(order.Id());
        }
        lines.Data()->FieldByName("ol_price").SetValue(p);
        lines.Save();
    }
    // 0.1 + 0.2 + 0.0002 is not exact in binary doubles, so the sum is compared within a
    // tolerance.
    QVERIFY(std::abs(lines.LinesTotal() - 0.3002) < 1e-12);
    order.UpdateTotalFromLines();
    DM->CommitWork(dm.TMain);
    QVERIFY(std::abs(
                value(f, "select o_total_amt from orders where o_id = ?", {order.Id()}).toDouble() -
                0.3002) < 1e-12);
}

void TestOrders::authorisation_data()
{
    QTest::addColumn<QVariant>("level"); // invalid: NULL
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QList<double>>("lines"); // when given, the database sums them
    QTest::addColumn<QString>("flagBefore");
    QTest::addColumn<bool>("authorised");
    // Lists read whole can be put right after reading; the reprint grid reads its rows
    // as they are shown, in the database's order, which holds for one prefix.
    QTest::addColumn<bool>("prefixes");
    // Level 500 against total 500 authorises, since the test is level >= total.
    QTest::newRow("total equals level")
        << QVariant(500.0) << QVariant(500.0) << QList<double>() << "F" << true;
    // 500.01 exceeds 500 by a penny and is refused, turning the flag from T to F.
    QTest::newRow("a penny over") << QVariant(500.0) << QVariant(500.01) << QList<double>() << "T"
                                  << false;
    QTest::newRow("well within") << QVariant(500.0) << QVariant(20.0) << QList<double>() << "F"
                                 << true;
    // A NULL level reads as -1 (see authorisation), and -1 >= 0 fails, so a zero total is still
    // refused.
    QTest::newRow("no level, zero total")
        << QVariant() << QVariant(0.0) << QList<double>() << "F" << false;
    QTest::newRow("no level, no total")
        << QVariant() << QVariant() << QList<double>() << "T" << false;
    // A zero level with no total authorises, as 0 >= 0 would if the missing total counts as zero.
    QTest::newRow("zero level, no total")
        << QVariant(0.0) << QVariant() << QList<double>() << "F" << true;
    // Summed as doubles these come to 1000.0000000000001 and 7.000000000000001.
    QTest::newRow("three lines summing to the level")
        << QVariant(1000.0) << QVariant() << QList<double>{123.85, 754.45, 121.70} << "F" << true;
    // Ten lines of 0.70 sum to 7.000000000000001 as doubles; at 4 decimals that is 7.0000, so
    // level 7.00 authorises.
    QTest::newRow("ten lines of 0.70 against 7.00")
        << QVariant(7.0) << QVariant() << QList<double>(10, 0.70) << "F" << true;
    // The same 7.0000 against level 6.9999 is refused.
    QTest::newRow("ten lines of 0.70 against 6.9999")
        << QVariant(6.9999) << QVariant() << QList<double>(10, 0.70) << "T" << false;
}

// The test is level >= total as 4-decimal amounts; a refusal writes "F" but leaves
// who and when alone.
void TestOrders::authorisation()
{
    QFETCH(QVariant, level);
    QFETCH(QVariant, total);
    QFETCH(QList<double>, lines);
    QFETCH(QString, flagBefore);
    QFETCH(bool, authorised);
    DmFixture f;
    // An invalid level binds NULL, giving user 1 no authorisation level.
    exec(f, "update users set u_authorisation_level = ? where u_id = 1", {level});
    // User 7 stands as the earlier authoriser, so a refusal can be shown to leave who and when
    // unchanged.
    exec(f, "insert into users (u_id, u_user_name, u_name) values (7, 'other', 'Other User')");
    const QDateTime earlier(QDate(2020, 1, 2), QTime(3, 4, 5));
    exec(f,
         "insert into orders (o_id, o_total_amt, o_authorised, o_authorised_user_id, "
         "o_authorise_date) values (50, ?, ?, 7, ?)",
         {total, flagBefore, earlier});
    for (int i = 0; i < lines.size(); ++i)
        exec(f, "insert into order_lines (ol_id, ol_order_id, ol_price) values (?, 50, ?)",
             {100 + i, lines[i]});
    TDmOrder dm;
    dm.Order().LoadOrder(50);
    // After the database sums the lines into the total, the order is reloaded so the check sees
    // the new total.
    if (!lines.isEmpty()) {
        dm.Order().UpdateTotalFromLines();
        dm.Order().LoadOrder(50);
    }
    // A missing level reads as -1, which no non-negative total can pass.
    QCOMPARE(dm.Order().UserAuthorisationLevel(), level.isValid() ? level.toDouble() : -1.0);
    // Taken one second early so that an authorise date stored without the current second's
    // fractions still counts.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(dm.Order().CheckAuthorisation(), authorised);
    dm.Order().Save();
    DM->CommitWork(dm.TMain);
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 50").toString(),
             QString(authorised ? "T" : "F"));
    const qint64 who =
        value(f, "select o_authorised_user_id from orders where o_id = 50").toLongLong();
    const QDateTime when =
        value(f, "select o_authorise_date from orders where o_id = 50").toDateTime();
    if (authorised) {
        QCOMPARE(who, 1);
        QVERIFY(when >= before);
    } else {
        QCOMPARE(who, 7);
        QCOMPARE(when, earlier);
    }
}

void TestOrders::findExact()
{
    DmFixture f;
    insertOrder(f, 1, "PO10001", "T", "F", QDateTime::currentDateTime());
    exec(f, "update orders set o_requisition_number = 'REQ-7' where o_id = 1");
    insertOrder(f, 2, "PO10002", "T", "F", QDateTime::currentDateTime());
    TDmOrder dm;
    TOrder &order = dm.Order();
    order.LoadOrder(2);
    // A leading part of a number is not a match.
    QVERIFY(!order.FindOrderByNumber("PO1000"));
    // A failed find keeps the order that was loaded before it.
    QCOMPARE(order.Id(), 2); // left as it was
    // The lookup is case-sensitive: lower-case po10001 is not found.
    QVERIFY(!order.FindOrderByNumber("po10001"));
    // The quoted text is looked up as a plain value and matches no order.
    QVERIFY(!order.FindOrderByNumber("PO10001' or '1'='1"));
    QVERIFY(order.FindOrderByNumber("PO10001"));
    QCOMPARE(order.Id(), 1);
    QVERIFY(order.FindOrderByRequisition("REQ-7"));
    QCOMPARE(order.OrderNumber(), QString("PO10001"));
    QVERIFY(!order.FindOrderByRequisition("REQ"));
    // Loading a non-existent id leaves the dataset open but empty.
    order.LoadOrder(-1);
    QVERIFY(order.Data()->IsEmpty());
}

void TestOrders::unprintedAndAuthorisedLists()
{
    DmFixture f;
    const QDate d(2026, 3, 1);
    insertOrder(f, 1, "A-old", "T", "F", QDateTime(d, QTime(9, 0)));
    insertOrder(f, 2, "B-new", "T", "F", QDateTime(d.addDays(5), QTime(9, 0)));
    insertOrder(f, 3, "C-printed", "T", "T", QDateTime(d.addDays(9), QTime(9, 0)));
    insertOrder(f, 4, "D-null-printed", "T", QVariant(), QDateTime(d.addDays(9), QTime(9, 0)));
    insertOrder(f, 5, "E-unauthorised", "F", "F", QDateTime(d.addDays(9), QTime(9, 0)));
    insertOrder(f, 6, "F-mid", "T", "", QDateTime(d.addDays(2), QTime(9, 0)));
    insertOrder(f, 7, "G-null-authorised", QVariant(), "F", QDateTime(d.addDays(9), QTime(9, 0)));
    TDmOrder dm;
    dm.Order().LoadUnprintedOrders();
    // Only authorised orders whose printed flag is F or empty are unprinted; NULL flags are left
    // out, and the list runs newest order date first: B on day 5, F on day 2, A on day 0.
    QCOMPARE(numbersOf(dm.Order()), (QStringList{"B-new", "F-mid", "A-old"}));
    dm.Order().LoadAuthorisedOrders();
    QStringList all = numbersOf(dm.Order());
    // Sorted before comparing, because this check concerns which orders are listed, not their
    // order.
    all.sort();
    QCOMPARE(all, (QStringList{"A-old", "B-new", "C-printed", "D-null-printed", "F-mid"}));
}

void TestOrders::listsInNumberOrder_data()
{
    QTest::addColumn<OrderListReader>("read");
    QTest::addColumn<bool>("authorised");
    // Lists read whole can be put right after reading; the reprint grid reads its rows
    // as they are shown, in the database's order, which holds for one prefix.
    QTest::addColumn<bool>("prefixes");
    // 6 plus 74 characters makes 80, so the search uses a whole item code as long as the column.
    const QString code = "BOLT-1" + QString(74, u'x'); // as long as the column
    // Adapts a list member that takes no argument; each reader builds its own module, so it sees
    // the rows added before it runs.
    const auto search = [](TPList (TDmOrder::*list)()) {
        return [list] {
            TDmOrder dm;
            return numbersOf((dm.*list)());
        };
    };
    // Passes id 1, the vendor, person, job code, account code and user that every order of
    // listsInNumberOrder refers to.
    const auto searchBy = [](TPList (TDmOrder::*list)(qint64)) {
        return [list] {
            TDmOrder dm;
            return numbersOf((dm.*list)(1));
        };
    };
    QTest::newRow("search: all") << OrderListReader(search(&TDmOrder::OrderList)) << true << true;
    QTest::newRow("search: un-invoiced")
        << OrderListReader(search(&TDmOrder::UninvoicedOrderList)) << true << true;
    QTest::newRow("search: date range") << OrderListReader([] {
        TDmOrder dm;
        return numbersOf(dm.OrderListByDate(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    }) << true << true;
    QTest::newRow("search: vendor")
        << OrderListReader(searchBy(&TDmOrder::OrderListByVendor)) << true << true;
    QTest::newRow("search: job code")
        << OrderListReader(searchBy(&TDmOrder::OrdersByJobCode)) << true << true;
    QTest::newRow("search: account code")
        << OrderListReader(searchBy(&TDmOrder::OrdersByAccountCode)) << true << true;
    QTest::newRow("search: ordering officer")
        << OrderListReader(searchBy(&TDmOrder::OrdersByPerson)) << true << true;
    QTest::newRow("search: authorising user")
        << OrderListReader(searchBy(&TDmOrder::OrdersByAuthorisingUser)) << true << true;
    QTest::newRow("search: ordering user")
        << OrderListReader(searchBy(&TDmOrder::OrdersByOrderingUser)) << true << true;
    QTest::newRow("search: item code prefix") << OrderListReader([] {
        TDmOrder dm;
        return numbersOf(dm.OrderListByItemCode("BOLT"));
    }) << true << true;
    QTest::newRow("search: whole item code") << OrderListReader([code] {
        TDmOrder dm;
        return numbersOf(dm.OrderListByItemCode(code));
    }) << true << true;
    // The authorisation list shows unauthorised orders, so its orders are inserted with the flag
    // F.
    QTest::newRow("authorisation list") << OrderListReader([] {
        TDmAuthorise dm;
        return numbersOf(dm.UnauthorisedOrderList());
    }) << false << true;
    QTest::newRow("invoice entry's orders") << OrderListReader([] {
        TDmInvoice dm;
        TPList list;
        dm.OpenOrderList(list);
        return numbersOf(list);
    }) << true << true;
    // The reprint grid is checked only for one prefix, so the mixed-prefix step is skipped for it.
    QTest::newRow("reprint: all orders") << OrderListReader([] {
        TDmOrder dm;
        dm.Order().LoadAuthorisedOrders();
        return numbersOf(dm.Order());
    }) << true << false;
}

// Order numbers grow a digit after PO99999; the lists still read as numbers do,
// also when the prefix was changed and numbers of both prefixes stand.
void TestOrders::listsInNumberOrder()
{
    QFETCH(OrderListReader, read);
    QFETCH(bool, authorised);
    QFETCH(bool, prefixes);
    DmFixture f;
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme')");
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Ann')");
    exec(f, "insert into job_codes (jc_id, jc_code) values (1, 'J1')");
    exec(f, "insert into account_codes (ac_id, ac_code) values (1, 'A1')");
    // Keys count up in insertion order, unrelated to the numbers, so any correct order must come
    // from the numbers themselves.
    int id = 0;
    const auto add = [&](const char *number) {
        ++id;
        exec(f,
             "insert into orders (o_id, o_order_number, o_vendor_id, o_ordered_by, o_user_id, "
             "o_authorised_user_id, o_authorised, o_invoiced, o_partial, o_printed, "
             "o_order_date) values (?, ?, 1, 1, 1, 1, ?, 'F', 'F', 'F', '2026-03-10')",
             {id, number, authorised ? "T" : "F"});
        // Each order gets one line with the same id, carrying the job code, account code and
        // 80-character item code the searches look for.
        exec(f,
             "insert into order_lines (ol_id, ol_order_id, ol_job_code_id, ol_account_code_id, "
             "ol_item_code) values (?, ?, 1, 1, ?)",
             {id, id, "BOLT-1" + QString(74, u'x')});
    };
    // Keys in no relation to the numbers: numbers made after saving are drawn late.
    for (const char *number : {"PO100009", "PO10001", "PO99999", "PO100010", "PO10010"})
        add(number);
    // Within one prefix, shorter numbers come first and equal lengths compare by text: the
    // five-digit PO10001, PO10010 and PO99999 precede the six-digit PO100009 and PO100010.
    QCOMPARE(read(), QStringList({"PO10001", "PO10010", "PO99999", "PO100009", "PO100010"}));
    // Readers that hold only for one prefix stop here.
    if (!prefixes)
        return;
    for (const char *number : {"AB100002", "XY10002", "XY9"})
        add(number);
    // Prefixes sort as text, AB before PO before XY, and inside XY the number 9 precedes 10002
    // although the text XY1… sorts before XY9.
    QCOMPARE(read(), QStringList({"AB100002", "PO10001", "PO10010", "PO99999", "PO100009",
                                  "PO100010", "XY9", "XY10002"}));
}

void TestOrders::authorisedUserName()
{
    DmFixture f;
    exec(f, "insert into users (u_id, u_user_name, u_name) values (7, 'boss', 'The Boss')");
    insertOrder(f, 1, "N1", "F", "F", QDateTime::currentDateTime());
    insertOrder(f, 2, "N2", "T", "F", QDateTime::currentDateTime());
    exec(f, "update orders set o_authorised_user_id = 7 where o_id = 2");
    TDmOrder dm;
    dm.Order().LoadOrder(1);
    // An order with no authorising user gives an empty name.
    QCOMPARE(dm.Order().AuthorisedUserName(), QString());
    dm.Order().LoadOrder(2);
    // The name shown is u_name, not the login name boss.
    QCOMPARE(dm.Order().AuthorisedUserName(), QString("The Boss"));
}

void TestOrders::linesFollowTheOrder()
{
    DmFixture f;
    insertOrder(f, 1, "N1", "T", "F", QDateTime::currentDateTime());
    insertOrder(f, 2, "N2", "T", "F", QDateTime::currentDateTime());
    exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_desc) values (10, 1, 'one')");
    exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_desc) values (11, 2, 'two')");
    exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_desc) values (12, 2, 'three')");
    exec(f, "insert into vendors (v_id, v_name) values (3, 'Acme')");
    exec(f, "update orders set o_vendor_id = 3 where o_id = 2");
    TDmOrder dm;
    TOrder &order = dm.Order();
    order.LoadOrder(1);
    // Kept as a pointer to show that reloading the order reuses the same lines object.
    TOrderLines *lines = &order.Lines();
    QCOMPARE(lines->LineOrderId(), 1);
    // All rows are fetched first so that RecordCount covers every line of the order.
    lines->Data()->FetchAll();
    QCOMPARE(lines->Data()->RecordCount(), 1);
    order.LoadOrder(2);
    QCOMPARE(&order.Lines(), lines); // the same object, reloaded
    lines->Data()->FetchAll();
    QCOMPARE(lines->Data()->RecordCount(), 2);
    QCOMPARE(order.Vendor().VendorName(), QString("Acme"));
    // A line being edited keeps the lines from being reloaded under it.
    lines->Data()->Edit();
    lines->Data()->FieldByName("ol_item_desc").SetValue("edited");
    order.LoadOrder(1);
    // The reload of order 1 is skipped while a line is in edit, so the lines still belong to order
    // 2.
    QCOMPARE(order.Lines().LineOrderId(), 2);
    // The order id of a line is only set on a row being inserted or edited.
    lines->Save();
    // After Save no row is being inserted or edited, so setting the order id throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, lines->SetLineOrderId(5));
}

void TestOrders::deleteWithLinesAndMarkPrinted()
{
    DmFixture f;
    insertOrder(f, 1, "N1", "T", "F", QDateTime::currentDateTime());
    insertOrder(f, 2, "N2", "T", "F", QDateTime::currentDateTime());
    exec(f, "insert into order_lines (ol_id, ol_order_id) values (10, 1)");
    exec(f, "insert into order_lines (ol_id, ol_order_id) values (11, 1)");
    exec(f, "insert into order_lines (ol_id, ol_order_id) values (12, 2)");
    TDmOrder dm;
    dm.Order().LoadOrder(1);
    dm.Order().Lines();
    dm.Order().DeleteOrderWithLines();
    dm.Order().MarkPrinted(2);
    // The fixture reads outside dm.TMain, so the delete and the printed mark are not yet seen.
    QCOMPARE(count(f, "select count(*) from orders"), 2); // nothing committed yet
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from orders"), 1);
    // Only order 2's line remains: deleting order 1 took both of its lines.
    QCOMPARE(count(f, "select count(*) from order_lines"), 1);
    // MarkPrinted sets the flag on order 2 by id, without loading it.
    QCOMPARE(value(f, "select o_printed from orders where o_id = 2").toString(), QString("T"));
}

void TestOrders::firstOrderId()
{
    DmFixture f;
    // An empty orders table gives -1.
    QCOMPARE(TOrder::FirstOrderId(f.dm->Context()), -1);
    insertOrder(f, 42, "N42", "T", "F", QDateTime::currentDateTime());
    insertOrder(f, 17, "N17", "T", "F", QDateTime::currentDateTime());
    // The smallest id is returned, not the first one inserted: 17, although 42 was added earlier.
    QCOMPARE(TOrder::FirstOrderId(f.dm->Context()), 17);
}

void TestOrders::person()
{
    DmFixture f;
    TDmOrder dm;
    TPerson person(nullptr, dm.Context());
    person.New();
    person.SetPersonName("Pat Smith");
    // The id is read before Save, so New must already have assigned it.
    const qint64 id = person.PersonId();
    person.Save();
    DM->CommitWork(dm.TMain);
    QVERIFY(id > 0);
    QCOMPARE(value(f, "select op_name from order_people where op_id = ?", {id}).toString(),
             QString("Pat Smith"));
    // The person is recorded against the current user, id 1.
    QCOMPARE(value(f, "select op_user_id from order_people where op_id = ?", {id}).toLongLong(), 1);
    QCOMPARE(dm.PeopleList().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
