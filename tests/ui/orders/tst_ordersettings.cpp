// The settings behind the order entry screen: read once for each of the screen's
// transactions, in one statement, and another workstation's change taken from the
// screen's next order on. The coding switches of the line grids come from their data
// module.

#include "invoices/InvoiceLinesGrid.h"
#include "invoices/dInvoice.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/LookupCombo.h"
#include "orders/OrderLineGrid.h"
#include "orders/dOrder.h"
#include "orders/fOrder.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

void setSetting(DmFixture &f, const QString &key, const QString &text)
{
    exec(f, "update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
         {key, text});
}

// An entry screen on a database with a vendor and a person, the settings given.
struct Entry {
    explicit Entry(const QString &poNumOrder, DatabasePlace place = DatabasePlace::Embedded)
        : f(place)
    {
        exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Zenith Tools', "
                "'AAA')");
        exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
        exec(f, "update users set u_authorisation_level = 1000 where u_id = 1");
        setSetting(f, "OrderPrefix", "PO");
        setSetting(f, "PONumOrder", poNumOrder);
        fm = new TFmOrder(nullptr);
    }
    ~Entry()
    {
        fm->FormClose();
        delete fm;
    }
    // A vendor, a buyer and one line, typed in as the grid takes them.
    void fillOrder()
    {
        auto *vendors = child<kit::TDBLookupCombo>(*fm, "cbVendors");
        vendors->setCurrentIndex(vendors->lookupModel()->rowOfKey(1));
        emit vendors->activated(vendors->currentIndex());
        auto *people = child<kit::TDBLookupCombo>(*fm, "cbPerson");
        people->setCurrentIndex(0);
        emit people->activated(0);
        fm->AddOrderLineItem1Click();
        auto *grid = child<kit::TDBGrid>(*fm, "gOrderLines");
        const int row = grid->dataSet()->RecNo();
        const auto type = [&](int column, const QString &text) {
            return grid->gridModel()->setData(grid->gridModel()->index(row, column), text);
        };
        QVERIFY(type(TOrderLineGrid::cItemDesc, "Paper"));
        QVERIFY(type(TOrderLineGrid::cQuantity, "2"));
        QVERIFY(type(TOrderLineGrid::cUnitPrice, "4.5"));
    }
    QString shownNumber() const { return child<kit::TDBEdit>(*fm, "eOrderNumber")->text(); }

    DmFixture f;
    ScriptedSeam seam;
    TFmOrder *fm = nullptr;
};

} // namespace

class TestOrderSettings : public QObject {
    Q_OBJECT

private slots:
    void oneReadOfTheSettingsPerSave_data();
    void oneReadOfTheSettingsPerSave();
    void anotherWorkstationsPrefixFromTheNextOrder_data();
    void anotherWorkstationsPrefixFromTheNextOrder();
    void codedColumnsFollowTheModule_data();
    void codedColumnsFollowTheModule();
};

void TestOrderSettings::oneReadOfTheSettingsPerSave_data()
{
    QTest::addColumn<QString>("poNumOrder");
    QTest::addColumn<QString>("nextShown");
    QTest::newRow("numbered on starting") << "0"
                                          << "PO10002";
    QTest::newRow("numbered on saving") << "1"
                                        << "";
}

// The save checks the numbering rule, numbers the order, says what became of it and
// starts the next order. The settings the order was begun with serve the whole save; the
// next order, in the transaction that follows the commit, reads them once more: one
// statement on the setup table in all.
void TestOrderSettings::oneReadOfTheSettingsPerSave()
{
    QFETCH(QString, poNumOrder);
    QFETCH(QString, nextShown);
    Entry e(poNumOrder);
    e.fillOrder();
    QStringList statements;
    const QRegularExpression setupTable("\\bsetup\\b", QRegularExpression::CaseInsensitiveOption);
    DM->DB.setStatementObserver([&](const QString &sql) {
        if (setupTable.match(sql).hasMatch())
            statements << sql;
    });
    const auto stopCounting = qScopeGuard([] { DM->DB.setStatementObserver({}); });
    e.fm->SaveCommand();
    QVERIFY(e.seam.shown().empty());
    QCOMPARE(value(e.f, "select o_order_number from orders").toString(), QString("PO10001"));
    QCOMPARE(e.shownNumber(), nextShown);
    QVERIFY2(statements.size() == 1, qPrintable(statements.join('\n')));
    QVERIFY(!statements.first().contains("where", Qt::CaseInsensitive));
}

void TestOrderSettings::anotherWorkstationsPrefixFromTheNextOrder_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("poNumOrder");
    QTest::addColumn<bool>("saved"); // else cancelled
    QTest::addColumn<QStringList>("numbers");
    for (bool server : {false, true}) {
        const QString place = server ? "server: " : "file: ";
        QTest::newRow(qPrintable(place + "numbered on starting, saved"))
            << server << "0" << true << QStringList{"PO10001", "XY10002"};
        QTest::newRow(qPrintable(place + "numbered on saving, saved"))
            << server << "1" << true << QStringList{"PO10001", "XY10002"};
        QTest::newRow(qPrintable(place + "numbered on saving, cancelled"))
            << server << "1" << false << QStringList{"XY10001"};
    }
}

// Another workstation changes the prefix while an order is being written here: that order
// keeps the settings it was begun with, and the next one (after the save, or after a
// cancel) takes the new prefix.
void TestOrderSettings::anotherWorkstationsPrefixFromTheNextOrder()
{
    QFETCH(bool, server);
    QFETCH(QString, poNumOrder);
    QFETCH(bool, saved);
    QFETCH(QStringList, numbers);
    Entry e(poNumOrder, server ? DatabasePlace::Server : DatabasePlace::Embedded);
    e.fillOrder();
    setSetting(e.f, "OrderPrefix", "XY");
    if (saved)
        e.fm->SaveCommand();
    else
        e.fm->bCancelClick();
    QVERIFY(e.seam.shown().empty());
    if (poNumOrder == "0")
        QCOMPARE(e.shownNumber(), numbers.last());
    e.fillOrder();
    e.fm->SaveCommand();
    QVERIFY(e.seam.shown().empty());
    QCOMPARE(count(e.f, "select count(*) from orders"), numbers.size());
    for (const QString &number : std::as_const(numbers))
        QVERIFY2(count(e.f, "select count(*) from orders where o_order_number = ?", {number}) == 1,
                 qPrintable(number));
}

void TestOrderSettings::codedColumnsFollowTheModule_data()
{
    QTest::addColumn<bool>("accountCodes");
    QTest::addColumn<bool>("jobCodes");
    QTest::newRow("account codes") << true << false;
    QTest::newRow("job codes") << false << true;
    QTest::newRow("both") << true << true;
}

// The central data module has both codes switched off; a data module told otherwise
// shows the coded columns of its order and invoice lines as it was told.
void TestOrderSettings::codedColumnsFollowTheModule()
{
    QFETCH(bool, accountCodes);
    QFETCH(bool, jobCodes);
    DmFixture f;
    ScriptedSeam seam;
    QVERIFY(!DM->UseAccCode && !DM->UseJobCode);
    TBOContext given = DM->Context();
    given.UseAccCode = accountCodes;
    given.UseJobCode = jobCodes;

    TDmOrder orders;
    orders.SetGivenContext(given);
    kit::TDBGrid orderGrid;
    TOrderLineGrid orderLines(&orderGrid, &orders, nullptr);
    QCOMPARE(!orderGrid.isColumnHidden(TOrderLineGrid::cAccCode), accountCodes);
    QCOMPARE(!orderGrid.isColumnHidden(TOrderLineGrid::cJobCode), jobCodes);

    TDmInvoice invoices;
    invoices.SetGivenContext(given);
    kit::TDBGrid invoiceGrid;
    TInvoiceLinesGrid invoiceLines(&invoiceGrid, &invoices, "0.00", true);
    QCOMPARE(!invoiceGrid.isColumnHidden(TInvoiceLinesGrid::cAccCode), accountCodes);
    QCOMPARE(!invoiceGrid.isColumnHidden(TInvoiceLinesGrid::cJobCode), jobCodes);
}

QTEST_MAIN(TestOrderSettings)
#include "tst_ordersettings.moc"
