/*
 * Turns a compiled band into a laid-out band and paints it, with the font and sum helpers this
 * needs. FontCache builds each distinct font once, and FontInfo measures text from cached
 * per-character advances. layBand breaks each text element into lines through breakText,
 * wrapParagraph and addLine; placeLines then fixes their heights, growing the band for stretching
 * elements. LaidBand::cut and printsBelow let a caller split a laid band across pages, and
 * BandPainter draws the slice from..to of a band at page position y.
 */
#include "ReportBands.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kit::report::detail {

namespace {

// Tolerance for layout comparisons, so rounding in summed widths or heights does not push a line
// across a limit.
const double kEpsilon = 1e-6;

} // namespace

// ---- fonts

FontCache::FontCache(QPaintDevice *device, double unitsPerInch)
    // A point size is turned into device pixels by the device's resolution; the painter's
    // units may differ from those pixels (pictures are drawn in points).
    : FDevice(device), FFactor(unitsPerInch / std::max(1, device->logicalDpiY()))
{}

// A linear search for an equal Font; the returned pointer stays valid as the cache grows, since
// each FontInfo has its own unique_ptr.
const FontInfo *FontCache::get(const Font &font)
{
    for (const auto &[key, info] : FFonts)
        if (key == font)
            return info.get();
    QFont f;
    if (!font.family.isEmpty())
        f.setFamily(font.family);
    // A non-finite, zero or negative size falls back to 10 points, and sizes are capped at 1000.
    const double size = std::isfinite(font.pointSize) && font.pointSize > 0
                            ? std::min(font.pointSize, 1000.0)
                            : 10.0;
    // Example: pictures drawn in points (72 units per inch) on a 96 dpi device give a factor of
    // 0.75, so 10 pt is set as 7.5 pt, which the device renders as 10 pixels, that is 10 painter
    // units.
    f.setPointSizeF(size * FFactor);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // No kerning, and no ligatures (which any letter spacing turns off): a PDF's text then
    // reads back and searches as it was written ("off", not a ligature glyph), and a
    // line's width is the sum of its characters' advances.
    f.setKerning(false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    auto info = std::make_unique<FontInfo>(f, FDevice);
    const FontInfo *result = info.get();
    FFonts.emplace_back(font, std::move(info));
    return result;
}

FontInfo::FontInfo(const QFont &f, QPaintDevice *device)
    : font(f), metrics(f, device), ascent(metrics.ascent()), lineSpacing(metrics.lineSpacing())
{
    FAdvances.fill(-1);
    // The letter spacing, which a single character's advance leaves out.
    const QChar x(u'x');
    FSpacing =
        (metrics.horizontalAdvance(QStringLiteral("xx")) - 2 * metrics.horizontalAdvance(x)) / 2;
}

double FontInfo::width(const QString &text) const
{
    double sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, characters past the table and the soft hyphen hand the whole text to
        // Qt's own measurement instead of the cached sum.
        if (u < 0x20 || u >= FAdvances.size() || u == 0xAD) // 0xAD: the soft hyphen
            return metrics.horizontalAdvance(text);
        double &advance = FAdvances[u];
        if (advance < 0)
            advance = metrics.horizontalAdvance(c) + FSpacing;
        sum += advance;
    }
    return sum;
}

// ---- fields and sums

FieldRef::FieldRef(const QString &name) : field(name)
{
    // A name like orders.total splits into child orders and column total; no dot, or a leading or
    // trailing dot, sets only field.
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0 && dot + 1 < name.size()) {
        childName = name.left(dot);
        column = name.mid(dot + 1);
    }
}

void Accumulator::reset()
{
    FSum = 0;
    FCompensation = 0;
    FCount = 0;
}

void Accumulator::add(const QVariant &value)
{
    // Every value is counted, even a null or non-numeric one, so Count over three rows with one
    // empty value gives 3; only the sum skips them.
    ++FCount;
    if (!value.isValid() || value.isNull())
        return;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return;
    // Neumaier's summation: the rounding error of each addition is carried along.
    const double t = FSum + v;
    // Example: with a sum of 1e16, each added 1 is rounded away from t but kept in the
    // compensation, so adding 1 twice gives 1e16 + 2, not 1e16.
    if (std::fabs(FSum) >= std::fabs(v))
        FCompensation += (FSum - t) + v;
    else
        FCompensation += (v - t) + FSum;
    FSum = t;
}

QVariant Accumulator::result(Aggregate kind) const
{
    if (kind == Aggregate::Count)
        return QVariant::fromValue<qlonglong>(FCount);
    return FSum + FCompensation;
}

// ---- laying a band out

namespace {

void addLine(LaidElement &out, const CompiledElement &e, QString text, double width)
{
    double x = e.rect.left();
    const Qt::Alignment h = e.source->alignment & Qt::AlignHorizontal_Mask;
    // Example: a 100-wide rect at left 10 places a 40-wide line at 70 when right-aligned and at 40
    // when centred; left alignment keeps 10.
    if (h & Qt::AlignRight)
        x += e.rect.width() - width;
    else if (h & Qt::AlignHCenter)
        x += (e.rect.width() - width) / 2;
    // An overlong line is kept whole, but the element is then clipped to its own columns when
    // painted.
    if (width > e.rect.width() + kEpsilon)
        out.tooWide = true;
    out.lines.push_back(TextLine{std::move(text), x, 0});
}

void wrapParagraph(LaidElement &out, const CompiledElement &e, const QString &paragraph,
                   QPaintDevice *device)
{
    QTextLayout layout(paragraph, e.font->font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(e.rect.width());
        QString text = paragraph.mid(line.textStart(), line.textLength());
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        addLine(out, e, std::move(text), line.naturalTextWidth());
    }
    layout.endLayout();
}

void breakText(LaidElement &out, const CompiledElement &e, const QString &text,
               QPaintDevice *device)
{
    const bool wrap = e.source->wordWrap && e.rect.width() > kEpsilon;
    qsizetype start = 0;
    qsizetype end = text.size();
    // Trailing line breaks add no empty lines at the end, while inner empty lines are kept.
    while (end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r'))
        --end;
    while (start < end) {
        qsizetype stop = text.indexOf(u'\n', start);
        if (stop < 0 || stop > end)
            stop = end;
        qsizetype last = stop;
        if (last > start && text[last - 1] == u'\r')
            --last;
        QString paragraph =
            (start == 0 && last == text.size()) ? text : text.mid(start, last - start);
        const double width = e.font->width(paragraph);
        // Only a paragraph wider than the rect goes through QTextLayout; a fitting one costs just
        // the cached width sum.
        if (wrap && width > e.rect.width() + kEpsilon)
            wrapParagraph(out, e, paragraph, device);
        else
            addLine(out, e, std::move(paragraph), width);
        start = stop + 1;
        if (stop == end)
            break;
    }
}

// Places the lines of a text element and gives its printed height.
void placeLines(LaidElement &out, const CompiledElement &e)
{
    const double spacing = e.font->lineSpacing;
    if (!e.source->stretch) {
        // A fixed element shows the lines its height holds, and always the first.
        size_t fit = size_t(std::max(1.0, std::floor((e.rect.height() + kEpsilon) / spacing)));
        if (out.lines.size() > fit)
            out.lines.resize(fit);
    }
    const double textHeight = double(out.lines.size()) * spacing;
    out.height = e.source->stretch ? std::max(e.rect.height(), textHeight) : e.rect.height();
    double top = e.rect.top();
    const Qt::Alignment v = e.source->alignment & Qt::AlignVertical_Mask;
    if (textHeight < out.height) {
        if (v & Qt::AlignBottom)
            top += out.height - textHeight;
        else if (v & Qt::AlignVCenter)
            top += (out.height - textHeight) / 2;
    }
    for (TextLine &line : out.lines) {
        line.top = top;
        top += spacing;
    }
}

} // namespace

LaidBand layBand(const CompiledBand &band, ElementText &texts, QPaintDevice *device)
{
    LaidBand laid;
    laid.band = &band;
    laid.height = band.height;
    laid.elements.reserve(band.elements.size());
    for (const CompiledElement &e : band.elements) {
        LaidElement out;
        out.element = &e;
        out.top = e.rect.top();
        out.height = e.rect.height();
        if (e.isText()) {
            const QString text = texts.text(e);
            if (!text.isEmpty())
                breakText(out, e, text, device);
            placeLines(out, e);
            if (e.source->stretch) {
                // The designed space under a stretching element stays below its grown text.
                // Example: band 50, element top 10 and height 20 leave 20 below; with 60 of text
                // the band becomes 10 + 60 + 20 = 90.
                const double below = std::max(0.0, band.height - e.rect.bottom());
                laid.height = std::max(laid.height, out.top + out.height + below);
            }
        }
        laid.elements.push_back(std::move(out));
    }
    return laid;
}

double LaidBand::cut(double from, double limit) const
{
    // Looks for a break at or above limit that splits no text line; a line starting at or above
    // from is never chosen, so each slice makes progress.
    double at = limit;
    // Moving the cut up can put it inside another element's line, so the scan repeats until a pass
    // moves nothing.
    for (bool moved = true; moved;) {
        moved = false;
        for (const LaidElement &e : elements)
            for (const TextLine &line : e.lines) {
                const double bottom = line.top + e.element->font->lineSpacing;
                if (line.top < at - kEpsilon && bottom > at + kEpsilon &&
                    line.top > from + kEpsilon) {
                    at = line.top;
                    moved = true;
                }
            }
    }
    // Only a line that starts at the cut and is taller than the space can be in the way.
    return at > from + kEpsilon ? at : limit;
}

bool LaidBand::printsBelow(double at) const
{
    for (const LaidElement &e : elements) {
        if (e.element->isText()) {
            for (const TextLine &line : e.lines)
                if (line.top >= at - kEpsilon && line.top < height && !line.text.isEmpty())
                    return true;
        } else {
            const QRectF &r = e.element->rect;
            if (r.bottom() > at + kEpsilon && r.top() < height)
                return true;
        }
    }
    return false;
}

// ---- painting

void BandPainter::paint(const LaidBand &band, double y, double from, double to)
{
    for (const LaidElement &e : band.elements) {
        if (e.element->isText())
            paintText(e, band, y, from, to);
        else
            paintShape(e, band, y, from, to);
    }
}

void BandPainter::paintText(const LaidElement &e, const LaidBand &band, double y, double from,
                            double to)
{
    if (e.lines.empty())
        return;
    const CompiledElement &ce = *e.element;
    // Text is clipped when its element asks for it or a line overflowed; only an overflow narrows
    // the clip to the element's columns, otherwise the whole body width is allowed.
    const bool clipped = ce.clip || e.tooWide;
    if (clipped) {
        const double left = std::max(0.0, e.tooWide ? ce.rect.left() : 0.0);
        const double right = std::min(FBodyWidth, e.tooWide ? ce.rect.right() : FBodyWidth);
        const double top = std::max(0.0, from);
        const double bottom = ce.clip ? std::min(band.height, to) : to;
        if (right <= left || bottom <= top)
            return;
        FPainter.save();
        FPainter.setClipRect(QRectF(left, y + top - from, right - left, bottom - top),
                             Qt::IntersectClip);
        // Forgetting the cached font makes the next setFont happen inside save, so restore cannot
        // leave a font the cache does not know about.
        FFont = nullptr;
    }
    if (FFont != ce.font) {
        FPainter.setFont(ce.font->font);
        FFont = ce.font;
    }
    const double ascent = ce.font->ascent;
    for (const TextLine &line : e.lines)
        if (line.top >= from - kEpsilon && line.top < to - kEpsilon && !line.text.isEmpty())
            FPainter.drawText(QPointF(line.x, y + line.top - from + ascent), line.text);
    if (clipped) {
        FPainter.restore();
        FFont = nullptr;
    }
}

void BandPainter::paintShape(const LaidElement &e, const LaidBand &band, double y, double from,
                             double to)
{
    const CompiledElement &ce = *e.element;
    const QRectF r = ce.rect;
    if (r.bottom() < from - kEpsilon || r.top() > to + kEpsilon)
        return;
    const bool partial = r.top() < from - kEpsilon || r.bottom() > to + kEpsilon;
    const bool clipped = ce.clip || partial;
    if (clipped) {
        // The clip reaches one pen width past the rect, so a border stroke straddling the rect's
        // edges is not cut off.
        const double top = std::max({0.0, from, r.top() - ce.pen});
        const double bottom = std::min({band.height, to, r.bottom() + ce.pen});
        if (bottom < top)
            return;
        FPainter.save();
        // At least one pen width tall, so a horizontal line, whose rect has no height, still
        // shows.
        FPainter.setClipRect(QRectF(0, y + top - from, FBodyWidth, std::max(bottom - top, ce.pen)),
                             Qt::IntersectClip);
    }
    FPainter.setPen(QPen(Qt::black, ce.pen, Qt::SolidLine, Qt::FlatCap));
    FPainter.setBrush(Qt::NoBrush);
    const QPointF offset(0, y - from);
    if (ce.source->kind == ElementKind::Line)
        FPainter.drawLine(r.topLeft() + offset, r.bottomRight() + offset);
    else
        FPainter.drawRect(r.translated(offset));
    if (clipped) {
        FPainter.restore();
        // restore also brings back the painter's earlier font, so the cached one is forgotten.
        FFont = nullptr;
    }
}

} // namespace kit::report::detail
