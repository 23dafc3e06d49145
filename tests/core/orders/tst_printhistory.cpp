// The print history of orders: copies numbered from the original, a copy that was not
// made left out, and two workstations printing the same order at the same moment.

#include "fb/Transaction.h"
#include "orders/PrintHistory.h"
#include "support/TestDatabase.h"
#include "support/Workstations.h"

#include <QTest>
#include <QThread>
#include <thread>

namespace {

bool onServer()
{
    return currentDatabasePlace() == DatabasePlace::Server;
}

std::vector<TPrintHistoryEntry> historyOf(fb::Attachment &db, qint64 orderId)
{
    fb::TransactionScope scope(db);
    return PrintHistory(db, scope.transaction(), orderId);
}

QList<int> copiesOf(fb::Attachment &db, qint64 orderId)
{
    QList<int> copies;
    for (const TPrintHistoryEntry &e : historyOf(db, orderId))
        copies << e.Copy;
    return copies;
}

} // namespace

class TestPrintHistory : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void copiesAreNumberedPerOrder();
    void copyNotMadeIsNotRecorded();
    void twoWorkstationsAtOnce_data();
    void twoWorkstationsAtOnce();
};

void TestPrintHistory::copiesAreNumberedPerOrder()
{
    Workstations w(onServer());
    w.otherRuns("insert into orders (o_id, o_order_number) values (1, 'PO-1')");
    w.otherRuns("insert into orders (o_id, o_order_number) values (2, 'PO-2')");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto print = [&](qint64 order, PrintKind kind, const QString &where) {
        TPrintRecord copy(w.dm->DB, order, 1, kind, where);
        copy.Commit();
        return copy.Copy();
    };
    QCOMPARE(print(1, PrintKind::Printer, "Office Laser"), 1);
    QCOMPARE(print(1, PrintKind::Pdf, "/home/ann/PO-1.pdf"), 2);
    QCOMPARE(print(2, PrintKind::Printer, "Office Laser"), 1); // each order counts its own
    QCOMPARE(print(1, PrintKind::Printer, "Stores"), 3);

    const std::vector<TPrintHistoryEntry> history = historyOf(w.other, 1);
    QCOMPARE(history.size(), size_t(3));
    QCOMPARE(history[0].Copy, 1);
    QCOMPARE(history[0].How, QString("Printer"));
    QCOMPARE(history[0].Where, QString("Office Laser"));
    QCOMPARE(history[0].UserId, 1);
    QCOMPARE(history[0].UserName, QString("Super User"));
    QVERIFY(history[0].When >= before);
    QVERIFY(history[0].When <= QDateTime::currentDateTime());
    QCOMPARE(history[1].How, QString("PDF"));
    QCOMPARE(history[1].Where, QString("/home/ann/PO-1.pdf"));
    QCOMPARE(history[2].Where, QString("Stores"));
    QCOMPARE(copiesOf(w.other, 2), QList<int>{1});
}

void TestPrintHistory::copyNotMadeIsNotRecorded()
{
    Workstations w(onServer());
    w.otherRuns("insert into orders (o_id, o_order_number) values (1, 'PO-1')");
    {
        TPrintRecord copy(w.dm->DB, 1, 1, PrintKind::Printer, "Office Laser");
        QCOMPARE(copy.Copy(), 1);
        // The printer failed: the copy ends without being committed.
    }
    QCOMPARE(copiesOf(w.other, 1), QList<int>{});
    // The number is free again: the copy the vendor gets first is still the original.
    TPrintRecord copy(w.dm->DB, 1, 1, PrintKind::Printer, "Office Laser");
    QCOMPARE(copy.Copy(), 1);
    copy.Commit();
    QCOMPARE(copiesOf(w.other, 1), QList<int>{1});
}

void TestPrintHistory::twoWorkstationsAtOnce_data()
{
    QTest::addColumn<bool>("firstMade");
    QTest::addColumn<int>("secondCopy");
    QTest::newRow("first copy made") << true << 3;
    QTest::newRow("first copy failed") << false << 2;
}

// This workstation has drawn copy 2 and is printing it when the other starts printing
// the same order: the other reads copy 1 as the last, waits on the key this one holds,
// and draws again once this one ends.
void TestPrintHistory::twoWorkstationsAtOnce()
{
    QFETCH(bool, firstMade);
    QFETCH(int, secondCopy);
    Workstations w(onServer());
    w.otherRuns("insert into orders (o_id, o_order_number) values (1, 'PO-1')");
    {
        TPrintRecord original(w.dm->DB, 1, 1, PrintKind::Printer, "Office Laser");
        original.Commit();
    }
    auto first = std::make_unique<TPrintRecord>(w.dm->DB, 1, 1, PrintKind::Printer, "Office");
    QCOMPARE(first->Copy(), 2);

    int otherCopy = 0;
    QString otherFailure;
    std::thread other([&] {
        try {
            TPrintRecord copy(w.other, 1, 1, PrintKind::Pdf, "/tmp/other.pdf");
            otherCopy = copy.Copy();
            copy.Commit();
        } catch (const Failure &e) {
            otherFailure = e.message();
        }
    });
    // The other workstation is left time to read the last copy and meet this one's key.
    QThread::msleep(500);
    QCOMPARE(otherCopy, 0);
    if (firstMade)
        first->Commit();
    first.reset();
    other.join();
    QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
    QCOMPARE(otherCopy, secondCopy);
    QCOMPARE(copiesOf(w.other, 1), firstMade ? (QList<int>{1, 2, 3}) : (QList<int>{1, 2}));
}

QTEST_GUILESS_MAIN(TestPrintHistory)
#include "tst_printhistory.moc"
