// The pivot cube on a small fixture of grouped rows: the cross-tab in every arrangement
// with its subtotals and totals, NULL codes as a group of their own, sums kept exact,
// counts and averages, sorting, collapsing members, limits and an empty cube.

#include "base/Failure.h"
#include "base/PivotCube.h"

#include <QTest>

using kit::PivotCube;
using Axis = PivotCube::Axis;
using Kind = PivotCube::EntryKind;

namespace {

// Dimension indices in the order define() adds them; arrange, setDescending and memberCount take
// these numbers.
enum Dim { Vendor, Job, Account, Vat };
// Summary indices in the order define() adds them, with the average last; value() and render()
// take these numbers.
enum Sum { InvoiceSum, Invoices, CountAll, Average };

// The groups a grouped query returns: vendor, job, account, VAT code, sum, count, count of all.
struct Group {
    const char *vendor;
    const char *job;
    const char *account;
    const char *vat;
    double sum;
    int count;
    int countAll;
};

// Six rows that merge into five groups. Totals used below: Acme 17.75 with four rows counted,
// Brook 100.40 with six, and a grand total of 118.15.
const Group kGroups[] = {
    {"Acme", "JC1", "AC1", "SR", 10.00, 2, 2},
    {"Acme", "JC1", "AC2", "SR", 5.50, 1, 1},
    {"Acme", nullptr, "AC1", "ZR", 2.25, 1, 1},
    {"Brook", "JC2", nullptr, "SR", 100.10, 3, 3},
    // One combination twice: the cube adds them into one group (0.1 + 0.2 stays 0.30).
    {"Brook", "JC1", "AC1", "SR", 0.10, 1, 1},
    {"Brook", "JC1", "AC1", "SR", 0.20, 1, 2},
};

QVariant text(const char *value)
{
    // A null pointer becomes an invalid QVariant, which the cube keeps apart from empty text as
    // its NULL member.
    return value ? QVariant(QString::fromUtf8(value)) : QVariant();
}

void define(PivotCube &cube)
{
    cube.addDimension("Vendor");
    cube.addDimension("Job Code");
    cube.addDimension("Account Code");
    cube.addDimension("Vat Rate");
    // The third argument indexes each row's value list: 0 is the sum, 1 the count and 2 the count
    // of all.
    cube.addSummary("Invoice Sum", PivotCube::SummaryKind::Sum, 0, "0.00;-0.00");
    cube.addSummary("Number of Invoices", PivotCube::SummaryKind::Count, 1);
    cube.addSummary("COUNTALL", PivotCube::SummaryKind::CountAll, 2);
    // In every cell the average divides InvoiceSum by CountAll, e.g. Acme's SR cell is 15.50 / 3 =
    // 5.17.
    cube.addAverage("Average of", InvoiceSum, CountAll);
}

void load(PivotCube &cube)
{
    for (const Group &g : kGroups)
        cube.addRow({text(g.vendor), text(g.job), text(g.account), text(g.vat)},
                    {g.sum, g.count, g.countAll});
}

// A row or column of the cross-tab as text: the members on its path joined by "/",
// a subtotal marked " Total", the grand total "Total".
QString label(const PivotCube &cube, Axis axis, const PivotCube::Entry &e)
{
    // The grand total has no member path, so it gets its own label.
    if (e.kind == Kind::GrandTotal)
        return "Total";
    QStringList path;
    // Levels 0 to e.level give the members from the outermost dimension down to the entry's own,
    // so Acme's subtotal under Vendor/Job reads "Acme Total".
    for (int level = 0; level <= e.level; ++level)
        path << cube.memberText(axis, e.node, level);
    return path.join('/') + (e.kind == Kind::Subtotal ? " Total" : "");
}

// The whole cross-tab, a line per row: its label, then each column's value ("-" for none).
QStringList render(const PivotCube &cube, int summary)
{
    QStringList lines;
    // The header starts with an empty cell above the row labels.
    QStringList header{""};
    for (const auto &c : cube.entries(Axis::Columns))
        header << label(cube, Axis::Columns, c);
    lines << header.join('|');
    for (const auto &r : cube.entries(Axis::Rows)) {
        QStringList line{label(cube, Axis::Rows, r)};
        for (const auto &c : cube.entries(Axis::Columns)) {
            // A cell with no group behind it has no value and prints as "-".
            const std::optional<double> v = cube.value(r.node, c.node, summary);
            line << (v ? QString::number(*v, 'f', 2) : QString("-"));
        }
        lines << line.join('|');
    }
    return lines;
}

} // namespace

class TestPivotCube : public QObject {
    Q_OBJECT

private slots:
    void crossTab_data();
    void crossTab();
    void sumsAreExact();
    void nullIsAGroupOfItsOwn();
    void collapsing();
    void arrangingAgainExpandsAndReloadKeepsArrangement();
    void emptyCube();
    void limits_data();
    void limits();
};

void TestPivotCube::crossTab_data()
{
    QTest::addColumn<std::vector<int>>("rows");
    QTest::addColumn<std::vector<int>>("columns");
    QTest::addColumn<QList<int>>("descending");
    QTest::addColumn<int>("summary");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("vendors on rows, sum")
        << std::vector<int>{Vendor} << std::vector<int>{} << QList<int>{} << int(InvoiceSum)
        << QStringList{"|Total", "Acme|17.75", "Brook|100.40", "Total|118.15"};
    QTest::newRow("vendors by VAT code")
        << std::vector<int>{Vendor} << std::vector<int>{Vat} << QList<int>{} << int(InvoiceSum)
        << QStringList{"|SR|ZR|Total", "Acme|15.50|2.25|17.75", "Brook|100.40|-|100.40",
                       "Total|115.90|2.25|118.15"};
    QTest::newRow("VAT codes by vendor: the same cells turned")
        << std::vector<int>{Vat} << std::vector<int>{Vendor} << QList<int>{} << int(InvoiceSum)
        << QStringList{"|Acme|Brook|Total", "SR|15.50|100.40|115.90", "ZR|2.25|-|2.25",
                       "Total|17.75|100.40|118.15"};
    // Each subtotal follows its members, the NULL job sorts first as "(none)", and the grand total
    // comes last.
    QTest::newRow("vendor then job on rows: subtotals, NULL job first")
        << std::vector<int>{Vendor, Job} << std::vector<int>{} << QList<int>{} << int(InvoiceSum)
        << QStringList{
               "|Total",         "Acme/(none)|2.25", "Acme/JC1|15.50",     "Acme Total|17.75",
               "Brook/JC1|0.30", "Brook/JC2|100.10", "Brook Total|100.40", "Total|118.15"};
    // Column subtotals follow the same rules as rows: "(none) Total" is the subtotal of the NULL
    // job.
    QTest::newRow("two dimensions on each axis")
        << std::vector<int>{Vendor, Vat} << std::vector<int>{Job, Account} << QList<int>{}
        << int(InvoiceSum)
        << QStringList{
               "|(none)/AC1|(none) Total|JC1/AC1|JC1/AC2|JC1 Total|JC2/(none)|JC2 Total|Total",
               "Acme/SR|-|-|10.00|5.50|15.50|-|-|15.50",
               "Acme/ZR|2.25|2.25|-|-|-|-|-|2.25",
               "Acme Total|2.25|2.25|10.00|5.50|15.50|-|-|17.75",
               "Brook/SR|-|-|0.30|-|0.30|100.10|100.10|100.40",
               "Brook Total|-|-|0.30|-|0.30|100.10|100.10|100.40",
               "Total|2.25|2.25|10.30|5.50|15.80|100.10|100.10|118.15"};
    // Counts are summed across groups: Acme's SR cell is 2 + 1 = 3 invoices.
    QTest::newRow("number of invoices adds the counts")
        << std::vector<int>{Vendor} << std::vector<int>{Vat} << QList<int>{} << int(Invoices)
        << QStringList{"|SR|ZR|Total", "Acme|3.00|1.00|4.00", "Brook|5.00|-|5.00",
                       "Total|8.00|1.00|9.00"};
    QTest::newRow("count of all rows")
        << std::vector<int>{Vendor} << std::vector<int>{} << QList<int>{} << int(CountAll)
        << QStringList{"|Total", "Acme|4.00", "Brook|6.00", "Total|10.00"};
    // Each cell averages its own sum and count rather than its sub-cells: Acme's total is 17.75 /
    // 4 = 4.44.
    QTest::newRow("average is the cell's sum over its count of all rows")
        << std::vector<int>{Vendor} << std::vector<int>{Vat} << QList<int>{} << int(Average)
        << QStringList{"|SR|ZR|Total", "Acme|5.17|2.25|4.44", "Brook|16.73|-|16.73",
                       "Total|12.88|2.25|11.82"};
    // With no dimensions, each axis holds only its grand total.
    QTest::newRow("nothing active: the grand total alone")
        << std::vector<int>{} << std::vector<int>{} << QList<int>{} << int(InvoiceSum)
        << QStringList{"|Total", "Total|118.15"};
    QTest::newRow("vendors descending, jobs ascending")
        << std::vector<int>{Vendor, Job} << std::vector<int>{} << QList<int>{Vendor}
        << int(InvoiceSum) << QStringList{"|Total",           "Brook/JC1|0.30",
                                          "Brook/JC2|100.10", "Brook Total|100.40",
                                          "Acme/(none)|2.25", "Acme/JC1|15.50",
                                          "Acme Total|17.75", "Total|118.15"};
    // Descending order reverses the NULL member too, putting it last.
    QTest::newRow("jobs descending: the NULL job last")
        << std::vector<int>{Job} << std::vector<int>{} << QList<int>{Job} << int(InvoiceSum)
        << QStringList{"|Total", "JC2|100.10", "JC1|15.80", "(none)|2.25", "Total|118.15"};
}

void TestPivotCube::crossTab()
{
    QFETCH(std::vector<int>, rows);
    QFETCH(std::vector<int>, columns);
    QFETCH(QList<int>, descending);
    QFETCH(int, summary);
    QFETCH(QStringList, expected);
    PivotCube cube;
    define(cube);
    load(cube);
    // Of the six fixture rows, the two Brook/JC1/AC1/SR rows merge, which leaves five groups.
    QCOMPARE(cube.groupCount(), 5);
    // The sort order is set here before arranging; the collapsing slot shows it also takes effect
    // afterwards.
    for (int d : descending)
        cube.setDescending(d, true);
    cube.arrange(rows, columns);
    QCOMPARE(render(cube, summary), expected);
}

void TestPivotCube::sumsAreExact()
{
    PivotCube cube;
    define(cube);
    for (int i = 0; i < 10; ++i)
        cube.addRow({"Acme", "JC1", QVariant(), "SR"}, {0.7, 1, 1});
    cube.arrange({Vendor}, {});
    const auto &rows = cube.entries(Axis::Rows);
    QCOMPARE(rows.size(), size_t(2));
    // Ten doubles of 0.70 add up to 7.000000000000001; the cube's total is exactly 7.
    QCOMPARE(*cube.value(rows[1].node, 0, InvoiceSum), 7.0);
}

void TestPivotCube::nullIsAGroupOfItsOwn()
{
    PivotCube cube;
    define(cube);
    // NULL, an empty code and nullText() are three different keys; the two NULL rows merge into
    // one group worth 1 + 8 = 9.
    cube.addRow({"Acme", QVariant(), "AC1", "SR"}, {1.0, 1, 1});
    cube.addRow({"Acme", "", "AC1", "SR"}, {2.0, 1, 1});
    cube.addRow({"Acme", PivotCube::nullText(), "AC1", "SR"}, {4.0, 1, 1});
    cube.addRow({"Acme", QVariant(), "AC1", "SR"}, {8.0, 1, 1});
    cube.arrange({Job}, {});
    // NULL, an empty code and a code spelt like the NULL group's label stay apart.
    QCOMPARE(cube.memberCount(Job), 3);
    const auto rows = cube.entries(Axis::Rows);
    QCOMPARE(rows.size(), size_t(4));
    // Ascending order puts NULL first, then the empty code, then the code spelt like nullText().
    QVERIFY(cube.memberIsNull(Axis::Rows, rows[0].node, 0));
    QCOMPARE(*cube.value(rows[0].node, 0, InvoiceSum), 9.0);
    QVERIFY(!cube.memberIsNull(Axis::Rows, rows[1].node, 0));
    QCOMPARE(cube.memberText(Axis::Rows, rows[1].node, 0), QString(""));
    QCOMPARE(*cube.value(rows[1].node, 0, InvoiceSum), 2.0);
    QVERIFY(!cube.memberIsNull(Axis::Rows, rows[2].node, 0));
    QCOMPARE(*cube.value(rows[2].node, 0, InvoiceSum), 4.0);
}

void TestPivotCube::collapsing()
{
    PivotCube cube;
    define(cube);
    load(cube);
    cube.arrange({Vendor, Job}, {Vat});
    const int acme = cube.entries(Axis::Rows)[2].node; // the subtotal row of Acme
    QCOMPARE(cube.entries(Axis::Rows)[2].kind, Kind::Subtotal);
    // Acme's member rows and subtotal are replaced by one row labelled "Acme" that carries the
    // subtotal's values.
    cube.setCollapsed(Axis::Rows, acme, true);
    QVERIFY(cube.isCollapsed(Axis::Rows, acme));
    QCOMPARE(render(cube, InvoiceSum),
             (QStringList{"|SR|ZR|Total", "Acme|15.50|2.25|17.75", "Brook/JC1|0.30|-|0.30",
                          "Brook/JC2|100.10|-|100.10", "Brook Total|100.40|-|100.40",
                          "Total|115.90|2.25|118.15"}));
    // A member of the last dimension has nothing below it.
    const int leaf = cube.entries(Axis::Rows)[1].node;
    cube.setCollapsed(Axis::Rows, leaf, true);
    QVERIFY(!cube.isCollapsed(Axis::Rows, leaf));

    // Collapses every member of level 0, Acme and Brook alike.
    cube.setLevelCollapsed(Axis::Rows, 0, true);
    QCOMPARE(render(cube, InvoiceSum),
             (QStringList{"|SR|ZR|Total", "Acme|15.50|2.25|17.75", "Brook|100.40|-|100.40",
                          "Total|115.90|2.25|118.15"}));
    // Expanding the level also clears Acme's own collapse, so all seven entries return.
    cube.setLevelCollapsed(Axis::Rows, 0, false);
    QCOMPARE(cube.entries(Axis::Rows).size(), size_t(7));
    // A sort keeps what is collapsed: the path of members, not the place, is remembered.
    cube.setCollapsed(Axis::Rows, cube.entries(Axis::Rows)[5].node, true); // Brook
    // Brook moves first under descending order and is still collapsed.
    cube.setDescending(Vendor, true);
    // mid(1, 2) skips the header and takes the first two rows.
    QCOMPARE(render(cube, InvoiceSum).mid(1, 2),
             (QStringList{"Brook|100.40|-|100.40", "Acme/(none)|-|2.25|2.25"}));
}

void TestPivotCube::arrangingAgainExpandsAndReloadKeepsArrangement()
{
    PivotCube cube;
    define(cube);
    load(cube);
    cube.arrange({Vendor, Job}, {});
    // Leaves Acme, Brook and Total.
    cube.setLevelCollapsed(Axis::Rows, 0, true);
    QCOMPARE(cube.entries(Axis::Rows).size(), size_t(3));
    cube.arrange({Vendor, Job}, {Vat}); // the rows keep their dimensions and their state
    QCOMPARE(cube.entries(Axis::Rows).size(), size_t(3));
    // A different row order loses the collapse state and gives (none)/Acme, (none) Total,
    // JC1/Acme, JC1/Brook, JC1 Total, JC2/Brook, JC2 Total and Total.
    cube.arrange({Job, Vendor}, {Vat});
    QCOMPARE(cube.entries(Axis::Rows).size(), size_t(8));
    // clear() drops the rows but keeps the definitions and the arrangement, so loading again
    // rebuilds the same layout.
    cube.clear();
    QVERIFY(cube.entries(Axis::Rows).empty());
    load(cube);
    QCOMPARE(cube.rowDimensions(), (std::vector<int>{Job, Vendor}));
    QCOMPARE(render(cube, InvoiceSum).last(), QString("Total|115.90|2.25|118.15"));
    // One dimension may not sit on both axes, and an index past the defined dimensions is refused.
    QVERIFY_THROWS_EXCEPTION(Failure, cube.arrange({Job}, {Job}));
    QVERIFY_THROWS_EXCEPTION(Failure, cube.arrange({7}, {}));
}

void TestPivotCube::emptyCube()
{
    PivotCube cube;
    define(cube);
    cube.arrange({Vendor, Job}, {Vat});
    QVERIFY(cube.entries(Axis::Rows).empty());
    QVERIFY(cube.entries(Axis::Columns).empty());
    // With no groups, no cell has a value.
    QVERIFY(!cube.value(0, 0, InvoiceSum));
    cube.setLevelCollapsed(Axis::Rows, 0, true);
    QVERIFY(cube.entries(Axis::Rows).empty());
    // The cube reports memory in use even before any row is added.
    QVERIFY(cube.memoryBytes() > 0);
}

void TestPivotCube::limits_data()
{
    QTest::addColumn<int>("dimensions");
    QTest::addColumn<int>("summaries");
    QTest::addColumn<bool>("accepted");
    // Five dimensions and ten summaries are the most accepted; adding one more of either throws.
    QTest::newRow("five dimensions, ten summaries") << 5 << 10 << true;
    QTest::newRow("six dimensions") << 6 << 1 << false;
    QTest::newRow("eleven summaries") << 1 << 11 << false;
}

void TestPivotCube::limits()
{
    QFETCH(int, dimensions);
    QFETCH(int, summaries);
    QFETCH(bool, accepted);
    PivotCube cube;
    auto define = [&] {
        for (int d = 0; d < dimensions; ++d)
            cube.addDimension(QString::number(d));
        for (int s = 0; s < summaries; ++s)
            cube.addSummary(QString::number(s), PivotCube::SummaryKind::CountAll, -1);
    };
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(Failure, define());
        return;
    }
    define();
    QVariantList values;
    for (int d = 0; d < dimensions; ++d)
        values << QString::number(d);
    cube.addRow(values, {});
    cube.addRow(values, {});
    // Uses all five dimensions, two on rows and three on columns.
    cube.arrange({0, 1}, {2, 3, 4});
    QCOMPARE(*cube.value(0, 0, 9), 2.0); // every source row counted once
    // A row with fewer values than dimensions throws, and so does adding a dimension once rows
    // exist.
    QVERIFY_THROWS_EXCEPTION(Failure, cube.addRow({"too few"}, {}));
    QVERIFY_THROWS_EXCEPTION(Failure, cube.addDimension("after the rows"));
}

QTEST_GUILESS_MAIN(TestPivotCube)
#include "tst_pivotcube.moc"
