#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// The layout of a banded report: page set-up, bands and the elements on them.
// Geometry is in millimetres. A layout is plain data; the renderer turns it and a
// ReportData into pages, the designer edits it, and it serialises to JSON (the form a
// layout is stored in the database).
namespace kit::report {

// Raised for a layout that cannot be read (bad JSON, unknown kinds) and for other
// report failures; message() is the text shown to the user. A Failure like every other
// failure the system raises, so the application's error handling shows it as one.
class ReportError : public Failure {
public:
    explicit ReportError(const QString &message) : Failure(message) {}
};

enum class BandKind {
    Title,       // once, at the top of the first page
    PageHeader,  // at the top of every page (below the title on the first)
    GroupHeader, // at the start of each group of rows (see Band::groupField)
    Detail,      // once per row of the data
    SubReport,   // after each Detail row: its own bands over a child data set of that row
    GroupFooter, // at the end of each group
    Summary,     // once, after the last row
    PageFooter   // at the bottom of every page
};

enum class ElementKind { Label, Field, System, Line, Rectangle };

// Values the renderer supplies. Element::text is a template for them: "%1" is the value
// (for PageOfPages "%1" the page and "%2" the page count); an empty text shows the value.
enum class SystemValue { Date, Time, DateTime, PageNumber, PageCount, PageOfPages };

enum class Aggregate { None, Sum, Count };

struct Font {
    QString family; // empty: the application's default family
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font &) const = default;
};

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name; // unique within a layout; how the designer lists and selects it
    QRectF rect;  // millimetres, relative to the band's top left at the left page margin
    // Label: the text. Field: an optional template with "%1" for the value. System: see
    // SystemValue.
    QString text;
    // Field: a column of the band's data ("O_ORDER_NUMBER"), or "child.COLUMN" for a column
    // of a child data set of the current row ("vendor.V_NAME"); names ignore letter case.
    QString field;
    // Numbers: a formatFloat pattern ("£,0.00;-£,0.00"); dates: a QDateTime format
    // ("dd/MM/yyyy") or "shortdate"; empty: the value's plain text.
    QString format;
    SystemValue system = SystemValue::Date;
    // Field in a group footer, summary or sub-report summary: the sum or count of the field
    // over the rows of that group, report or sub-report. A "child.COLUMN" field sums over the
    // child rows of every row in scope.
    Aggregate aggregate = Aggregate::None;
    Font font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false; // long text breaks into lines within the width
    bool stretch = false;  // the element (and its band) grows downwards to fit its text
    double penWidth = 0.3; // lines and rectangles, millimetres
    bool operator==(const Element &) const = default;
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 5; // millimetres; stretching elements can make a printed band taller
    // Group header and footer: the column whose change of value starts a new group. An empty
    // field makes one group around all rows: its header prints before the first row.
    QString groupField;
    bool keepTogether = false;    // group header: never the last thing on a page
    bool repeatOnNewPage = false; // group header: printed again at the top of each new page
                                  // while its group goes on
    QString data;                 // sub-report: the name of the child data set
    std::vector<Band> bands;      // sub-report: its own group header, detail and summary bands
    std::vector<Element> elements;
    bool operator==(const Band &) const = default;
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // millimetres
    bool operator==(const PageSetup &) const = default;
    QPageLayout pageLayout() const;
    double bodyWidth() const;  // millimetres between the left and right margins
    double bodyHeight() const; // millimetres between the top and bottom margins
    QSizeF paperSize() const;  // millimetres, turned by the orientation
};

struct ReportLayout {
    QString name;
    PageSetup page;
    std::vector<Band> bands; // in the order they appear on a page; group bands nest by order
    bool operator==(const ReportLayout &) const = default;

    // True when some element shows the page count (the renderer then makes two passes).
    bool usesPageCount() const;

    QByteArray toJson() const;
    // Raises ReportError("The report layout cannot be read: ...") for text that is not a
    // layout of this engine. Unknown members are ignored; missing ones take their defaults.
    static ReportLayout fromJson(const QByteArray &json);
};

// Builders for layouts written in code: an element of the kind with its name, text or
// field and place, everything else at its default.
Element labelElement(const QString &name, const QString &text, const QRectF &rect);
Element fieldElement(const QString &name, const QString &field, const QRectF &rect);
Element lineElement(const QString &name, const QRectF &rect);
Band makeBand(BandKind kind, double height, const QString &groupField = QString());

} // namespace kit::report
