// The authorisation screen: its limit, the list of waiting orders and its colours, the
// "Authorise" box, Save and Cancel, and what the mass authorisation leaves waiting.

#include "kit/Colours.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "orders/dAuthorise.h"
#include "orders/fAuthorise.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using kit::MsgType;

namespace {

const QString kTitle = "Purchase Orders Authorisation - Limit : ";

// The limit text follows this prefix in the window title: "1,000.00" for a level of 1000, and
// "-1.00" when the level is NULL.
void setLevel(DmFixture &f, const QVariant &level)
{
    // The screen takes its limit from this column of user 1. An invalid QVariant is bound as NULL,
    // which is the "no level" case.
    exec(f, "update users set u_authorisation_level = ? where u_id = 1", {level});
}

// An order of vendor 1 whose total is the sum of its lines' prices (none: NULL).
void addOrder(DmFixture &f, int id, const QString &number, const QList<double> &prices,
              const QVariant &flag = QString("F"))
{
    // The o_authorised flag is "F" by default. Passing QVariant() stores NULL, and "" stores an
    // empty string; the mass authorisation test relies on both.
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_order_number, o_vendor_ref, o_order_date, "
         "o_authorised) values (?, 1, ?, 'REF', ?, ?)",
         {id, number, QDateTime(QDate(2026, 5, 4), QTime(9, 15)), flag});
    // Line ids are the order id times ten plus a running count. Order 4's ten lines get ids 41 to
    // 50 and order 5 would start at 51, so up to ten lines per order keep their ids apart.
    int line = id * 10;
    for (double price : prices)
        exec(f,
             "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_unit_price, "
             "ol_quantity, ol_price, ol_hold, ol_hold2) values (?, ?, 'Item', ?, 1, ?, 'A1', 'J1')",
             {++line, id, price, price});
    // The total is summed by the database from the lines just inserted. With no lines the subquery
    // yields NULL, so PO5's o_total_amt stays NULL rather than 0.
    exec(f,
         "update orders set o_total_amt = (select sum(ol_price) from order_lines "
         "where ol_order_id = o_id) where o_id = ?",
         {id});
}

// Vendor 1 has to exist before addOrder, which hard-codes o_vendor_id = 1, so each test calls this
// first.
void prepare(DmFixture &f, const QVariant &level)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    setLevel(f, level);
}

// Only the first part of each row's text, the order number, is compared, although the rows carry
// more columns. Returns -1 when the number is not listed.
int rowOf(const TFmAuthorise &screen, const QString &number)
{
    for (int r = 0; r < screen.lbOrders->count(); ++r)
        if (kit::TColumnListModel::part(screen.lbOrders->item(r).Text, 0) == number)
            return r;
    return -1;
}

// A number that is not listed records a failure and returns from this helper, leaving the
// selection where it was.
void select(TFmAuthorise &screen, const QString &number)
{
    const int row = rowOf(screen, number);
    QVERIFY2(row >= 0, qPrintable(number));
    screen.lbOrders->setItemIndex(row);
}

// The rows of a grid, all fetched (a grid fetches as it is scrolled).
int fetchedRows(QAbstractItemView *grid)
{
    // Loops until the model has no more to fetch, so rowCount is the whole result rather than the
    // first batch.
    QAbstractItemModel *model = grid->model();
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model->rowCount();
}

// Reads the header's order number edit, which is empty when the list has no orders.
QString headerNumber(TFmAuthorise &screen)
{
    return screen.findChild<QLineEdit *>("eOrderNumber")->text();
}

// The colour painted in the middle of a list row, as the screen shows it.
QColor paintedBackground(TFmAuthorise &screen, int row)
{
    // The screen is given a size and shown so the list has real geometry to grab. The pixel is
    // taken two pixels in from the row's right edge, on its middle line.
    screen.resize(900, 600);
    screen.show();
    const QRect rect = screen.lbOrders->visualRect(screen.lbOrders->listModel()->index(row, 0));
    const QImage image = screen.lbOrders->viewport()->grab().toImage();
    return image.pixelColor(rect.right() - 2, rect.center().y());
}

} // namespace

// Each test builds its own DmFixture database and screen. Messages the code shows go through the
// scripted seam installed around every test.
class TestAuthorise : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void limitColoursAndBox_data();
    void limitColoursAndBox();
    void tickWritesUserAndDate();
    void untickKeepsUserAndDate();
    void cancelUndoesTicks();
    void noOrdersOffersNothing();
    void codedColumnsAndLines_data();
    void codedColumnsAndLines();
    void waitingFlagsAndMassAuthorisation();
    void anotherWorkstationAuthorisedFirst();
    void changesCheckedAgainstTheCurrentTotal_data();
    void changesCheckedAgainstTheCurrentTotal();
    void viewRightOnlyTicksNothing();
    void clickedOrderIsTheOneShownAndTicked();
    void vendorReadsAsTextAndStaysFixed();

private:
    // Set up fresh for each test in init. A test that expects a message queues it with expect or
    // expectPrefix before the call that shows it.
    std::unique_ptr<ScriptedSeam> FSeam;
};

void TestAuthorise::initTestCase()
{
    // Amounts are formatted by the regional settings; the expected texts use plain C ones.
    qputenv("LC_ALL", "C.UTF-8");
}

void TestAuthorise::init()
{
    // Installed before any screen is built, so every message a screen shows in the test goes to
    // this seam.
    FSeam = std::make_unique<ScriptedSeam>();
    kit::Seam::install(FSeam.get());
}

void TestAuthorise::cleanup()
{
    // The seam is uninstalled before it is checked and freed, so nothing shown later can reach a
    // destroyed object. The check fails the test if a queued message was never shown.
    kit::Seam::install(nullptr);
    QVERIFY(FSeam->allExpectedShown());
    FSeam.reset();
}

void TestAuthorise::limitColoursAndBox_data()
{
    // An invalid QVariant in this column writes NULL to u_authorisation_level.
    QTest::addColumn<QVariant>("level"); // invalid: NULL
    QTest::addColumn<QString>("limitText");
    QTest::addColumn<QStringList>("overLimit"); // orders drawn white on red
    // Totals: PO1 999.99, PO2 1000.00, PO3 1000.01, PO4 0.1 * 10 lines (drifts above
    // 1.0 as doubles), PO5 no lines (NULL total, read as 0 like the authorisation test).
    QTest::newRow("level 1000") << QVariant(1000.0) << "1,000.00" << QStringList{"PO3"};
    // With a limit of 1 the first three orders are over. PO4's ten lines of 0.1 count as 1.00 and
    // stay within, and PO5 (read as 0) does too.
    QTest::newRow("level 1") << QVariant(1.0) << "1.00" << QStringList{"PO1", "PO2", "PO3"};
    // A NULL level shows as -1.00, and every order is over it, PO5 included, since its NULL total
    // read as 0 is still above -1.
    QTest::newRow("no level") << QVariant() << "-1.00"
                              << QStringList{"PO1", "PO2", "PO3", "PO4", "PO5"};
}

void TestAuthorise::limitColoursAndBox()
{
    QFETCH(QVariant, level);
    QFETCH(QString, limitText);
    QFETCH(QStringList, overLimit);
    DmFixture f;
    prepare(f, level);
    addOrder(f, 1, "PO1", {999.99});
    addOrder(f, 2, "PO2", {600.0, 400.0});
    addOrder(f, 3, "PO3", {1000.01});
    addOrder(f, 4, "PO4", QList<double>(10, 0.1));
    addOrder(f, 5, "PO5", {});

    TFmAuthorise screen(nullptr);
    QVERIFY2(screen.windowTitle().startsWith(kTitle), qPrintable(screen.windowTitle()));
    QVERIFY2(screen.windowTitle().endsWith(limitText), qPrintable(screen.windowTitle()));
    // The help context number is checked as it stands.
    QCOMPARE(screen.HelpContext(), 12);
    QCOMPARE(screen.MainMenu1->title(), QString("A&uthorisation"));
    // All five orders are listed because all were added with the "F" flag.
    QCOMPARE(screen.lbOrders->count(), 5);
    QVERIFY(screen.lbOrders->isColumnHidden(1)); // only the number is shown
    QCOMPARE(screen.lbOrders->listModel()->headerData(0, Qt::Horizontal).toString(),
             QString("Order Number"));

    // The first order is selected and shown.
    QCOMPARE(screen.lbOrders->itemIndex(), 0);
    QCOMPARE(headerNumber(screen), QString("PO1"));
    // The selected row is painted blue, whatever its total.
    QCOMPARE(paintedBackground(screen, 0), QColor(Qt::blue));
    // A red deep enough for its white text to read.
    QCOMPARE(kit::overLimitColour().hslHue(), 0);
    // The selected row is skipped for the unselected colours because it is drawn blue. After
    // select() the previous row is no longer current and is checked on its own turn.
    for (const QString number : {"PO1", "PO2", "PO3", "PO4", "PO5"}) {
        const int row = rowOf(screen, number);
        const bool over = overLimit.contains(number);
        if (row != screen.lbOrders->itemIndex()) {
            // With false, lbOrdersDrawItem gives the colours of an unselected row. The pixel
            // grabbed from the real viewport must match them, which ties the returned colours to
            // what is painted.
            const TFmAuthorise::RowColours colours = screen.lbOrdersDrawItem(row, false);
            QCOMPARE(colours.text, over ? QColor(Qt::white) : QColor(Qt::black));
            QCOMPARE(colours.background, over ? kit::overLimitColour() : QColor(Qt::white));
            QCOMPARE(paintedBackground(screen, row), colours.background);
        }
        select(screen, number);
        QCOMPARE(headerNumber(screen), number);
        // The Authorise box is shown only for orders within the limit, so an over-limit order
        // cannot be ticked from the screen.
        QCOMPARE(screen.gbAuthorise->isVisibleTo(&screen), !over);
        QCOMPARE(screen.lbOrdersDrawItem(row, true).background, QColor(Qt::blue));
        QCOMPARE(screen.lbOrdersDrawItem(row, true).text, QColor(Qt::white));
    }
    screen.FormClose();
}

void TestAuthorise::tickWritesUserAndDate()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {12.5});
    addOrder(f, 2, "PO2", {1000.0});
    TFmAuthorise screen(nullptr);
    select(screen, "PO2");
    // The earlier bound is one second back, a second's margin for the stamp compared with the
    // clock read here.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The click ticks the selected PO2 and posts the record at once, so the dataset is back in
    // Browse, although nothing is committed.
    screen.gbAuthorise->click();
    QVERIFY(screen.gbAuthorise->isChecked());
    QVERIFY(screen.FModified);
    QVERIFY(screen.bSave->isEnabled());
    // Posted in the screen's transaction, not committed yet.
    TOrder &order = screen.DmAuthorise()->Order();
    QCOMPARE(order.Data()->GetState(), TData::State::Browse);
    QVERIFY(order.IsAuthorised());
    QCOMPARE(order.AuthorisedUserId(), qint64(1));
    // Still "F" when read through the fixture's connection, because the screen's transaction has
    // not committed.
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 2").toString(), QString("F"));

    // Save commits the screen's transaction and clears FModified.
    screen.SaveCommand();
    QVERIFY(!screen.FModified);
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 2").toString(), QString("T"));
    QCOMPARE(value(f, "select o_authorised_user_id from orders where o_id = 2").toInt(), 1);
    const QDateTime stamped =
        value(f, "select o_authorise_date from orders where o_id = 2").toDateTime();
    QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTime());
    QVERIFY(stamped.time() != QTime(0, 0)); // date and time, unlike the mass authorisation
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 1").toString(), QString("F"));
    // The list stays as it was until the screen is opened again.
    QCOMPARE(screen.lbOrders->count(), 2);
    screen.FormClose();

    // A newly built screen reloads the list, and PO2, now "T", is no longer among them.
    TFmAuthorise again(nullptr);
    QCOMPARE(again.lbOrders->count(), 1);
    QCOMPARE(headerNumber(again), QString("PO1"));
    again.FormClose();
}

void TestAuthorise::untickKeepsUserAndDate()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0});
    addOrder(f, 2, "PO2", {20.0});
    TFmAuthorise screen(nullptr);
    // The first order is selected when the screen opens, so this click ticks PO1.
    screen.gbAuthorise->click(); // PO1 ticked and posted
    TData *order = screen.DmAuthorise()->Order().Data();
    // The stamp is read from the posted record's current value, before anything is saved, so it
    // can be compared with what Save stores.
    const QDateTime stamped =
        order->CurrentValue(order->FieldIndex("o_authorise_date")).toDateTime();
    QVERIFY(stamped.isValid());
    screen.gbAuthorise->click(); // and unticked
    QVERIFY(!screen.gbAuthorise->isChecked());
    // Moving on to another order keeps the untick pending, it is not dropped.
    select(screen, "PO2");
    select(screen, "PO1");
    QVERIFY(!screen.gbAuthorise->isChecked());
    // After Save the flag is "F" again, but the user id and date written by the earlier tick
    // remain: unticking clears only the flag.
    screen.SaveCommand();
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 1").toString(), QString("F"));
    QCOMPARE(value(f, "select o_authorised_user_id from orders where o_id = 1").toInt(), 1);
    QCOMPARE(value(f, "select o_authorise_date from orders where o_id = 1").toDateTime(), stamped);
    screen.FormClose();
}

void TestAuthorise::cancelUndoesTicks()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0});
    addOrder(f, 2, "PO2", {20.0});
    TFmAuthorise screen(nullptr);
    screen.gbAuthorise->click();
    select(screen, "PO2");
    screen.gbAuthorise->click();
    // Cancel undoes both posted ticks, leaving no flag, user or date.
    screen.bCancelClick();
    QVERIFY(!screen.FModified);
    QCOMPARE(count(f, "select count(*) from orders where o_authorised = 'F' and "
                      "o_authorised_user_id is null and o_authorise_date is null"),
             2);
    // The selected order is shown again as stored.
    QCOMPARE(headerNumber(screen), QString("PO2"));
    QVERIFY(!screen.gbAuthorise->isChecked());
    // A Save after Cancel has nothing pending, so both orders stay "F".
    screen.SaveCommand();
    QCOMPARE(count(f, "select count(*) from orders where o_authorised = 'F'"), 2);
    screen.FormClose();
}

void TestAuthorise::noOrdersOffersNothing()
{
    DmFixture f;
    prepare(f, 1000.0);
    // PO1 is already authorised ("T"), so the screen lists nothing.
    addOrder(f, 1, "PO1", {10.0}, "T");
    TFmAuthorise screen(nullptr);
    QCOMPARE(screen.lbOrders->count(), 0);
    QVERIFY(!screen.gbAuthorise->isVisibleTo(&screen));
    QVERIFY(headerNumber(screen).isEmpty());
    // The box is hidden with no order shown, and a click on it changes nothing and posts no
    // record.
    screen.gbAuthorise->click();
    QVERIFY(!screen.FModified);
    QCOMPARE(screen.DmAuthorise()->Order().Data()->RecordCount(), 0);
    // Saving with no orders writes nothing, and the single order is left as it was.
    screen.SaveCommand();
    QCOMPARE(count(f, "select count(*) from orders"), 1);
    screen.FormClose();
}

void TestAuthorise::codedColumnsAndLines_data()
{
    // Each flag adds one code column to the lines grid. The rows cover both codes, job codes only
    // and neither.
    QTest::addColumn<bool>("useAcc");
    QTest::addColumn<bool>("useJob");
    QTest::newRow("both codes") << true << true;
    QTest::newRow("job codes only") << false << true;
    QTest::newRow("no codes") << false << false;
}

void TestAuthorise::codedColumnsAndLines()
{
    QFETCH(bool, useAcc);
    QFETCH(bool, useJob);
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {1.25, 2.5, 3.75});
    addOrder(f, 2, "PO2", {9.0});
    // The code settings are changed after the orders exist but before the screen is built.
    useCodes(f, useAcc, useJob);
    TFmAuthorise screen(nullptr);
    QAbstractItemModel *lines = screen.gLines->model();
    QStringList captions;
    // Only visible columns are collected, in model order, so hidden code columns do not appear in
    // the captions.
    for (int c = 0; c < lines->columnCount(); ++c)
        if (!screen.gLines->isColumnHidden(c))
            captions << lines->headerData(c, Qt::Horizontal).toString();
    QStringList expected{"Item Description", "Unit Price", "Quantity", "Price"};
    if (useAcc)
        expected << "Acc Code";
    if (useJob)
        expected << "Job Code";
    QCOMPARE(captions, expected);
    // Fetched in full, PO1 has three lines.
    QCOMPARE(fetchedRows(screen.gLines), 3);
    // Column 3 is Price. Its footer sums the lines: 1.25 + 2.5 + 3.75 = 7.50, shown with two
    // decimals.
    QCOMPARE(screen.gLines->gridModel()->footerText(3), QString("7.50"));
    select(screen, "PO2");
    // The lines grid follows the selection: PO2 has one line, and its footer total is 9.00.
    QCOMPARE(fetchedRows(screen.gLines), 1);
    QCOMPARE(screen.gLines->gridModel()->footerText(3), QString("9.00"));
    screen.FormClose();
}

// The screen lists every order whose flag is not "T"; the mass authorisation takes only
// those whose flag is exactly "F", so NULL and empty flags keep waiting here.
void TestAuthorise::waitingFlagsAndMassAuthorisation()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0}, "F");
    addOrder(f, 2, "PO2", {10.0}, QVariant());
    addOrder(f, 3, "PO3", {10.0}, "");
    addOrder(f, 4, "PO4", {10.0}, "T");
    // Lowercase "t" is not "T", so PO5 is still listed below: the flag is compared
    // case-sensitively.
    addOrder(f, 5, "PO5", {10.0}, "t");
    {
        TFmAuthorise screen(nullptr);
        QStringList listed;
        for (int r = 0; r < screen.lbOrders->count(); ++r)
            listed << kit::TColumnListModel::part(screen.lbOrders->item(r).Text, 0);
        // Only PO4 ("T") is left out. The NULL, empty and lowercase flags all count as waiting.
        QCOMPARE(listed, (QStringList{"PO1", "PO2", "PO3", "PO5"}));
        screen.FormClose();
    }
    // The mass authorisation is run with no screen open; the block above has already closed its
    // screen.
    DM->AuthoriseAll();
    // Only PO1, flagged exactly "F", is authorised. It is stamped with current_date, a date with
    // no time, and with user 1.
    QCOMPARE(count(f, "select count(*) from orders where o_id = 1 and o_authorised = 'T' and "
                      "o_authorise_date = current_date and o_authorised_user_id = 1"),
             1);
    // The other four orders keep a NULL authorising user: PO4 was added already "T", and the mass
    // run did not touch the rest.
    QCOMPARE(count(f, "select count(*) from orders where o_authorised_user_id is null"), 4);
    TFmAuthorise screen(nullptr);
    // The reopened list holds PO2, PO3 and PO5, with PO2 first and therefore shown.
    QCOMPARE(screen.lbOrders->count(), 3);
    QCOMPARE(headerNumber(screen), QString("PO2"));
    screen.FormClose();
}

void TestAuthorise::anotherWorkstationAuthorisedFirst()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0});
    // A second user, so the other workstation's authorisation can be told apart from user 1's.
    exec(f, "insert into users (u_id, u_user_name, u_name) values (2, 'ann', 'Ann')");
    TFmAuthorise screen(nullptr);
    // Another workstation authorises the order after this screen showed it.
    exec(f,
         "update orders set o_authorised = 'T', o_authorised_user_id = 2, "
         "o_authorise_date = ? where o_id = 1",
         {QDateTime(QDate(2026, 5, 5), QTime(11, 0))});
    // An empty prefix accepts any warning text. The wording is checked afterwards through texts().
    FSeam->expectPrefix(MsgType::Warning, "");
    // The click finds the order already authorised in the database. It warns instead of ticking,
    // and the box then shows the stored, ticked state.
    screen.gbAuthorise->click();
    const QString said = FSeam->texts().value(0);
    QVERIFY2(said.contains("another workstation", Qt::CaseInsensitive), qPrintable(said));
    // Its authorisation stands, and the screen shows it.
    QVERIFY(screen.gbAuthorise->isChecked());
    // Save leaves the other workstation's user 2 and its stamp in place.
    screen.SaveCommand();
    QCOMPARE(value(f, "select o_authorised_user_id from orders where o_id = 1").toInt(), 2);
    QCOMPARE(value(f, "select o_authorise_date from orders where o_id = 1").toDateTime(),
             QDateTime(QDate(2026, 5, 5), QTime(11, 0)));
    screen.FormClose();
}

void TestAuthorise::changesCheckedAgainstTheCurrentTotal_data()
{
    QTest::addColumn<QString>("otherChange"); // committed by another workstation
    QTest::addColumn<bool>("conflict");       // this screen's first click is told of it
    QTest::addColumn<QString>("refused");     // named in the warning after Save; empty: none
    QTest::addColumn<QString>("stored");      // PO1's flag and authorising user afterwards

    // The total is raised to 2000, above the 500 level, while the flag stays "F". The click ticks
    // without a warning, Save refuses the tick, and PO1 is stored "F" with no user ("F-").
    QTest::newRow("tick, total raised meanwhile")
        << "update orders set o_total_amt = 2000 where o_id = 1" << false
        << "PO1: authorising it (total "
        << "F-";
    // Here the other workstation both raises the total and authorises PO1 as user 2. The first
    // click warns and shows it ticked, the second unticks it, and Save refuses the untick, so "T2"
    // stays.
    QTest::newRow("untick, total raised meanwhile")
        << "update orders set o_total_amt = 2000, o_authorised = 'T', "
           "o_authorised_user_id = 2, o_authorise_date = current_timestamp where o_id = 1"
        << true << "PO1: taking its authorisation back (total "
        << "T2";
    // A total of 450 is still within 500, so the tick is saved as user 1 ("T1"), and no warning is
    // shown.
    QTest::newRow("tick, total raised within the limit")
        << "update orders set o_total_amt = 450 where o_id = 1" << false << ""
        << "T1";
}

// A user with level 500 shows PO1 (400) and PO2 (100); another workstation changes PO1.
// Each tick or untick is checked again at Save against the total and the level as they
// are then, in the saving transaction: one beyond the level is not saved, the user is
// told which, and the other changes are saved.
void TestAuthorise::changesCheckedAgainstTheCurrentTotal()
{
    QFETCH(QString, otherChange);
    QFETCH(bool, conflict);
    QFETCH(QString, refused);
    QFETCH(QString, stored);
    DmFixture f;
    prepare(f, 500.0);
    exec(f, "insert into users (u_id, u_user_name, u_name) values (2, 'ann', 'Ann')");
    addOrder(f, 1, "PO1", {400.0});
    addOrder(f, 2, "PO2", {100.0});
    TFmAuthorise screen(nullptr);
    QCOMPARE(headerNumber(screen), QString("PO1"));
    // The other workstation's change is committed after the screen has loaded PO1 with its old
    // total of 400.
    exec(f, otherChange);
    if (conflict) {
        FSeam->expectPrefix(MsgType::Warning, "");
        screen.gbAuthorise->click();
        QVERIFY(FSeam->texts().value(0).contains("another workstation"));
        QVERIFY(screen.gbAuthorise->isChecked()); // as stored now
        FSeam->clear();
    }
    // Without a conflict this click ticks PO1. After the conflict it unticks the order now shown
    // as authorised.
    screen.gbAuthorise->click();
    QCOMPARE(screen.gbAuthorise->isChecked(), !conflict);
    // PO2's total of 100 is within the level in every row, so its tick is always saved.
    select(screen, "PO2");
    screen.gbAuthorise->click();
    QVERIFY(screen.gbAuthorise->isChecked());
    if (!refused.isEmpty())
        FSeam->expectPrefix(MsgType::Warning, "These changes were not saved: the order's total "
                                              "is above your authorisation limit of ");
    screen.SaveCommand();
    // Confirms that the refusal warning was shown when one was queued.
    QVERIFY(FSeam->allExpectedShown());
    if (refused.isEmpty()) {
        QVERIFY(FSeam->shown().empty());
    } else {
        const QString said = FSeam->texts().value(0);
        QVERIFY2(said.contains(refused) && said.contains("Your other changes were saved."),
                 qPrintable(said));
        // Only the refused order is named, and PO2 is left out of the warning.
        QVERIFY2(!said.contains("PO2"), qPrintable(said));
    }
    // The flag is joined to the user id, or "-" when that is NULL. For example, "F" with no user
    // gives "F-", and "T" with user 2 gives "T2".
    QCOMPARE(value(f, "select o_authorised || coalesce(cast(o_authorised_user_id as varchar(10)), "
                      "'-') from orders "
                      "where o_id = 1")
                 .toString(),
             stored);
    QCOMPARE(value(f, "select o_authorised from orders where o_id = 2").toString(), QString("T"));
    QVERIFY(!screen.FModified);
    screen.FormClose();
}

void TestAuthorise::viewRightOnlyTicksNothing()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0});
    // The role loses its update right on the authorisation screen, keeping the right to view.
    exec(f, "update permissions set p_can_update = 'F' where p_name = 'obAuthorise'");
    TFmAuthorise screen(nullptr);
    // The permissions are applied by name after the screen is built.
    screen.ApplyPermissions("obAuthorise");
    QVERIFY(screen.gbAuthorise->isVisibleTo(&screen)); // shown, but it takes no click
    // The box stays visible, but without the update right the click neither ticks it nor puts the
    // order in edit.
    screen.gbAuthorise->click();
    QVERIFY(!screen.gbAuthorise->isChecked());
    QVERIFY(!screen.FModified);
    QCOMPARE(screen.DmAuthorise()->Order().Data()->GetState(), TData::State::Browse);
    screen.FormClose();
    // Checked after FormClose, so closing the screen does not write a tick either.
    QCOMPARE(count(f, "select count(*) from orders where o_authorised = 'F'"), 1);
}

// The order clicked in the list is the one shown, and the one the box authorises.
void TestAuthorise::clickedOrderIsTheOneShownAndTicked()
{
    DmFixture f;
    prepare(f, 1000.0);
    addOrder(f, 1, "PO1", {10.0});
    addOrder(f, 2, "PO2", {20.0});
    addOrder(f, 3, "PO3", {30.0});
    TFmAuthorise screen(nullptr);
    screen.resize(900, 600);
    screen.show();
    // The window must be exposed before clickRow can hit a row where it is drawn.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(headerNumber(screen), QString("PO1"));
    clickRow(screen.lbOrders, rowOf(screen, "PO3"));
    QCOMPARE(screen.lbOrders->itemIndex(), rowOf(screen, "PO3"));
    QCOMPARE(headerNumber(screen), QString("PO3"));
    fetchedRows(screen.gLines);
    // The lines grid now holds PO3's single line, 30.0.
    QCOMPARE(screen.gLines->gridModel()->footerSum(3), 30.0);
    // The tick goes to PO3, the order clicked, not to PO1, which was shown first.
    screen.gbAuthorise->click();
    // The keys go on from the order clicked.
    QTest::keyClick(screen.lbOrders, Qt::Key_Up);
    QCOMPARE(headerNumber(screen), QString("PO2"));
    clickRow(screen.lbOrders, rowOf(screen, "PO1"));
    QCOMPARE(headerNumber(screen), QString("PO1"));
    // Moving on to PO2 and PO1 leaves PO3's tick pending, and Save writes only that one.
    screen.SaveCommand();
    QCOMPARE(count(f, "select count(*) from orders where o_authorised = 'T'"), 1);
    QCOMPARE(value(f, "select o_order_number from orders where o_authorised = 'T'").toString(),
             QString("PO3"));
    screen.FormClose();
}

// The vendor is shown to read (a disabled box greys it out) and cannot be changed here,
// by the keys or the list.
void TestAuthorise::vendorReadsAsTextAndStaysFixed()
{
    DmFixture f;
    prepare(f, 1000.0);
    // A second vendor gives the keys and the typed "Brook" something the combo could switch to.
    exec(f, "insert into vendors (v_id, v_name) values (2, 'Brook Stationers')");
    addOrder(f, 1, "PO1", {10.0});
    TFmAuthorise screen(nullptr);
    screen.resize(900, 600);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *vendor = screen.findChild<kit::TDBLookupCombo *>("cbVendor");
    QVERIFY(vendor);
    QVERIFY(vendor->isEnabled());
    // The combo stays enabled, so its text reads normally, but it is read-only.
    QVERIFY(vendor->isReadOnly());
    QCOMPARE(vendor->currentText(), QString("Acme Supplies"));
    vendor->setFocus();
    // These keys would move an editable combo to another vendor.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Up})
        QTest::keyClick(vendor, key);
    QTest::keyClicks(vendor, "Brook");
    // Opening the popup does not change the vendor either.
    vendor->showPopup();
    QCOMPARE(vendor->currentText(), QString("Acme Supplies"));
    screen.SaveCommand();
    // After Save the order still refers to vendor 1.
    QCOMPARE(count(f, "select count(*) from orders where o_vendor_id = 1"), 1);
    screen.FormClose();
}

QTEST_MAIN(TestAuthorise)
#include "tst_authorise.moc"
