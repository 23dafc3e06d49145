// Business objects and data sets on a plain connection and transaction: what they
// are given is all they use, with no central data module in the process.

#include "data/Catalogue.h"
#include "data/cBOBase.h"
#include "data/cData.h"
#include "data/data.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/cInvoice.h"
#include "orders/cOrders.h"
#include "reference/cVendor.h"
#include "support/TestDatabase.h"

#include <QTest>

namespace {

// A user of the Administrator role with that authorisation level, committed.
void addUser(fb::Attachment &db, qint64 id, double level)
{
    // The insert takes the role id from the roles row named Administrator, so with no such role it
    // inserts nothing and reports no error. The scope is committed before returning, so the user
    // is visible to every transaction the test opens later.
    fb::TransactionScope scope(db);
    fb::Statement s(db, QStringLiteral("insert into users (u_id, u_role_id, u_name, u_user_name, "
                                       "u_authorisation_level) select ?, r_id, ?, ?, ? from roles "
                                       "where r_name = 'Administrator'"));
    s.setValue(0, QVariant::fromValue<qlonglong>(id));
    s.setValue(1, QStringLiteral("User %1").arg(id));
    s.setValue(2, QStringLiteral("user%1").arg(id));
    s.setValue(3, level);
    s.execute(scope.transaction());
    scope.commit();
}

// The context keeps the addresses of db and tr rather than the objects, so both must outlive every
// business object built from it.
TBOContext contextOf(fb::Attachment &db, fb::Transaction &tr, qint64 userId)
{
    TBOContext context;
    context.Database = &db;
    context.Transaction = &tr;
    context.UserId = userId;
    return context;
}

// A data set over a table's catalogue statements, in the given transaction.
std::unique_ptr<TData> dataSet(fb::Attachment &db, fb::Transaction &tr, Catalogue::Family family,
                               const QString &where, qint64 userId)
{
    // The select text is joined to where with nothing between them, so where must begin with a
    // space, as in " where v_id = :1".
    const TCatalogue &statements = TCatalogue::Standard();
    auto data = std::make_unique<TData>(&db, &tr);
    data->SetSelectSQL(statements.Text(family, Catalogue::Select) + where);
    data->SetInsertSQL(statements.Text(family, Catalogue::Insert));
    data->SetUpdateSQL(statements.Text(family, Catalogue::Update));
    data->SetRefreshSQL(statements.Text(family, Catalogue::Refresh));
    data->SetDeleteSQL(statements.Text(family, Catalogue::Delete));
    // The key field and the field prefix come from the table's catalogue definition, so they match
    // the statements set above.
    const Catalogue::TableDef &table = Catalogue::table(family);
    data->KeyField = QString::fromLatin1(table.key);
    data->FieldPrefix = QString::fromLatin1(table.prefix);
    data->UserId = userId;
    return data;
}

} // namespace

class TestBoContext : public QObject {
    Q_OBJECT

private slots:
    // Each row of global data runs every test once more, so each test below runs once for each
    // database place.
    void initTestCase_data() { addDatabasePlaces(); }
    // No central data module may exist before a test, so a business object can reach the database
    // only through the context it is given.
    void init() { QVERIFY(!DM); }
    void vendorSavedAndChangedWithoutTheDataModule();
    void orderAuthorisedForTheGivenUser_data();
    void orderAuthorisedForTheGivenUser();
    void invoiceLinesFollowTheGivenCodingSwitches_data();
    void invoiceLinesFollowTheGivenCodingSwitches();
};

// Three transactions run one after another, each committed before the next starts, so each stage
// reads what the stage before it wrote.
void TestBoContext::vendorSavedAndChangedWithoutTheDataModule()
{
    TestDatabase database;
    fb::Attachment &db = database.db();
    addUser(db, 20, 0);
    qint64 vendorId = 0;
    {
        fb::Transaction tr(db);
        tr.ensureStarted();
        TVendor vendor(nullptr, contextOf(db, tr, 20));
        vendor.New();
        vendor.SetVendorName(QStringLiteral("Harbour Supplies"));
        vendor.SetVendorCode(QStringLiteral("HS01"));
        vendor.Save();
        // The new id is read after Save and before the commit, so it exists while the transaction
        // is still open.
        vendorId = vendor.VendorId();
        tr.commit();
    }
    QVERIFY(vendorId > 0);

    // Read and changed through a data set of the catalogue's statements.
    {
        fb::Transaction tr(db);
        tr.ensureStarted();
        // This data set is given user 21, so the read shows that the stored creator stays user 20.
        auto data = dataSet(db, tr, Catalogue::Vendor, QStringLiteral(" where v_id = :1"), 21);
        data->SetParams({QVariant::fromValue<qlonglong>(vendorId)}, {QStringLiteral("n")});
        data->Open();
        data->FetchAll();
        QCOMPARE(data->RecordCount(), 1);
        QCOMPARE(data->FieldByName("v_name").AsString(), QStringLiteral("Harbour Supplies"));
        // The creator recorded is the user id in the vendor's context, and no global value is
        // used.
        QCOMPARE(data->FieldByName("v_user_id").AsInteger(), 20);
        data->Edit();
        data->FieldByName("v_phone1").SetValue(QStringLiteral("01632 960123"));
        data->Post();
        tr.commit();
    }

    fb::Transaction tr(db);
    tr.ensureStarted();
    TVendor vendor(nullptr, contextOf(db, tr, 20));
    vendor.LoadVendor(vendorId);
    QCOMPARE(vendor.VendorId(), vendorId);
    QCOMPARE(vendor.Data()->FieldByName("v_phone1").AsString(), QStringLiteral("01632 960123"));
    // What SetVendorCode stored is read back from the v_cfacs_code column.
    QCOMPARE(vendor.Data()->FieldByName("v_cfacs_code").AsString(), QStringLiteral("HS01"));
}

// The order total is 100, so these rows test authorisation on each side of it. 100.0 shows that a
// level equal to the total is enough, and 99.99 shows that one cent short is not.
void TestBoContext::orderAuthorisedForTheGivenUser_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("authorised");
    QTest::newRow("level covers the total") << 500.0 << true;
    QTest::newRow("level exactly the total") << 100.0 << true;
    QTest::newRow("level below the total") << 99.99 << false;
}

void TestBoContext::orderAuthorisedForTheGivenUser()
{
    QFETCH(double, level);
    QFETCH(bool, authorised);
    TestDatabase database;
    fb::Attachment &db = database.db();
    // The other user's level would authorise any order: only the given user counts.
    addUser(db, 20, level);
    // User 21's level covers any total, so a wrong row would pass only if the code looked at a
    // user other than the context's one.
    addUser(db, 21, 1000000);
    qint64 orderId = 0;
    {
        fb::Transaction tr(db);
        tr.ensureStarted();
        TOrder order(nullptr, contextOf(db, tr, 20));
        order.NewOrder();
        order.SetTotalAmount(100);
        // The result is checked before Save, and the row read back below shows that Save stores
        // the same verdict.
        QCOMPARE(order.CheckAuthorisation(), authorised);
        order.Save();
        orderId = order.Id();
        tr.commit();
    }

    fb::Transaction tr(db);
    tr.ensureStarted();
    // User 0 is given because this data set only reads.
    auto data = dataSet(db, tr, Catalogue::Orders, QStringLiteral(" where o_id = :1"), 0);
    data->SetParams({QVariant::fromValue<qlonglong>(orderId)}, {QStringLiteral("n")});
    data->Open();
    data->FetchAll();
    QCOMPARE(data->RecordCount(), 1);
    QCOMPARE(data->FieldByName("o_user_id").AsInteger(), 20);
    QCOMPARE(data->FieldByName("o_authorised").AsString(),
             authorised ? QStringLiteral("T") : QStringLiteral("F"));
    // A refused order leaves the authorising user null. An authorised one records the context's
    // user, 20.
    QCOMPARE(data->FieldByName("o_authorised_user_id").IsNull(), !authorised);
    if (authorised)
        QCOMPARE(data->FieldByName("o_authorised_user_id").AsInteger(), 20);
}

// Only codes switched on in the context are reported as missing. With both switched on, the two
// are joined into one message for the line.
void TestBoContext::invoiceLinesFollowTheGivenCodingSwitches_data()
{
    QTest::addColumn<bool>("useAccCode");
    QTest::addColumn<bool>("useJobCode");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("no codes in use") << false << false << QStringList();
    QTest::newRow("account codes") << true << false << QStringList{"\"Paper\": no Account Code"};
    QTest::newRow("job codes") << false << true << QStringList{"\"Paper\": no Job Code"};
    QTest::newRow("both") << true << true
                          << QStringList{"\"Paper\": no Account Code and no Job Code"};
}

void TestBoContext::invoiceLinesFollowTheGivenCodingSwitches()
{
    QFETCH(bool, useAccCode);
    QFETCH(bool, useJobCode);
    QFETCH(QStringList, missing);
    TestDatabase database;
    fb::Attachment &db = database.db();
    fb::Transaction tr(db);
    tr.ensureStarted();
    // Nothing is committed here, because the lines are only checked in memory.
    TBOContext context = contextOf(db, tr, 1);
    context.UseAccCode = useAccCode;
    context.UseJobCode = useJobCode;
    TInvoiceLines lines(nullptr, context);
    lines.New();
    lines.SetLineDesc(QStringLiteral("Paper"));
    QCOMPARE(lines.LinesMissingCodes(), missing);
}

QTEST_GUILESS_MAIN(TestBoContext)
#include "tst_bocontext.moc"
