// The banded report engine: layouts and their JSON form, data sets over memory and over
// the database, the renderer (groups, sub-reports, sums, page breaks, page counts,
// stretching text) checked through the text of the PDF files it writes, and the output
// prompt with its preview window.

#include "base/FileWriteFailure.h"
#include "base/FormatFloat.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/DialogRunner.h"
#include "report/ReportBands.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"
#include "report/ReportPreview.h"
#include "report/ReportRenderer.h"
#include "support/ExpectedText.h"
#include "support/PdfText.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <map>
#include <unistd.h>

using namespace kit::report;

namespace {

// ---- building layouts

Element label(const QString &text, QRectF rect, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    Element e;
    e.kind = ElementKind::Label;
    e.text = text;
    e.rect = rect;
    e.alignment = align;
    return e;
}

// An element bound to a data field by name. The format turns the value into text; text set on the
// element afterwards works as a template with %1, or as a prefix when it has no %1 (see
// formats_data).
Element field(const QString &name, QRectF rect, const QString &format = QString(),
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    Element e;
    e.kind = ElementKind::Field;
    e.field = name;
    e.rect = rect;
    e.format = format;
    e.alignment = align;
    return e;
}

Element total(const QString &name, QRectF rect, const QString &format,
              Aggregate aggregate = Aggregate::Sum)
{
    // A total is a right-aligned field with an aggregate. Where it sits decides what it covers: in
    // a group footer it covers the group's rows, in a summary the whole data set, as the sum
    // checks in the rendering tests expect.
    Element e = field(name, rect, format, Qt::AlignRight | Qt::AlignTop);
    e.aggregate = aggregate;
    return e;
}

Element system(SystemValue value, const QString &text, QRectF rect,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    // The text is a template for the system value, e.g. "Page %1" for a page number or "Page %1 of
    // %2" for page and page count.
    Element e;
    e.kind = ElementKind::System;
    e.system = value;
    e.text = text;
    e.rect = rect;
    e.alignment = align;
    return e;
}

Element rule(double y, double width)
{
    // A horizontal rule is a Line element of zero height, from x 0 to the given width at height y
    // within its band.
    Element e;
    e.kind = ElementKind::Line;
    e.rect = QRectF(0, y, width, 0);
    return e;
}

Band band(BandKind kind, double height, std::vector<Element> elements, const QString &group = {})
{
    // An empty group field means the band opens or closes no group. Group headers and footers name
    // the field whose value the rows are grouped by.
    Band b;
    b.kind = kind;
    b.height = height;
    b.elements = std::move(elements);
    b.groupField = group;
    return b;
}

// Money pattern used by many layouts below. Expected amounts are always built with money() or
// formatFloat, so the checks follow whatever formatFloat makes of this pattern instead of
// hard-coding it.
const QString kMoney = QStringLiteral("£,0.00;-£,0.00");

QString money(double value)
{
    return formatFloat(kMoney, value);
}

// ---- reading PDF files back

QString run(const QString &program, const QStringList &arguments)
{
    // Runs an external tool such as pdfinfo and waits up to one minute. A timeout or a non-zero
    // exit returns a marked text holding the tool's stderr instead of throwing, so whatever
    // compares that text fails and shows why.
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page with its columns kept apart by at least two blanks (pdftotext's
// layout mode); runs of blanks and empty lines are dropped so that the comparison does
// not hang on exact glyph positions.
QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    // pdfText comes from the support code; its result is cut into pages on form feeds, one piece
    // per page.
    const QString text = pdfText(pdf);
    for (const QString &page : text.split(u'\f')) {
        QStringList lines;
        for (const QString &line : page.split(u'\n')) {
            QString l = line.trimmed();
            // Any run of two or more blanks becomes exactly two, e.g. "Total Net      £1.00"
            // becomes "Total Net  £1.00". That is why every expected string uses two blanks
            // between columns, while single blanks inside a column stay.
            l.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral("  "));
            if (!l.isEmpty())
                lines << l;
        }
        pages << lines.join(u'\n');
    }
    // Only trailing empty pieces are dropped, such as the one after the last form feed, so the
    // list's size matches the page count; an empty page in the middle stays as an empty string.
    while (!pages.isEmpty() && pages.back().isEmpty())
        pages.removeLast();
    return pages;
}

QString pagedText(const QString &pdf)
{
    // Each page is headed by a 1-based "--- page n ---" line, so the expected text files show
    // where every page break falls.
    const QStringList pages = pageTexts(pdf);
    QString all;
    for (int i = 0; i < pages.size(); ++i)
        all += QStringLiteral("--- page %1 ---\n%2\n").arg(i + 1).arg(pages[i]);
    return all;
}

QString pdfTitle(const QString &pdf)
{
    // The Title comes from the PDF's metadata; groupsRepeatAndKeepTogether expects it to be the
    // layout's name.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // Multiline mode lets ^ and $ match at every line of pdfinfo's output; with no Title line the
    // function returns an empty string.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Every word with its box in points, by page (pdftotext -bbox).
struct Word {
    // The 1-based number of the page the word lies on.
    int page;
    QString text;
    // The word's box in points, with y counted downward from the top of the page, as the margin
    // checks in stretchedTextAcrossPages assume.
    QRectF box;
};

struct PageWords {
    // The page's width and height in points.
    QSizeF size;
    std::vector<Word> words;
};

std::vector<PageWords> pdfWords(const QString &pdf)
{
    std::vector<PageWords> pages;
    // pdftotext writes its box listing to standard output ("-"). Only start elements are looked
    // at, and every other token is skipped.
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        // Each page element opens a new entry, and the word elements that follow belong to it.
        if (xml.name() == QLatin1String("page")) {
            pages.push_back({QSizeF(a.value(QLatin1String("width")).toDouble(),
                                    a.value(QLatin1String("height")).toDouble()),
                             {}});
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            // Words before any page element are ignored by the !pages.empty() guard above, so
            // pages.back() always exists here.
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            // readElementText moves the reader past the word's end tag, so the loop carries on at
            // the next element.
            const QString text = xml.readElementText();
            // pages.size(), taken after the page's own entry was pushed, is that page's 1-based
            // number.
            pages.back().words.push_back(
                {int(pages.size()), text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    return pages;
}

// Compares the text of a PDF file, character for character, with its expected file.
#define COMPARE_GOLDEN(pdf, name)                                                                  \
    do {                                                                                           \
        compareWithExpected(pagedText(pdf),                                                        \
                            QStringLiteral(TAVERMOSS_TEST_SOURCE "/ui/report/golden/") + (name),   \
                            TextMatch::Whole);                                                     \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// ---- data sets

// A data set that counts how often it is read from the top.
class CountingData : public MemoryData {
public:
    using MemoryData::MemoryData;
    // Counts calls to first() and then rewinds as MemoryData does. pageOfPages uses the count to
    // tell a single pass over the rows from a counting pass followed by a drawing pass.
    bool first() override
    {
        ++reads;
        return MemoryData::first();
    }
    int reads = 0;
};

QDateTime at(int year, int month, int day)
{
    // Midnight times, so these values compare equal to date-only database columns, as queryData
    // does with at(2024, 2, 29).
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// Orders of three vendors: sixteen, thirty and three of them.
std::unique_ptr<MemoryData> vendorOrders()
{
    // Upper-case column names; lookups are matched without regard to case, as memoryData checks.
    auto data = std::make_unique<MemoryData>(QStringList{
        QStringLiteral("V_NAME"), QStringLiteral("O_ORDER_NUMBER"), QStringLiteral("O_DATE"),
        QStringLiteral("O_TOTAL_AMT"), QStringLiteral("OP_NAME")});
    const std::vector<std::pair<QString, int>> vendors{{QStringLiteral("Alder Supplies"), 16},
                                                       {QStringLiteral("Birch Trading"), 30},
                                                       {QStringLiteral("Cedar & Sons"), 3}};
    // Order numbers run on across vendors: Alder Supplies gets PO10001 to PO10016, Birch Trading
    // PO10017 to PO10046, Cedar & Sons PO10047 to PO10049.
    int number = 10001;
    // Days run 1 to 28 and then wrap, so every date is valid in March. Amounts are (number % 97) *
    // 10.25, e.g. 10001 % 97 = 10, which gives 102.50. vendorLayout prints no OP_NAME.
    for (const auto &[vendor, count] : vendors)
        for (int i = 0; i < count; ++i, ++number)
            data->addRow({vendor, QStringLiteral("PO%1").arg(number), at(2024, 3, 1 + i % 28),
                          double(number % 97) * 10.25, QStringLiteral("Person %1").arg(i % 4)});
    return data;
}

// A vendor report on small pages: groups by vendor with a header kept with its first row
// and repeated on new pages, group sums, a grand total and page numbers.
ReportLayout vendorLayout()
{
    // Three groups on A6 pages: 16, 30 and 3 rows, which the tests expect to fill exactly three
    // pages.
    ReportLayout layout;
    // The name becomes the PDF's title and the preview window's title, as the output tests check.
    layout.name = QStringLiteral("Vendor Orders");
    layout.page.size = QPageSize::A6;
    // A6 is 105 mm wide, so with 10 mm margins the body width w is 85 mm; the count column at x
    // 75, 10 mm wide, ends on the body's right edge.
    layout.page.margins = QMarginsF(10, 10, 10, 10);
    const double w = layout.page.bodyWidth();
    layout.bands.push_back(band(BandKind::PageHeader, 10,
                                {label(QStringLiteral("Orders by Vendor"), QRectF(0, 0, w, 6),
                                       Qt::AlignHCenter | Qt::AlignTop)}));
    // Twelve millimetres tall: the vendor line at y 0, the column headings at y 6 and the rule at
    // 11.5, just above the band's foot.
    Band header = band(BandKind::GroupHeader, 12,
                       {field(QStringLiteral("V_NAME"), QRectF(0, 0, w, 5)),
                        label(QStringLiteral("Order"), QRectF(0, 6, 25, 5)),
                        label(QStringLiteral("Date"), QRectF(27, 6, 20, 5)),
                        label(QStringLiteral("Net Amt"), QRectF(48, 6, 25, 5), Qt::AlignRight),
                        rule(11.5, w)},
                       QStringLiteral("v_name"));
    // The vendor's name is put in for %1, so the line reads e.g. "Vendor: Alder Supplies".
    header.elements[0].text = QStringLiteral("Vendor: %1");
    // Keeping the header with its first row moves Birch Trading's header from the foot of page 1
    // to page 2. Repeating it draws the header again at the top of page 3, where the group goes
    // on.
    header.keepTogether = true;
    header.repeatOnNewPage = true;
    // The header groups by "v_name" in lower case while the footer names "V_NAME"; field names are
    // matched without regard to case, so both name the same column.
    layout.bands.push_back(header);
    layout.bands.push_back(
        band(BandKind::Detail, 5,
             {field(QStringLiteral("O_ORDER_NUMBER"), QRectF(0, 0, 25, 5)),
              field(QStringLiteral("O_DATE"), QRectF(27, 0, 20, 5), QStringLiteral("dd/MM/yyyy")),
              field(QStringLiteral("O_TOTAL_AMT"), QRectF(48, 0, 25, 5), kMoney, Qt::AlignRight)}));
    // The footer prints the group's sum of amounts and, at x 75, a count of its order numbers.
    // Cedar & Sons, for example, gets a count of 3.
    layout.bands.push_back(band(BandKind::GroupFooter, 6,
                                {label(QStringLiteral("Total Net"), QRectF(0, 0, 25, 5)),
                                 total(QStringLiteral("O_TOTAL_AMT"), QRectF(48, 0, 25, 5), kMoney),
                                 total(QStringLiteral("O_ORDER_NUMBER"), QRectF(75, 0, 10, 5),
                                       QString(), Aggregate::Count)},
                                QStringLiteral("V_NAME")));
    // The summary comes once, after the last row, so the grand total appears on the last page
    // only, as the check on pages[2] expects.
    layout.bands.push_back(
        band(BandKind::Summary, 6,
             {label(QStringLiteral("Grand Total"), QRectF(0, 0, 25, 5)),
              total(QStringLiteral("O_TOTAL_AMT"), QRectF(48, 0, 25, 5), kMoney)}));
    // The page number is right-aligned in a 6 mm footer, one millimetre below the footer's top.
    layout.bands.push_back(band(BandKind::PageFooter, 6,
                                {system(SystemValue::PageNumber, QStringLiteral("Page %1"),
                                        QRectF(0, 1, w, 5), Qt::AlignRight)}));
    return layout;
}

// Orders with their invoices as a child data set.
struct OrderBook {
    // One invoice; its gross amount is worked out as net plus VAT when the data is built.
    struct Invoice {
        QString number;
        double net;
        double vat;
    };
    // One order; id is the key the invoices child is matched on.
    struct Order {
        QString vendor;
        int id;
        QString number;
        double amount;
        std::vector<Invoice> invoices;
    };
    std::vector<Order> orders;

    // Builds the parent data set of orders and registers "invoices" as a child whose rows are
    // rebuilt from the parent's current row. The lambda keeps a pointer to this OrderBook, so the
    // book must outlive the returned data, as it does in subReportsAndChildSums.
    std::unique_ptr<MemoryData> data() const
    {
        auto d = std::make_unique<MemoryData>(
            QStringList{QStringLiteral("V_NAME"), QStringLiteral("O_ID"),
                        QStringLiteral("O_ORDER_NUMBER"), QStringLiteral("O_TOTAL_AMT")});
        for (const Order &o : orders)
            d->addRow({o.vendor, o.id, o.number, o.amount});
        d->addChild(QStringLiteral("invoices"), [this](const MemoryData &parent) {
            // GROSS is computed here from net plus VAT, so totals over it need no calculated
            // column.
            auto child = std::make_unique<MemoryData>(
                QStringList{QStringLiteral("I_INVOICE_NUMBER"), QStringLiteral("I_NET_TOTAL"),
                            QStringLiteral("I_VAT_TOTAL"), QStringLiteral("GROSS")});
            // The parent's O_ID is read in lower case; ids are unique, so each parent row matches
            // at most one order's invoices.
            for (const Order &o : orders)
                if (o.id == parent.value(QStringLiteral("o_id")).toInt())
                    for (const Invoice &i : o.invoices)
                        child->addRow({i.number, i.net, i.vat, i.net + i.vat});
            return child;
        });
        return d;
    }
};

OrderBook standingOrders()
{
    OrderBook book;
    // Invoice numbers run on from 501 across all orders. Net is 100 + (invoice % 7) * 12.5 and VAT
    // is 20% of it, e.g. INV501: 501 % 7 = 4, net 150.00, VAT 30.00, gross 180.00.
    int invoice = 501;
    const auto invoices = [&](int count) {
        std::vector<OrderBook::Invoice> list;
        for (int i = 0; i < count; ++i, ++invoice)
            list.push_back({QStringLiteral("INV%1").arg(invoice), 100.0 + invoice % 7 * 12.5,
                            (100.0 + invoice % 7 * 12.5) * 0.2});
        return list;
    };
    // PO10001 gets INV501 and INV502. PO10002 gets none, for an empty sub-report. PO10003 gets 24
    // (INV503 to INV526), enough to run onto another page. PO10004 gets INV527.
    book.orders.push_back(
        {QStringLiteral("Alder Supplies"), 1, QStringLiteral("PO10001"), 1500, invoices(2)});
    book.orders.push_back(
        {QStringLiteral("Alder Supplies"), 2, QStringLiteral("PO10002"), 800, {}});
    book.orders.push_back(
        {QStringLiteral("Birch Trading"), 3, QStringLiteral("PO10003"), 4200, invoices(24)});
    book.orders.push_back(
        {QStringLiteral("Birch Trading"), 4, QStringLiteral("PO10004"), 350.5, invoices(1)});
    return book;
}

// Orders grouped by vendor, each with its invoices as a sub-report.
ReportLayout standingLayout()
{
    // Two vendor groups, each order followed by its invoices as a nested report, with sums over
    // the orders and over the child's invoices.
    ReportLayout layout;
    layout.name = QStringLiteral("Standing Orders");
    layout.page.size = QPageSize::A6;
    layout.page.margins = QMarginsF(8, 8, 8, 8);
    // A6 is 105 mm wide, so with 8 mm margins the body width w is 89 mm.
    const double w = layout.page.bodyWidth();
    Band group =
        band(BandKind::GroupHeader, 6, {field(QStringLiteral("V_NAME"), QRectF(0, 0, w, 5))},
             QStringLiteral("V_NAME"));
    // The vendor line is kept with what follows it, so it never ends a page on its own.
    group.keepTogether = true;
    layout.bands.push_back(group);
    layout.bands.push_back(
        band(BandKind::Detail, 6,
             {field(QStringLiteral("O_ORDER_NUMBER"), QRectF(0, 0, 30, 5)),
              field(QStringLiteral("O_TOTAL_AMT"), QRectF(55, 0, 30, 5), kMoney, Qt::AlignRight)}));
    // A sub-report band draws its own nested bands over the child data named in data, once for
    // each row of the parent's detail. Its own height is zero because its nested bands supply the
    // space.
    Band sub;
    sub.kind = BandKind::SubReport;
    sub.height = 0;
    sub.data = QStringLiteral("invoices");
    Band subHeader = band(BandKind::GroupHeader, 5,
                          {label(QStringLiteral("Invoice"), QRectF(5, 0, 20, 5)),
                           label(QStringLiteral("Net"), QRectF(25, 0, 20, 5), Qt::AlignRight),
                           label(QStringLiteral("Gross"), QRectF(55, 0, 30, 5), Qt::AlignRight)});
    // The invoice heading stays with its first invoice and comes again on each new page, so a page
    // that carries on an invoice list starts with "Invoice  Net  Gross".
    subHeader.keepTogether = true;
    subHeader.repeatOnNewPage = true;
    sub.bands.push_back(subHeader);
    sub.bands.push_back(
        band(BandKind::Detail, 5,
             {field(QStringLiteral("I_INVOICE_NUMBER"), QRectF(5, 0, 20, 5)),
              field(QStringLiteral("I_NET_TOTAL"), QRectF(25, 0, 20, 5), QStringLiteral(",0.00"),
                    Qt::AlignRight),
              field(QStringLiteral("GROSS"), QRectF(55, 0, 30, 5), kMoney, Qt::AlignRight)}));
    sub.bands.push_back(band(BandKind::Summary, 6,
                             {label(QStringLiteral("Invoiced for %1"), QRectF(5, 0, 45, 5)),
                              total(QStringLiteral("GROSS"), QRectF(55, 0, 30, 5), kMoney)}));
    // The summary's label names the order through the parent's field.
    sub.bands.back().elements[0].kind = ElementKind::Field;
    // The template "Invoiced for %1" stays as the element's text, so the line prints e.g.
    // "Invoiced for PO10001" followed by that order's gross sum. The test expects no such line for
    // PO10002, which has no invoices.
    sub.bands.back().elements[0].field = QStringLiteral("O_ORDER_NUMBER");
    layout.bands.push_back(sub);
    // "invoices.GROSS" names the child's column: the total adds the invoices of every order in the
    // group. The "sums only" row expects this even when the sub-report band has been taken out.
    layout.bands.push_back(
        band(BandKind::GroupFooter, 11,
             {label(QStringLiteral("Total of Invoices"), QRectF(0, 0, 40, 5)),
              total(QStringLiteral("invoices.GROSS"), QRectF(55, 0, 30, 5), kMoney),
              label(QStringLiteral("Total of Orders"), QRectF(0, 5, 40, 5)),
              total(QStringLiteral("O_TOTAL_AMT"), QRectF(55, 5, 30, 5), kMoney)},
             QStringLiteral("V_NAME")));
    // Two lines: the grand total of orders at y 0 and of invoices at y 5, in an 11 mm band.
    layout.bands.push_back(
        band(BandKind::Summary, 11,
             {label(QStringLiteral("Grand Total of Orders"), QRectF(0, 0, 50, 5)),
              total(QStringLiteral("O_TOTAL_AMT"), QRectF(55, 0, 30, 5), kMoney),
              label(QStringLiteral("Grand Total of Invoices"), QRectF(0, 5, 50, 5)),
              total(QStringLiteral("invoices.GROSS"), QRectF(55, 5, 30, 5), kMoney)}));
    return layout;
}

// A layout holding one element of every kind and most settings, for the JSON tests.
ReportLayout everyKindLayout()
{
    ReportLayout layout;
    // Quotes, an en dash and accented letters in the name check the JSON's escaping and its UTF-8
    // text.
    layout.name = QStringLiteral("Every \"kind\" – ünïcode");
    layout.page.size = QPageSize::Letter;
    layout.page.orientation = QPageLayout::Landscape;
    // Margins such as 1/3 have no exact decimal form. The byte-equal second toJson in
    // jsonRoundTrip shows that such doubles come back unchanged.
    layout.page.margins = QMarginsF(6.35, 0.1, 12.7, 1.0 / 3.0);
    const std::vector<BandKind> kinds{
        BandKind::Title,     BandKind::PageHeader,  BandKind::GroupHeader, BandKind::Detail,
        BandKind::SubReport, BandKind::GroupFooter, BandKind::Summary,     BandKind::PageFooter};
    const std::vector<SystemValue> values{SystemValue::Date,      SystemValue::Time,
                                          SystemValue::DateTime,  SystemValue::PageNumber,
                                          SystemValue::PageCount, SystemValue::PageOfPages};
    // n counts the eight bands and varies their settings: heights 3.3 to 10.3, keepTogether on
    // even n, repeatOnNewPage on n 0, 3 and 6.
    int n = 0;
    for (BandKind kind : kinds) {
        Band b = band(kind, 3.3 + n, {},
                      kind == BandKind::GroupHeader ? QStringLiteral("V_NAME") : QString());
        b.keepTogether = n % 2 == 0;
        b.repeatOnNewPage = n % 3 == 0;
        // Two lines of text, aligned right and centred vertically, with word wrap and stretch on,
        // and a name per band.
        Element l = label(QStringLiteral("Line one\nLine two"), QRectF(0.1 * n, 1.25, 40.5, 4.75),
                          Qt::AlignRight | Qt::AlignVCenter);
        l.font = Font{QStringLiteral("DejaVu Serif"), 11.5, true, n % 2 == 1, true};
        l.wordWrap = true;
        l.stretch = true;
        l.name = QStringLiteral("label%1").arg(n);
        // A total over a child's column: a count on odd n, a sum on even n, with a "Total: %1"
        // template.
        Element f = total(QStringLiteral("child.COLUMN"), QRectF(50, 0, 20, 5), kMoney,
                          n % 2 ? Aggregate::Count : Aggregate::Sum);
        f.text = QStringLiteral("Total: %1");
        // Eight bands over six system values: bands 6 and 7 use Date and Time again, and the list
        // holds PageCount and PageOfPages, which makes usesPageCount() true.
        Element s = system(values[size_t(n) % values.size()], QStringLiteral("Page %1 of %2"),
                           QRectF(80, 0, 30, 5), Qt::AlignHCenter | Qt::AlignBottom);
        // A format is given to a system element here so that the JSON also carries a format on a
        // non-field element.
        s.format = QStringLiteral("shortdate");
        Element r = rule(4.9, 100);
        r.penWidth = 0.25;
        Element box;
        box.kind = ElementKind::Rectangle;
        // A rectangle with a negative origin and a width past the page checks that such geometry
        // is written and read back as it is.
        box.rect = QRectF(-5, -1, 300, 20);
        box.penWidth = 1.5;
        b.elements = {l, f, s, r, box};
        // Only the sub-report band gets a data name and nested bands, including a zero-height
        // Summary with no elements.
        if (kind == BandKind::SubReport) {
            b.data = QStringLiteral("invoices");
            b.bands.push_back(
                band(BandKind::Detail, 4, {field(QStringLiteral("I_ID"), QRectF(1, 2, 3, 4))}));
            b.bands.push_back(band(BandKind::Summary, 0, {}));
        }
        layout.bands.push_back(b);
        ++n;
    }
    return layout;
}

ReportLayout singleField(const QString &name, const QString &format, const QString &text = {})
{
    // One detail band 8 mm tall with one 150 mm wide field; the page setup keeps its defaults.
    // formats reads the first page's text back.
    ReportLayout layout;
    layout.name = QStringLiteral("Formats");
    Element e = field(name, QRectF(0, 0, 150, 6), format);
    e.text = text;
    layout.bands.push_back(band(BandKind::Detail, 8, {e}));
    return layout;
}

} // namespace

// QtTest runs the private slots in the order they are declared; each _data slot supplies the rows
// for the slot of the same name.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageSetup();
    void jsonRoundTrip();
    void jsonBad_data();
    void jsonBad();

    void memoryData();
    void groupsRepeatAndKeepTogether();
    void subReportsAndChildSums_data();
    void subReportsAndChildSums();
    void pageOfPages_data();
    void pageOfPages();
    void stretchedTextAcrossPages_data();
    void stretchedTextAcrossPages();
    void robustness_data();
    void robustness();
    void formats_data();
    void formats();
    void textWidths_data();
    void textWidths();
    void pictures();
    void unwritableFile_data();
    void unwritableFile();

    void queryData();
    void queryReport();

    void outputPrompt_data();
    void outputPrompt();
    void printerSetupDialog();
    void preview();

private:
    // One temporary folder for the whole run; every file a test writes goes inside it, and it is
    // removed when the object is destroyed.
    QTemporaryDir FDir;
    QString file(const QString &name) const { return FDir.filePath(name); }
};

void TestReport::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Fixed conventions: C money (point, comma grouping) and British dates.
    qputenv("LC_ALL", "C.UTF-8");
    // The "shortdate" expectations in formats_data are also built through QLocale(), so they
    // follow this default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestReport::init()
{
    // Every test starts with the shared printer writing a PDF to printer.pdf, so printing can be
    // checked by reading that file. The old file is removed, so its existence proves the current
    // test printed.
    applicationPrinter().setOutputFormat(QPrinter::PdfFormat);
    applicationPrinter().setOutputFileName(file(QStringLiteral("printer.pdf")));
    QFile::remove(file(QStringLiteral("printer.pdf")));
}

void TestReport::cleanup()
{
    // Resets the dialog runner, so a test's scripted answers are not given to dialogs in later
    // tests.
    kit::setDialogRunner({});
}

void TestReport::pageSetup()
{
    PageSetup letter;
    letter.size = QPageSize::Letter;
    letter.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    // Letter is 215.9 by 279.4 mm; taking 2 * 6.35 away leaves 203.2 by 266.7. These are compared
    // within 1e-9, because decimal millimetres do not subtract exactly in binary.
    QCOMPARE(letter.paperSize(), QSizeF(215.9, 279.4));
    QVERIFY(qAbs(letter.bodyWidth() - 203.2) < 1e-9);
    QVERIFY(qAbs(letter.bodyHeight() - 266.7) < 1e-9);

    PageSetup a4;
    // The default size is A4, as the page-size id check below shows. Landscape swaps it to 297 by
    // 210 mm, and margins given as left, top, right, bottom leave 297 - 10 - 30 = 257 by 210 - 20
    // - 40 = 150.
    a4.orientation = QPageLayout::Landscape;
    a4.margins = QMarginsF(10, 20, 30, 40);
    QCOMPARE(a4.paperSize(), QSizeF(297, 210));
    QCOMPARE(a4.bodyWidth(), 257.0);
    QCOMPARE(a4.bodyHeight(), 150.0);
    QCOMPARE(a4.pageLayout().pageSize().id(), QPageSize::A4);
    // The margins reach the QPageLayout in millimetres unchanged.
    QCOMPARE(a4.pageLayout().margins(QPageLayout::Millimeter), a4.margins);
}

void TestReport::jsonRoundTrip()
{
    const ReportLayout layout = everyKindLayout();
    // True because the layout holds PageCount and PageOfPages system elements; the sparse layout
    // below has none and gives false.
    QVERIFY(layout.usesPageCount());
    const QByteArray json = layout.toJson();
    const ReportLayout back = ReportLayout::fromJson(json);
    // Equal structure after reading back, plus byte-identical JSON on a second write, shows that
    // toJson writes a given layout the same way every time.
    QVERIFY(back == layout);
    QCOMPARE(back.toJson(), json);

    // Kinds are written as words, not numbers, and the version is stated.
    for (const char *word :
         {"\"title\"", "\"pageHeader\"", "\"groupHeader\"", "\"subReport\"", "\"pageFooter\"",
          "\"label\"", "\"field\"", "\"system\"", "\"line\"", "\"rectangle\"", "\"pageOfPages\"",
          "\"sum\"", "\"count\"", "\"landscape\"", "\"Letter\"", "\"version\""})
        QVERIFY2(json.contains(word), word);

    // Missing members take their defaults.
    const ReportLayout sparse = ReportLayout::fromJson(
        R"({"version": 1, "bands": [{"kind": "detail", "elements": [{"kind": "field", "field": "A"}]}]})");
    // The sparse JSON names only a version, one band and one field. Every other member must come
    // back as a default-constructed Band, Element, Font or PageSetup would have it.
    QCOMPARE(sparse.bands.size(), size_t(1));
    QCOMPARE(sparse.bands[0].height, Band().height);
    QCOMPARE(sparse.bands[0].elements[0].field, QStringLiteral("A"));
    QCOMPARE(sparse.bands[0].elements[0].font, Font());
    QCOMPARE(sparse.bands[0].elements[0].alignment, Element().alignment);
    QVERIFY(sparse.page == PageSetup());
    QVERIFY(!sparse.usesPageCount());
}

void TestReport::jsonBad_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // The first three rows have no reason, so only the common message prefix is checked for input
    // that is not JSON at all.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << QString();
    QTest::newRow("plain text") << QByteArray("Purchase Order") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("array") << QByteArray("[]") << QStringLiteral("not a layout object");
    QTest::newRow("no version") << QByteArray("{\"bands\": []}") << QStringLiteral("no version");
    QTest::newRow("newer version")
        << QByteArray("{\"version\": 2}") << QStringLiteral("version 2 is not supported");
    QTest::newRow("bands not a list")
        << QByteArray("{\"version\": 1, \"bands\": {}}") << QStringLiteral("bands is not a list");
    // Band numbers in messages start from 1.
    QTest::newRow("band not an object") << QByteArray("{\"version\": 1, \"bands\": [3]}")
                                        << QStringLiteral("band 1 is not an object");
    QTest::newRow("unknown band kind")
        << QByteArray("{\"version\": 1, \"bands\": [{\"kind\": \"footnote\"}]}")
        << QStringLiteral("unknown band kind \"footnote\"");
    QTest::newRow("unknown element kind")
        << QByteArray("{\"version\": 1, \"bands\": [{\"kind\": \"detail\", \"elements\": "
                      "[{\"kind\": \"image\"}]}]}")
        << QStringLiteral("unknown element kind \"image\"");
    // This band has no kind, and the expected message is about its element, so a missing band kind
    // is not what makes reading fail.
    QTest::newRow("unknown system value")
        << QByteArray("{\"version\": 1, \"bands\": [{\"elements\": [{\"kind\": \"system\", "
                      "\"system\": \"user\"}]}]}")
        << QStringLiteral("unknown system value \"user\"");
    QTest::newRow("unknown aggregate")
        << QByteArray("{\"version\": 1, \"bands\": [{\"elements\": [{\"aggregate\": \"avg\"}]}]}")
        << QStringLiteral("unknown aggregate \"avg\"");
    // Alignment is read as words separated by blanks: "left" is known and "middle" is the word
    // reported.
    QTest::newRow("unknown alignment")
        << QByteArray(
               "{\"version\": 1, \"bands\": [{\"elements\": [{\"alignment\": \"left middle\"}]}]}")
        << QStringLiteral("unknown alignment \"middle\"");
    QTest::newRow("unknown page size")
        << QByteArray("{\"version\": 1, \"page\": {\"size\": \"Napkin\"}}")
        << QStringLiteral("unknown page size \"Napkin\"");
    QTest::newRow("height as text")
        << QByteArray("{\"version\": 1, \"bands\": [{\"height\": \"tall\"}]}")
        << QStringLiteral("band 1: height is not a number");
    QTest::newRow("kind as number") << QByteArray("{\"version\": 1, \"bands\": [{\"kind\": 3}]}")
                                    << QStringLiteral("band 1: kind is not a text");
}

void TestReport::jsonBad()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    // Every failure must arrive as a ReportError carrying the common prefix; any other exception
    // is not caught here and fails the test.
    try {
        ReportLayout::fromJson(json);
        QFAIL("A bad layout was read");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The report layout cannot be read: ")),
                 qPrintable(e.message()));
        if (!reason.isEmpty())
            QVERIFY2(e.message().endsWith(reason), qPrintable(e.message()));
    }
}

void TestReport::memoryData()
{
    // Two rows with IDs 1 and 2.
    MemoryData data({QStringLiteral("ID"), QStringLiteral("Name")},
                    {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    // The child factory gets the parent and makes as many parts as the current row's ID, e.g.
    // "part 2.0" and "part 2.1" for ID 2.
    data.addChild(QStringLiteral("Parts"), [](const MemoryData &parent) {
        auto child = std::make_unique<MemoryData>(QStringList{QStringLiteral("P")});
        for (int i = 0; i < parent.value(QStringLiteral("id")).toInt(); ++i)
            child->addRow({QStringLiteral("part %1.%2")
                               .arg(parent.value(QStringLiteral("ID")).toInt())
                               .arg(i)});
        return child;
    });
    QVERIFY(!data.value(QStringLiteral("ID")).isValid()); // no row before first()
    // Field names are matched without regard to case: "name", "NAME", "id" and "ID" all reach the
    // same column.
    QVERIFY(data.hasField(QStringLiteral("name")));
    QVERIFY(!data.hasField(QStringLiteral("nope")));
    // An unknown child name gives a null pointer, not an empty data set.
    QVERIFY(!data.child(QStringLiteral("other")));
    // The child is fetched before first(). The same object is returned later, and each of its
    // first() calls reads the parent's row that is current at that moment.
    ReportData *parts = data.child(QStringLiteral("parts"));
    QVERIFY(parts);
    QVERIFY(data.first());
    QCOMPARE(data.value(QStringLiteral("NAME")).toString(), QStringLiteral("one"));
    // Row 1 has ID 1, so its child holds exactly one part and next() then fails.
    QVERIFY(parts->first());
    QCOMPARE(parts->value(QStringLiteral("p")).toString(), QStringLiteral("part 1.0"));
    QVERIFY(!parts->next());
    QVERIFY(data.next());
    QCOMPARE(data.child(QStringLiteral("PARTS")), parts); // one child object, read again
    QVERIFY(parts->first());
    QVERIFY(parts->next());
    QCOMPARE(parts->value(QStringLiteral("P")).toString(), QStringLiteral("part 2.1"));
    // After the last row, next() fails and values are invalid until first() rewinds.
    QVERIFY(!data.next());
    QVERIFY(!data.value(QStringLiteral("ID")).isValid());
    QVERIFY(data.first());
    QCOMPARE(data.value(QStringLiteral("id")).toInt(), 1);
}

void TestReport::groupsRepeatAndKeepTogether()
{
    auto data = vendorOrders();
    const ReportLayout layout = vendorLayout();
    const QString pdf = file(QStringLiteral("groups.pdf"));
    // renderToPdf returns the number of pages written, which must agree with the file's own page
    // count.
    QCOMPARE(ReportRenderer(layout, *data).renderToPdf(pdf), 3);
    QCOMPARE(pdfPageCount(pdf), 3);
    QCOMPARE(pdfTitle(pdf), layout.name);

    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), 3);
    // Birch Trading's header would fit at the foot of page 1, its first row would not:
    // both go to page 2. The header comes again on page 3, where the group goes on.
    QVERIFY(pages[0].contains(QStringLiteral("Vendor: Alder Supplies")));
    QVERIFY(!pages[0].contains(QStringLiteral("Birch")));
    QVERIFY(pages[1].startsWith(QStringLiteral("Orders by Vendor\nVendor: Birch Trading")));
    QVERIFY(pages[2].startsWith(QStringLiteral("Orders by Vendor\nVendor: Birch Trading")));
    QVERIFY(pages[2].contains(QStringLiteral("Vendor: Cedar & Sons")));

    // Group sums, counts and the grand total, worked out from the rows.
    std::map<QString, std::pair<double, int>> sums;
    double grand = 0;
    // Rewinds the data after rendering. The do/while loop needs at least one row, which the 49
    // orders give.
    data->first();
    do {
        auto &s = sums[data->value(QStringLiteral("V_NAME")).toString()];
        s.first += data->value(QStringLiteral("O_TOTAL_AMT")).toDouble();
        s.second += 1;
        grand += data->value(QStringLiteral("O_TOTAL_AMT")).toDouble();
    } while (data->next());
    const QString all = pages.join(u'\n');
    // One "Total Net  sum  count" line per vendor, with pageTexts' two-blank column gap; Cedar &
    // Sons, for example, must end with "  3".
    for (const auto &[vendor, s] : sums)
        QVERIFY2(
            all.contains(QStringLiteral("Total Net  %1  %2").arg(money(s.first)).arg(s.second)),
            qPrintable(vendor));
    // The grand total is the sum of all 49 amounts and must be on the last page.
    QVERIFY(pages[2].contains(QStringLiteral("Grand Total  %1").arg(money(grand))));
    // The macro returns from the test as soon as the comparison fails.
    COMPARE_GOLDEN(pdf, QStringLiteral("groups.txt"));
}

void TestReport::subReportsAndChildSums_data()
{
    QTest::addColumn<bool>("listInvoices");
    QTest::newRow("invoices listed") << true;
    // Without the sub-report the sums over the invoices read them on their own.
    QTest::newRow("sums only") << false;
}

void TestReport::subReportsAndChildSums()
{
    QFETCH(bool, listInvoices);
    const OrderBook book = standingOrders();
    auto data = book.data();
    ReportLayout layout = standingLayout();
    // In the "sums only" row, every sub-report band is taken out of the layout, leaving the child
    // data unlisted but still summed.
    if (!listInvoices)
        std::erase_if(layout.bands, [](const Band &b) { return b.kind == BandKind::SubReport; });
    const QString pdf = file(QStringLiteral("standing.pdf"));
    const int pages = ReportRenderer(layout, *data).renderToPdf(pdf);
    // At least two pages when the invoices are listed and one when they are not.
    QVERIFY(pages >= (listInvoices ? 2 : 1));
    QCOMPARE(pdfPageCount(pdf), pages);

    const QStringList texts = pageTexts(pdf);
    const QString all = texts.join(u'\n');
    std::map<QString, std::pair<double, double>> vendors; // invoices, orders
    double orders = 0, invoices = 0;
    for (const auto &o : book.orders) {
        double gross = 0;
        for (const auto &i : o.invoices)
            gross += i.net + i.vat;
        // Only orders with invoices get an "Invoiced for" line, and only when the invoices are
        // listed; PO10002's empty list must print no summary.
        if (!o.invoices.empty() && listInvoices)
            QVERIFY2(
                all.contains(QStringLiteral("Invoiced for %1  %2").arg(o.number, money(gross))),
                qPrintable(o.number));
        else
            QVERIFY(!all.contains(QStringLiteral("Invoiced for %1").arg(o.number)));
        // The expected sums per vendor and overall are worked out from the book itself,
        // independently of the renderer.
        vendors[o.vendor].first += gross;
        vendors[o.vendor].second += o.amount;
        orders += o.amount;
        invoices += gross;
    }
    for (const auto &[vendor, v] : vendors) {
        QVERIFY2(all.contains(QStringLiteral("Total of Invoices  %1").arg(money(v.first))),
                 qPrintable(vendor));
        QVERIFY2(all.contains(QStringLiteral("Total of Orders  %1").arg(money(v.second))),
                 qPrintable(vendor));
    }
    QVERIFY(all.contains(QStringLiteral("Grand Total of Orders  %1").arg(money(orders))));
    QVERIFY(all.contains(QStringLiteral("Grand Total of Invoices  %1").arg(money(invoices))));
    // The long list of PO10003's invoices goes on over a page with its heading again.
    for (int i = 1; i < texts.size(); ++i)
        if (texts[i].contains(QStringLiteral("INV")) &&
            !texts[i].startsWith(QStringLiteral("Birch")))
            QVERIFY2(texts[i].startsWith(QStringLiteral("Invoice  Net  Gross")),
                     qPrintable(texts[i]));
    // The expected text file holds the listed layout only; without the sub-report no invoice
    // number may appear.
    if (listInvoices)
        COMPARE_GOLDEN(pdf, QStringLiteral("standing.txt"));
    else
        QVERIFY(!all.contains(QStringLiteral("INV")));
}

void TestReport::pageOfPages_data()
{
    QTest::addColumn<bool>("withCount");
    QTest::newRow("page of pages") << true;
    QTest::newRow("page only") << false;
}

void TestReport::pageOfPages()
{
    QFETCH(bool, withCount);
    ReportLayout layout;
    layout.name = QStringLiteral("Count");
    // Detail rows 100 mm tall: two fit on a page, so five rows make three pages, with Row E alone
    // on the third.
    layout.bands.push_back(
        band(BandKind::Detail, 100, {field(QStringLiteral("N"), QRectF(0, 0, 50, 6))}));
    layout.bands.push_back(
        band(BandKind::PageFooter, 8,
             {withCount ? system(SystemValue::PageOfPages, QStringLiteral("Page %1 of %2"),
                                 QRectF(0, 0, 190, 6), Qt::AlignRight)
                        : system(SystemValue::PageNumber, QStringLiteral("Page %1"),
                                 QRectF(0, 0, 190, 6), Qt::AlignRight)}));
    // usesPageCount() follows whether the footer holds a PageOfPages element.
    QCOMPARE(layout.usesPageCount(), withCount);
    CountingData data({QStringLiteral("N")}, {{QStringLiteral("Row A")},
                                              {QStringLiteral("Row B")},
                                              {QStringLiteral("Row C")},
                                              {QStringLiteral("Row D")},
                                              {QStringLiteral("Row E")}});
    const QString pdf = file(QStringLiteral("count.pdf"));
    ReportRenderer renderer(layout, data);
    QCOMPARE(renderer.renderToPdf(pdf), 3);
    // pageCount() is kept on the renderer after rendering and agrees with the pages written.
    QCOMPARE(renderer.pageCount(), 3);
    QCOMPARE(pdfPageCount(pdf), 3);
    // The first pass only counts; the data is read once more for the pages themselves.
    QCOMPARE(data.reads, withCount ? 2 : 1);
    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(pages[i].endsWith(withCount ? QStringLiteral("Page %1 of 3").arg(i + 1)
                                             : QStringLiteral("Page %1").arg(i + 1)),
                 qPrintable(pages[i]));
    QVERIFY(pages[0].startsWith(QStringLiteral("Row A\nRow B")));
    QVERIFY(pages[2].startsWith(QStringLiteral("Row E")));
}

void TestReport::stretchedTextAcrossPages_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("lines");
    // 250 short lines joined by line breaks, or 120 long sentences joined by blanks that only word
    // wrap can break.
    QTest::newRow("line breaks") << false << 250;
    QTest::newRow("word wrap") << true << 120;
}

void TestReport::stretchedTextAcrossPages()
{
    QFETCH(bool, wrap);
    QFETCH(int, lines);
    // One memo of many lines, between a heading and a closing row, on pages with a header
    // and a footer: every line printed once, in order, inside the body, none on another.
    QStringList text;
    // Numbers are padded to three digits, e.g. i = 7 gives Line007, or Word007 ... end007, so
    // every word is distinct and their order can be compared exactly.
    for (int i = 1; i <= lines; ++i)
        text << (wrap ? QStringLiteral(
                            "Word%1 filler filler filler filler filler filler filler filler "
                            "filler filler filler end%1")
                            .arg(i, 3, 10, QLatin1Char('0'))
                      : QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0')));
    // A single row holding the whole memo.
    MemoryData data({QStringLiteral("MEMO")}, {{text.join(wrap ? u' ' : u'\n')}});
    ReportLayout layout;
    layout.name = QStringLiteral("Memo");
    // A5 pages with default margins; the bounds check below takes them to be 10 mm.
    layout.page.size = QPageSize::A5;
    layout.bands.push_back(
        band(BandKind::PageHeader, 8, {label(QStringLiteral("HEADER"), QRectF(0, 0, 60, 6))}));
    layout.bands.push_back(
        band(BandKind::Detail, 30, {label(QStringLiteral("BEFORE"), QRectF(0, 0, 60, 6))}));
    // The memo starts 2 mm into an 8 mm band and grows to fit its text; the rectangle shares the
    // band, and no words may overlap.
    Element memo = field(QStringLiteral("MEMO"), QRectF(10, 2, 60, 5));
    memo.stretch = true;
    memo.wordWrap = wrap;
    Element box;
    box.kind = ElementKind::Rectangle;
    box.rect = QRectF(5, 0, 80, 8);
    layout.bands.push_back(band(BandKind::Detail, 8, {box, memo}));
    layout.bands.push_back(
        band(BandKind::Detail, 8, {label(QStringLiteral("AFTER"), QRectF(0, 0, 60, 6))}));
    layout.bands.push_back(
        band(BandKind::PageFooter, 8,
             {system(SystemValue::PageNumber, QStringLiteral("FOOTER %1"), QRectF(0, 2, 60, 6))}));

    const QString pdf = file(QStringLiteral("memo.pdf"));
    const int pages = ReportRenderer(layout, data).renderToPdf(pdf);
    QVERIFY(pages >= 3);
    const std::vector<PageWords> words = pdfWords(pdf);
    QCOMPARE(int(words.size()), pages);

    QStringList seen;
    // Points per millimetre: 72 / 25.4, about 2.835.
    const double mm = 72 / 25.4;
    for (const PageWords &page : words) {
        QVERIFY(!page.words.empty());
        // The page header must come first on every page, including the pages the memo runs onto.
        QCOMPARE(page.words.front().text, QStringLiteral("HEADER"));
        QVERIFY(page.words.size() > 2);
        const Word &footer = page.words[page.words.size() - 2]; // "FOOTER" "n"
        QCOMPARE(footer.text, QStringLiteral("FOOTER"));
        const double footerTop = footer.box.top();
        for (size_t i = 0; i < page.words.size(); ++i) {
            // Each word must lie within 10 mm of the page's top and bottom edges, give or take
            // half a point. Boxes are shrunk by 0.2 points across and 0.5 points up and down
            // before the overlap test, so words that merely touch do not count as overlapping.
            const Word &w = page.words[i];
            QVERIFY2(w.box.top() >= 10 * mm - 0.5 &&
                         w.box.bottom() <= page.size.height() - 10 * mm + 0.5,
                     qPrintable(w.text));
            if (w.text.startsWith(QStringLiteral("Line")) ||
                w.text.startsWith(QStringLiteral("Word")) ||
                w.text.startsWith(QStringLiteral("end"))) {
                seen << w.text;
                // Memo words must end above the footer's top, so no line is drawn over the footer.
                QVERIFY2(w.box.bottom() <= footerTop, qPrintable(w.text));
            }
            // No two words on a page overlap.
            for (size_t j = i + 1; j < page.words.size(); ++j)
                QVERIFY2(!w.box.adjusted(0.2, 0.5, -0.2, -0.5).intersects(page.words[j].box),
                         qPrintable(w.text + QStringLiteral(" / ") + page.words[j].text));
        }
    }
    QStringList expected;
    for (int i = 1; i <= lines; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        if (wrap)
            expected << QStringLiteral("Word") + n << QStringLiteral("end") + n;
        else
            expected << QStringLiteral("Line") + n;
    }
    // The memo words collected from all pages must match the expected list exactly: none lost,
    // none printed twice, all in order.
    QCOMPARE(seen, expected);
    const QString all = pagedText(pdf);
    QCOMPARE(all.count(QStringLiteral("BEFORE")), 1);
    QCOMPARE(all.count(QStringLiteral("AFTER")), 1);
    // The row after the memo comes only after the memo's last word, and it comes once.
    QVERIFY(all.indexOf(QStringLiteral("AFTER")) > all.indexOf(expected.back()));
}

void TestReport::robustness_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("absent");
    // The row's index is the case number used by the switch in robustness.
    const char *names[] = {"element far right",
                           "element far below",
                           "negative geometry",
                           "unknown field",
                           "unknown child",
                           "empty bands",
                           "no rows",
                           "huge band",
                           "not a number",
                           "zero width wrap",
                           "margins past paper",
                           "zero font",
                           "sub-report of nothing",
                           "footer only group"};
    // Case 6, "no rows", gets zero rows and the others three; any text that must stay unprinted is
    // "SHOULD-NOT-SHOW".
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::newRow(names[i]) << i << (i == 6 ? 0 : 3) << QStringLiteral("SHOULD-NOT-SHOW");
}

void TestReport::robustness()
{
    QFETCH(int, change);
    QFETCH(int, rows);
    QFETCH(QString, absent);
    ReportLayout layout;
    layout.name = QStringLiteral("Odd");
    layout.bands.push_back(
        band(BandKind::Title, 10, {label(QStringLiteral("TITLE"), QRectF(0, 0, 50, 6))}));
    layout.bands.push_back(band(BandKind::Detail, 6,
                                {field(QStringLiteral("A"), QRectF(0, 0, 50, 6)),
                                 label(QStringLiteral("ROW"), QRectF(60, 0, 30, 6))}));
    layout.bands.push_back(band(BandKind::Summary, 6,
                                {label(QStringLiteral("END"), QRectF(0, 0, 50, 6)),
                                 total(QStringLiteral("B"), QRectF(60, 0, 30, 6), QString())}));
    Band &detail = layout.bands[1];
    switch (change) {
    case 0:
        // 5000 mm to the right of the band, off any page: the label must not print.
        detail.elements.push_back(label(absent, QRectF(5000, 0, 50, 6)));
        break;
    case 1:
        // 900 mm below a 6 mm band: the label must not print.
        detail.elements.push_back(label(absent, QRectF(0, 900, 50, 6)));
        break;
    case 2:
        // Negative position, width and height must neither stop rendering nor print anything the
        // checks look for.
        detail.elements.push_back(label(QStringLiteral("x"), QRectF(-30, -20, -10, -40)));
        break;
    case 3:
        // A field with no such column, with a template holding the marker: nothing may print, not
        // even the template. The same holds for a total over an unknown column.
        detail.elements.push_back(field(QStringLiteral("NO_SUCH_FIELD"), QRectF(100, 0, 50, 6)));
        detail.elements.back().text = absent + QStringLiteral(" %1");
        layout.bands[2].elements.push_back(
            total(QStringLiteral("NO_SUCH"), QRectF(100, 0, 50, 6), QString()));
        layout.bands[2].elements.back().text = absent;
        break;
    case 4:
        // A field through a child name that is not defined must print nothing.
        detail.elements.push_back(field(QStringLiteral("nobody.X"), QRectF(100, 0, 50, 6)));
        detail.elements.back().text = absent;
        break;
    case 5:
        // Zero-height bands with no elements, of every page and group kind and one more detail,
        // including a group header without a group field.
        layout.bands.insert(layout.bands.begin() + 1, band(BandKind::GroupHeader, 0, {}));
        layout.bands.insert(layout.bands.begin() + 1, band(BandKind::PageHeader, 0, {}));
        layout.bands.push_back(band(BandKind::GroupFooter, 0, {}));
        layout.bands.push_back(band(BandKind::PageFooter, 0, {}));
        layout.bands.push_back(band(BandKind::Detail, 0, {}));
        break;
    case 6:
        break;
    case 7:
        // A band 1e9 mm tall; the page count must still stay below 100.
        detail.height = 1e9;
        break;
    case 8:
        // NaN height, NaN x and infinite width.
        detail.height = std::nan("");
        detail.elements[0].rect =
            QRectF(std::nan(""), 0, std::numeric_limits<double>::infinity(), 6);
        break;
    case 9:
        // Word wrap and stretch at zero width: no character can be placed on a line, and rendering
        // must still end.
        detail.elements[0].rect.setWidth(0);
        detail.elements[0].wordWrap = true;
        detail.elements[0].stretch = true;
        break;
    case 10:
        // Left and right margins of 300 mm together are wider than the paper either way round, and
        // so are top and bottom of 400 mm.
        layout.page.margins = QMarginsF(150, 200, 150, 200);
        break;
    case 11:
        // A zero point size.
        detail.elements[0].font.pointSize = 0;
        break;
    case 12: {
        // A sub-report over a child name nothing defines: its detail must never print.
        Band sub;
        sub.kind = BandKind::SubReport;
        sub.data = QStringLiteral("nothing");
        sub.bands.push_back(band(BandKind::Detail, 5, {label(absent, QRectF(0, 0, 50, 5))}));
        layout.bands.insert(layout.bands.begin() + 2, sub);
        break;
    }
    case 13:
        // A group footer counting B per value of A, with no matching header; each row has its own
        // A, so there are three groups.
        layout.bands.push_back(
            band(BandKind::GroupFooter, 6,
                 {total(QStringLiteral("B"), QRectF(0, 0, 50, 6), QString(), Aggregate::Count)},
                 QStringLiteral("A")));
        break;
    }
    MemoryData data({QStringLiteral("A"), QStringLiteral("B")});
    // Rows value0, value1, value2 with B set to 0, 1 and 2.
    for (int i = 0; i < rows; ++i)
        data.addRow({QStringLiteral("value%1").arg(i), i});
    const QString pdf = file(QStringLiteral("odd.pdf"));
    const int pages = ReportRenderer(layout, data).renderToPdf(pdf);
    // Even a broken layout gives at least one page, and fewer than 100.
    QVERIFY(pages >= 1);
    QVERIFY(pages < 100);
    QCOMPARE(pdfPageCount(pdf), pages);
    const QString text = pagedText(pdf);
    QVERIFY2(!text.contains(absent), qPrintable(text));
    // The huge band, NaN geometry and impossible margins may lose the title, summary or rows, so
    // only the other cases check those.
    if (change != 10 && change != 7 && change != 8) {
        QVERIFY2(text.contains(QStringLiteral("TITLE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("END")), qPrintable(text));
        // "ROW" is printed once per row, and not at all for zero rows.
        QCOMPARE(int(text.count(QStringLiteral("ROW"))), rows);
    }
    // Drawing to pictures gives the same page count as the PDF of the same layout and data.
    const std::vector<QPicture> pictures = ReportRenderer(layout, data).renderPictures();
    QCOMPARE(int(pictures.size()), pages);
}

void TestReport::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("money") << QVariant(1234567.5) << kMoney << QString()
                           << formatFloat(kMoney, 1234567.5);
    QTest::newRow("negative money")
        << QVariant(-3.0) << kMoney << QString() << formatFloat(kMoney, -3.0);
    QTest::newRow("money of an integer")
        << QVariant::fromValue<qlonglong>(12) << kMoney << QString() << formatFloat(kMoney, 12);
    QTest::newRow("three decimals") << QVariant(1.2345) << QStringLiteral("#,##0.000") << QString()
                                    << formatFloat(QStringLiteral("#,##0.000"), 1.2345);
    // 0.1 + 0.2 is 0.30000000000000004 in binary; with no format the field must print 0.3.
    QTest::newRow("plain double") << QVariant(0.1 + 0.2) << QString() << QString()
                                  << QStringLiteral("0.3");
    QTest::newRow("plain integer")
        << QVariant(42) << QString() << QString() << QStringLiteral("42");
    QTest::newRow("date pattern") << QVariant(when) << QStringLiteral("dd/MM/yyyy") << QString()
                                  << QStringLiteral("05/03/2024");
    // The short date is computed through QLocale(), whose default initTestCase sets to British
    // English.
    QTest::newRow("short date") << QVariant(when) << QStringLiteral("shortdate") << QString()
                                << QLocale().toString(when.date(), QLocale::ShortFormat);
    // A QDate value must format as the QDateTime one does.
    QTest::newRow("date only value")
        << QVariant(when.date()) << QStringLiteral("shortdate") << QString()
        << QLocale().toString(when.date(), QLocale::ShortFormat);
    QTest::newRow("date and time") << QVariant(when) << QStringLiteral("dd/MM/yyyy hh:mm")
                                   << QString() << QStringLiteral("05/03/2024 14:07");
    QTest::newRow("template") << QVariant(QStringLiteral("PO10001")) << QString()
                              << QStringLiteral("Order %1 (copy)")
                              << QStringLiteral("Order PO10001 (copy)");
    // Text without %1 acts as a prefix to the formatted value.
    QTest::newRow("prefix") << QVariant(7.5) << kMoney << QStringLiteral("Total: ")
                            << QStringLiteral("Total: ") + formatFloat(kMoney, 7.5);
    // A %1 inside the value itself is left as it is, not filled in a second time.
    QTest::newRow("value with a marker") << QVariant(QStringLiteral("50%1 now")) << QString()
                                         << QStringLiteral("[%1]") << QStringLiteral("[50%1 now]");
    // Letters print as letters: no ligature glyphs that read back as one character.
    QTest::newRow("no ligatures") << QVariant(QStringLiteral("office staff affix")) << QString()
                                  << QString() << QStringLiteral("office staff affix");
    // A null QString with the template "Ref: %1" prints "Ref: "; pageTexts trims the trailing
    // blank, leaving "Ref:".
    QTest::newRow("null keeps template") << QVariant(QMetaType::fromType<QString>()) << QString()
                                         << QStringLiteral("Ref: %1") << QStringLiteral("Ref:");
}

void TestReport::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The column is "V" while singleField names "v", so the lookup works without regard to case
    // here too.
    MemoryData data({QStringLiteral("V")}, {{value}});
    const QString pdf = file(QStringLiteral("format.pdf"));
    ReportRenderer(singleField(QStringLiteral("v"), format, text), data).renderToPdf(pdf);
    // value(0) gives an empty string when no page was written, so a missing page fails the
    // comparison rather than crashing.
    QCOMPARE(pageTexts(pdf).value(0), expected);
}

void TestReport::textWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Item description 112");
    QTest::newRow("money") << QStringLiteral("-£1,234,567.50");
    QTest::newRow("kerning pairs") << QStringLiteral("AVATAR Ta To WA yo");
    QTest::newRow("ligature letters") << QStringLiteral("office affix ffl");
    QTest::newRow("accents") << QStringLiteral("Ünïcödé Ålborg Øre Łódź");
    QTest::newRow("beyond the table") << QStringLiteral("Δ – “quoted” €5");
    // An e followed by a combining acute accent, twice.
    QTest::newRow("combining mark") << QStringLiteral("e\u0301te\u0301");
    // A soft hyphen inside a word.
    QTest::newRow("soft hyphen") << QStringLiteral("hy\u00adphen");
    QTest::newRow("empty") << QString();
}

void TestReport::textWidths()
{
    // Widths are added up from the characters where that gives the width as painted.
    QFETCH(QString, text);
    QPdfWriter pdf(file(QStringLiteral("widths.pdf")));
    // 1200 dots per inch for the PDF writer; the picture is measured at 72.
    pdf.setResolution(1200);
    QPicture picture;
    for (QPaintDevice *device :
         {static_cast<QPaintDevice *>(&pdf), static_cast<QPaintDevice *>(&picture)}) {
        // The font cache is created for each device with that device's resolution.
        detail::FontCache fonts(device, device == &pdf ? 1200 : 72);
        for (const Font &font : {Font(), Font{QString(), 11.5, true, false, false},
                                 Font{QStringLiteral("DejaVu Serif"), 8, false, true, true}}) {
            const detail::FontInfo *info = fonts.get(font);
            // For each of the three fonts, the cache's width must equal
            // QFontMetrics::horizontalAdvance for the same text.
            QCOMPARE(info->width(text), info->metrics.horizontalAdvance(text));
        }
    }
}

void TestReport::pictures()
{
    auto data = vendorOrders();
    const ReportLayout layout = vendorLayout();
    ReportRenderer renderer(layout, *data);
    // Renders the whole vendor report into one picture per page.
    const std::vector<QPicture> all = renderer.renderPictures();
    QCOMPARE(int(all.size()), 3);
    QCOMPARE(renderer.pageCount(), 3);
    // A6 in points: 105 * 72 / 25.4 = 297.6 and 148 * 72 / 25.4 = 419.5, which round to a 298 by
    // 420 picture.
    const QSizeF paper = layout.page.paperSize() * (72 / 25.4);
    QCOMPARE(all[0].boundingRect(), QRect(0, 0, qRound(paper.width()), qRound(paper.height())));
    // Asking for at most two pages stops after the second.
    const std::vector<QPicture> some = renderer.renderPictures(2);
    QCOMPARE(int(some.size()), 2);

    // Drawn at twice the size, a page shows ink where its text is and none in the margins.
    QImage image((paper * 2).toSize(), QImage::Format_ARGB32);
    // The image is twice the paper size in points and starts white, so any dark pixel comes from
    // the picture.
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.scale(2, 2);
        p.drawPicture(0, 0, all[0]);
    }
    // The 10 mm margin at double scale: qRound(10 * 72 / 25.4 * 2) = qRound(56.69) = 57 pixels,
    // less 2 for anti-aliasing, giving 55.
    const int margin = qRound(10 * 72 / 25.4 * 2) - 2;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // Any pixel darker than mid-grey counts as ink and must lie inside the margins.
                ++inked;
                QVERIFY(x >= margin && y >= margin && x < image.width() - margin &&
                        y < image.height() - margin);
            }
    // More than 1000 inked pixels, so a blank page fails.
    QVERIFY(inked > 1000);
}

void TestReport::unwritableFile_data()
{
    QTest::addColumn<QString>("path");   // relative: inside the test's folder
    QTest::addColumn<bool>("toPrinter"); // a printer that prints to the file, else a PDF file
    QTest::addColumn<QString>("reason");
    for (bool printer : {false, true}) {
        const char *to = printer ? "printer" : "pdf";
        // Each case runs twice: writing a PDF file directly, and printing to a file.
        QTest::addRow("%s, no such folder", to)
            << "no/such/folder/out.pdf" << printer << "No such file or directory";
        QTest::addRow("%s, a folder in its place", to)
            << "a folder.pdf" << printer << "Is a directory";
        QTest::addRow("%s, in /proc", to)
            << "/proc/tavermoss-report.pdf" << printer << "No such file or directory";
        if (::geteuid() != 0) // the owner of everything may write anywhere
            QTest::addRow("%s, a read-only folder", to)
                << "read-only/out.pdf" << printer << "Permission denied";
    }
}

void TestReport::unwritableFile()
{
    QFETCH(QString, path);
    QFETCH(bool, toPrinter);
    QFETCH(QString, reason);
    // Relative paths go inside the test's folder; the /proc path stays absolute.
    if (QDir::isRelativePath(path))
        path = file(path);
    // A folder named like the output file stands where the file would be written.
    QDir().mkpath(file(QStringLiteral("a folder.pdf")));
    QDir().mkpath(file(QStringLiteral("read-only")));
    // Owner may read and enter but not write, so creating out.pdf inside is refused.
    QFile::setPermissions(file(QStringLiteral("read-only")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Empty data: the error comes from the file, not from the rows.
    MemoryData data;
    const ReportLayout layout = vendorLayout();
    try {
        if (toPrinter) {
            // The shared printer writes to the bad path; init() points it back at printer.pdf
            // before the next row.
            applicationPrinter().setOutputFileName(path);
            ReportRenderer(layout, data).render(applicationPrinter());
        } else {
            ReportRenderer(layout, data).renderToPdf(path);
        }
        QFAIL("No error for a file that cannot be written");
    } catch (const FileWriteFailure &e) {
        // The exception carries the path in native separators, the system's reason text, and a
        // message built from both.
        QCOMPARE(e.fileName(), QDir::toNativeSeparators(path));
        QCOMPARE(e.reason(), reason);
        QCOMPARE(e.message(), QStringLiteral("The file \"%1\" could not be written: %2")
                                  .arg(QDir::toNativeSeparators(path), reason));
    }
}

namespace {

void execute(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
             const QVariantList &values)
{
    fb::Statement s(db, sql);
    // Values are bound in order to the statement's ? markers, counted from 0.
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    // Runs inside the caller's transaction; committing is left to the caller.
    s.execute(tr);
}

// Two vendors, three orders and their lines, committed.
void fillOrders(TestDatabase &database)
{
    fb::Attachment &db = database.db();
    // All inserts share one transaction, committed at the end.
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    const QString vendor =
        QStringLiteral("insert into vendors (v_id, v_name, v_address) values (?, ?, ?)");
    execute(
        db, tr, vendor,
        {1, QStringLiteral("Alder Supplies"), QStringLiteral("1 High Street\nOldtown\nOT1 2AB")});
    // Birch Trading has no address; queryData checks that the NULL keeps its text type.
    execute(db, tr, vendor, {2, QStringLiteral("Birch Trading"), QVariant()});
    const QString order = QStringLiteral("insert into orders (o_id, o_vendor_id, o_order_number, "
                                         "o_order_date, o_total_amt) values (?, ?, ?, ?, ?)");
    // 29 February 2024, a leap day, read back by queryData.
    execute(db, tr, order, {10, 1, QStringLiteral("PO10010"), at(2024, 2, 29), 61.5});
    execute(db, tr, order, {11, 2, QStringLiteral("PO10011"), at(2024, 3, 1), 1000.0});
    // Order 12 has no date, a zero total and no lines.
    execute(db, tr, order, {12, 1, QStringLiteral("PO10012"), QVariant(), 0.0});
    const QString line = QStringLiteral(
        "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, ol_unit_price, "
        "ol_quantity, ol_price, ol_line_order) values (?, ?, ?, ?, ?, ?, ?, ?)");
    // The description holds a comma and a line break, which queryReport prints through a stretched
    // field.
    execute(db, tr, line,
            {100, 10, QStringLiteral("Paper, A4\nwhite, 80 g"), QStringLiteral("P-A4"), 4.1, 10.0,
             41.0, 1});
    execute(db, tr, line,
            {101, 10, QStringLiteral("Toner"), QStringLiteral("T-1"), 20.5, 1.0, 20.5, 2});
    execute(db, tr, line, {102, 11, QStringLiteral("Desk"), QVariant(), 500.0, 2.0, 1000.0, 1});
    // Committed, so the transactions the tests open next see the rows.
    scope.commit();
}

} // namespace

void TestReport::queryData()
{
    TestDatabase database;
    fillOrders(database);
    fb::Attachment &db = database.db();
    // A separate transaction for reading, after fillOrders has committed.
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();

    // :first_id is a named parameter, given its value by setParam.
    QueryData orders(db, tr,
                     QStringLiteral("select * from orders where o_id >= :first_id order by o_id"));
    // Set through an upper-case name; later calls use lower case, so parameter names are matched
    // without regard to case.
    orders.setParam(QStringLiteral("FIRST_ID"), 10);
    // A calculated column computed from the current row: 61.5 * 1.2 for PO10010.
    orders.addCalculated(QStringLiteral("o_gross"), [](const ReportData &row) {
        return row.value(QStringLiteral("o_total_amt")).toDouble() * 1.2;
    });
    // ?o_id takes the parent's current O_ID each time the child is read; addChild returns the new
    // child, which child() must find again.
    QueryData &lines = orders.addChild(
        QStringLiteral("lines"),
        QStringLiteral(
            "select * from order_lines where ol_order_id = ?o_id order by ol_line_order"));
    orders.addChild(QStringLiteral("vendor"),
                    QStringLiteral("select * from vendors where v_id = ?o_vendor_id"));
    // Child names are matched without regard to case.
    QCOMPARE(orders.child(QStringLiteral("LINES")), &lines);
    QVERIFY(!orders.child(QStringLiteral("invoices")));

    QVERIFY(orders.hasField(QStringLiteral("O_ORDER_NUMBER")));
    QVERIFY(orders.hasField(QStringLiteral("O_GROSS")));
    QVERIFY(!orders.hasField(QStringLiteral("NOT_A_COLUMN")));
    // No row before first(), so values are invalid.
    QVERIFY(!orders.value(QStringLiteral("o_id")).isValid()); // no row yet

    QVERIFY(orders.first());
    QCOMPARE(orders.value(QStringLiteral("O_ORDER_NUMBER")).toString(), QStringLiteral("PO10010"));
    QCOMPARE(orders.value(QStringLiteral("o_order_date")).toDateTime(), at(2024, 2, 29));
    QCOMPARE(orders.value(QStringLiteral("O_GROSS")).toDouble(), 61.5 * 1.2);
    QVERIFY(!orders.value(QStringLiteral("NOT_A_COLUMN")).isValid());
    // A NULL keeps its column's type.
    const QVariant noRef = orders.value(QStringLiteral("o_vendor_ref"));
    QVERIFY(noRef.isValid() && noRef.isNull());
    QCOMPARE(noRef.metaType(), QMetaType::fromType<QString>());

    // Children follow the order the parent stands on when they are read.
    ReportData *vendor = orders.child(QStringLiteral("vendor"));
    // Order 10 belongs to vendor 1, whose address keeps its line breaks.
    QVERIFY(vendor->first());
    QCOMPARE(vendor->value(QStringLiteral("V_ADDRESS")).toString(),
             QStringLiteral("1 High Street\nOldtown\nOT1 2AB"));
    QVERIFY(lines.first());
    QCOMPARE(lines.value(QStringLiteral("ol_item_desc")).toString(),
             QStringLiteral("Paper, A4\nwhite, 80 g"));
    QCOMPARE(lines.value(QStringLiteral("OL_PRICE")).toDouble(), 41.0);
    QVERIFY(lines.next());
    QCOMPARE(lines.value(QStringLiteral("OL_ITEM_CODE")).toString(), QStringLiteral("T-1"));
    QVERIFY(!lines.next());
    // Calling next() again after the last row still fails.
    QVERIFY(!lines.next());

    QVERIFY(orders.next());
    QVERIFY(vendor->first());
    QCOMPARE(vendor->value(QStringLiteral("v_name")).toString(), QStringLiteral("Birch Trading"));
    const QVariant noAddress = vendor->value(QStringLiteral("v_address"));
    QVERIFY(noAddress.isNull());
    QCOMPARE(noAddress.metaType(), QMetaType::fromType<QString>());
    QVERIFY(lines.first());
    QCOMPARE(lines.value(QStringLiteral("OL_ITEM_DESC")).toString(), QStringLiteral("Desk"));
    // The NULL item code reads as empty text.
    QVERIFY(!lines.value(QStringLiteral("OL_ITEM_CODE")).toString().size());
    QVERIFY(!lines.next());

    QVERIFY(orders.next());
    QVERIFY(!lines.first()); // PO10012 has no lines
    QVERIFY(!orders.next());
    // After the last order there is no current row.
    QVERIFY(!orders.value(QStringLiteral("O_ID")).isValid());

    // first() runs the query again and sees what changed since.
    execute(db, tr, QStringLiteral("update orders set o_order_number = 'PO99' where o_id = 10"),
            {});
    // An update made in the same, uncommitted transaction is seen, because first() runs the query
    // again.
    QVERIFY(orders.first());
    QCOMPARE(orders.value(QStringLiteral("o_order_number")).toString(), QStringLiteral("PO99"));
    // With the parameter at 12, only order 12 qualifies.
    orders.setParam(QStringLiteral("first_id"), 12);
    QVERIFY(orders.first());
    QCOMPARE(orders.value(QStringLiteral("o_id")).toInt(), 12);
    QVERIFY(!orders.next());

    // A parameter that nothing gives a value to is reported by name.
    QueryData orphan(db, tr, QStringLiteral("select * from order_lines where ol_order_id = ?o_id"));
    // ?o_id with no parent to supply it: first() must throw, naming "o_id" in quotes.
    try {
        orphan.first();
        QFAIL("A query without its parameter ran");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("\"o_id\"")), qPrintable(e.message()));
    }
}

void TestReport::queryReport()
{
    // A purchase-order style report over the database: the vendor's address (a text blob
    // of a child data set) in the page header, the lines as a sub-report with their sum.
    TestDatabase database;
    // Order 10 is PO10010, with two lines summing to 41.0 + 20.5 = 61.5.
    fillOrders(database);
    fb::Attachment &db = database.db();
    fb::TransactionScope scope(db);
    QueryData order(db, scope.transaction(),
                    QStringLiteral("select * from orders where o_id = :o_id"));
    // Only order 10 is selected.
    order.setParam(QStringLiteral("o_id"), 10);
    order.addChild(
        QStringLiteral("lines"),
        QStringLiteral(
            "select * from order_lines where ol_order_id = ?o_id order by ol_line_order"));
    order.addChild(QStringLiteral("vendor"),
                   QStringLiteral("select * from vendors where v_id = ?o_vendor_id"));

    ReportLayout layout;
    layout.name = QStringLiteral("Purchase Order");
    layout.page.size = QPageSize::Letter;
    layout.page.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    const double w = layout.page.bodyWidth();
    // 20-point bold title in a 14 mm Title band.
    Element title = label(QStringLiteral("Purchase Order"), QRectF(0, 0, w, 12), Qt::AlignHCenter);
    title.font.pointSize = 20;
    title.font.bold = true;
    layout.bands.push_back(band(BandKind::Title, 14, {title}));
    // The vendor's address has three lines, so its field stretches below the name, inside the 30
    // mm page header.
    Element address = field(QStringLiteral("vendor.V_ADDRESS"), QRectF(0, 6, 80, 5));
    address.stretch = true;
    layout.bands.push_back(
        band(BandKind::PageHeader, 30,
             {field(QStringLiteral("vendor.V_NAME"), QRectF(0, 0, 80, 5)), address,
              label(QStringLiteral("Order Number:"), QRectF(120, 0, 35, 5)),
              field(QStringLiteral("O_ORDER_NUMBER"), QRectF(160, 0, 40, 5)),
              label(QStringLiteral("Order Date:"), QRectF(120, 6, 35, 5)),
              field(QStringLiteral("O_ORDER_DATE"), QRectF(160, 6, 40, 5),
                    QStringLiteral("dd/MM/yyyy"))}));
    // Column headings with a rule at 6 mm, kept with the first line.
    Band heading =
        band(BandKind::GroupHeader, 7,
             {label(QStringLiteral("Item Description"), QRectF(0, 0, 80, 5)),
              label(QStringLiteral("Item Code"), QRectF(85, 0, 30, 5)),
              label(QStringLiteral("Cost"), QRectF(160, 0, 40, 5), Qt::AlignRight), rule(6, w)});
    heading.keepTogether = true;
    layout.bands.push_back(heading);
    Band lines;
    lines.kind = BandKind::SubReport;
    lines.height = 0;
    lines.data = QStringLiteral("lines");
    // The description stretches, so "Paper, A4" and "white, 80 g" take two lines in one row.
    Element desc = field(QStringLiteral("OL_ITEM_DESC"), QRectF(0, 0, 80, 5));
    desc.stretch = true;
    lines.bands.push_back(
        band(BandKind::Detail, 6,
             {desc, field(QStringLiteral("OL_ITEM_CODE"), QRectF(85, 0, 30, 5)),
              field(QStringLiteral("OL_PRICE"), QRectF(160, 0, 40, 5), kMoney, Qt::AlignRight)}));
    // The summary adds OL_PRICE over the order's lines: 41.00 + 20.50 = 61.50.
    lines.bands.push_back(
        band(BandKind::Summary, 8,
             {rule(0.5, w), label(QStringLiteral("Order Total:"), QRectF(120, 2, 35, 5)),
              total(QStringLiteral("OL_PRICE"), QRectF(160, 2, 40, 5), kMoney)}));
    layout.bands.push_back(lines);
    // Printing "Page 1 of 1" needs the page count.
    layout.bands.push_back(band(BandKind::PageFooter, 6,
                                {system(SystemValue::PageOfPages, QStringLiteral("Page %1 of %2"),
                                        QRectF(0, 0, w, 5), Qt::AlignRight)}));

    const QString pdf = file(QStringLiteral("po.pdf"));
    // The whole order must fit on one Letter page.
    QCOMPARE(ReportRenderer(layout, order).renderToPdf(pdf), 1);
    const QString text = pagedText(pdf);
    QVERIFY(text.contains(QStringLiteral("Order Total:  ") + money(61.5)));
    COMPARE_GOLDEN(pdf, QStringLiteral("po.txt"));
}

void TestReport::outputPrompt_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("device");
    // Each row names the radio button to pick in the output dialog and the device promptAndRun
    // must report.
    QTest::newRow("preview") << QStringLiteral("rbPreview") << int(ReportDevice::Preview);
    QTest::newRow("printer") << QStringLiteral("rbPrinter") << int(ReportDevice::Printer);
    QTest::newRow("pdf") << QStringLiteral("rbPdf") << int(ReportDevice::PdfFile);
    // No file name is queued for this row, and the test expects ReportDevice::None.
    QTest::newRow("pdf, no file chosen") << QStringLiteral("rbPdf") << int(ReportDevice::None);
    QTest::newRow("cancel") << QString() << int(ReportDevice::None);
    // A printer without a printer name or file asks through the print dialog first.
    QTest::newRow("printer, print dialog cancelled")
        << QStringLiteral("rbPrinter") << int(ReportDevice::None);
    // After the print dialog is accepted, the report goes to the printer.
    QTest::newRow("printer, print dialog accepted")
        << QStringLiteral("rbPrinter") << int(ReportDevice::Printer);
}

void TestReport::outputPrompt()
{
    QFETCH(QString, choice);
    QFETCH(int, device);
    // The seam hands out queued file names and records any messages shown.
    ScriptedSeam seam;
    auto data = vendorOrders();
    const ReportLayout layout = vendorLayout();
    // Given without an extension; the test expects chosen.pdf to be written.
    const QString pdf = file(QStringLiteral("chosen"));
    QFile::remove(pdf + QStringLiteral(".pdf"));
    // A file name is queued only in the row where a PDF must be written.
    if (device == int(ReportDevice::PdfFile))
        seam.queueFileName(pdf);

    // Only the two rows whose tag contains "dialog" clear the printer's output file; init() sets
    // it again before the next row.
    const bool asks =
        QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("dialog"));
    if (asks)
        applicationPrinter().setOutputFileName(QString());
    QStringList shown;
    int previewPages = 0;
    // Answers every dialog promptAndRun opens, recording each by object name, or by class name
    // when it has none.
    kit::setDialogRunner([&](QDialog &dialog) {
        shown << (dialog.objectName().isEmpty()
                      ? QString::fromLatin1(dialog.metaObject()->className())
                      : dialog.objectName());
        // The print dialog is rejected when no output is expected; otherwise the output file is
        // set back and the dialog accepted, so printing writes printer.pdf.
        if (qobject_cast<QPrintDialog *>(&dialog)) {
            if (device == int(ReportDevice::None))
                return int(QDialog::Rejected);
            applicationPrinter().setOutputFileName(file(QStringLiteral("printer.pdf")));
            return int(QDialog::Accepted);
        }
        if (auto *preview = qobject_cast<ReportPreview *>(&dialog)) {
            // The preview is shown and given a moment to lay out before its pages are checked.
            dialog.show();
            QTest::qWait(10);
            previewPages = preview->pageCount();
            // QVERIFY and QCOMPARE return from the enclosing function when they fail; wrapping
            // them in a void lambda keeps the runner's int return.
            [&] {
                QVERIFY(dialog.windowState() & Qt::WindowMaximized);
                QCOMPARE(dialog.windowTitle(), layout.name);
                QCOMPARE(preview->currentPage(), 1);
                QTest::keyClick(&dialog, Qt::Key_PageDown);
                QCOMPARE(preview->currentPage(), 2);
            }();
            // The preview is closed and rejected, and promptAndRun is still expected to report
            // Preview.
            dialog.close();
            return int(QDialog::Rejected);
        }
        // The "cancel" row names no choice, so the output dialog is rejected.
        if (choice.isEmpty())
            return int(QDialog::Rejected);
        // The radio button is found by its object name, and a missing one rejects the dialog.
        auto *radio = dialog.findChild<QRadioButton *>(choice);
        if (!radio)
            return int(QDialog::Rejected);
        radio->setChecked(true);
        return int(QDialog::Accepted);
    });
    const ReportDevice went = promptAndRun(layout, *data);
    QCOMPARE(int(went), device);
    // The output dialog must come first in every row.
    QCOMPARE(shown.value(0), QStringLiteral("ReportOutput"));
    if (went == ReportDevice::Preview) {
        QCOMPARE(shown,
                 QStringList({QStringLiteral("ReportOutput"), QStringLiteral("ReportPreview")}));
        QCOMPARE(previewPages, 3);
    } else if (asks) {
        QCOMPARE(shown,
                 QStringList({QStringLiteral("ReportOutput"), QStringLiteral("QPrintDialog")}));
    } else {
        QCOMPARE(shown.size(), 1);
    }
    // A PDF file must exist exactly when the PDF device was chosen.
    QCOMPARE(QFile::exists(pdf + QStringLiteral(".pdf")), went == ReportDevice::PdfFile);
    if (went == ReportDevice::PdfFile)
        QCOMPARE(pdfPageCount(pdf + QStringLiteral(".pdf")), 3);
    const QString printed = file(QStringLiteral("printer.pdf"));
    QCOMPARE(QFile::exists(printed), went == ReportDevice::Printer);
    // What went to the printer must read the same as a direct PDF render of the same layout and
    // data.
    if (went == ReportDevice::Printer) {
        const QString reference = file(QStringLiteral("reference.pdf"));
        ReportRenderer(layout, *data).renderToPdf(reference);
        QCOMPARE(pdfPageCount(printed), 3);
        QCOMPARE(pageTexts(printed), pageTexts(reference));
    }
    // No message boxes may have been shown.
    QVERIFY(seam.shown().empty());
}

void TestReport::printerSetupDialog()
{
    // Both calls must open a print dialog titled "Printer Setup".
    QStringList titles;
    bool accept = true;
    kit::setDialogRunner([&](QDialog &dialog) {
        titles << dialog.windowTitle();
        QPrintDialog *print = qobject_cast<QPrintDialog *>(&dialog);
        // Accepts only a print dialog on the shared printer, and only while accept is true.
        return int(print && print->printer() == &applicationPrinter() && accept
                       ? QDialog::Accepted
                       : QDialog::Rejected);
    });
    // printerSetup() reports whether the dialog was accepted.
    QVERIFY(printerSetup());
    accept = false;
    QVERIFY(!printerSetup());
    QCOMPARE(titles,
             QStringList({QStringLiteral("Printer Setup"), QStringLiteral("Printer Setup")}));
}

void TestReport::preview()
{
    ScriptedSeam seam;
    auto data = vendorOrders();
    const ReportLayout layout = vendorLayout();
    ReportPreview preview(layout, *data);
    preview.resize(800, 600);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The preview opens on page 1 of the three vendor pages.
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.currentPage(), 1);

    // Navigation by the toolbar and the keys, kept within the pages.
    const auto trigger = [&](const char *name) {
        // QVERIFY2 returns from the lambda, not the test, when the action is missing.
        QAction *a = preview.findChild<QAction *>(QLatin1String(name));
        QVERIFY2(a, name);
        a->trigger();
    };
    // On the last page the "next" action is disabled.
    trigger("aLast");
    QCOMPARE(preview.currentPage(), 3);
    QVERIFY(!preview.findChild<QAction *>(QStringLiteral("aNext"))->isEnabled());
    // PageUp moves back one page.
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 2);
    trigger("aFirst");
    QCOMPARE(preview.currentPage(), 1);
    // Page numbers out of range are clamped: 99 shows page 3 and -4 shows page 1.
    preview.showPage(99);
    QCOMPARE(preview.currentPage(), 3);
    preview.showPage(-4);
    QCOMPARE(preview.currentPage(), 1);

    // Zoom: the whole page fits the window, the page width fills it, 100% follows the screen.
    preview.setZoom(ReportPreview::Zoom::WholePage);
    const QImage whole = preview.pageImage();
    preview.setZoom(ReportPreview::Zoom::FitWidth);
    const QImage wide = preview.pageImage();
    preview.setZoom(ReportPreview::Zoom::Actual);
    const QImage actual = preview.pageImage();
    // The whole page must fit within the window's height, and fitting the width must give a wider
    // image.
    QVERIFY(whole.height() <= preview.height());
    QVERIFY(wide.width() > whole.width());
    const double pointsWide = layout.page.paperSize().width() * 72 / 25.4;
    // At actual size the width is the paper's width in points scaled by the screen's dots per
    // inch, e.g. A6's 297.6 points at 96 dpi give about 397 pixels, within 2.
    QVERIFY(qAbs(actual.width() - pointsWide * preview.logicalDpiX() / 72) < 2);
    int ink = 0;
    // Every second pixel is sampled; more than 50 dark samples show the page holds text.
    for (int y = 0; y < actual.height(); y += 2)
        for (int x = 0; x < actual.width(); x += 2)
            ink += qGray(actual.pixel(x, y)) < 128;
    QVERIFY(ink > 50);

    // Save as PDF through the file chooser; cancelling the chooser writes nothing.
    const QString pdf = file(QStringLiteral("from-preview.pdf"));
    // The queued name is used by the first save, which must write three pages. The second save has
    // no name queued and must return false.
    seam.queueFileName(pdf);
    QVERIFY(preview.saveAsPdf());
    QCOMPARE(pdfPageCount(pdf), 3);
    QVERIFY(!preview.saveAsPdf());

    // Print goes through the print dialog.
    int dialogs = 0;
    // Accepts only the print dialog and counts every dialog, so printing must open exactly one.
    kit::setDialogRunner([&](QDialog &dialog) {
        ++dialogs;
        return int(qobject_cast<QPrintDialog *>(&dialog) ? QDialog::Accepted : QDialog::Rejected);
    });
    QVERIFY(preview.printReport());
    QCOMPARE(dialogs, 1);
    // The printed pages land in printer.pdf, set up by init().
    QCOMPARE(pdfPageCount(file(QStringLiteral("printer.pdf"))), 3);
    kit::setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    QVERIFY(!preview.printReport());

    // A file that cannot be written is reported and the preview stays.
    seam.queueFileName(file(QStringLiteral("missing/folder/x.pdf")));
    // The warning must start with "The file ", as FileWriteFailure's message does, and the preview
    // must stay open.
    seam.expectPrefix(kit::MsgType::Warning, QStringLiteral("The file "));
    QVERIFY(!preview.saveAsPdf());
    // Checks that the expected warning was actually shown.
    QVERIFY(seam.allExpectedShown());

    // Esc closes.
    QTest::keyClick(&preview, Qt::Key_Escape);
    // Escape hides the preview.
    QVERIFY(!preview.isVisible());
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
