// The export batch file as an accounts program reads it: a batch of awkward invoices
// written by the export and read by hledger with the rules file the package installs.
// Every invoice must come through as one balanced transaction, and the accounts must
// end at the file's own Total row.

#include "base/CsvReader.h"
#include "base/Currency.h"
#include "invoices/dExportBatch.h"
#include "support/DmFixture.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kRules =
    QStringLiteral(TAVERMOSS_TEST_SOURCE "/../share/hledger/tavermoss-batch.rules");

QList<QStringList> csvRows(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kit::CsvReader reader(&buffer);
    QList<QStringList> rows;
    QStringList fields;
    while (reader.next(fields))
        rows << fields;
    return rows;
}

Currency money(const QString &text)
{
    return Currency::fromDouble(text.isEmpty() ? 0.0 : text.toDouble());
}

} // namespace

class TestBatchLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hledgerReadsTheBatch();

private:
    // hledger over the batch file with the rules; its standard output.
    QByteArray hledger(const QString &file, const QStringList &command);

    QString FHledger;
};

void TestBatchLedger::initTestCase()
{
    QVERIFY2(QFile::exists(kRules), qPrintable(kRules));
    FHledger = QStandardPaths::findExecutable(QStringLiteral("hledger"));
    if (FHledger.isEmpty()) {
        const char *reason =
            "SKIPPED: hledger is NOT INSTALLED, so the batch file was NOT checked in an accounts "
            "program. Install it (apt-get install hledger; scripts/install-deps --test does).";
        qWarning("%s", reason);
        QSKIP(reason);
    }
}

QByteArray TestBatchLedger::hledger(const QString &file, const QStringList &command)
{
    QProcess process;
    // hledger reads the file in the locale's encoding: the vendor codes are UTF-8.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(FHledger,
                  QStringList{QStringLiteral("-f"), file, QStringLiteral("--rules-file"), kRules} +
                      command);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("hledger %s failed (%d):\n%s", qPrintable(command.join(u' ')), process.exitCode(),
                 err.constData());
    return process.exitCode() == 0 && process.exitStatus() == QProcess::NormalExit ? out
                                                                                   : QByteArray();
}

void TestBatchLedger::hledgerReadsTheBatch()
{
    DmFixture f;
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (1, 'Ærø', :1)",
         {QStringLiteral("ÆØÅ-7")});
    exec(f, "insert into vendors (v_id, v_name, v_cfacs_code) values (2, 'Ünal', :1)",
         {QStringLiteral("Ünal Çelik")});
    exec(f, "insert into vendors (v_id, v_name) values (3, 'No Code & Co')");
    for (int order = 1; order <= 3; ++order)
        exec(f,
             "insert into orders (o_id, o_vendor_id, o_order_number, o_authorised) "
             "values (:1, :2, :3, 'T')",
             {order, order, QStringLiteral("PO1000%1").arg(order)});
    struct Invoice {
        int order;
        QString number;
        QVariant net;
        QVariant vat;
    };
    const QList<Invoice> invoices{
        {1, "INV,001", 1234.5, 216.04},
        {2, "Say \"hi\", twice", 83.325, 16.665}, // both half a penny
        {1, "VAT-4dp", 839.73, 167.946},          // VAT to four decimals
        {2, "Crédit-Ω", -20.0, -3.5},             // a credit note
        {3, "CR \"7\",b", -83.325, -16.665},      // a credit note of half pennies
        {3, "No VAT", 9.0, QVariant()},           // recorded without VAT
        {1, "Tiny", 0.0049, 0.0049},              // under half a penny
    };
    int id = 0;
    for (const Invoice &i : invoices) {
        ++id;
        exec(f,
             "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
             "i_net_total, i_vat_total, i_received_date) values (:1, :2, :3, :4, :5, :6, :7)",
             {id, i.order, i.order, i.number, i.net, i.vat,
              QDateTime(QDate(2026, 3, id), QTime(10, 0))});
    }

    TDmExportBatch dm;
    dm.SelectInvoicesDialog = [](ExportSelection &selection, const QString &) {
        for (int i = 0; i < selection.count(); ++i)
            selection.setTicked(i, true);
    };
    dm.CreateBatch();
    dm.SaveBatch();
    QTemporaryDir dir;
    const QString file = dir.filePath(dm.DefaultBatchFileName());
    dm.WriteBatchFile(file);

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = csvRows(written.readAll());
    QCOMPARE(rows.size(), invoices.size() + 2); // the header and the Total row
    const QList<QStringList> invoiceRows = rows.mid(1, invoices.size());
    const QStringList total = rows.last();
    QCOMPARE(total[1], QStringLiteral("Total"));
    QCOMPARE(total[3].toInt(), invoices.size());

    // Every invoice row is one transaction, under its invoice number, dated as the
    // invoice, with the row's amounts; and every transaction balances.
    const QList<QStringList> postings = csvRows(hledger(file, {"print", "-O", "csv"}));
    QVERIFY2(!postings.isEmpty(), "hledger print read nothing: see its message above");
    QCOMPARE(postings.first().value(0), QStringLiteral("txnidx"));
    QMap<int, QList<QStringList>> transactions;
    for (const QStringList &posting : postings.mid(1))
        transactions[posting.value(0).toInt()] << posting;
    QCOMPARE(transactions.size(), invoiceRows.size());
    // Matched by invoice number: hledger orders transactions by date.
    QMap<QString, QStringList> rowOf;
    for (const QStringList &row : invoiceRows)
        rowOf.insert(row[3], row);
    QCOMPARE(rowOf.size(), invoiceRows.size());
    QSet<QString> numbersRead;
    for (const QList<QStringList> &transaction : std::as_const(transactions)) {
        const QString number = transaction.first().value(4);
        QVERIFY2(rowOf.contains(number), qPrintable(number));
        QVERIFY2(!numbersRead.contains(number), qPrintable(number));
        numbersRead.insert(number);
        const QStringList &row = rowOf[number];
        QCOMPARE(transaction.first().value(1), row[4]);
        QCOMPARE(transaction.size(), 3);
        Currency sum;
        QMap<QString, Currency> byAccount;
        for (const QStringList &posting : transaction) {
            sum += money(posting.value(8));
            byAccount[posting.value(7).section(u':', 0, 1)] += money(posting.value(8));
        }
        QVERIFY2(sum == Currency(), qPrintable(row.join(u',')));
        QCOMPARE(byAccount.value("expenses:purchases"), money(row[5]));
        QCOMPARE(byAccount.value("assets:vat"), money(row[6]));
        QCOMPARE(byAccount.value("liabilities:creditors"), -(money(row[5]) + money(row[6])));
        if (!row[7].isEmpty())
            QCOMPARE(byAccount.value("liabilities:creditors"), -money(row[7]));
    }
    // The vendors' codes name their accounts, letters as written.
    QStringList accounts;
    for (const QStringList &posting : postings.mid(1))
        accounts << posting.value(7);
    QVERIFY2(accounts.contains(QStringLiteral("liabilities:creditors:ÆØÅ-7")),
             qPrintable(accounts.join(u'\n')));
    QVERIFY2(accounts.contains(QStringLiteral("liabilities:creditors:Ünal Çelik")),
             qPrintable(accounts.join(u'\n')));

    // The balances are the file's Total row: net, VAT, and the gross owed.
    const QList<QStringList> balances =
        csvRows(hledger(file, {"balance", "-O", "csv", "--no-total", "--depth", "2"}));
    QVERIFY2(!balances.isEmpty(), "hledger balance read nothing: see its message above");
    QMap<QString, Currency> balance;
    for (const QStringList &line : balances.mid(1))
        balance[line.value(0)] = money(line.value(1));
    QCOMPARE(balance.value("expenses:purchases"), money(total[5]));
    QCOMPARE(balance.value("assets:vat"), money(total[6]));
    QCOMPARE(balance.value("liabilities:creditors"), -money(total[7]));
    QCOMPARE(money(total[5]) + money(total[6]), money(total[7]));
}

QTEST_GUILESS_MAIN(TestBatchLedger)
#include "tst_batchledger.moc"
