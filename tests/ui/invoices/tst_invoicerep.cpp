// The invoice summary screen headless on a real database: the grouped query's groups and
// totals in the cross-tab, dimensions moved by the bar (also by keys and its context
// menu), members collapsed, the summaries, the CSV export and the clipboard, and a
// database without invoices.

#include "app/Commands.h"
#include "base/SheetReader.h"
#include "base/XlsxWriter.h"
#include "invoices/dInvoiceRep.h"
#include "invoices/fInvoiceRep.h"
#include "kit/PivotBar.h"
#include "kit/PivotGrid.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>

using kit::MsgType;
using kit::TPivotBar;
using Dm = TDmInvoiceRep;

namespace {

void addLine(DmFixture &f, int invoice, const QVariant &vat, const QVariant &job,
             const QVariant &account, double amount)
{
    exec(f,
         "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_job_code_id, "
         "il_account_code_id, il_amount) values (gen_id(il_id, 1), ?, ?, ?, ?, ?)",
         {invoice, vat, job, account, amount});
}

// Three vendors (one whose name needs quoting in CSV), invoices with lines on two VAT
// codes, lines without job or account code, an invoice without a number and a line
// without a VAT code, which the summary leaves out.
void addInvoices(DmFixture &f)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f, "insert into vendors (v_id, v_name) values (2, 'Brook Paper')");
    exec(f, "insert into vendors (v_id, v_name) values (3, 'Comma, Quote \"Co\"')");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (1, 'SR', 0.175)");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (2, 'ZR', 0)");
    exec(f, "insert into job_codes (jc_id, jc_code) values (1, 'JC1')");
    exec(f, "insert into job_codes (jc_id, jc_code) values (2, 'JC2')");
    exec(f, "insert into account_codes (ac_id, ac_code) values (1, 'AC1')");
    const char *invoice =
        "insert into invoices (i_id, i_vendor_id, i_invoice_number) values (?, ?, ?)";
    exec(f, invoice, {1, 1, "INV-1"});
    exec(f, invoice, {2, 1, "INV-2"});
    exec(f, invoice, {3, 2, "INV-3"});
    exec(f, invoice, {4, 3, QVariant()});
    const QVariant none;
    addLine(f, 1, 1, 1, 1, 10.00);
    addLine(f, 1, 1, 1, 1, 5.25);
    addLine(f, 1, 2, none, 1, 2.50);
    addLine(f, 2, 1, 2, none, 100.10);
    addLine(f, 2, none, 1, 1, 1000.00);
    addLine(f, 3, 1, 1, 1, 0.10);
    addLine(f, 3, 1, 1, 1, 0.20);
    addLine(f, 4, 2, none, none, 7.00);
}

// Records the text of a progress bar each time it is painted: what the user saw.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QProgressBar *bar) : FBar(bar) { bar->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == FBar && event->type() == QEvent::Paint)
            texts << FBar->text();
        return false;
    }

private:
    QProgressBar *FBar;
};

struct Screen {
    DmFixture f;
    ScriptedSeam seam;
    TFmInvoiceRep *fm = nullptr;

    explicit Screen(bool withInvoices = true)
    {
        if (withInvoices)
            addInvoices(f);
        fm = new TFmInvoiceRep(nullptr);
        fm->resize(1000, 700);
        fm->show();
        // The screen reads the summary once it is shown.
        QTRY_VERIFY(fm->SummaryOpen());
    }
    ~Screen()
    {
        fm->FormClose();
        delete fm;
    }
    QStringList csvLines() const
    {
        QStringList lines = fm->gSummary->csvText().split("\r\n");
        lines.removeLast(); // after the last line end
        return lines;
    }
};

TPivotBar::Zone zoneNamed(const QString &name)
{
    return name == "rows"      ? TPivotBar::Rows
           : name == "columns" ? TPivotBar::Columns
                               : TPivotBar::Inactive;
}

} // namespace

class TestInvoiceRep : public QObject {
    Q_OBJECT

private slots:
    void theGroupedQuery();
    void progressSaysTheRowsRead();
    void arrangements_data();
    void arrangements();
    void moveByKeysAndMenu();
    void collapseAndExpand();
    void exportAndCopy();
    void exportToAFolderThatIsNotThere();
    void exportToAWorkbook();
    void noInvoices();
    void offeredByTheCommandTable();
};

void TestInvoiceRep::theGroupedQuery()
{
    Screen s;
    QVERIFY(!s.fm->gSummary->pbBuild->isVisible());
    QVERIFY(s.fm->bSave->isHidden() && s.fm->bAdd->isHidden());
    // One group per vendor, job code, account code and VAT code; the line without a VAT
    // code is left out.
    QCOMPARE(s.fm->DecisionCube.groupCount(), 5);
    fb::Statement &q = s.fm->DmInvoiceRep()->qInvSummary;
    q.openCursor(s.fm->DmInvoiceRep()->TMain);
    QStringList groups;
    while (q.fetchNext()) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << (q.column(c).null ? "NULL" : q.column(c).toText());
        row << QString::number(q.column(4).toDouble(), 'f', 2)
            << QString::number(q.column(5).toInt64()) << QString::number(q.column(6).toInt64());
        groups << row.join('|');
    }
    groups.sort();
    QCOMPARE(
        groups,
        (QStringList{"Acme Supplies|JC1|AC1|SR|15.25|2|2", "Acme Supplies|JC2|NULL|SR|100.10|1|1",
                     "Acme Supplies|NULL|AC1|ZR|2.50|1|1", "Brook Paper|JC1|AC1|SR|0.30|2|2",
                     "Comma, Quote \"Co\"|NULL|NULL|ZR|7.00|0|1"}));
    QCOMPARE(s.fm->pbSummary->cbSummary->currentText(), QString("Invoice Sum"));
}

// While the summary is read the bar says so, then how many rows were read; a bar of
// unknown length would show no text at all.
void TestInvoiceRep::progressSaysTheRowsRead()
{
    DmFixture f;
    ScriptedSeam seam;
    addInvoices(f);
    // Shown in a window already on the screen, as in the main window: the bar is
    // painted as the rows are read.
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *fm = new TFmInvoiceRep(&window);
    const auto closed = qScopeGuard([fm] {
        fm->FormClose();
        delete fm;
    });
    PaintedTexts painted(fm->gSummary->pbBuild);
    fm->resize(1000, 700);
    fm->show();
    QTRY_VERIFY(fm->SummaryOpen());
    QVERIFY(!fm->gSummary->pbBuild->isVisible());
    painted.texts.removeDuplicates();
    // Five groups: see theGroupedQuery.
    QCOMPARE(painted.texts, (QStringList{"Building the summary...", "5 rows read"}));
}

void TestInvoiceRep::arrangements_data()
{
    QTest::addColumn<QStringList>("moves"); // dimension, group, place
    QTest::addColumn<int>("summary");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("at start: vendors by VAT code, the invoice sum")
        << QStringList{} << int(Dm::sInvoiceSum)
        << QStringList{"Vendor,SR,ZR,Grand Total", "Acme Supplies,115.35,2.50,117.85",
                       "Brook Paper,0.30,,0.30", "\"Comma, Quote \"\"Co\"\"\",,7.00,7.00",
                       "Grand Total,115.65,9.50,125.15"};
    QTest::newRow("job codes dragged onto the rows after the vendors")
        << QStringList{"1 rows 1"} << int(Dm::sInvoiceSum)
        << QStringList{"Vendor,Job Code,SR,ZR,Grand Total",
                       "Acme Supplies,(none),,2.50,2.50",
                       "Acme Supplies,JC1,15.25,,15.25",
                       "Acme Supplies,JC2,100.10,,100.10",
                       "Acme Supplies Total,,115.35,2.50,117.85",
                       "Brook Paper,JC1,0.30,,0.30",
                       "Brook Paper Total,,0.30,,0.30",
                       "\"Comma, Quote \"\"Co\"\"\",(none),,7.00,7.00",
                       "\"Comma, Quote \"\"Co\"\" Total\",,,7.00,7.00",
                       "Grand Total,,115.65,9.50,125.15"};
    QTest::newRow("VAT codes down, vendors across")
        << QStringList{"3 rows 0", "0 columns 0"} << int(Dm::sInvoiceSum)
        << QStringList{"Vat Rate,Acme Supplies,Brook Paper,\"Comma, Quote \"\"Co\"\"\",Grand Total",
                       "SR,115.35,0.30,,115.65", "ZR,2.50,,7.00,9.50",
                       "Grand Total,117.85,0.30,7.00,125.15"};
    QTest::newRow("account codes across under the VAT codes")
        << QStringList{"2 columns 1"} << int(Dm::sInvoiceSum)
        << QStringList{"Vendor,SR / (none),SR / AC1,SR Total,ZR / (none),ZR / AC1,ZR Total,"
                       "Grand Total",
                       "Acme Supplies,100.10,15.25,115.35,,2.50,2.50,117.85",
                       "Brook Paper,,0.30,0.30,,,,0.30",
                       "\"Comma, Quote \"\"Co\"\"\",,,,7.00,,7.00,7.00",
                       "Grand Total,100.10,15.55,115.65,7.00,2.50,9.50,125.15"};
    QTest::newRow("number of invoices counts lines with a number")
        << QStringList{} << int(Dm::sNumberOfInvoices)
        << QStringList{"Vendor,SR,ZR,Grand Total", "Acme Supplies,3,1,4", "Brook Paper,2,,2",
                       "\"Comma, Quote \"\"Co\"\"\",,0,0", "Grand Total,5,1,6"};
    QTest::newRow("COUNTALL counts every line")
        << QStringList{} << int(Dm::sCountAll)
        << QStringList{"Vendor,SR,ZR,Grand Total", "Acme Supplies,3,1,4", "Brook Paper,2,,2",
                       "\"Comma, Quote \"\"Co\"\"\",,1,1", "Grand Total,5,2,7"};
    QTest::newRow("average of a cell is its sum over its lines")
        << QStringList{} << int(Dm::sAverage)
        << QStringList{"Vendor,SR,ZR,Grand Total", "Acme Supplies,38.45,2.5,29.4625",
                       "Brook Paper,0.15,,0.15", "\"Comma, Quote \"\"Co\"\"\",,7,7",
                       "Grand Total,23.13,4.75,17.8785714285714"};
    QTest::newRow("everything inactive: the grand total alone")
        << QStringList{"0 inactive 0", "3 inactive 0"} << int(Dm::sInvoiceSum)
        << QStringList{",Invoice Sum", "Grand Total,125.15"};
}

void TestInvoiceRep::arrangements()
{
    QFETCH(QStringList, moves);
    QFETCH(int, summary);
    QFETCH(QStringList, expected);
    Screen s;
    QAbstractItemModelTester tester(s.fm->gSummary->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &move : moves) {
        const QStringList parts = move.split(' ');
        s.fm->pbSummary->moveDimension(parts[0].toInt(), zoneNamed(parts[1]), parts[2].toInt());
    }
    s.fm->pbSummary->cbSummary->setCurrentIndex(summary);
    QCOMPARE(s.csvLines(), expected);
    QCOMPARE(s.fm->gSummary->gPivot->model()->rowCount(), expected.size() - 1);
    // The member names, totals included, are not cut off.
    const QTableView *grid = s.fm->gSummary->gPivot;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < s.fm->gSummary->model()->labelColumns(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
            const QString text = index.data().toString();
            QVERIFY2(grid->columnWidth(column) > metrics.horizontalAdvance(text), qPrintable(text));
        }
}

void TestInvoiceRep::moveByKeysAndMenu()
{
    Screen s;
    TPivotBar *bar = s.fm->pbSummary;
    QCOMPARE(bar->dimensions(TPivotBar::Inactive),
             (std::vector<int>{Dm::dJobCode, Dm::dAccountCode}));
    // Job Code from the inactive group to the rows by keys alone.
    bar->lbInactive->setFocus();
    bar->lbInactive->setCurrentRow(0);
    QTest::keyClick(bar->lbInactive, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(bar->dimensions(TPivotBar::Rows), (std::vector<int>{Dm::dVendor, Dm::dJobCode}));
    QCOMPARE(s.fm->gSummary->model()->headerData(1, Qt::Horizontal).toString(),
             QString("Job Code"));
    // It keeps the focus: moved before the vendors, then to the columns from the menu.
    QVERIFY(bar->lbRows->hasFocus());
    QTest::keyClick(bar->lbRows, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(bar->dimensions(TPivotBar::Rows), (std::vector<int>{Dm::dJobCode, Dm::dVendor}));
    QVERIFY(bar->lbRows->actions().contains(bar->acToColumns));
    bar->acToColumns->trigger();
    QCOMPARE(bar->dimensions(TPivotBar::Rows), (std::vector<int>{Dm::dVendor}));
    QCOMPARE(bar->dimensions(TPivotBar::Columns), (std::vector<int>{Dm::dVatRate, Dm::dJobCode}));
    QCOMPARE(s.fm->DecisionCube.columnDimensions(), (std::vector<int>{Dm::dVatRate, Dm::dJobCode}));
    // Sorting the vendors the other way round from the same menu.
    bar->lbRows->setFocus();
    bar->lbRows->setCurrentRow(0);
    bar->acDescending->trigger();
    QCOMPARE(s.csvLines().at(1).section(',', 0, 0), QString("\"Comma"));
}

void TestInvoiceRep::collapseAndExpand()
{
    Screen s;
    s.fm->pbSummary->moveDimension(Dm::dJobCode, TPivotBar::Rows, 1);
    kit::TPivotGrid *grid = s.fm->gSummary;
    QTableView *view = grid->gPivot;
    view->setFocus();
    view->setCurrentIndex(grid->model()->index(1, 0)); // Acme Supplies, JC1
    QTest::keyClick(view, Qt::Key_Minus);
    QCOMPARE(s.csvLines().mid(1, 2),
             (QStringList{"Acme Supplies,,115.35,2.50,117.85", "Brook Paper,JC1,0.30,,0.30"}));
    // A job code cell stands for its vendor too: + shows Acme's codes again.
    view->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Plus);
    QCOMPARE(s.csvLines().size(), 10);
    grid->acCollapseAll->trigger();
    QCOMPARE(s.csvLines(),
             (QStringList{"Vendor,Job Code,SR,ZR,Grand Total", "Acme Supplies,,115.35,2.50,117.85",
                          "Brook Paper,,0.30,,0.30", "\"Comma, Quote \"\"Co\"\"\",,,7.00,7.00",
                          "Grand Total,,115.65,9.50,125.15"}));
    // A double-click on Brook Paper shows its job code again; a value cell's column has
    // nothing to collapse while the columns hold a single dimension.
    grid->toggleCell(grid->model()->index(1, 0));
    QCOMPARE(s.csvLines().mid(2, 2),
             (QStringList{"Brook Paper,JC1,0.30,,0.30", "Brook Paper Total,,0.30,,0.30"}));
    grid->setCellCollapsed(grid->model()->index(0, 2), true);
    QCOMPARE(s.csvLines().size(), 6);
}

void TestInvoiceRep::exportAndCopy()
{
    Screen s;
    QTemporaryDir dir;
    const QString path = dir.filePath("summary"); // the extension is added
    s.seam.queueFileName(path);
    s.fm->gSummary->acExport->trigger();
    QFile file(path + ".csv");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Vendor,SR,ZR,Grand Total\r\n"
                                        "Acme Supplies,115.35,2.50,117.85\r\n"
                                        "Brook Paper,0.30,,0.30\r\n"
                                        "\"Comma, Quote \"\"Co\"\"\",,7.00,7.00\r\n"
                                        "Grand Total,115.65,9.50,125.15\r\n"));
    // A cancelled file chooser writes nothing.
    s.seam.queueFileName(QString());
    s.fm->gSummary->acExport->trigger();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"summary.csv"});

    s.fm->gSummary->acCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("Vendor\tSR\tZR\tGrand Total\n"
                     "Acme Supplies\t115.35\t2.50\t117.85\n"
                     "Brook Paper\t0.30\t\t0.30\n"
                     "Comma, Quote \"\"Co\"\"\t\t7.00\t7.00\n"
                     "Grand Total\t115.65\t9.50\t125.15\n")
                 .replace("Comma, Quote \"\"Co\"\"", "\"Comma, Quote \"\"Co\"\"\""));
}

void TestInvoiceRep::exportToAFolderThatIsNotThere()
{
    Screen s;
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/summary.csv");
    s.seam.queueFileName(path);
    s.seam.expectPrefix(MsgType::Warning,
                        QString("The file \"%1\" could not be written").arg(path));
    s.fm->gSummary->acExport->trigger();
    QVERIFY(s.seam.allExpectedShown());
    QVERIFY(!QFile::exists(path));
}

// The workbook holds the cross-tab as shown: labels as texts, every amount a number in
// the money format, totals in bold, and each money column adds up to its total row.
void TestInvoiceRep::exportToAWorkbook()
{
    Screen s;
    QTemporaryDir dir;
    const QString path = dir.filePath("summary.xlsx");
    s.seam.queueFileName(path);
    s.fm->gSummary->acExport->trigger();
    QVERIFY(s.seam.shown().empty());
    QVERIFY(!QFile::exists(dir.filePath("summary.xlsx.csv")));

    std::map<std::pair<qint64, qint64>, kit::SheetCell> cells;
    for (const kit::SheetCell &cell : kit::SheetReader::readXlsxCells(path))
        cells[{cell.row, cell.column}] = cell;
    const auto text = [&cells](qint64 row, qint64 column) {
        const auto it = cells.find({row, column});
        if (it == cells.end())
            return QString();
        return it->second.type + u':' + it->second.value;
    };
    const QStringList expected[] = {
        {"s:Vendor", "s:SR", "s:ZR", "s:Grand Total"},
        {"s:Acme Supplies", "n:115.35", "n:2.5", "n:117.85"},
        {"s:Brook Paper", "n:0.3", "", "n:0.3"},
        {"s:Comma, Quote \"Co\"", "", "n:7", "n:7"},
        {"s:Grand Total", "n:115.65", "n:9.5", "n:125.15"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(text(r + 1, c), expected[r][c]);
    QCOMPARE(cells.size(), size_t(5 * 4 - 2));
    for (const auto &[place, cell] : cells)
        if (cell.type == u"n")
            QCOMPARE(cell.format, kit::XlsxWriter::moneyFormat());

    // Each amount column, read as written, adds up to its Grand Total row.
    for (int c = 1; c < 4; ++c) {
        Currency sum;
        for (int r = 2; r <= 4; ++r) {
            const auto it = cells.find({r, c});
            if (it != cells.end())
                sum += Currency::fromDouble(it->second.value.toDouble());
        }
        QCOMPARE(sum, Currency::fromDouble(cells.at({5, c}).value.toDouble()));
    }
}

void TestInvoiceRep::noInvoices()
{
    Screen s(false);
    QCOMPARE(s.fm->DecisionCube.groupCount(), 0);
    QCOMPARE(s.fm->gSummary->model()->rowCount(), 0);
    QCOMPARE(s.csvLines(), QStringList{"Vendor"});
    // Moving dimensions and collapsing over nothing stays quiet.
    s.fm->pbSummary->moveDimension(Dm::dJobCode, TPivotBar::Rows, 0);
    s.fm->gSummary->acCollapseAll->trigger();
    QCOMPARE(s.fm->gSummary->model()->rowCount(), 0);
    QVERIFY(s.seam.shown().empty());
}

void TestInvoiceRep::offeredByTheCommandTable()
{
    DmFixture f;
    ScriptedSeam seam;
    const Command *command = FindCommand("obInvSummary");
    QVERIFY(command);
    QCOMPARE(command->caption, QString("Invoice Summary Query"));
    QCOMPARE(command->formName, QString("FmInvoiceRep"));
    std::unique_ptr<TFmBaseChild> screen(command->factory(nullptr, Commands()));
    QVERIFY(qobject_cast<TFmInvoiceRep *>(screen.get()));
    QCOMPARE(screen->FormName(), QString("FmInvoiceRep"));
    screen->FormClose();
}

QTEST_MAIN(TestInvoiceRep)
#include "tst_invoicerep.moc"
