/*
 * Builds the accruals report: the summed quantity, net price and unit price of order lines on
 * orders started in the date range that have no invoice, grouped by account code, job code or
 * both. With a valid as-at date, an order counts when it started before the end of that day and
 * none of its invoices was received (or, without a received date, dated) before then. The
 * constructor picks columns and tables from the kind, opens the query and sets its parameters,
 * then lays out a repeating caption header, one detail row per group and a summary with the net
 * sum.
 */
#include "fRepAccruals.h"

using namespace kit::report;
using namespace sysreport;

TFmRepAccruals::TFmRepAccruals(const QDate &from, const QDate &to, int kind, const QDate &asAt)
    : FAsAt(asAt)
{
    QString columns;
    QString tables;
    // Any kind other than ByJobCode or ByBoth becomes ByAccountCode, and kind itself is rewritten
    // so the join conditions and layout switches below agree with the columns chosen here.
    switch (kind) {
    case ByJobCode:
        columns = QStringLiteral("jc.jc_code, ");
        tables = QStringLiteral("job_codes jc ");
        break;
    case ByBoth:
        columns = QStringLiteral("jc.jc_code, ac.ac_code, ");
        tables = QStringLiteral("job_codes jc, account_codes ac ");
        break;
    default:
        kind = ByAccountCode;
        columns = QStringLiteral("ac.ac_code, ");
        tables = QStringLiteral("account_codes ac ");
        break;
    }
    const QString head =
        QStringLiteral("select ") + columns +
        QStringLiteral("sum(ol.ol_quantity) quantity, sum(ol.ol_price) total_net, ") +
        QStringLiteral("sum(ol.ol_unit_price) unit_price ") +
        QStringLiteral("from orders o, order_lines ol, ") + tables;
    QStringList sql;
    // An invalid as-at date means no cut-off: only orders with no invoice at all are counted, and
    // no asat parameter is set.
    if (!FAsAt.isValid()) {
        sql << head + QStringLiteral("where not exists ( select * from invoices i ") +
                   QStringLiteral("                   where i.i_order_id = o.o_id) ") +
                   QStringLiteral("and   o.o_date between :fromdate and :todate ") +
                   QStringLiteral("and   o.o_id = ol.ol_order_id ");
    } else {
        // The invoices of one order are found through the order's key (the foreign
        // key's index); their dates are only compared on those few rows. The orders
        // are read by the range on their start, cut at the end of the as-at day.
        sql << head + QStringLiteral("where not exists ( select * from invoices i ")
            << QStringLiteral("                   where i.i_order_id = o.o_id ")
            << QStringLiteral("                   and   coalesce(i.i_received_date, i.i_date) "
                              "< :asat) ")
            << QStringLiteral("and   o.o_date between :fromdate and :todate ")
            << QStringLiteral("and   o.o_date < :asat ")
            << QStringLiteral("and   o.o_id = ol.ol_order_id ");
    }
    // ByBoth joins both code tables, the other kinds only their own; each table in the from list
    // needs its condition, or every line would pair with every code row.
    if (kind != ByJobCode)
        sql << QStringLiteral("and   ol_account_code_id = ac.ac_id ");
    if (kind != ByAccountCode)
        sql << QStringLiteral("and   ol_job_code_id = jc.jc_id ");
    // chopped(2) drops the trailing ", ": for ByBoth the grouping keys become "jc.jc_code,
    // ac.ac_code", exactly the code columns selected.
    sql << QStringLiteral("group by ") + columns.chopped(2);
    QueryData &data = OpenQuery(sql);
    // From midnight of the From day up to midnight after the To day; a From and To on the same day
    // covers that whole day.
    data.setParam(QStringLiteral("fromdate"), RangeStart(from));
    data.setParam(QStringLiteral("todate"), RangeEnd(to));
    QStringList subtitles{QStringLiteral("From ") + DateText(from) + QStringLiteral(" To ") +
                          DateText(to)};
    if (FAsAt.isValid()) {
        // The whole as-at day counts: everything before the next midnight.
        data.setParam(QStringLiteral("asat"), RangeEnd(FAsAt));
        subtitles << QStringLiteral("As at ") + DateText(FAsAt);
    }

    StartLayout(QStringLiteral("Accruals Report"), QStringLiteral("Accruals Report"), subtitles);

    // The codes in their columns, then the net total.
    std::vector<std::pair<QString, QString>> codes;
    switch (kind) {
    case ByAccountCode:
        codes = {{QStringLiteral("Account Code"), QStringLiteral("AC_CODE")}};
        break;
    case ByJobCode:
        codes = {{QStringLiteral("Job Code"), QStringLiteral("JC_CODE")}};
        break;
    default:
        codes = {{QStringLiteral("Account Code"), QStringLiteral("AC_CODE")},
                 {QStringLiteral("Job Code"), QStringLiteral("JC_CODE")}};
        break;
    }
    constexpr double codeWidth = 45;
    // The net total starts 10 mm after the code columns: at 55 mm with one code, at 100 mm with
    // both.
    const double totalX = codeWidth * double(codes.size()) + 10;
    constexpr double totalWidth = 35;

    // Captions under the page header on every page: the header of one group around
    // all rows, printed again on each new page.
    Band header = makeBand(BandKind::GroupHeader, RowHeight + 2);
    header.keepTogether = true;
    header.repeatOnNewPage = true;
    Band detail = makeBand(BandKind::Detail, RowHeight);
    // Each code gets a bold caption and a field at the same x, 2 mm narrower than its 45 mm slot;
    // fields are found by column name, so the account code can come first here though the select
    // lists the job code first.
    for (size_t i = 0; i < codes.size(); ++i) {
        const double x = codeWidth * double(i);
        header.elements.push_back(Label(QStringLiteral("lCode%1").arg(i + 1), codes[i].first, x, 1,
                                        codeWidth - 2, Qt::AlignLeft, true));
        detail.elements.push_back(
            Field(QStringLiteral("fCode%1").arg(i + 1), codes[i].second, x, 0, codeWidth - 2));
    }
    header.elements.push_back(Label(QStringLiteral("lNetTotal"), QStringLiteral("Net Total"),
                                    totalX, 1, totalWidth, Qt::AlignRight, true));
    detail.elements.push_back(
        Money(QStringLiteral("fNetTotal"), QStringLiteral("TOTAL_NET"), totalX, 0, totalWidth));
    AddBand(std::move(header));
    AddBand(std::move(detail));

    Band summary = makeBand(BandKind::Summary, RowHeight + 4);
    // The rule spans from the left edge to the end of the total column, and the sum below adds
    // TOTAL_NET over every detail row.
    summary.elements.push_back(Rule(QStringLiteral("lTotalRule"), 0, 1, totalX + totalWidth));
    summary.elements.push_back(Label(QStringLiteral("lTotalNet"), QStringLiteral("Total Net"), 0, 2,
                                     codeWidth - 2, Qt::AlignLeft, true));
    summary.elements.push_back(Money(QStringLiteral("fTotalNet"), QStringLiteral("TOTAL_NET"),
                                     totalX, 2, totalWidth, Aggregate::Sum));
    AddBand(std::move(summary));
}
