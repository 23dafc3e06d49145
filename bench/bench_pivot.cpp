// The invoice summary pivot on 1,000,000 invoice lines that fall into 50,000 groups of
// vendor, job code, account code and VAT code, measured against the grouped query alone
// in the same run.
//
//   bench_pivot [DATABASE | --keep PATH] [SERVER-DATABASE]   (best of 3)
//
// Without DATABASE a database with the demo data and the benchmark's invoices is made in
// a temporary folder first (a minute or two); --keep PATH makes it at PATH and keeps it.
// A DATABASE given must hold those invoices (one an earlier --keep made). SERVER-DATABASE
// ("host[/port]:alias", reached with TAVERMOSS_TEST_USER and TAVERMOSS_TEST_PASSWORD)
// runs every measurement a second time through a server.
//
//   - opening the "Invoice Summary Query" screen (the query read into the cube and the
//     cross-tab painted) against the grouped query fetched by the bare client, target 1.5;
//   - moving a dimension between rows, columns and inactive and painting the cross-tab
//     again, against the same query, target 0.1;
//   - the cube's memory against the number of groups (no target).
// The last line is the verdict over every ratio:
//   worst ratio R (target T): met      (or NOT met)

#include "BenchSetup.h"
#include "app/tools/DemoData.h"
#include "data/data.h"
#include "data/schema.h"
#include "invoices/dInvoiceRep.h"
#include "invoices/fInvoiceRep.h"
#include "kit/PivotBar.h"
#include "kit/PivotGrid.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::bind;
using bench::Connection;
using bench::id;
using bench::Span;
using bench::Stopwatch;
using Table = bench::ComparisonTable;

constexpr double kOpenTarget = 1.5;
constexpr double kMoveTarget = 0.1;
constexpr int kRepeats = 3;

// The benchmark's invoices: every vendor has invoices of ten lines, and the lines of a
// vendor fall into fifty combinations of job code, account code and VAT code (one job
// and one account code in ten are missing), so 1,000 vendors give 50,000 groups.
constexpr qint64 kVendors = 1000;
constexpr qint64 kInvoices = 100000;
constexpr qint64 kLinesPerInvoice = 10;
constexpr qint64 kInvoiceBlock = 5000;

Span bestOf(const std::function<void()> &work)
{
    return bench::bestOf(kRepeats, work);
}

// Draws count keys from a generator; the first of them.
qint64 reserve(fb::Attachment &db, const char *generator, qint64 count)
{
    return bench::singleInteger(db, QStringLiteral("select gen_id(%1, %2) from dual")
                                        .arg(QLatin1String(generator))
                                        .arg(count)) -
           count + 1;
}

void execute(fb::Attachment &db, const QString &sql, const QVariantList &values)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    bind(s, values);
    s.execute(scope.transaction());
    scope.commit();
}

// Inside the block the server wants a colon before each variable; ": name" with a blank,
// because ":name" would be read as a parameter.
const QString kInvoiceBlockSql = QStringLiteral(R"(
execute block (first_invoice bigint = :1, invoices bigint = :2, first_vendor bigint = :3,
               vendors bigint = :4, first_job bigint = :5, first_account bigint = :6,
               sr bigint = :7, zr bigint = :8)
as
  declare k bigint;
  declare j bigint;
  declare c bigint;
  declare invoice_id bigint;
begin
  k = : first_invoice;
  while (k < : first_invoice + : invoices) do
  begin
    invoice_id = gen_id(i_id, 1);
    insert into invoices (i_id, i_vendor_id, i_invoice_number, i_user_id)
    values (: invoice_id, : first_vendor + mod(: k, : vendors), 'PIV-' || : k, 1);
    j = 0;
    while (j < 10) do
    begin
      c = mod((: k / : vendors) * 3 + : j * 7, 50);
      insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_job_code_id,
                                 il_account_code_id, il_amount, il_user_id)
      values (gen_id(il_id, 1), : invoice_id, iif(mod(: c / 5, 2) = 0, : sr, : zr),
              iif(mod(: c, 10) = 9, null, : first_job + mod(: c, 10)),
              iif(: c / 10 = 4, null, : first_account + : c / 10),
              (mod(: k * 13 + : j * 101, 10000) + 100) / 100.0, 1);
      j = j + 1;
    end
    k = k + 1;
  end
end)");

void fillInvoices(fb::Attachment &db)
{
    const qint64 vendor = reserve(db, "v_id", kVendors);
    for (qint64 v = 0; v < kVendors; v += 500)
        execute(db, QStringLiteral(R"(
execute block (first bigint = :1, n bigint = :2, base bigint = :3) as
  declare i bigint = 0;
begin
  while (i < : n) do
  begin
    insert into vendors (v_id, v_name) values (: first + : i, 'Pivot Vendor ' || (: base + : i));
    i = i + 1;
  end
end)"),
                {id(vendor + v), id(500), id(10000 + v)});
    const qint64 job = reserve(db, "jc_id", 9);
    const qint64 account = reserve(db, "ac_id", 4);
    for (int i = 0; i < 9; ++i)
        execute(db, QStringLiteral("insert into job_codes (jc_id, jc_code) values (:1, :2)"),
                {id(job + i), QStringLiteral("PJ%1").arg(i)});
    for (int i = 0; i < 4; ++i)
        execute(db, QStringLiteral("insert into account_codes (ac_id, ac_code) values (:1, :2)"),
                {id(account + i), QStringLiteral("PA%1").arg(i)});
    const qint64 vat = reserve(db, "vr_id", 2);
    execute(db,
            QStringLiteral("insert into vat_rate (vr_id, vr_code, vr_rate) values (:1, :2, :3)"),
            {id(vat), QStringLiteral("PIV-SR"), 0.2});
    execute(db,
            QStringLiteral("insert into vat_rate (vr_id, vr_code, vr_rate) values (:1, :2, :3)"),
            {id(vat + 1), QStringLiteral("PIV-ZR"), 0.0});
    for (qint64 k = 0; k < kInvoices; k += kInvoiceBlock)
        execute(db, kInvoiceBlockSql,
                {id(k), id(kInvoiceBlock), id(vendor), id(kVendors), id(job), id(account), id(vat),
                 id(vat + 1)});
}

QString makeDatabase(const QString &path)
{
    return bench::makeDatabase(
        path, QStringLiteral("a database of %1 invoice lines").arg(kInvoices * kLinesPerInvoice),
        fillInvoices);
}

// Where the bare client's converted numbers go, so that the conversion is not left out.
volatile double gSink = 0;

// The grouped query as the bare client shows it: every row fetched, every value converted.
qint64 bareQuery(fb::Attachment &db)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, TDmInvoiceRep::SummarySql);
    s.openCursor(scope.transaction());
    qint64 rows = 0;
    std::vector<QString> texts;
    while (s.fetchNext()) {
        for (int c = 0; c < 4; ++c)
            texts.push_back(s.column(c).toText());
        gSink = gSink + s.column(4).toDouble() + double(s.column(5).toInt64()) +
                double(s.column(6).toInt64());
        texts.clear();
        ++rows;
    }
    return rows;
}

// Paints the screen as the user would first see it.
void paint(QWidget *widget)
{
    const QPixmap shown = widget->grab();
    if (shown.isNull())
        throw Failure(QStringLiteral("The screen could not be painted."));
}

void memoryTable(fb::Attachment &db)
{
    // The query's rows once, then cubes over the first n of them.
    std::vector<std::pair<QVariantList, QVariantList>> rows;
    {
        fb::TransactionScope scope(db);
        fb::Statement s(db, TDmInvoiceRep::SummarySql);
        s.openCursor(scope.transaction());
        auto text = [&s](int c) {
            return s.column(c).null ? QVariant() : QVariant(s.column(c).toText());
        };
        while (s.fetchNext())
            rows.push_back(
                {{text(0), text(1), text(2), text(3)},
                 {s.column(4).toDouble(), id(s.column(5).toInt64()), id(s.column(6).toInt64())}});
    }
    std::printf("\n%-12s %14s %14s %14s\n", "groups", "cube bytes", "bytes/group", "rows shown");
    for (size_t n : {rows.size() / 8, rows.size() / 4, rows.size() / 2, rows.size()}) {
        kit::PivotCube cube;
        TDmInvoiceRep::DefineCube(cube);
        for (size_t i = 0; i < n; ++i)
            cube.addRow(rows[i].first, rows[i].second);
        cube.arrange({TDmInvoiceRep::dVendor, TDmInvoiceRep::dJobCode}, {TDmInvoiceRep::dVatRate});
        const size_t shownRows = cube.entries(kit::PivotCube::Axis::Rows).size();
        const size_t bytes = cube.memoryBytes();
        std::printf("%-12d %14zu %14.0f %14zu\n", cube.groupCount(), bytes,
                    double(bytes) / std::max(1, cube.groupCount()), shownRows);
    }
    std::fflush(stdout);
}

void runPass(const QString &title, const Connection &c, Table &table)
{
    TDM dm;
    dm.DB.connect(c.where, c.user, c.password);
    dm.UserId = 1;
    fb::Attachment bare;
    bare.connect(c.where, c.user, c.password);
    table.header(title);

    qint64 rows = 0;
    const Span query = bestOf([&] { rows = bareQuery(bare); });
    if (rows < 1000)
        throw Failure(QStringLiteral("The database holds only %1 groups of invoice lines: "
                                     "give one this benchmark made.")
                          .arg(rows));
    const Span open = bestOf([] {
        auto *screen = new TFmInvoiceRep(nullptr);
        screen->resize(1200, 800);
        screen->OpenSummary();
        paint(screen);
        screen->FormClose();
        delete screen;
    });
    table.row(QStringLiteral("screen opens (query, cube, first paint)"), open, query, kOpenTarget,
              rows);

    auto *screen = new TFmInvoiceRep(nullptr);
    screen->resize(1200, 800);
    screen->OpenSummary();
    paint(screen);
    kit::TPivotBar *bar = screen->pbSummary;
    using Dm = TDmInvoiceRep;
    // Each move followed by the painted cross-tab; the last one returns to the start.
    const struct {
        const char *what;
        int dimension;
        kit::TPivotBar::Zone zone;
        int position;
    } moves[] = {
        {"job code onto the rows", Dm::dJobCode, kit::TPivotBar::Rows, 1},
        {"vendor onto the columns", Dm::dVendor, kit::TPivotBar::Columns, 0},
        {"account code onto the rows", Dm::dAccountCode, kit::TPivotBar::Rows, 0},
        {"job code back to inactive", Dm::dJobCode, kit::TPivotBar::Inactive, 0},
    };
    Span worst{0, 0};
    for (const auto &move : moves) {
        bar->moveDimension(move.dimension, move.zone, move.position);
        paint(screen->gSummary);
        // The move made again from the arrangement at start, best of three.
        const std::vector<int> rowsAfter = screen->DecisionCube.rowDimensions();
        const std::vector<int> columnsAfter = screen->DecisionCube.columnDimensions();
        Span best = bench::kNone;
        for (int i = 0; i < kRepeats; ++i) {
            screen->DecisionCube.arrange({Dm::dVendor}, {Dm::dVatRate});
            screen->gSummary->refresh();
            screen->gSummary->model()->rowCount();
            Stopwatch start;
            screen->DecisionCube.arrange(rowsAfter, columnsAfter);
            screen->gSummary->refresh();
            paint(screen->gSummary);
            best = bench::best(best, bench::since(start));
        }
        const qint64 shown = screen->gSummary->model()->rowCount();
        table.row(QStringLiteral("move %1, repaint").arg(QLatin1String(move.what)), best, query,
                  kMoveTarget, shown);
        if (best.wall > worst.wall)
            worst = best;
    }
    std::printf("slowest re-render after a move: %.1f ms (%.1f%% of the query's %.0f ms)\n",
                worst.wall * 1000, 100 * worst.wall / query.wall, query.wall * 1000);
    screen->FormClose();
    delete screen;
    memoryTable(bare);
}

int run(const QStringList &args)
{
    bench::ScratchFolder folder;
    QStringList rest = args.mid(1);
    QString database;
    if (rest.size() >= 2 && rest[0] == QLatin1String("--keep")) {
        database = makeDatabase(rest[1]);
        rest = rest.mid(2);
    } else if (!rest.isEmpty()) {
        database = rest.takeFirst();
    } else {
        database = makeDatabase(folder.filePath(QStringLiteral("pivot.fdb")));
    }
    return bench::runPasses(kOpenTarget, database, rest.value(0),
                            [](const QString &title, const Connection &c, bench::Verdict &verdict) {
                                Table table(verdict, {48, "query s", false});
                                runPass(title, c, table);
                            });
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runMain<QApplication>(argc, argv, "bench_pivot", kOpenTarget, run);
}
