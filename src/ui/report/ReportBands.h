#pragma once

#include "ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

// The pieces the renderer works with while it runs: a layout's bands turned into device
// units once per run, and each printed band laid out (its text broken into lines) before
// it is placed on a page. Internal to the report engine.
namespace kit::report::detail {

struct ScopeDef;

// A font of the layout made for the device being painted.
struct FontInfo {
    FontInfo(const QFont &f, QPaintDevice *device);

    QFont font;
    QFontMetricsF metrics;
    double ascent = 0;
    double lineSpacing = 0;

    // The width of a line of text as painted.
    double width(const QString &text) const;

private:
    // Advances of the characters that need no shaping beyond one glyph each (fonts are made
    // without kerning and ligatures), so most texts are measured by adding them up.
    mutable std::array<double, 0x300> FAdvances;
    double FSpacing = 0;
};

// Fonts by their layout description, made once per run and device.
class FontCache {
public:
    // unitsPerInch: the painter's units (device pixels, or points for pictures).
    FontCache(QPaintDevice *device, double unitsPerInch);
    const FontInfo *get(const Font &font);
    QPaintDevice *device() const { return FDevice; }

private:
    QPaintDevice *FDevice;
    double FFactor;
    std::vector<std::pair<Font, std::unique_ptr<FontInfo>>> FFonts;
};

// A field as an element names it: a column, or "child.COLUMN".
struct FieldRef {
    QString field;
    QString childName;
    QString column;
    int snapshot = -1; // where its scope keeps the value of the last row, or -1

    explicit FieldRef(const QString &name = QString());
    bool dotted() const { return !childName.isEmpty(); }
};

// The sum or count of one element over its group, report or sub-report.
class Accumulator {
public:
    void reset();
    void add(const QVariant &value);
    void addRow() { ++FCount; }
    QVariant result(Aggregate kind) const;
    bool known = false; // the field was found in the data at least once

private:
    double FSum = 0;
    double FCompensation = 0; // keeps long money sums from drifting
    qint64 FCount = 0;
};

struct CompiledElement {
    const Element *source = nullptr;
    QRectF rect; // device units, from the band's top left
    const FontInfo *font = nullptr;
    FieldRef ref;
    bool aggregates = false; // a sum or count in a footer or summary
    bool clip = false;       // reaches outside its band: painted clipped to it
    double pen = 0;
    mutable Accumulator acc;

    bool isText() const
    {
        return source->kind != ElementKind::Line && source->kind != ElementKind::Rectangle;
    }
};

struct CompiledBand {
    const Band *source = nullptr;
    double height = 0; // device units
    std::vector<CompiledElement> elements;
    std::unique_ptr<ScopeDef> sub; // a sub-report's own bands
    int level = -1;                // group bands: the group level in their scope

    bool isEmpty() const { return height <= 0 && elements.empty(); }
};

struct TextLine {
    QString text;
    double x = 0;   // band coordinates
    double top = 0; // band coordinates
};

struct LaidElement {
    const CompiledElement *element = nullptr;
    double top = 0;
    double height = 0;
    std::vector<TextLine> lines;
    bool tooWide = false; // a line runs past the element: painted clipped to its width
};

// One band as it prints for the current row: its height after stretching and where
// each line of text lies.
struct LaidBand {
    const CompiledBand *band = nullptr;
    double height = 0;
    std::vector<LaidElement> elements;

    // Where to end the part of the band that goes on this page: the position nearest to
    // limit, below from, that cuts no line of text; limit itself when there is none (a
    // line taller than the page).
    double cut(double from, double limit) const;
    // Whether anything prints below the given position; blank space left at the foot of a
    // band is not carried over to a new page.
    bool printsBelow(double at) const;
};

// Supplies the text of a band's elements for the row being printed.
class ElementText {
public:
    virtual QString text(const CompiledElement &element) = 0;

protected:
    ~ElementText() = default;
};

// Lays a band out: texts broken into lines, stretching elements grown.
LaidBand layBand(const CompiledBand &band, ElementText &texts, QPaintDevice *device);

// Paints the part [from, to) of a laid band with its top at page position y; bodyWidth
// bounds the elements horizontally.
class BandPainter {
public:
    BandPainter(QPainter &painter, double bodyWidth) : FPainter(painter), FBodyWidth(bodyWidth) {}
    void paint(const LaidBand &band, double y, double from, double to);

private:
    void paintText(const LaidElement &e, const LaidBand &band, double y, double from, double to);
    void paintShape(const LaidElement &e, const LaidBand &band, double y, double from, double to);

    QPainter &FPainter;
    double FBodyWidth;
    const FontInfo *FFont = nullptr;
};

} // namespace kit::report::detail
