// Raising, correcting, saving and cancelling orders through the order screens' data
// module, the order searches, and two workstations on one database (an embedded file
// opened twice, and the loopback server).

#include "base/Failure.h"
#include "data/cConfig.h"
#include "data/cData.h"
#include "data/schema.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "orders/dOrder.h"
#include "support/DmFixture.h"
#include "support/TestDatabase.h"
#include "support/Workstations.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// Firebird's update or insert matching s_name means a setting written twice replaces its row
// rather than adding a second row of the same name.
void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// What every order needs: a vendor, a person and the codes lines are coded to.
void addReferenceRows(DmFixture &f)
{
    // Keys 1 and 2 are written by hand because fillHeader defaults to vendor 1 and person 1, and
    // the searches look up 2. The sequences restarted below begin at 1000, so a key made later,
    // such as a person added during a test, is above both.
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Acme Supplies', 'ACM')");
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (2, 'Bolt Brothers', 'BOL')");
    exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
    exec(f, "insert into order_people (op_id, op_name) values (2, 'Sam Jones')");
    exec(f,
         "insert into account_codes (ac_id, ac_code, ac_desc) values (1, 'AC100', 'Stationery')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (1, 'JOB7', 'Refit')");
    exec(f, "insert into job_codes (jc_id, jc_code, jc_desc) values (2, 'JOB8', 'Move')");
    // Rows made here from now on get keys of their own.
    for (const char *generator : {"v_id", "op_id", "ac_id", "jc_id", "o_id", "ol_id"})
        exec(f, QString("alter sequence %1 restart with 1000").arg(generator));
}

// A null QVariant clears user 1's level, which is the "no level" case. User 1 is the one the tests
// expect to find as the authoriser.
void setLevel(DmFixture &f, const QVariant &level)
{
    exec(f, "update users set u_authorisation_level = ? where u_id = 1", {level});
}

// Only a browsed order needs Edit. A new order is already in Insert state, so the call is skipped,
// which lets aRefusedHeaderSavesNothing refill a header that is still being inserted.
void fillHeader(TDmOrder &dm, qint64 vendor = 1, qint64 person = 1)
{
    TData *order = dm.Order().Data();
    if (order->GetState() == TData::State::Browse)
        order->Edit();
    order->FieldByName("o_vendor_id").SetAsInteger(vendor);
    order->FieldByName("o_ordered_by").SetAsInteger(person);
}

// A line as the grid writes it: quantity and unit price, then the net cost and total.
void addLine(TDmOrder &dm, double quantity, double unitPrice, const QString &itemCode = {})
{
    dm.AddLine();
    TData *line = dm.Lines().Data();
    line->FieldByName("ol_item_desc").SetValue(QStringLiteral("Item"));
    // The item code is left null unless one is passed.
    if (!itemCode.isEmpty())
        line->FieldByName("ol_item_code").SetValue(itemCode);
    line->FieldByName("ol_quantity").SetValue(quantity);
    line->FieldByName("ol_unit_price").SetValue(unitPrice);
    // Per the tests' expectations, UpdateLinePrice derives ol_price as quantity times unit price
    // and refreshes the order total. For example, 3 × 0.333 gives 0.999 in linePriceAndTotal.
    dm.UpdateLinePrice();
}

// A committed order with lines (prices as given, quantity 1), as another workstation left it.
void insertOrder(DmFixture &f, int id, const QString &number, const QList<double> &prices,
                 const QDateTime &orderDate = QDateTime::currentDateTime(),
                 const QString &invoiced = "F")
{
    // The header total is the plain sum of the line prices. It stays null for an order with no
    // lines, matching what removingLinesRecalculates expects of an order with none.
    double total = 0;
    for (double p : prices)
        total += p;
    exec(f,
         "insert into orders (o_id, o_order_number, o_vendor_id, o_ordered_by, o_order_date, "
         "o_total_amt, o_invoiced, o_partial, o_printed, o_authorised, o_user_id) "
         "values (?, ?, 1, 1, ?, ?, ?, 'F', 'F', 'F', 1)",
         {id, number, orderDate, prices.isEmpty() ? QVariant() : QVariant(total), invoiced});
    // Line ids are the order id times 100 plus the index, so order 5's two lines are 500 and 501.
    // Each line has quantity 1, so its price equals its unit price.
    for (int i = 0; i < prices.size(); ++i)
        exec(f,
             "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_quantity, "
             "ol_unit_price, ol_price) values (?, ?, 'Stored item', 1, ?, ?)",
             {id * 100 + i, id, prices[i], prices[i]});
}

// Takes the first text column of each list item, which is the order number the search checks
// compare.
QStringList numbers(const TPList &list)
{
    QStringList result;
    for (const TPListItem &item : list)
        result << item.Texts.value(0);
    return result;
}

// Reads through the fixture, which the preview check in authorisationAtTheLevel expects to see no
// order while the saving transaction is still open.
double committedTotal(DmFixture &f, qint64 id)
{
    return value(f, "select o_total_amt from orders where o_id = ?", {id}).toDouble();
}

} // namespace

// Each slot is a QtTest function. The _data slots supply rows that QFETCH reads, and
// initTestCase_data adds a global column so every function runs once per database place.
class TestOrderEntry : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void numbering_data();
    void numbering();
    void authorisationAtTheLevel_data();
    void authorisationAtTheLevel();
    void newPersonGoesWithTheOrder_data();
    void newPersonGoesWithTheOrder();
    void linePriceAndTotal();
    void removingLinesRecalculates();
    void cancelNeverAttachesLinesToAnotherOrder();
    void aRefusedHeaderSavesNothing();
    void editRule_data();
    void editRule();
    void correctingAnOrder_data();
    void correctingAnOrder();
    void refusedDeletionKeepsTheLines();
    void searchLists();
    void searchTextIsPlainData_data();
    void searchTextIsPlainData();
    void authorisationRequest();

    void conflictWithAnotherWorkstation_data();
    void conflictWithAnotherWorkstation();
    void numbersStayUniqueWhenSavedAtOnce_data();
    void numbersStayUniqueWhenSavedAtOnce();
};

// With PONumOrder "0", an order is numbered when it starts, so the cancelled second order still
// uses PO10002 and the third takes PO10003. With "1", no number shows until the save, so the two
// saved orders are numbered one after the other.
void TestOrderEntry::numbering_data()
{
    QTest::addColumn<QString>("poNumOrder");
    QTest::addColumn<QStringList>("shown");     // on starting each of three orders
    QTest::addColumn<QStringList>("committed"); // the two saved
    // Numbers made on starting: the second, cancelled order used PO10002.
    QTest::newRow("before saving")
        << "0" << QStringList{"PO10001", "PO10002", "PO10003"} << QStringList{"PO10001", "PO10003"};
    QTest::newRow("after saving") << "1" << QStringList{"", "", ""}
                                  << QStringList{"PO10001", "PO10002"};
}

void TestOrderEntry::numbering()
{
    QFETCH(QString, poNumOrder);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, committed);
    DmFixture f;
    addReferenceRows(f);
    setSetting(f, "OrderPrefix", "PO");
    setSetting(f, "PONumOrder", poNumOrder);
    TDmOrder dm;
    QStringList seen;

    // Three orders in turn: one saved, one cancelled after a line was added, and one saved. Each
    // number is read right after its start, before any save.
    dm.StartNewOrder();
    seen << dm.Order().OrderNumber();
    fillHeader(dm);
    addLine(dm, 1, 10);
    dm.SaveNewOrder(false);
    const qint64 first = dm.Order().Id();

    dm.StartNewOrder();
    seen << dm.Order().OrderNumber();
    fillHeader(dm);
    addLine(dm, 1, 20);
    // The cancelled order must leave neither its header nor its line behind, which the counts of 2
    // below check.
    dm.CancelChanges();

    dm.StartNewOrder();
    seen << dm.Order().OrderNumber();
    fillHeader(dm);
    addLine(dm, 2, 5);
    dm.SaveNewOrder(false);
    const qint64 second = dm.Order().Id();

    QCOMPARE(seen, shown);
    QCOMPARE(count(f, "select count(*) from orders"), 2);
    QCOMPARE(value(f, "select o_order_number from orders where o_id = ?", {first}).toString(),
             committed[0]);
    QCOMPARE(value(f, "select o_order_number from orders where o_id = ?", {second}).toString(),
             committed[1]);
    QCOMPARE(count(f, "select count(*) from order_lines"), 2);
}

void TestOrderEntry::authorisationAtTheLevel_data()
{
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("authorised");
    // The level is set to 1000 in the test. The rows on either side show the comparison is
    // inclusive: 1000.00 authorises, 1000.01 does not.
    QTest::newRow("999.99") << QList<double>{999.99} << false << true;
    QTest::newRow("1000.00") << QList<double>{1000.0} << false << true;
    QTest::newRow("1000.01") << QList<double>{1000.01} << false << false;
    // Summed as doubles these come to 1000.0000000000001.
    QTest::newRow("three lines making 1000.00")
        << QList<double>{123.85, 754.45, 121.70} << false << true;
    // With preview asked for, only an authorised order reaches OrderPrinter. The 1000.01 row with
    // preview still expects no call.
    QTest::newRow("999.99, previewed") << QList<double>{999.99} << true << true;
    QTest::newRow("1000.01, not previewed") << QList<double>{1000.01} << true << false;
}

// Within the level the order is committed authorised by the user, and (with " Print
// Order" ticked) shown before the commit; beyond it, committed waiting and never shown.
void TestOrderEntry::authorisationAtTheLevel()
{
    QFETCH(QList<double>, prices);
    QFETCH(bool, preview);
    QFETCH(bool, authorised);
    DmFixture f;
    addReferenceRows(f);
    setLevel(f, 1000.0);
    TDmOrder dm;
    QList<qint64> previewed;
    qint64 committedAtPreview = -1;
    QString flagAtPreview;
    bool onScreenInItsTransaction = false;
    // The hook stands in for printing. It records which order was sent, whether it went to screen
    // inside dm's own transaction, how many orders the fixture saw committed, and the authorised
    // flag as read inside that still uncommitted transaction.
    DM->OrderPrinter = [&](qint64 id, fb::Transaction &tr, bool toScreen) {
        previewed << id;
        onScreenInItsTransaction = toScreen && &tr == &dm.TMain;
        committedAtPreview = count(f, "select count(*) from orders");
        TSimpleData q(&DM->DB, &tr);
        q.Prepare("select o_authorised from orders where o_id = :1", {id}, {"n"});
        q.Execute();
        flagAtPreview = q.Field(0).AsString();
        q.Close();
        return true;
    };
    // This is one second back, so an authorise date stored to whole seconds still compares as not
    // earlier than the save's start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dm.StartNewOrder();
    fillHeader(dm);
    for (double p : prices)
        addLine(dm, 1, p);
    dm.SaveNewOrder(preview);
    const qint64 id = dm.Order().Id();

    QCOMPARE(value(f, "select o_authorised from orders where o_id = ?", {id}).toString(),
             QString(authorised ? "T" : "F"));
    const QVariant who = value(f, "select o_authorised_user_id from orders where o_id = ?", {id});
    const QVariant when = value(f, "select o_authorise_date from orders where o_id = ?", {id});
    if (authorised) {
        QCOMPARE(who.toLongLong(), 1);
        QVERIFY(when.toDateTime() >= before);
    } else {
        QVERIFY(who.isNull());
        QVERIFY(when.isNull());
    }
    if (preview && authorised) {
        QCOMPARE(previewed, QList<qint64>{id});
        QVERIFY(onScreenInItsTransaction);
        QCOMPARE(committedAtPreview, 0); // shown before the commit
        QCOMPARE(flagAtPreview, QString("T"));
    } else {
        QVERIFY(previewed.isEmpty());
    }
    // The committed total is compared within a tolerance, since the three-line row's sum differs
    // from 1000 in its last bits.
    double sum = 0;
    for (double p : prices)
        sum += p;
    QVERIFY(std::abs(committedTotal(f, id) - sum) < 1e-9);
    // DM outlives this test and the hook captures this function's locals by reference, so the hook
    // is cleared here.
    DM->OrderPrinter = {};
}

void TestOrderEntry::newPersonGoesWithTheOrder_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

// AddPerson hands back a key at once, above 2 because of the sequence restarted at 1000. The row
// is expected in order_people only once the order is saved, and never after a cancel.
void TestOrderEntry::newPersonGoesWithTheOrder()
{
    QFETCH(bool, save);
    DmFixture f;
    addReferenceRows(f);
    TDmOrder dm;
    dm.StartNewOrder();
    const qint64 person = dm.AddPerson("Robin New");
    QVERIFY(person > 2);
    fillHeader(dm, 1, person);
    addLine(dm, 1, 5);
    // Before either outcome, the new person must not yet be visible through the fixture.
    QCOMPARE(count(f, "select count(*) from order_people where op_name = 'Robin New'"), 0);
    if (save)
        dm.SaveNewOrder(false);
    else
        dm.CancelChanges();
    QCOMPARE(count(f, "select count(*) from order_people where op_name = 'Robin New'"),
             save ? 1 : 0);
    QCOMPARE(count(f, "select count(*) from orders where o_ordered_by = ?", {person}),
             save ? 1 : 0);
}

void TestOrderEntry::linePriceAndTotal()
{
    DmFixture f;
    addReferenceRows(f);
    TDmOrder dm;
    dm.StartNewOrder();
    fillHeader(dm);
    // 3 × 0.333 = 0.999. Adding 2 × 10.10 = 20.2 and 1 × 0.70 brings the total to 21.899, which is
    // checked within 1e-9 rather than exactly.
    addLine(dm, 3, 0.333);
    QCOMPARE(dm.Lines().Data()->FieldByName("ol_price").AsFloat(), 0.999);
    QCOMPARE(dm.Order().TotalAmount(), 0.999);
    addLine(dm, 2, 10.10);
    addLine(dm, 1, 0.70);
    QVERIFY(std::abs(dm.Order().TotalAmount() - 21.899) < 1e-9);

    // The quantity of the first of the three lines changes.
    TData *lines = dm.Lines().Data();
    QVERIFY(lines->MoveTo(0));
    lines->Edit();
    lines->FieldByName("ol_quantity").SetValue(10.0);
    dm.UpdateLinePrice();
    // Quantity 10 on the first line gives 10 × 0.333 = 3.33, and the total becomes 3.33 + 20.2 +
    // 0.70 = 24.23.
    QCOMPARE(lines->FieldByName("ol_price").AsFloat(), 3.33);
    QVERIFY(std::abs(dm.Order().TotalAmount() - 24.23) < 1e-9);

    // Saved, the database's sum of the lines stands.
    dm.SaveNewOrder(false);
    QVERIFY(std::abs(committedTotal(f, dm.Order().Id()) - 24.23) < 1e-9);
    QCOMPARE(value(f, "select ol_price from order_lines where ol_quantity = 10").toDouble(), 3.33);
}

void TestOrderEntry::removingLinesRecalculates()
{
    DmFixture f;
    addReferenceRows(f);
    TDmOrder dm;
    dm.StartNewOrder();
    fillHeader(dm);
    addLine(dm, 1, 40);
    addLine(dm, 1, 2.5);
    // The 2.5 line, added last, is the current one, so deleting it leaves 40. RecalcOrderTotal is
    // called after each deletion to refresh the header.
    dm.DeleteCurrentLine();
    dm.RecalcOrderTotal();
    QCOMPARE(dm.Order().TotalAmount(), 40.0);
    QVERIFY(dm.Lines().Data()->MoveTo(0));
    dm.DeleteCurrentLine();
    dm.RecalcOrderTotal();
    // No lines, no total; a user without a level does not authorise such an order.
    QVERIFY(dm.Order().Data()->FieldByName("o_total_amt").IsNull());
    // With a null level, even an order with no total must not be authorised.
    setLevel(f, QVariant());
    QVERIFY(!dm.AuthoriseIfAllowed());
}

// After a cancel nothing is shown until the next blank order starts: a line added then
// goes nowhere, never to an order another workstation committed.
void TestOrderEntry::cancelNeverAttachesLinesToAnotherOrder()
{
    DmFixture f;
    addReferenceRows(f);
    // Order 900 plays another workstation's committed order, with one line, id 90000.
    insertOrder(f, 900, "PO-STORED", {12.0});
    TDmOrder dm;
    dm.StartNewOrder();
    fillHeader(dm);
    addLine(dm, 1, 1);
    dm.CancelChanges();
    // After CancelChanges no order is current, so adding a line is expected to fail rather than
    // attach to any order.
    QVERIFY_THROWS_EXCEPTION(Failure, dm.AddLine());
    dm.StartNewOrder();
    QVERIFY(dm.Order().Id() != 900);
    fillHeader(dm);
    addLine(dm, 1, 3);
    // The new line carries the new order's id, not 900.
    QCOMPARE(dm.Lines().LineOrderId(), dm.Order().Id());
    dm.SaveNewOrder(false);
    // Order 900 still has only its own line, and the only orders are 900 and the one just saved.
    QCOMPARE(count(f, "select count(*) from order_lines where ol_order_id = 900"), 1);
    QCOMPARE(count(f, "select count(*) from orders"), 2);
}

// A vendor deleted by another workstation while the order was raised: the database
// refuses the order, and nothing of it is committed.
void TestOrderEntry::aRefusedHeaderSavesNothing()
{
    DmFixture f;
    addReferenceRows(f);
    // The extra vendor is inserted and deleted through the fixture, outside dm's transaction, as
    // another workstation's change would be.
    exec(f, "insert into vendors (v_id, v_name) values (9, 'Gone Soon')");
    TDmOrder dm;
    dm.StartNewOrder();
    fillHeader(dm, 9);
    exec(f, "delete from vendors where v_id = 9");
    // The header now refers to a vendor that no longer exists, and both adding a line and saving
    // are expected to raise Failure.
    QVERIFY_THROWS_EXCEPTION(Failure, dm.AddLine());
    QVERIFY_THROWS_EXCEPTION(Failure, dm.SaveNewOrder(false));
    QCOMPARE(dm.Order().Data()->GetState(), TData::State::Insert); // still on screen
    QCOMPARE(count(f, "select count(*) from orders"), 0);
    // Corrected, it saves.
    fillHeader(dm, 2);
    addLine(dm, 1, 1);
    dm.SaveNewOrder(false);
    QCOMPARE(count(f, "select count(*) from orders where o_vendor_id = 2"), 1);
}

void TestOrderEntry::editRule_data()
{
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<QString>("invoiced");
    QTest::addColumn<bool>("editable");
    // An uninvoiced order is expected to be editable when its total is at or under the user's
    // level. 60 + 40 = 100 sits at level 100 and is allowed, and 150 is not. An invoiced order
    // never is, and no level allows nothing, not even 0.01.
    QTest::newRow("level 100, order 150") << QVariant(100.0) << QList<double>{150} << "F" << false;
    QTest::newRow("level 100, order 80") << QVariant(100.0) << QList<double>{80} << "F" << true;
    QTest::newRow("level 100, order 100")
        << QVariant(100.0) << QList<double>{60, 40} << "F" << true;
    QTest::newRow("invoiced, any level") << QVariant(1e9) << QList<double>{1} << "T" << false;
    QTest::newRow("no level, order 0.01") << QVariant() << QList<double>{0.01} << "F" << false;
}

void TestOrderEntry::editRule()
{
    QFETCH(QVariant, level);
    QFETCH(QList<double>, prices);
    QFETCH(QString, invoiced);
    QFETCH(bool, editable);
    DmFixture f;
    addReferenceRows(f);
    setLevel(f, level);
    insertOrder(f, 5, "PO5", prices, QDateTime::currentDateTime(), invoiced);
    TDmOrder dm;
    // LoadOrder reads the committed order 5, which CanEditOrder then judges against user 1's
    // level.
    dm.Order().LoadOrder(5);
    QCOMPARE(dm.CanEditOrder(), editable);
}

void TestOrderEntry::correctingAnOrder_data()
{
    QTest::addColumn<double>("newPrice");
    QTest::addColumn<bool>("saved");
    // Each row starts from 80 at level 100. The new total equals the new unit price, since the
    // quantity is 1.
    QTest::newRow("80 to 90, within 100") << 90.0 << true;
    QTest::newRow("80 to 100, at the level") << 100.0 << true;
    QTest::newRow("80 to 120, beyond 100") << 120.0 << false;
}

// Saving a corrected order commits it, authorised by the user, only within the user's
// level; beyond it nothing is committed and the changes wait, until Cancel restores it.
void TestOrderEntry::correctingAnOrder()
{
    QFETCH(double, newPrice);
    QFETCH(bool, saved);
    DmFixture f;
    addReferenceRows(f);
    setLevel(f, 100.0);
    insertOrder(f, 5, "PO5", {80.0});
    TDmOrder dm;
    dm.Order().LoadOrder(5);
    QVERIFY(dm.CanEditOrder());
    TData *line = dm.Lines().Data();
    line->Edit();
    line->FieldByName("ol_unit_price").SetValue(newPrice);
    dm.UpdateLinePrice();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // SaveEditedOrder reports by its result, not by throwing, whether the corrected order was
    // committed.
    QCOMPARE(dm.SaveEditedOrder(), saved);
    if (saved) {
        QCOMPARE(committedTotal(f, 5), newPrice);
        QCOMPARE(value(f, "select o_authorised from orders where o_id = 5").toString(),
                 QString("T"));
        QCOMPARE(value(f, "select o_authorised_user_id from orders where o_id = 5").toLongLong(),
                 1);
        QVERIFY(value(f, "select o_authorise_date from orders where o_id = 5").toDateTime() >=
                before);
        // A second correction of the same order saves too: its own total is no change
        // of another workstation's.
        line = dm.Lines().Data();
        line->Edit();
        // Quantity 0.5 halves the line, for example 90 becomes 45, and that total must commit over
        // the first correction.
        line->FieldByName("ol_quantity").SetValue(0.5);
        dm.UpdateLinePrice();
        QVERIFY(dm.SaveEditedOrder());
        QCOMPARE(committedTotal(f, 5), newPrice / 2);
        return;
    }
    // Beyond the level, the database keeps 80 for both header and line, while the screen still
    // holds the new total.
    QCOMPARE(committedTotal(f, 5), 80.0);
    QCOMPARE(value(f, "select ol_price from order_lines where ol_order_id = 5").toDouble(), 80.0);
    QCOMPARE(dm.Order().TotalAmount(), newPrice); // still pending
    QVERIFY(!dm.Order().IsAuthorised());
    // Cancel throws away the pending edits, and reloading order 5 then shows 80 again.
    dm.CancelChanges();
    dm.Order().LoadOrder(5);
    QCOMPARE(dm.Order().TotalAmount(), 80.0);
    QCOMPARE(dm.Lines().Data()->FieldByName("ol_price").AsFloat(), 80.0);
}

void TestOrderEntry::refusedDeletionKeepsTheLines()
{
    DmFixture f;
    addReferenceRows(f);
    insertOrder(f, 5, "PO5", {1.0, 2.0});
    // The invoice on order 5 is what gets its deletion refused.
    exec(f, "insert into invoices (i_id, i_order_id, i_invoice_number) values (1, 5, 'INV1')");
    insertOrder(f, 6, "PO6", {3.0});
    TDmOrder dm;
    dm.Order().LoadOrder(5);
    QVERIFY_THROWS_EXCEPTION(Failure, dm.DeleteOrder());
    // Committing now keeps both the order and its lines.
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from order_lines where ol_order_id = 5"), 2);
    dm.Order().LoadOrder(6);
    // Order 6 has no invoice, so it and its single line go. The two lines left are order 5's.
    dm.DeleteOrder();
    DM->CommitWork(dm.TMain);
    QCOMPARE(count(f, "select count(*) from orders"), 1);
    QCOMPARE(count(f, "select count(*) from order_lines"), 2);
}

void TestOrderEntry::searchLists()
{
    DmFixture f;
    addReferenceRows(f);
    exec(f, "insert into users (u_id, u_user_name, u_name) values (7, 'boss', 'The Boss')");
    const QDate march1(2026, 3, 1);
    // Only PO-A to PO-C are expected in the date range. PO-B is late on the range's last day, PO-C
    // is at the midnight after it, PO-D is one second later, and PO-E is the day before the start.
    insertOrder(f, 1, "PO-A", {1}, QDateTime(march1, QTime(0, 0)));
    insertOrder(f, 2, "PO-B", {1}, QDateTime(march1.addDays(30), QTime(23, 59, 59)));
    insertOrder(f, 3, "PO-C", {1}, QDateTime(march1.addMonths(1), QTime(0, 0)));
    insertOrder(f, 4, "PO-D", {1}, QDateTime(march1.addMonths(1), QTime(0, 0, 1)));
    insertOrder(f, 5, "PO-E", {1}, QDateTime(march1.addDays(-1), QTime(12, 0)));
    // Order 1 gets two lines, AB1 and ABX, both on job 1 and account 1. Order 2's line is XAB on
    // job 1, and order 3's is lower-case ab2.
    exec(f, "update order_lines set ol_item_code = 'AB1', ol_job_code_id = 1, "
            "ol_account_code_id = 1 where ol_order_id = 1");
    exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_code, ol_job_code_id, "
            "ol_account_code_id) values (901, 1, 'ABX', 1, 1)");
    exec(f,
         "update order_lines set ol_item_code = 'XAB', ol_job_code_id = 1 where ol_order_id = 2");
    exec(f, "update order_lines set ol_item_code = 'ab2' where ol_order_id = 3");
    // Orders 2 and 4 go to vendor 2, person 2 and ordering user 7. Order 5 is authorised by user
    // 7, and order 3 is invoiced.
    exec(f, "update orders set o_vendor_id = 2, o_ordered_by = 2, o_user_id = 7 "
            "where o_id in (2, 4)");
    exec(f, "update orders set o_authorised = 'T', o_authorised_user_id = 7 where o_id = 5");
    exec(f, "insert into invoices (i_id, i_order_id, i_invoice_number) values (1, 3, 'INV1')");

    TDmOrder dm;
    // The last day runs up to and including midnight after it.
    QCOMPARE(numbers(dm.OrderListByDate(march1, march1.addDays(30))),
             (QStringList{"PO-A", "PO-B", "PO-C"}));
    // AB matches PO-A only, since XAB does not begin with it and ab2 differs in case. The expected
    // results fit a case-sensitive prefix search. PO-A appears once even though two of its lines
    // match.
    QCOMPARE(numbers(dm.OrderListByItemCode("AB")), QStringList{"PO-A"});
    QCOMPARE(numbers(dm.OrderListByItemCode("ABX")), QStringList{"PO-A"});
    QCOMPARE(numbers(dm.OrderListByItemCode("Q")), QStringList{});
    // A count of 2 shows order 1 is listed once. The list is sorted before comparing, since its
    // order is not relied upon.
    QCOMPARE(numbers(dm.OrdersByJobCode(1)).size(), 2); // PO-A once, for its two lines
    QStringList byJob = numbers(dm.OrdersByJobCode(1));
    byJob.sort();
    QCOMPARE(byJob, (QStringList{"PO-A", "PO-B"}));
    QCOMPARE(numbers(dm.OrdersByAccountCode(1)), QStringList{"PO-A"});
    QCOMPARE(numbers(dm.OrdersByJobCode(2)), QStringList{});
    QCOMPARE(numbers(dm.OrderListByVendor(2)), (QStringList{"PO-B", "PO-D"}));
    QCOMPARE(numbers(dm.OrdersByPerson(2)), (QStringList{"PO-B", "PO-D"}));
    QCOMPARE(numbers(dm.OrdersByOrderingUser(7)), (QStringList{"PO-B", "PO-D"}));
    QCOMPARE(numbers(dm.OrdersByAuthorisingUser(7)), QStringList{"PO-E"});
    // PO-C is left out as the only order with an invoice.
    QCOMPARE(numbers(dm.UninvoicedOrderList()), (QStringList{"PO-A", "PO-B", "PO-D", "PO-E"}));
    QCOMPARE(numbers(dm.OrderList()), (QStringList{"PO-A", "PO-B", "PO-C", "PO-D", "PO-E"}));
}

void TestOrderEntry::searchTextIsPlainData_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "PO' or '1'='1";
    QTest::newRow("statement") << "x'; delete from orders; --";
    // Ten thousand characters, far longer than any stored code.
    QTest::newRow("long") << QString(10000, QChar('A'));
    // 80 characters, the length of the item code stored below.
    QTest::newRow("as long as the code") << QString(80, QChar('A'));
}

// Typed text is searched for as it stands, whatever it looks like and however long.
void TestOrderEntry::searchTextIsPlainData()
{
    QFETCH(QString, text);
    DmFixture f;
    addReferenceRows(f);
    insertOrder(f, 1, "PO-A", {1});
    exec(f, "update order_lines set ol_item_code = ? where ol_order_id = 1",
         {QString(80, QChar('A'))});
    TDmOrder dm;
    const QStringList found = numbers(dm.OrderListByItemCode(text));
    // A match is expected exactly when the text begins with the stored 80-character code. So both
    // A rows expect PO-A, and the quote rows expect nothing.
    QCOMPARE(found, text.startsWith(QString(80, QChar('A'))) ? QStringList{"PO-A"} : QStringList{});
    dm.Order().LoadOrder(1);
    // Only the first 30 characters are looked up as order number and as requisition, and neither
    // matches.
    QVERIFY(!dm.Order().FindOrderByNumber(text.left(30)));
    QVERIFY(!dm.Order().FindOrderByRequisition(text.left(30)));
    // The order count is still 1, so the statement text deleted nothing.
    QCOMPARE(count(f, "select count(*) from orders"), 1);
}

void TestOrderEntry::authorisationRequest()
{
    DmFixture f;
    addReferenceRows(f);
    insertOrder(f, 1, "PO10042", {1}, QDateTime(QDate(2026, 3, 14), QTime(10, 30)));
    TDmOrder dm;
    dm.Order().LoadOrder(1);
    // The subject appends the loaded order's number. The body's date uses the system locale's long
    // format, so the expected text is built the same way rather than written out.
    QCOMPARE(dm.AuthorisationRequestSubject(), QString("PO Authorisation Request for : PO10042"));
    const QString date = QLocale::system().toString(QDate(2026, 3, 14), QLocale::LongFormat);
    QCOMPARE(dm.AuthorisationRequestBody(),
             "Could you please authorise the following Purchase Order:\n\n"
             "    Purchase Order Number : PO10042\n"
             "    Ordered               : " +
                 date +
                 "\n"
                 "    Vendor                : Acme Supplies\n\n");
}

// ---------------------------------------------------------------------------------

namespace {

// Two workstations on one database, with the vendor and person an order needs.
class OrderWorkstations : public Workstations {
public:
    using Workstations::Workstations;

    // Reference rows go in through otherRuns, and every user gets level 1000 so the saved orders
    // are within it. The sequences restart through adminRuns, so generated keys start at 1000,
    // above the ids 5 and 500 the conflict test writes by hand.
    void addReferenceRows()
    {
        otherRuns("insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
        otherRuns("insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
        otherRuns("update users set u_authorisation_level = 1000");
        for (const char *generator : {"v_id", "op_id", "o_id", "ol_id"})
            adminRuns(QString("alter sequence %1 restart with 1000").arg(generator));
    }
};

} // namespace

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for the
// kind column.
Q_DECLARE_METATYPE(ERecordConflict::Kind)

void TestOrderEntry::conflictWithAnotherWorkstation_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("headerEdited"); // else a line's price
    QTest::addColumn<QString>("otherChange");
    QTest::addColumn<ERecordConflict::Kind>("kind");
    QTest::addColumn<QString>("words");
    // Each case runs on the embedded file and on the server, and the row name carries the place.
    for (bool server : {false, true}) {
        const QString place = server ? "server: " : "file: ";
        QTest::newRow(qPrintable(place + "order changed"))
            << server << true << "update orders set o_vendor_ref = 'Theirs' where o_id = 5"
            << ERecordConflict::Kind::Changed << "The order \"PO5\" was changed";
        QTest::newRow(qPrintable(place + "order changed under a line edit"))
            << server << false << "update orders set o_vendor_ref = 'Theirs' where o_id = 5"
            << ERecordConflict::Kind::Changed << "The order \"PO5\" was changed";
        QTest::newRow(qPrintable(place + "order deleted"))
            << server << true << "delete from orders where o_id = 5"
            << ERecordConflict::Kind::Deleted << "The order \"PO5\"";
        QTest::newRow(qPrintable(place + "line changed"))
            << server << false << "update order_lines set ol_quantity = 3 where ol_id = 500"
            << ERecordConflict::Kind::Changed << "The order line with id 500 was changed";
        QTest::newRow(qPrintable(place + "line deleted"))
            << server << false << "delete from order_lines where ol_id = 500"
            << ERecordConflict::Kind::Deleted << "The order line with id 500";
    }
}

// The order shown (or its line) changed or went since it was loaded: the save says so in
// words, writes nothing over the other workstation's change and keeps the edits.
void TestOrderEntry::conflictWithAnotherWorkstation()
{
    QFETCH(bool, server);
    QFETCH(bool, headerEdited);
    QFETCH(QString, otherChange);
    QFETCH(ERecordConflict::Kind, kind);
    QFETCH(QString, words);
    OrderWorkstations w(server);
    w.addReferenceRows();
    w.otherRuns("insert into orders (o_id, o_order_number, o_vendor_id, o_ordered_by, "
                "o_total_amt, o_invoiced, o_authorised) values (5, 'PO5', 1, 1, 80, 'F', 'F')");
    w.otherRuns("insert into order_lines (ol_id, ol_order_id, ol_quantity, ol_unit_price, "
                "ol_price) values (500, 5, 1, 80, 80)");
    TDmOrder dm;
    dm.Order().LoadOrder(5);
    if (headerEdited) {
        dm.Order().Data()->Edit();
        dm.Order().Data()->FieldByName("o_vendor_ref").SetValue("Mine");
    } else {
        TData *line = dm.Lines().Data();
        line->Edit();
        line->FieldByName("ol_unit_price").SetValue(90.0);
        dm.UpdateLinePrice();
    }
    // When the order is deleted, the other workstation removes its lines first and then the order
    // itself.
    if (otherChange.startsWith("delete from orders"))
        w.otherRuns("delete from order_lines where ol_order_id = 5");
    w.otherRuns(otherChange);
    // The save must throw ERecordConflict. Its kind is checked, and its message must name the
    // record and another workstation.
    try {
        dm.SaveEditedOrder();
        QFAIL("The save went ahead over another workstation's change");
    } catch (const ERecordConflict &e) {
        QCOMPARE(e.kind(), kind);
        QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        QVERIFY2(e.message().contains("another workstation"), qPrintable(e.message()));
    }
    // The other workstation's change is still what the database holds.
    if (otherChange.startsWith("update orders"))
        QCOMPARE(w.stored("select o_vendor_ref from orders where o_id = 5").toString(),
                 QString("Theirs"));
    if (otherChange.startsWith("update order_lines"))
        QCOMPARE(w.stored("select ol_quantity from order_lines where ol_id = 500").toDouble(), 3.0);
    // Neither this workstation's new total of 90 nor its vendor reference reached the database.
    QCOMPARE(w.stored("select count(*) from orders where o_total_amt = 90").toLongLong(), 0);
    QCOMPARE(w.stored("select count(*) from orders where o_vendor_ref = 'Mine'").toLongLong(), 0);
    // The user's edits are still there to keep or to throw away.
    if (headerEdited)
        QCOMPARE(dm.Order().Data()->FieldByName("o_vendor_ref").AsString(), QString("Mine"));
    else
        QCOMPARE(dm.Order().TotalAmount(), 90.0);
    // Throws away the kept edits so the data module is left with nothing pending.
    dm.CancelChanges();
}

void TestOrderEntry::numbersStayUniqueWhenSavedAtOnce_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("poNumOrder");
    // There are four rows: file and server, each numbering on start ("0") and on save ("1").
    for (bool server : {false, true})
        for (const char *when : {"0", "1"})
            QTest::newRow(qPrintable(QString(server ? "server" : "file") + ", PONumOrder " + when))
                << server << QString(when);
}

// Two workstations raise orders side by side and save them at the same moment: every
// order gets a number of its own.
void TestOrderEntry::numbersStayUniqueWhenSavedAtOnce()
{
    QFETCH(bool, server);
    QFETCH(QString, poNumOrder);
    OrderWorkstations w(server);
    w.addReferenceRows();
    w.otherRuns("update or insert into setup (s_name, s_param) values ('PONumOrder', ?) "
                "matching (s_name)",
                {poNumOrder});
    w.otherRuns("update or insert into setup (s_name, s_param) values ('OrderPrefix', 'PO') "
                "matching (s_name)");
    TDmOrder mine;
    // theirs is built with w.other, while mine uses the default, so the two data modules act as
    // the two workstations.
    TDmOrder theirs(nullptr, w.other);
    // There are three rounds, each starting an order on both workstations with one line priced 10,
    // 11 or 12.
    for (int round = 0; round < 3; ++round) {
        for (TDmOrder *dm : {&mine, &theirs}) {
            dm->StartNewOrder();
            fillHeader(*dm);
            addLine(*dm, 1, 10 + round);
        }
        // Both are posted and numbered before either commits.
        mine.PostPending();
        theirs.PostPending();
        // Saving in turn, after both posts, is where a number handed out twice would show.
        mine.SaveNewOrder(false);
        theirs.SaveNewOrder(false);
    }
    // Three rounds of two give six orders. Six distinct numbers with none null means no number was
    // shared or left out.
    QCOMPARE(w.stored("select count(*) from orders").toLongLong(), 6);
    QCOMPARE(w.stored("select count(distinct o_order_number) from orders").toLongLong(), 6);
    QCOMPARE(w.stored("select count(*) from orders where o_order_number is null").toLongLong(), 0);
}

// QTEST_GUILESS_MAIN builds main without a GUI application. The moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestOrderEntry)
#include "tst_orderentry.moc"
