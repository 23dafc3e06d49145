/*
 * Builds and runs the system reports. Each report reads through one read-only transaction started
 * when it is constructed. The sysreport helpers make elements of the body font size, one RowHeight
 * tall. A report is built in order: OpenQuery sets the data, and StartLayout resets the layout to
 * a page header and footer. AddBand then inserts each further band ahead of the footer, and Run or
 * PrintToPdf renders the layout over the query. Calling StartLayout again discards any bands added
 * before it.
 */
#include "SysReport.h"

#include "base/FormatFloat.h"
#include "data/data.h"
#include "report/ReportRenderer.h"

#include <QLocale>

using namespace kit::report;

namespace sysreport {

Element Label(const QString &name, const QString &text, double x, double y, double width,
              Qt::Alignment align, bool bold)
{
    // The height is always RowHeight; callers that need another height change the rect afterwards.
    Element e = labelElement(name, text, QRectF(x, y, width, RowHeight));
    e.font.pointSize = BodyFontSize;
    e.font.bold = bold;
    // Vertical centring is added to whatever horizontal alignment is passed in.
    e.alignment = align | Qt::AlignVCenter;
    return e;
}

Element Field(const QString &name, const QString &field, double x, double y, double width,
              const QString &format, Qt::Alignment align)
{
    Element e = fieldElement(name, field, QRectF(x, y, width, RowHeight));
    e.format = format;
    e.font.pointSize = BodyFontSize;
    e.alignment = align | Qt::AlignVCenter;
    return e;
}

Element Money(const QString &name, const QString &field, double x, double y, double width,
              Aggregate aggregate)
{
    // Money values are right-aligned in the system currency format, and totals (any aggregate) are
    // bold.
    Element e = Field(name, field, x, y, width, TSysReport::MoneyFormat(), Qt::AlignRight);
    e.aggregate = aggregate;
    e.font.bold = aggregate != Aggregate::None;
    return e;
}

Element Rule(const QString &name, double x, double y, double width)
{
    // A height of zero makes the line horizontal.
    return lineElement(name, QRectF(x, y, width, 0));
}

} // namespace sysreport

TSysReport::TSysReport() : FTr(DM->DB, fb::Transaction::Access::ReadOnly)
{
    // Started here so that every query the report opens can read at once, all in the same
    // transaction.
    FTr.start();
}

TSysReport::~TSysReport()
{
    // The cursors go before the transaction they read in.
    FData.reset();
}

QString TSysReport::MoneyFormat()
{
    const FormatLocale locale = FormatLocale::system();
    return amountFormat(locale.currencySymbol, locale.currencyDecimals);
}

QString TSysReport::DateText(const QDate &date)
{
    // As the report engine prints dates in the short date format.
    return QLocale().toString(date, QLocale::ShortFormat);
}

QDateTime TSysReport::RangeStart(const QDate &from)
{
    return QDateTime(from, QTime(0, 0));
}

QDateTime TSysReport::RangeEnd(const QDate &to)
{
    // The end is the next midnight, so a range ending 31 March runs up to 1 April 00:00 and
    // includes the whole last day when compared with "before".
    return QDateTime(to.addDays(1), QTime(0, 0));
}

QueryData &TSysReport::OpenQuery(const QStringList &lines)
{
    FSql = lines.join(QLatin1Char('\n'));
    // Replaces any earlier query; Run and PrintToPdf use whichever was opened last.
    FData = std::make_unique<QueryData>(DM->DB, FTr, FSql);
    return *FData;
}

void TSysReport::StartLayout(const QString &name, const QString &title,
                             const QStringList &subtitles)
{
    using namespace sysreport;
    FTitle = title;
    FSubtitles = subtitles;
    FLayout = ReportLayout();
    FLayout.name = name;
    FLayout.page.size = QPageSize::A4;
    FLayout.page.orientation = QPageLayout::Portrait;
    const double width = FLayout.page.bodyWidth();

    Band header = makeBand(BandKind::PageHeader, 0);
    // Traced with two subtitles: the title fills 0 to 8 and y becomes 9, then 15 and 21 after the
    // subtitles. The rule sits at 22 and the band is 24 tall.
    double y = 0;
    Element heading = Label(QStringLiteral("lTitle"), title, 0, y, width, Qt::AlignHCenter, true);
    heading.font.pointSize = 14;
    heading.rect.setHeight(8);
    header.elements.push_back(heading);
    y += 9;
    for (int i = 0; i < subtitles.size(); ++i) {
        Element line = Label(QStringLiteral("lSubTitle%1").arg(i + 1), subtitles[i], 0, y, width,
                             Qt::AlignHCenter, true);
        line.font.pointSize = 11;
        line.rect.setHeight(6);
        header.elements.push_back(line);
        y += 6;
    }
    header.elements.push_back(Rule(QStringLiteral("lHeaderRule"), 0, y + 1, width));
    header.height = y + 3;
    FLayout.bands.push_back(header);

    // Eight units high: a rule at 1, then the date and page texts at 2.
    Band footer = makeBand(BandKind::PageFooter, 8);
    footer.elements.push_back(Rule(QStringLiteral("lFooterRule"), 0, 1, width));
    footer.elements.push_back(
        Label(QStringLiteral("lDatePrinted"), QStringLiteral("Date Printed"), 0, 2, 25));
    Element date;
    date.kind = ElementKind::System;
    date.name = QStringLiteral("sDatePrinted");
    date.system = SystemValue::Date;
    date.format = QStringLiteral("shortdate");
    date.rect = QRectF(25, 2, 30, RowHeight);
    date.font.pointSize = BodyFontSize;
    date.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    footer.elements.push_back(date);
    footer.elements.push_back(
        Label(QStringLiteral("lPage"), QStringLiteral("Page"), width - 25, 2, 12));
    // Copies the date element's kind, font and height, then changes what it shows and where.
    Element page = date;
    page.name = QStringLiteral("sPage");
    page.system = SystemValue::PageNumber;
    page.format.clear();
    page.rect = QRectF(width - 13, 2, 13, RowHeight);
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.elements.push_back(page);
    FLayout.bands.push_back(footer);
}

Band &TSysReport::AddBand(Band band)
{
    // Bands go in page order; the page footer stays last.
    auto at = FLayout.bands.end();
    // Puts the new band before a trailing page footer, so the footer stays last however many bands
    // are added.
    if (!FLayout.bands.empty() && FLayout.bands.back().kind == BandKind::PageFooter)
        --at;
    return *FLayout.bands.insert(at, std::move(band));
}

ReportDevice TSysReport::Run(QWidget *parent)
{
    // Dereferences FData, so OpenQuery must have been called first.
    return promptAndRun(FLayout, *FData, parent);
}

int TSysReport::PrintToPdf(const QString &fileName)
{
    ReportRenderer renderer(FLayout, *FData);
    return renderer.renderToPdf(fileName);
}
