// Export batches on a database with 10,000 invoices not yet exported, measured
// against the bare Firebird client doing the same work in the same run.
//
//   bench_export [DATABASE [SERVER-DATABASE]]   (best of 3)
//
// Without DATABASE a scale-0.1 database (tavermoss-db demo --scale 0.1) is made in a
// temporary folder first, and its newest 10,000 invoices are taken out of their
// batches so that they wait for export. SERVER-DATABASE ("host[/port]:alias", reached
// with TAVERMOSS_TEST_USER and TAVERMOSS_TEST_PASSWORD) runs every measurement a
// second time through a server. Every round puts the invoices back as they were.
//
//   - a batch of every waiting invoice made (the selection read, every row ticked,
//     each invoice stamped, count and totals) and saved through the batch data
//     module, against reading the same rows and bare prepared updates of them with
//     the batch row inserted, in one commit: target 2;
//   - writing that batch's file: the time is shown (no target).
// The last line is the verdict:
//   worst ratio R (target T): met      (or NOT met)

#include "BenchSetup.h"
#include "app/tools/DemoData.h"
#include "app/tools/ScaleData.h"
#include "data/data.h"
#include "data/schema.h"
#include "invoices/dExportBatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

using bench::Span;
using bench::Stopwatch;

constexpr double kBatchTarget = 2.0;
constexpr int kRepeats = 3;
constexpr int kWaiting = 10000;

void run(fb::Attachment &db, const QString &sql, const QVariantList &values = {})
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.execute(scope.transaction());
    scope.commit();
}

// Takes the batch made by a round out of the database again, so that the next round
// finds the same invoices waiting.
void undoBatch(fb::Attachment &db, const QString &number)
{
    run(db,
        "update invoices set i_export_batch = null, i_exported_date = null "
        "where i_export_batch = ?",
        {number});
    run(db, "delete from export_batches where eb_number = ?", {number});
}

qint64 waitingInvoices(fb::Attachment &db)
{
    return bench::singleInteger(db, "select count(*) from invoices where i_export_batch is null");
}

// Through the data module, as the screen does it: every offered invoice ticked.
QString batchThroughModule(fb::Attachment &db, qint64 &stamped)
{
    TDmExportBatch module(nullptr, db);
    module.SelectInvoicesDialog = [](ExportSelection &selection, const QString &) {
        selection.setAllTicked(true);
    };
    module.CreateBatch();
    module.SaveBatch();
    stamped = module.Batch().BatchInvoiceCount();
    return module.Batch().BatchNumber();
}

// The same with the bare client: the waiting invoices read, the batch row inserted,
// each invoice stamped with one prepared update, the totals written, one commit.
QString batchBare(fb::Attachment &db, qint64 &stamped)
{
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    fb::Statement key(db, "select gen_id(eb_id, 1) from rdb$database");
    key.openCursor(tr);
    key.fetchNext();
    const qint64 batch = key.column(0).toInt64();
    key.closeCursor();
    const QString number = QStringLiteral("PXP%1").arg(batch + 10000);
    fb::Statement insert(db, "insert into export_batches (eb_id, eb_number, eb_date, eb_user_id, "
                             "eb_exported) values (?, ?, ?, 1, 'F')");
    insert.setInt(0, batch);
    insert.setString(1, number);
    insert.setDateTime(2, QDateTime::currentDateTime());
    insert.execute(tr);

    struct Row {
        qint64 id;
        double net;
        double vat;
    };
    std::vector<Row> rows;
    fb::Statement list(db, "select i.i_id, i.i_net_total, i.i_vat_total, i.i_invoice_number, "
                           "i.i_received_date, o.o_order_number from invoices i, orders o "
                           "where i.i_order_id = o.o_id and i.i_export_batch is null");
    list.openCursor(tr);
    while (list.fetchNext()) {
        rows.push_back(
            {list.column(0).toInt64(), list.column(1).toDouble(), list.column(2).toDouble()});
        // What the selection shows is read too.
        (void)list.column(3).toText();
        (void)list.column(4).toVariant();
        (void)list.column(5).toText();
    }
    fb::Statement stamp(db, "update invoices set i_export_batch = ?, i_exported_date = ? "
                            "where i_id = ?");
    stamp.setString(0, number);
    stamp.setDateTime(1, QDateTime::currentDateTime());
    double net = 0, vat = 0;
    for (const Row &row : rows) {
        stamp.setInt(2, row.id);
        stamp.execute(tr);
        net += row.net;
        vat += row.vat;
    }
    fb::Statement totals(db, "update export_batches set eb_no_invoices = ?, eb_net_total = ?, "
                             "eb_vat_total = ? where eb_id = ?");
    totals.setInt(0, qint64(rows.size()));
    totals.setDouble(1, net);
    totals.setDouble(2, vat);
    totals.setInt(3, batch);
    totals.execute(tr);
    scope.commit();
    stamped = qint64(rows.size());
    return number;
}

void runPass(const QString &title, const bench::Connection &c, bench::Verdict &verdict)
{
    TDM dm;
    dm.DB.connect(c.where, c.user, c.password);
    dm.UserId = 1;
    fb::Attachment bare;
    bare.connect(c.where, c.user, c.password);
    std::printf("\n%s\n%-46s %10s %10s %8s %7s %9s\n", qPrintable(title), "work", "ours s",
                "bare s", "ratio", "target", "rows");
    const qint64 waiting = waitingInvoices(bare);

    Span ours = bench::kNone, plain = bench::kNone;
    qint64 stamped = 0;
    for (int round = 0; round < kRepeats; ++round) {
        Stopwatch start;
        const QString number = batchThroughModule(dm.DB, stamped);
        ours = bench::best(ours, bench::since(start));
        if (stamped != waiting)
            throw Failure(
                QStringLiteral("The batch took %1 of %2 invoices.").arg(stamped).arg(waiting));
        undoBatch(bare, number);

        start = Stopwatch();
        const QString bareNumber = batchBare(bare, stamped);
        plain = bench::best(plain, bench::since(start));
        undoBatch(bare, bareNumber);
    }
    const double ratio = ours.wall / plain.wall;
    verdict.add(ratio, kBatchTarget);
    std::printf("%-46s %10.4f %10.4f %8.2f %7.2f %9lld\n", "make and save a batch of every waiting",
                ours.wall, plain.wall, ratio, kBatchTarget, static_cast<long long>(waiting));

    // The file of a batch that holds them all.
    qint64 taken = 0;
    const QString number = batchThroughModule(dm.DB, taken);
    QTemporaryDir folder;
    const QString file = folder.filePath(number + QStringLiteral(".csv"));
    Span written = bench::kNone;
    {
        TDmExportBatch module(nullptr, dm.DB);
        fb::TransactionScope scope(bare);
        module.OpenBatch(bench::firstInteger(
            bare, scope.transaction(),
            QStringLiteral("select eb_id from export_batches where eb_number = :1"), {number}));
        for (int round = 0; round < kRepeats; ++round) {
            Stopwatch start;
            module.WriteBatchFile(file);
            written = bench::best(written, bench::since(start));
        }
    }
    std::printf("%-46s %10.4f %10s %8s %7s %9lld\n", "write the batch file", written.wall, "-", "-",
                "-", static_cast<long long>(taken));
    std::printf("  (%lld bytes)\n", static_cast<long long>(QFileInfo(file).size()));
    std::fflush(stdout);
    undoBatch(bare, number);
}

QString makeDatabase(const QTemporaryDir &folder)
{
    const QString path =
        bench::makeScaleDatabase(folder.filePath(QStringLiteral("export.fdb")), 0.1);
    fb::Attachment db;
    db.connect(path, QStringLiteral("SYSDBA"), QString());
    // The newest invoices wait for export; the older ones stay in their batches.
    run(db, QStringLiteral("update invoices set i_export_batch = null, i_exported_date = null "
                           "where i_id in (select first %1 i_id from invoices "
                           "order by i_id desc)")
                .arg(kWaiting));
    std::printf("%lld invoices waiting\n", static_cast<long long>(waitingInvoices(db)));
    return path;
}

int runAll(const QStringList &args)
{
    bench::ScratchFolder folder;
    const QString database = args.size() > 1 ? args[1] : makeDatabase(folder);
    return bench::runPasses(kBatchTarget, database, args.value(2), runPass);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runMain<QCoreApplication>(argc, argv, "bench_export", kBatchTarget, runAll);
}
