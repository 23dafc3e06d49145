// The answer to each keystroke of the order search's typed matches, on a database of an
// organisation's five busy years (tavermoss-db demo --scale 1), against the bare query
// of the same text prepared once on the same connection.
//
//   bench_typedsearch [DATABASE [SERVER-DATABASE]]
//
// Without a database, a scale-1 one is made for the run (minutes). 200 keystrokes: order
// numbers and item codes of the database typed a character at a time, each keystroke's
// text searched by number or by item code as the screen does after the pause. Prints the
// 95th percentile of both, in milliseconds. A keystroke must be answered within 50 ms,
// so the ratio in the verdict is our 95th percentile over those 50 ms (target 1.00), on
// the embedded file and, when one is named, through the server; the bare query's figure
// is printed beside it for comparison.

#include "BenchSetup.h"
#include "data/data.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "orders/dOrder.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double percentile95(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[size_t(double(times.size() - 1) * 0.95)];
}

QStringList texts(fb::Attachment &db, fb::Transaction &tr, const char *sql)
{
    QStringList found;
    fb::Statement query(db, QString::fromLatin1(sql));
    query.openCursor(tr);
    while (query.fetchNext())
        found << FieldText(query.column(0));
    return found;
}

// A keystroke is to be answered within this time.
constexpr double BudgetMs = 50;

// One pass: the keystrokes on one connection; their 95th percentile counted in the verdict.
void typeOn(const QString &title, const bench::Connection &where, bench::Verdict &verdict)
{
    std::printf("\n%s\n", qPrintable(title));
    TDM dm;
    dm.DB.connect(where.where, where.user, where.password);
    dm.UserId = 1;
    TDmOrder module;
    fb::Transaction &tr = module.TMain;
    tr.ensureStarted();

    // What is typed: whole numbers and codes spread over the tables.
    struct Typed {
        QString text;
        bool itemCode;
    };
    std::vector<Typed> words;
    for (const QString &n :
         texts(dm.DB, tr, "select o_order_number from orders where mod(o_id, 9973) = 11"))
        words.push_back({n, false});
    for (const QString &c :
         texts(dm.DB, tr, "select ol_item_code from order_lines where mod(ol_id, 49999) = 5"))
        words.push_back({c, true});
    std::vector<std::pair<QString, bool>> keystrokes;
    for (size_t w = 0; keystrokes.size() < 200 && !words.empty(); w = (w + 1) % words.size())
        for (int k = 1; k <= words[w].text.size() && keystrokes.size() < 200; ++k)
            keystrokes.push_back({words[w].text.left(k), words[w].itemCode});
    if (keystrokes.empty())
        throw Failure(QStringLiteral("The database holds no order numbers or item codes."));

    fb::Statement bareNumber(dm.DB, TDmOrder::OrderNumberQuery().Sql());
    fb::Statement bareCode(dm.DB, TDmOrder::ItemCodeQuery().Sql());
    std::vector<double> ours, bare;
    qint64 rows = 0;
    for (const auto &[prefix, itemCode] : keystrokes) {
        auto start = Clock::now();
        const TMatchPage page =
            itemCode ? module.ItemCodeMatches(prefix) : module.OrderNumberMatches(prefix);
        ours.push_back(ms(start));
        rows += qint64(page.Rows.size());

        fb::Statement &query = itemCode ? bareCode : bareNumber;
        start = Clock::now();
        query.setString(0, prefix);
        query.openCursor(tr);
        while (query.fetchNext())
            ++rows;
        bare.push_back(ms(start));
    }
    const double p95 = percentile95(ours);
    std::printf("%zu keystrokes (%lld rows listed, both ways)\n", keystrokes.size(),
                static_cast<long long>(rows));
    std::printf("typed matches, 95th percentile: %8.2f ms (budget %.0f ms)\n", p95, BudgetMs);
    std::printf("bare query,    95th percentile: %8.2f ms\n", percentile95(bare));
    verdict.add(p95 / BudgetMs);
    tr.rollback();
    dm.DB.disconnect();
}

int run(const QStringList &args)
{
    bench::ScratchFolder scratch;
    const QString database =
        args.size() > 1
            ? args[1]
            : bench::makeScaleDatabase(scratch.filePath(QStringLiteral("typed.fdb")), 1);
    return bench::runPasses(1.0, database, args.value(2), typeOn);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runMain<QCoreApplication>(argc, argv, "bench_typedsearch", 1.0, run);
}
