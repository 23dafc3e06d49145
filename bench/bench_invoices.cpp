// The invoice screens and searches on a database of an organisation's five busy years
// (tavermoss-db demo --scale 1: 100,000 invoices, about 500,000 invoice lines),
// measured against the bare Firebird client doing the same work in the same run.
//
//   bench_invoices [DATABASE [SERVER-DATABASE]]   (best of 3)
//
// Without DATABASE a scale-1 database is made in a temporary folder first (minutes).
// SERVER-DATABASE ("host[/port]:alias", reached with TAVERMOSS_TEST_USER and
// TAVERMOSS_TEST_PASSWORD) runs every measurement a second time through a server.
// Invoices saved by the last measurement stay in the database.
//
//   - opening the invoice entry and the invoice search screens against the bare
//     queries of the same rows, target 1.5;
//   - every filter of the invoice search filled into the result list (and finding
//     one invoice by number) against the bare fetch of the same rows, target 1.5;
//   - importing an order of 500 lines into a new invoice and saving it with the
//     order's flags, against bare prepared inserts of the same rows, target 2.
// The last line is the verdict over every ratio:
//   worst ratio R (target T): met      (or NOT met)

#include "BenchSetup.h"
#include "app/tools/DemoData.h"
#include "app/tools/ScaleData.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "data/schema.h"
#include "fb/Blob.h"
#include "invoices/dInvoice.h"
#include "invoices/fInvoice.h"
#include "invoices/fSearchInvoice.h"
#include "kit/ColumnListBox.h"
#include "kit/ListFillers.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::bareFetch;
using bench::bind;
using bench::Connection;
using bench::firstInteger;
using bench::firstText;
using bench::id;
using bench::Span;
using bench::Stopwatch;
using Table = bench::ComparisonTable;

constexpr double kScreenTarget = 1.5;
constexpr double kSaveTarget = 2.0;
constexpr int kRepeats = 3;
constexpr int kImportedLines = 500;

// Every measurement in this file goes through here, so each Span is the best of kRepeats runs of
// the same work.
Span bestOf(const std::function<void()> &work)
{
    return bench::bestOf(kRepeats, work);
}

// One search filter. ours produces the rows through the invoice module, while sql and values are
// the bare query for the same rows, with values bound in order to :1, :2 and so on.
struct SearchList {
    const char *name;
    std::function<TPList(TDmInvoice &)> ours;
    QString sql;
    QVariantList values;
};

// The vendor and job code come from the newest invoice and the newest coded line, so those filters
// match rows that exist. The date range runs from midnight 90 days ago to midnight tomorrow, which
// takes in the whole of today.
std::vector<SearchList> searchLists(fb::Attachment &db, fb::Transaction &tr)
{
    const QDate today = QDate::currentDate();
    const QDateTime from(today.addDays(-90), QTime(0, 0));
    const QDateTime to(today.addDays(1), QTime(0, 0));
    const qint64 vendor =
        firstInteger(db, tr, "select first 1 i_vendor_id from invoices order by i_id desc");
    const qint64 job = firstInteger(db, tr,
                                    "select first 1 il_job_code_id from invoice_lines "
                                    "where il_job_code_id is not null order by il_id desc");
    return {
        {"all invoices",
         [](TDmInvoice &dm) { return dm.InvoiceList(); },
         "select i_id, i_invoice_number from invoices order by i_invoice_number",
         {}},
        {"date range (90 days)",
         [=](TDmInvoice &dm) { return dm.InvoiceListByDate(from, to); },
         "select i_id, i_invoice_number from invoices where i_received_date between :1 and :2 "
         "order by i_invoice_number",
         {from, to}},
        {"vendor",
         [=](TDmInvoice &dm) { return dm.InvoiceListByVendor(vendor); },
         "select i_id, i_invoice_number from invoices where i_vendor_id = :1 "
         "order by i_invoice_number",
         {id(vendor)}},
        {"job code",
         [=](TDmInvoice &dm) {
             // This filter fills a list passed in instead of returning one, so the lambda wraps it
             // to give the same shape as the others.
             TPList list;
             dm.InvoiceListByJobCode(list, job);
             return list;
         },
         "select distinct i.i_id, i_invoice_number from invoices i, invoice_lines il "
         "where i.i_id = il.il_invoice_id and   il.il_job_code_id = :1",
         {id(job)}},
    };
}

// An authorised order of 500 lines to import; returns its id.
qint64 makeLargeOrder(fb::Attachment &db)
{
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    // The id is taken from the generator first, so it can be bound into the order insert and
    // returned.
    const qint64 order = firstInteger(db, tr, "select gen_id(o_id, 1) from dual");
    const qint64 vendor = firstInteger(db, tr, "select first 1 v_id from vendors order by v_id");
    // Coded lines, so that the import passes the line checks whatever the switches say.
    const qint64 account =
        firstInteger(db, tr, "select first 1 ac_id from account_codes order by ac_id");
    const qint64 job = firstInteger(db, tr, "select first 1 jc_id from job_codes order by jc_id");
    fb::Statement insertOrder(
        db, "insert into orders (o_id, o_vendor_id, o_order_number, o_authorised, o_invoiced, "
            "o_partial, o_printed, o_user_id, o_date, o_order_date) "
            "values (:1, :2, :3, 'T', 'F', 'F', 'T', 1, current_timestamp, current_timestamp)");
    // The order number is BENCH- followed by the order id, so every run's order has its own
    // number.
    bind(insertOrder, {id(order), id(vendor), QStringLiteral("BENCH-%1").arg(order)});
    insertOrder.execute(tr);
    // :4 is bound twice and the quantity is fixed at 1, so ol_price equals the unit price. :5 and
    // :6 also appear twice: once as the ids and once to look up the code texts stored in ol_hold
    // and ol_hold2.
    fb::Statement insertLine(
        db, "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, "
            "ol_unit_price, ol_quantity, ol_price, ol_account_code_id, ol_job_code_id, "
            "ol_hold, ol_hold2) "
            "values (gen_id(ol_id, 1), :1, :2, :3, :4, 1, :4, :5, :6, "
            "(select ac_code from account_codes where ac_id = :5), "
            "(select jc_code from job_codes where jc_id = :6))");
    for (int l = 0; l < kImportedLines; ++l) {
        bind(insertLine, {id(order), QStringLiteral("Bench item %1").arg(l),
                          QStringLiteral("BN-%1").arg(l), 1.25 + l, id(account), id(job)});
        insertLine.execute(tr);
    }
    // The order total is the sum of its line prices, worked out by the database after all lines
    // exist. For 500 lines that is 500 × 1.25 + (0 + … + 499) = 625 + 124750 = 125375.
    fb::Statement total(db, "update orders o set o.o_total_amt = (select sum(ol_price) from "
                            "order_lines where ol_order_id = o.o_id) where o.o_id = :1");
    bind(total, {id(order)});
    total.execute(tr);
    scope.commit();
    return order;
}

// The import as the entry screen does it: a new invoice for the order, its lines
// copied in, the totals, and the save with the order's flags in one commit.
void importThroughObjects(TDM &dm, qint64 order, int round)
{
    // A fresh module for each round, so every import starts with no invoice loaded.
    TDmInvoice module;
    // The close-order question is answered by this fixed reply, so no dialog waits for a person
    // during the timed work.
    module.CloseOrderDialog = [](const TCloseQuestion &) {
        return TCloseAnswer{true, false, true};
    };
    module.StartNewInvoice();
    module.Invoice().SetInvoiceNumber(QStringLiteral("BENCH-OURS-%1").arg(round));
    module.SetInvoiceOrder(order);
    // Either step failing aborts the whole benchmark instead of timing an import that did not
    // happen.
    if (!module.CopyOrderLines(order) || !module.CloseOrderAndSave(true))
        throw Failure(QStringLiteral("The import of the benchmark's order failed."));
    // The save runs in the module's transaction. Committing it here keeps the commit inside the
    // timed work, as the bare path's commit is.
    dm.CommitWork(module.TMain);
}

// The same rows with bare prepared inserts and the same sums, in one commit.
void importBare(fb::Attachment &db, qint64 order, int round)
{
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    // The invoice id is drawn from the generator before the insert so the lines and the totals
    // update can refer to it.
    const qint64 invoice = firstInteger(db, tr, "select gen_id(i_id, 1) from dual");
    // Every copied line gets the rate with code SR, and 'SR' is also written into il_hold3.
    const qint64 vatRate = firstInteger(db, tr, "select vr_id from vat_rate where vr_code = 'SR'");
    const qint64 vendor = firstInteger(
        db, tr, QStringLiteral("select o_vendor_id from orders where o_id = %1").arg(order));
    fb::Statement insertInvoice(
        db, "insert into invoices (i_id, i_order_id, i_vendor_id, i_date, i_invoice_number, "
            "i_received_date, i_user_id) values (:1, :2, :3, :4, :5, :4, 1)");
    const QDateTime now = QDateTime::currentDateTime();
    bind(insertInvoice,
         {id(invoice), id(order), id(vendor), now, QStringLiteral("BENCH-BARE-%1").arg(round)});
    insertInvoice.execute(tr);
    // The bare path reads back the order's lines rather than reusing the values that made them,
    // just as the object path copies from the database.
    fb::Statement lines(db, "select ol_item_desc, ol_item_code, ol_price, ol_hold, ol_hold2, "
                            "ol_account_code_id, ol_job_code_id "
                            "from order_lines where ol_order_id = :1");
    bind(lines, {id(order)});
    fb::Statement insertLine(
        db, "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_desc, "
            "il_item_code, il_amount, il_date, il_hold, il_hold2, il_hold3, il_account_code_id, "
            "il_job_code_id, il_user_id) "
            "values (gen_id(il_id, 1), :1, :2, :3, :4, :5, :6, 'SR', :7, :8, :9, :10, 1)");
    // All lines are gathered into memory first, so each insert runs only after the cursor is
    // closed.
    lines.openCursor(tr);
    struct Line {
        QVariant desc, code, price, hold, hold2, account, job;
    };
    std::vector<Line> copied;
    while (lines.fetchNext()) {
        const fb::RawValue desc = lines.column(0);
        // The description comes back as a blob id, so its contents are read separately and decoded
        // as UTF-8. A null description stays a null QVariant.
        const QVariant text = desc.null ? QVariant()
                                        : QVariant(QString::fromUtf8(fb::readBlob(
                                              db, tr, desc.toVariant().value<fb::BlobId>())));
        copied.push_back({text, lines.column(1).toVariant(), lines.column(2).toVariant(),
                          lines.column(3).toVariant(), lines.column(4).toVariant(),
                          lines.column(5).toVariant(), lines.column(6).toVariant()});
    }
    lines.closeCursor();
    for (const Line &l : copied) {
        bind(insertLine, {id(invoice), id(vatRate), l.desc, l.code, l.price, now, l.hold, l.hold2,
                          l.account, l.job});
        insertLine.execute(tr);
    }
    // :1 is used three times. The net total is the sum of line amounts, and the VAT total sums
    // each amount times the rate joined through il_vate_rate_id.
    fb::Statement totals(db, "update invoices set i_net_total = (select sum(il_amount) from "
                             "invoice_lines where il_invoice_id = :1), i_vat_total = (select "
                             "sum(il.il_amount * vr.vr_rate) from invoice_lines il, vat_rate vr "
                             "where il.il_invoice_id = :1 and il.il_vate_rate_id = vr.vr_id) "
                             "where i_id = :1");
    bind(totals, {id(invoice)});
    totals.execute(tr);
    // The order is marked invoiced and partial with this run's timestamp, in the same transaction
    // as the invoice.
    fb::Statement flags(db, "update orders set o_invoiced = 'T', o_partial = 'T', "
                            "o_date_invoice = :1 where o_id = :2");
    bind(flags, {now, id(order)});
    flags.execute(tr);
    scope.commit();
}

// Runs every measurement against one connection and adds one row per measurement to the table. It
// is called once for each connection being measured.
void runPass(const QString &title, const Connection &c, Table &table)
{
    // Two separate connections: dm for the screens and modules, bare for the plain client queries.
    TDM dm;
    dm.DB.connect(c.where, c.user, c.password);
    // User 1 matches the user id that the bare inserts write.
    dm.UserId = 1;
    // The coding flags must be loaded before the bare timings, because UseAccCode and UseJobCode
    // decide which code lists those timings fetch.
    dm.LoadCodingFlags();
    fb::Attachment bare;
    bare.connect(c.where, c.user, c.password);
    table.header(title);
    const QString open = QStringLiteral(
        "select o_id, o_order_number, o_total_amt from   orders where  (o_invoiced <> :1 or    "
        "(o_invoiced = :1 and o_partial = :1)) and   o_authorised = :1");

    {
        fb::TransactionScope scope(bare);
        qint64 rows = 0;
        // Each repeat builds the screen, closes it and deletes it, so the time covers construction
        // with its own queries as well as teardown.
        const Span ours = bestOf([] {
            auto *screen = new TFmInvoice(nullptr);
            screen->FormClose();
            delete screen;
        });
        const Span plain = bestOf([&] {
            fb::Transaction &tr = scope.transaction();
            // rows is reset at the first fetch of each repeat, so it ends as one repeat's row
            // count, not the total over all repeats.
            rows = bareFetch(bare, tr, "select s_name, s_param from setup");
            rows += bareFetch(bare, tr, "select vr_id, vr_code from vat_rate order by vr_code");
            rows += bareFetch(bare, tr, open, {QStringLiteral("T")});
            // The code lists are fetched only when the matching coding flag is set.
            if (dm.UseAccCode)
                rows += bareFetch(bare, tr,
                                  "select ac_id, ac_code from account_codes order by ac_code");
            if (dm.UseJobCode)
                rows +=
                    bareFetch(bare, tr, "select jc_id, jc_code from job_codes order by jc_code");
        });
        table.row("invoice entry screen opens", ours, plain, kScreenTarget, rows);
    }

    {
        fb::TransactionScope scope(bare);
        qint64 rows = 0;
        const Span ours = bestOf([] {
            auto *screen = new TFmSearchInvoice(nullptr);
            screen->FormClose();
            delete screen;
        });
        const Span plain = bestOf([&] {
            fb::Transaction &tr = scope.transaction();
            rows = bareFetch(bare, tr, "select s_name, s_param from setup");
            // The search screen's extra and larger lists make its bare side differ from the entry
            // screen's.
            rows += bareFetch(bare, tr, "select * from invoices where i_id = -1");
            rows += bareFetch(bare, tr, "select v_id, v_name from vendors order by v_name");
            rows += bareFetch(bare, tr,
                              "select jc_id, jc_code, jc_desc from job_codes order by jc_code");
            rows += bareFetch(bare, tr, "select vr_id, vr_code from vat_rate order by vr_code");
            if (dm.UseAccCode)
                rows += bareFetch(bare, tr,
                                  "select ac_id, ac_code from account_codes order by ac_code");
            if (dm.UseJobCode)
                rows +=
                    bareFetch(bare, tr, "select jc_id, jc_code from job_codes order by jc_code");
        });
        table.row("invoice search screen opens", ours, plain, kScreenTarget, rows);
    }

    {
        fb::TransactionScope scope(bare);
        TDmInvoice module;
        kit::TColumnListBox listBox;
        // The module and list box are created once outside the timing and reused for every filter,
        // so construction is not counted.
        for (const SearchList &list : searchLists(bare, scope.transaction())) {
            // This untimed fetch gives the row count that decides how often the work is repeated.
            qint64 rows = bareFetch(bare, scope.transaction(), list.sql, list.values);
            // A short list takes well under a millisecond: it is timed twenty times over,
            // so that the clock and the machine's other work do not decide the ratio.
            const int times = rows < 5000 ? 20 : 1;
            const Span ours = bestOf([&] {
                for (int i = 0; i < times; ++i) {
                    // Our side includes filling the list box as well as fetching, while the bare
                    // side only fetches.
                    const TPList items = list.ours(module);
                    kit::FillListBox(&listBox, items);
                }
            });
            const Span plain = bestOf([&] {
                for (int i = 0; i < times; ++i)
                    rows = bareFetch(bare, scope.transaction(), list.sql, list.values);
            });
            table.row(QStringLiteral("search: %1").arg(QLatin1String(list.name)), ours, plain,
                      kScreenTarget, rows);
        }
        // The newest invoice's number is looked up once, outside the timing.
        const QString number = firstText(bare, scope.transaction(),
                                         "select first 1 i_invoice_number from invoices "
                                         "order by i_id desc");
        qint64 rows = 0;
        const Span ours = bestOf([&] {
            // A missing invoice throws, so the row cannot report a time for a search that found
            // nothing.
            if (!module.FindInvoice(number))
                throw Failure(QStringLiteral("Invoice %1 not found.").arg(number));
            // All lines are fetched, so the object side pulls the same line rows that the bare
            // side reads in full.
            module.Invoice().Lines().Data()->FetchAll();
        });
        const Span plain = bestOf([&] {
            fb::Transaction &tr = scope.transaction();
            // The bare side first finds the id by number, then fetches the invoice row and its
            // lines joined to their codes and rate.
            const qint64 found = firstInteger(
                bare, tr,
                QStringLiteral("select i_id from invoices where i_invoice_number = '%1'")
                    .arg(number));
            rows = bareFetch(bare, tr, "select * from invoices where i_id = :1", {id(found)});
            rows += bareFetch(bare, tr,
                              "select il.*, jc.jc_code, ac.ac_code, vr.vr_code, vr.vr_rate from "
                              "invoice_lines il inner join vat_rate vr on (il.il_vate_rate_id = "
                              "vr.vr_id) left outer join account_codes ac on "
                              "(il.il_account_code_id = ac.ac_id) left outer join job_codes jc "
                              "on (il.il_job_code_id = jc.jc_id) where il.il_invoice_id = :1",
                              {id(found)});
        });
        table.row("search: one invoice by number", ours, plain, kScreenTarget, rows);
    }

    {
        // One order serves all six imports of this block, three through the objects and three
        // bare.
        const qint64 order = makeLargeOrder(bare);
        // Numbers unique among earlier runs' invoices of the same vendor.
        int round = int(QDateTime::currentSecsSinceEpoch() % 100000) * 10;
        const Span ours = bestOf([&] { importThroughObjects(dm, order, ++round); });
        const Span plain = bestOf([&] { importBare(bare, order, ++round); });
        // The row count is the imported lines plus the invoice row and the order row that the save
        // writes.
        table.row(QStringLiteral("import an order of %1 lines, save").arg(kImportedLines), ours,
                  plain, kSaveTarget, kImportedLines + 2);
    }
}

int run(const QStringList &args)
{
    // Hands runPass and the screen target to the shared scale-database comparison.
    return bench::compareOnScaleDatabase(args, kScreenTarget, {46, "bare s", false}, runPass);
}

} // namespace

int main(int argc, char **argv)
{
    // A QApplication is needed because the measurements build real screens.
    return bench::runMain<QApplication>(argc, argv, "bench_invoices", kScreenTarget, run);
}
