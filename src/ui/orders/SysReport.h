#pragma once

#include "fb/Transaction.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"

#include <QDate>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// What the four procurement reports of the system reports screen share: a read-only
// transaction of their own on the database, a layout built in code, the main query
// over that transaction, and the two ways out (the output prompt, or a PDF file).
// A report lives for one run; its transaction ends with it.
class TSysReport {
public:
    virtual ~TSysReport();
    TSysReport(const TSysReport &) = delete;
    TSysReport &operator=(const TSysReport &) = delete;

    // Asks where the report goes (preview, printer or PDF file) and runs it there.
    kit::report::ReportDevice Run(QWidget *parent = nullptr);
    // Writes the report straight to a PDF file; returns the page count.
    int PrintToPdf(const QString &fileName);

    const kit::report::ReportLayout &Layout() const { return FLayout; }
    kit::report::QueryData &Data() { return *FData; }
    // The main statement as it is sent to the database.
    const QString &SQL() const { return FSql; }
    const QString &Title() const { return FTitle; }
    // The heading lines under the title.
    const QStringList &Subtitles() const { return FSubtitles; }
    fb::Transaction &Transaction() { return FTr; }

    // Money as the system's currency format shows it: the desktop's currency symbol
    // and its number of decimals.
    static QString MoneyFormat();
    // A date in the short date format.
    static QString DateText(const QDate &date);
    // The bounds of a From-To date range: From at midnight, and the day after To at
    // midnight, so that everything started on the To date is inside.
    static QDateTime RangeStart(const QDate &from);
    static QDateTime RangeEnd(const QDate &to);

protected:
    TSysReport();

    // Opens the main statement (its lines joined by line breaks) in the report's
    // transaction.
    kit::report::QueryData &OpenQuery(const QStringList &lines);
    // Starts the layout: A4 portrait, the page header with the title and the heading
    // lines centred in bold, and the page footer with the run date and page number.
    void StartLayout(const QString &name, const QString &title, const QStringList &subtitles);
    kit::report::Band &AddBand(kit::report::Band band);

    kit::report::ReportLayout FLayout;

private:
    fb::Transaction FTr;
    std::unique_ptr<kit::report::QueryData> FData;
    QString FSql;
    QString FTitle;
    QStringList FSubtitles;
};

// Small builders for the layouts of these reports (millimetres).
namespace sysreport {

constexpr double RowHeight = 5;
constexpr double BodyFontSize = 9;

kit::report::Element Label(const QString &name, const QString &text, double x, double y,
                           double width, Qt::Alignment align = Qt::AlignLeft, bool bold = false);
kit::report::Element Field(const QString &name, const QString &field, double x, double y,
                           double width, const QString &format = QString(),
                           Qt::Alignment align = Qt::AlignLeft);
// A money value right-aligned in its column.
kit::report::Element Money(const QString &name, const QString &field, double x, double y,
                           double width,
                           kit::report::Aggregate aggregate = kit::report::Aggregate::None);
kit::report::Element Rule(const QString &name, double x, double y, double width);

} // namespace sysreport
