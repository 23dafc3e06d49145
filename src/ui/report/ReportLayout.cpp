/*
 * Works out page geometry in millimetres and converts a report layout to and from JSON. Writing
 * turns the bands into nested objects and writes enumerations as names from the Names tables
 * rather than as numbers. Reading goes through Reader, which leaves defaults in place for missing
 * members. A wrong type, an unknown name, a bad page size or alignment word, or an unsupported
 * version makes unreadable throw ReportError with the place it was found. A few builders make
 * ready-filled elements and bands.
 */
#include "ReportLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <array>
#include <utility>

namespace kit::report {

QPageLayout PageSetup::pageLayout() const
{
    // Margins and sizes are taken in millimetres.
    return QPageLayout(QPageSize(size), orientation, margins, QPageLayout::Millimeter);
}

QSizeF PageSetup::paperSize() const
{
    return pageLayout().fullRect(QPageLayout::Millimeter).size();
}

double PageSetup::bodyWidth() const
{
    // Uses the paper width in the current orientation: A4 portrait, 210 mm wide, with 20 mm left
    // and 15 mm right margins gives 175.
    return paperSize().width() - margins.left() - margins.right();
}

double PageSetup::bodyHeight() const
{
    return paperSize().height() - margins.top() - margins.bottom();
}

namespace {

// The version written into every file and the highest one fromJson accepts.
const int kLayoutVersion = 1;

// Searches all nested bands and returns true at the first System element showing the page count or
// "page of pages".
bool bandsUsePageCount(const std::vector<Band> &bands)
{
    for (const Band &band : bands) {
        for (const Element &e : band.elements)
            if (e.kind == ElementKind::System &&
                (e.system == SystemValue::PageCount || e.system == SystemValue::PageOfPages))
                return true;
        if (bandsUsePageCount(band.bands))
            return true;
    }
    return false;
}

[[noreturn]] void unreadable(const QString &reason)
{
    throw ReportError(QStringLiteral("The report layout cannot be read: %1").arg(reason));
}

// The names enumerations are written with, so that a stored layout reads as text and does
// not depend on the order of the enumerators.
template <typename E, size_t N> struct Names {
    std::array<std::pair<E, const char *>, N> items;

    // A value missing from the table gives an empty string.
    QString name(E value) const
    {
        for (const auto &[v, n] : items)
            if (v == value)
                return QString::fromLatin1(n);
        return QString();
    }
    // The match is exact and case-sensitive. An unknown name throws, naming what kind of value was
    // expected.
    E value(const QString &name, const QString &what) const
    {
        for (const auto &[v, n] : items)
            if (name == QLatin1String(n))
                return v;
        unreadable(QStringLiteral("unknown %1 \"%2\"").arg(what, name));
    }
};

const Names<BandKind, 8> kBandKinds{{{
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "pageHeader"},
    {BandKind::GroupHeader, "groupHeader"},
    {BandKind::Detail, "detail"},
    {BandKind::SubReport, "subReport"},
    {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Summary, "summary"},
    {BandKind::PageFooter, "pageFooter"},
}}};

const Names<ElementKind, 5> kElementKinds{{{
    {ElementKind::Label, "label"},
    {ElementKind::Field, "field"},
    {ElementKind::System, "system"},
    {ElementKind::Line, "line"},
    {ElementKind::Rectangle, "rectangle"},
}}};

const Names<SystemValue, 6> kSystemValues{{{
    {SystemValue::Date, "date"},
    {SystemValue::Time, "time"},
    {SystemValue::DateTime, "dateTime"},
    {SystemValue::PageNumber, "pageNumber"},
    {SystemValue::PageCount, "pageCount"},
    {SystemValue::PageOfPages, "pageOfPages"},
}}};

const Names<Aggregate, 3> kAggregates{{{
    {Aggregate::None, "none"},
    {Aggregate::Sum, "sum"},
    {Aggregate::Count, "count"},
}}};

const Names<QPageLayout::Orientation, 2> kOrientations{{{
    {QPageLayout::Portrait, "portrait"},
    {QPageLayout::Landscape, "landscape"},
}}};

// Alignment is a set of flags, stored as space-separated words.
const std::array<std::pair<Qt::AlignmentFlag, const char *>, 9> kAlignments{{
    {Qt::AlignLeft, "left"},
    {Qt::AlignRight, "right"},
    {Qt::AlignHCenter, "hcenter"},
    {Qt::AlignJustify, "justify"},
    {Qt::AlignAbsolute, "absolute"},
    {Qt::AlignTop, "top"},
    {Qt::AlignBottom, "bottom"},
    {Qt::AlignVCenter, "vcenter"},
    {Qt::AlignBaseline, "baseline"},
}};

// Words follow the table's order: AlignRight|AlignVCenter gives "right vcenter". No flags gives an
// empty string.
QString alignmentText(Qt::Alignment alignment)
{
    QStringList names;
    for (const auto &[flag, name] : kAlignments)
        if (alignment.testFlag(flag))
            names << QString::fromLatin1(name);
    return names.join(u' ');
}

// Each word ORs in its flag, so repeated words are harmless and empty text gives no flags. Any
// unknown word throws.
Qt::Alignment alignmentFrom(const QString &text)
{
    Qt::Alignment alignment;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto &[flag, name] : kAlignments)
            if (word == QLatin1String(name)) {
                alignment |= flag;
                known = true;
            }
        if (!known)
            unreadable(QStringLiteral("unknown alignment \"%1\"").arg(word));
    }
    return alignment;
}

QString pageSizeName(QPageSize::PageSizeId id)
{
    return QPageSize::key(id);
}

QPageSize::PageSizeId pageSizeFrom(const QString &name)
{
    // Tries every page size id in turn. A key that matches none throws.
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        const auto id = QPageSize::PageSizeId(i);
        if (QPageSize::key(id) == name)
            return id;
    }
    unreadable(QStringLiteral("unknown page size \"%1\"").arg(name));
}

// ---- writing

QJsonObject rectJson(const QRectF &r)
{
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}};
}

QJsonObject fontJson(const Font &f)
{
    return QJsonObject{{QStringLiteral("family"), f.family},
                       {QStringLiteral("pointSize"), f.pointSize},
                       {QStringLiteral("bold"), f.bold},
                       {QStringLiteral("italic"), f.italic},
                       {QStringLiteral("underline"), f.underline}};
}

QJsonObject elementJson(const Element &e)
{
    // Every member is written, even when it holds its default.
    return QJsonObject{{QStringLiteral("kind"), kElementKinds.name(e.kind)},
                       {QStringLiteral("name"), e.name},
                       {QStringLiteral("rect"), rectJson(e.rect)},
                       {QStringLiteral("text"), e.text},
                       {QStringLiteral("field"), e.field},
                       {QStringLiteral("format"), e.format},
                       {QStringLiteral("system"), kSystemValues.name(e.system)},
                       {QStringLiteral("aggregate"), kAggregates.name(e.aggregate)},
                       {QStringLiteral("font"), fontJson(e.font)},
                       {QStringLiteral("alignment"), alignmentText(e.alignment)},
                       {QStringLiteral("wordWrap"), e.wordWrap},
                       {QStringLiteral("stretch"), e.stretch},
                       {QStringLiteral("penWidth"), e.penWidth}};
}

// Declared ahead because bands and their sub-bands write each other recursively.
QJsonArray bandsJson(const std::vector<Band> &bands);

QJsonObject bandJson(const Band &b)
{
    QJsonArray elements;
    for (const Element &e : b.elements)
        elements.append(elementJson(e));
    // Sub-bands are written for every band kind, not only sub-reports.
    return QJsonObject{{QStringLiteral("kind"), kBandKinds.name(b.kind)},
                       {QStringLiteral("height"), b.height},
                       {QStringLiteral("groupField"), b.groupField},
                       {QStringLiteral("keepTogether"), b.keepTogether},
                       {QStringLiteral("repeatOnNewPage"), b.repeatOnNewPage},
                       {QStringLiteral("data"), b.data},
                       {QStringLiteral("bands"), bandsJson(b.bands)},
                       {QStringLiteral("elements"), elements}};
}

QJsonArray bandsJson(const std::vector<Band> &bands)
{
    QJsonArray array;
    for (const Band &b : bands)
        array.append(bandJson(b));
    return array;
}

// ---- reading: a member of the wrong type is an error, a missing one keeps its default

class Reader {
public:
    // where locates the object in error messages, e.g. "band 1 element 2".
    Reader(const QJsonObject &object, QString where) : FObject(object), FWhere(std::move(where)) {}

    void read(const char *key, QString &out) const
    {
        if (const QJsonValue v = member(key); !v.isUndefined()) {
            if (!v.isString())
                wrongType(key, "text");
            out = v.toString();
        }
    }
    void read(const char *key, double &out) const
    {
        if (const QJsonValue v = member(key); !v.isUndefined()) {
            if (!v.isDouble())
                wrongType(key, "number");
            out = v.toDouble();
        }
    }
    void read(const char *key, bool &out) const
    {
        if (const QJsonValue v = member(key); !v.isUndefined()) {
            if (!v.isBool())
                wrongType(key, "true or false");
            out = v.toBool();
        }
    }
    // Reads the member as text first, so a non-string throws wrongType. It then maps the text to
    // its enumerator.
    template <typename E, size_t N>
    void read(const char *key, E &out, const Names<E, N> &names, const QString &what) const
    {
        QString text;
        read(key, text);
        // A missing member leaves out unchanged instead of looking up empty text.
        if (!member(key).isUndefined())
            out = names.value(text, what);
    }
    // A missing member gives an empty object, so the caller's defaults stay.
    QJsonObject object(const char *key) const
    {
        const QJsonValue v = member(key);
        if (v.isUndefined())
            return QJsonObject();
        if (!v.isObject())
            wrongType(key, "object");
        return v.toObject();
    }
    // A missing list gives an empty array, so there are no bands or elements.
    QJsonArray array(const char *key) const
    {
        const QJsonValue v = member(key);
        if (v.isUndefined())
            return QJsonArray();
        if (!v.isArray())
            wrongType(key, "list");
        return v.toArray();
    }
    bool has(const char *key) const { return !member(key).isUndefined(); }
    const QString &where() const { return FWhere; }

private:
    QJsonValue member(const char *key) const { return FObject.value(QLatin1String(key)); }
    [[noreturn]] void wrongType(const char *key, const char *expected) const
    {
        // A wrong x in a rectangle reads "The report layout cannot be read: band 1 element 2 rect:
        // x is not a number".
        unreadable(QStringLiteral("%1%2 is not a %3")
                       .arg(FWhere.isEmpty() ? QString() : FWhere + QStringLiteral(": "),
                            QLatin1String(key), QLatin1String(expected)));
    }

    QJsonObject FObject;
    QString FWhere;
};

QRectF rectFrom(const Reader &r)
{
    // Members missing from the rect object default to 0.
    const Reader rect(r.object("rect"), r.where() + QStringLiteral(" rect"));
    double x = 0, y = 0, w = 0, h = 0;
    rect.read("x", x);
    rect.read("y", y);
    rect.read("width", w);
    rect.read("height", h);
    return QRectF(x, y, w, h);
}

Font fontFrom(const Reader &r)
{
    // Members missing from the font object keep Font's own defaults.
    const Reader font(r.object("font"), r.where() + QStringLiteral(" font"));
    Font f;
    font.read("family", f.family);
    font.read("pointSize", f.pointSize);
    font.read("bold", f.bold);
    font.read("italic", f.italic);
    font.read("underline", f.underline);
    return f;
}

QJsonObject objectAt(const QJsonArray &array, qsizetype i, const QString &what)
{
    // Positions in messages count from 1.
    if (!array.at(i).isObject())
        unreadable(QStringLiteral("%1 %2 is not an object").arg(what).arg(i + 1));
    return array.at(i).toObject();
}

Element elementFrom(const QJsonObject &object, const QString &where)
{
    const Reader r(object, where);
    Element e;
    r.read("kind", e.kind, kElementKinds, QStringLiteral("element kind"));
    r.read("name", e.name);
    // Without a rect member, the element keeps its default rectangle.
    if (r.has("rect"))
        e.rect = rectFrom(r);
    r.read("text", e.text);
    r.read("field", e.field);
    r.read("format", e.format);
    r.read("system", e.system, kSystemValues, QStringLiteral("system value"));
    r.read("aggregate", e.aggregate, kAggregates, QStringLiteral("aggregate"));
    if (r.has("font"))
        e.font = fontFrom(r);
    if (r.has("alignment")) {
        QString alignment;
        r.read("alignment", alignment);
        e.alignment = alignmentFrom(alignment);
    }
    r.read("wordWrap", e.wordWrap);
    r.read("stretch", e.stretch);
    r.read("penWidth", e.penWidth);
    return e;
}

std::vector<Band> bandsFrom(const QJsonArray &array, const QString &where);

Band bandFrom(const QJsonObject &object, const QString &where)
{
    const Reader r(object, where);
    Band b;
    r.read("kind", b.kind, kBandKinds, QStringLiteral("band kind"));
    r.read("height", b.height);
    r.read("groupField", b.groupField);
    r.read("keepTogether", b.keepTogether);
    r.read("repeatOnNewPage", b.repeatOnNewPage);
    r.read("data", b.data);
    // Sub-bands are read for every band kind and located as, e.g., "band 1 sub-band 2".
    b.bands = bandsFrom(r.array("bands"), where + QStringLiteral(" sub-band"));
    const QJsonArray elements = r.array("elements");
    const QString what = where + QStringLiteral(" element");
    for (qsizetype i = 0; i < elements.size(); ++i)
        b.elements.push_back(
            elementFrom(objectAt(elements, i, what), what + QStringLiteral(" %1").arg(i + 1)));
    return b;
}

std::vector<Band> bandsFrom(const QJsonArray &array, const QString &what)
{
    std::vector<Band> bands;
    for (qsizetype i = 0; i < array.size(); ++i)
        bands.push_back(
            bandFrom(objectAt(array, i, what), what + QStringLiteral(" %1").arg(i + 1)));
    return bands;
}

PageSetup pageFrom(const Reader &top)
{
    PageSetup page;
    const Reader r(top.object("page"), QStringLiteral("page"));
    if (r.has("size")) {
        QString size;
        r.read("size", size);
        page.size = pageSizeFrom(size);
    }
    r.read("orientation", page.orientation, kOrientations, QStringLiteral("orientation"));
    if (r.has("margins")) {
        const Reader m(r.object("margins"), QStringLiteral("page margins"));
        // Sides missing from the margins object keep the default page's values. top_ avoids
        // clashing with the parameter named top.
        double left = page.margins.left(), top_ = page.margins.top();
        double right = page.margins.right(), bottom = page.margins.bottom();
        m.read("left", left);
        m.read("top", top_);
        m.read("right", right);
        m.read("bottom", bottom);
        page.margins = QMarginsF(left, top_, right, bottom);
    }
    return page;
}

} // namespace

bool ReportLayout::usesPageCount() const
{
    return bandsUsePageCount(bands);
}

QByteArray ReportLayout::toJson() const
{
    // Margins are written in millimetres, as PageSetup holds them.
    const QJsonObject margins{{QStringLiteral("left"), page.margins.left()},
                              {QStringLiteral("top"), page.margins.top()},
                              {QStringLiteral("right"), page.margins.right()},
                              {QStringLiteral("bottom"), page.margins.bottom()}};
    const QJsonObject pageObject{
        {QStringLiteral("size"), pageSizeName(page.size)},
        {QStringLiteral("orientation"), kOrientations.name(page.orientation)},
        {QStringLiteral("margins"), margins}};
    const QJsonObject top{{QStringLiteral("version"), kLayoutVersion},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("page"), pageObject},
                          {QStringLiteral("bands"), bandsJson(bands)}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ReportLayout ReportLayout::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // offset is the character position where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        unreadable(QStringLiteral("%1 at character %2").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        unreadable(QStringLiteral("the text is not a layout object"));
    const Reader r(doc.object(), QString());
    // The version is required. Any number outside 1 to kLayoutVersion is rejected, so 0 and 1.5
    // both fail.
    if (!r.has("version"))
        unreadable(QStringLiteral("it has no version"));
    double version = 0;
    r.read("version", version);
    if (version < 1 || version > kLayoutVersion)
        unreadable(QStringLiteral("version %1 is not supported").arg(version));

    ReportLayout layout;
    r.read("name", layout.name);
    if (r.has("page"))
        layout.page = pageFrom(r);
    layout.bands = bandsFrom(r.array("bands"), QStringLiteral("band"));
    return layout;
}

// Each builder sets only the members given, leaving the rest at Element's defaults.
Element labelElement(const QString &name, const QString &text, const QRectF &rect)
{
    Element e;
    e.kind = ElementKind::Label;
    e.name = name;
    e.text = text;
    e.rect = rect;
    return e;
}

Element fieldElement(const QString &name, const QString &field, const QRectF &rect)
{
    Element e;
    e.kind = ElementKind::Field;
    e.name = name;
    e.field = field;
    e.rect = rect;
    return e;
}

Element lineElement(const QString &name, const QRectF &rect)
{
    Element e;
    e.kind = ElementKind::Line;
    e.name = name;
    e.rect = rect;
    return e;
}

// Sub-bands and elements start empty.
Band makeBand(BandKind kind, double height, const QString &groupField)
{
    Band band;
    band.kind = kind;
    band.height = height;
    band.groupField = groupField;
    return band;
}

} // namespace kit::report
