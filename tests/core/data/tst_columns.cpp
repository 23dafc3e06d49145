// The column names the screens bind, held as constants beside each domain's data
// module, against the columns a database made from the schema script really has:
// a column renamed or dropped in the schema fails here instead of on a screen.

#include "admin/AdminColumns.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/InvoiceColumns.h"
#include "orders/OrderColumns.h"
#include "reference/ReferenceColumns.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QTest>
#include <memory>

// All user columns of the schema are read once in initTestCase. Each data row then checks one
// constant against that set.
class TestColumns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void constantNamesColumnOfItsTable_data();
    void constantNamesColumnOfItsTable();

private:
    std::unique_ptr<TestDatabase> FDatabase;
    QSet<QString> FColumns; // "table.column", lower case
};

void TestColumns::initTestCase()
{
    // Only the columns of the schema are read, so one database at one place is enough.
    FDatabase = std::make_unique<TestDatabase>(DatabasePlace::Embedded);
    fb::TransactionScope scope(FDatabase->db());
    // A system flag of 0 or null marks a user table. The names are trimmed because Firebird keeps
    // them blank-padded.
    fb::Statement s(FDatabase->db(),
                    "select trim(rdb$relation_name), trim(rdb$field_name) "
                    "from rdb$relation_fields where coalesce(rdb$system_flag, 0) = 0");
    s.openCursor(scope.transaction());
    while (s.fetchNext())
        FColumns.insert(s.column(0).toText().toLower() + u'.' + s.column(1).toText().toLower());
    // Without this guard, an empty read would fail every row with a message that blames the
    // constants.
    QVERIFY2(FColumns.contains(QStringLiteral("orders.o_id")),
             "the schema's columns were not read");
}

void TestColumns::constantNamesColumnOfItsTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // columns is any range of C strings, and each one becomes a row named table.column.
    const auto add = [](const char *table, const auto &columns) {
        for (const char *column : columns)
            QTest::addRow("%s.%s", table, column)
                << QString::fromLatin1(table) << QString::fromLatin1(column);
    };
    add(Col::Orders::Table, Col::Orders::All);
    add(Col::OrderLines::Table, Col::OrderLines::All);
    add(Col::Invoices::Table, Col::Invoices::All);
    add(Col::InvoiceLines::Table, Col::InvoiceLines::All);
    add(Col::ExportBatches::Table, Col::ExportBatches::All);
    add(Col::Users::Table, Col::Users::All);
    add(Col::Roles::Table, Col::Roles::All);
    add(Col::AccountCodes::Table, Col::AccountCodes::All);
    add(Col::JobCodes::Table, Col::JobCodes::All);
    add(Col::VatRates::Table, Col::VatRates::All);
    add(Col::Sites::Table, Col::Sites::All);
    add(Col::Vendors::Table, Col::Vendors::All);
}

void TestColumns::constantNamesColumnOfItsTable()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    // FColumns holds lower-case names and the constants are not lowered, so every constant must be
    // written in lower case to match.
    QVERIFY2(FColumns.contains(table + u'.' + column),
             qPrintable(QStringLiteral("%1 has no column %2").arg(table, column)));
}

QTEST_GUILESS_MAIN(TestColumns)
#include "tst_columns.moc"
