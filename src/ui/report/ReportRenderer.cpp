/*
 * Lays a report layout out over its data and paints the result onto a paged device or into
 * pictures. A Compiler turns the layout's bands into a tree of ScopeDefs, one per data set with
 * sub-reports nested, converting millimetres to device units and wiring up group levels, aggregate
 * elements and the fields whose values must be kept. An Engine walks the data with Scopes that
 * mirror that tree and issues bands on group changes, rows and summaries. It places each laid band
 * on pages through a PageSink, opening and closing pages with titles, page headers, repeated group
 * headers and page footers. ReportRenderer runs the Engine twice when the layout shows the page
 * count: first onto a CountingSink to learn the total, then onto the real sink.
 */
#include "ReportRenderer.h"

#include "PageSink.h"
#include "ReportBands.h"
#include "ValueFormatter.h"
#include "base/FileWriteFailure.h"

#include <QDir>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace kit::report {

namespace detail {

namespace {

// Tolerance in device units for position comparisons, so that a band that fits exactly is not
// pushed to the next page by rounding.
const double kEpsilon = 1e-6;
// Geometry past ten metres is taken as ten metres, so that a damaged layout cannot make
// the renderer print blank pages without end.
const double kLargestMm = 10000;

// NaN or infinity becomes 0; anything else is held within ±kLargestMm, so 25000 becomes 10000 and
// -3 stays -3.
double clampMm(double mm)
{
    return std::isfinite(mm) ? std::clamp(mm, -kLargestMm, kLargestMm) : 0.0;
}

// Only the element's own settings are checked here; compileBand also requires a footer or summary
// band before an element accumulates.
bool isSum(const Element &e)
{
    return e.kind == ElementKind::Field && e.aggregate != Aggregate::None;
}

} // namespace

// A group level of a scope: its key field (empty: one group around all rows), the bands
// that open and close it, and the sums its footers print.
struct Level {
    FieldRef key;
    std::vector<CompiledBand *> headers;
    std::vector<CompiledBand *> footers;
    std::vector<CompiledElement *> sums;
    // Key value of the group now open, stored by openLevels and compared against the live key by
    // changedLevel.
    QVariant value;
};

// The bands over one data set: the report's own, or a sub-report's over a child data set.
struct ScopeDef {
    std::vector<std::unique_ptr<CompiledBand>> bands;
    std::vector<CompiledBand *> titles, pageHeaders, pageFooters; // the report's scope only
    std::vector<Level> levels;
    std::vector<CompiledBand *> rowBands; // detail and sub-report bands, in their order
    std::vector<CompiledBand *> summaries;
    std::vector<CompiledElement *> summarySums;
    std::vector<CompiledElement *> rowSums;                      // over this scope's rows
    // The keys are lower-cased names, matching the lower-cased lookups in runSub, so a child's
    // name matches whatever its case.
    std::map<QString, std::vector<CompiledElement *>> childSums; // over child rows, by child
    // Fields printed after the data has moved past their row (footers, summaries, repeated
    // headers, page bands): their values are kept from each row.
    std::vector<FieldRef *> kept;
};

// A scope while it runs.
struct Scope {
    Scope(ScopeDef &d, ReportData *data_, Scope *parent_)
        : def(d), data(data_), parent(parent_), kept(d.kept.size())
    {}

    ScopeDef &def;
    ReportData *data;
    Scope *parent;
    // One value per def.kept entry, indexed by FieldRef::snapshot and filled by keep() on each
    // row.
    std::vector<QVariant> kept;
    // While true, fieldValue answers kept fields from kept instead of the data's current row.
    bool useKept = false;
    qint64 row = 0;                         // changes with every move of the data
    std::map<ReportData *, qint64> childAt; // children standing on their first row for a row
    std::set<QString> childrenSummed;       // children already summed for the current row
    // Set by runSub only for the first sub-report over a given child in each parent row, so those
    // child sums are fed once rather than summed again by sumChildren.
    const std::vector<CompiledElement *> *feeds = nullptr; // the parent's sums over our rows
};

// Turns a layout into compiled bands for one run on one device.
class Compiler {
public:
    // The body width is needed here only to decide which elements must be clipped.
    Compiler(const ReportLayout &layout, FontCache &fonts, double scale)
        : FFonts(fonts), FScale(scale), FBodyWidth(clampMm(layout.page.bodyWidth()) * scale)
    {}

    // Sub-report bands recurse with top false, so titles and page bands inside a sub-report are
    // compiled but never printed. Levels are numbered in the order their headers appear. Footers
    // are bound only after every header has been seen, so a footer joins its header's level; a
    // footer whose field has no header adds a new innermost level.
    std::unique_ptr<ScopeDef> scope(const std::vector<Band> &bands, bool top)
    {
        auto def = std::make_unique<ScopeDef>();
        std::vector<CompiledBand *> footers;
        for (const Band &band : bands) {
            def->bands.push_back(compileBand(band));
            CompiledBand *cb = def->bands.back().get();
            switch (band.kind) {
            case BandKind::Title:
                if (top)
                    def->titles.push_back(cb);
                break;
            case BandKind::PageHeader:
                if (top)
                    def->pageHeaders.push_back(cb);
                break;
            case BandKind::PageFooter:
                if (top)
                    def->pageFooters.push_back(cb);
                break;
            case BandKind::GroupHeader:
                cb->level = levelOf(*def, band.groupField);
                // Level order is outer to inner, and closing a level also closes every level after
                // it.
                def->levels[size_t(cb->level)].headers.push_back(cb);
                if (band.repeatOnNewPage)
                    keepFields(*def, *cb);
                break;
            case BandKind::GroupFooter:
                footers.push_back(cb);
                break;
            case BandKind::Detail:
                def->rowBands.push_back(cb);
                break;
            case BandKind::SubReport:
                // The sub-report's own bands become a nested ScopeDef over the child data set.
                cb->sub = scope(band.bands, false);
                def->rowBands.push_back(cb);
                break;
            case BandKind::Summary:
                def->summaries.push_back(cb);
                break;
            }
        }
        for (CompiledBand *cb : footers) {
            cb->level = levelOf(*def, cb->source->groupField);
            Level &level = def->levels[size_t(cb->level)];
            level.footers.push_back(cb);
            collectSums(*def, *cb, level.sums);
            keepFields(*def, *cb);
        }
        for (CompiledBand *cb : def->summaries) {
            collectSums(*def, *cb, def->summarySums);
            keepFields(*def, *cb);
        }
        // Titles and page bands are painted during openPage and closePage, after the data may have
        // moved on, so their fields are kept too.
        for (auto *list : {&def->titles, &def->pageHeaders, &def->pageFooters})
            for (CompiledBand *cb : *list)
                keepFields(*def, *cb);
        return def;
    }

private:
    std::unique_ptr<CompiledBand> compileBand(const Band &band)
    {
        auto cb = std::make_unique<CompiledBand>();
        cb->source = &band;
        // A negative height becomes 0. At 600 dpi the scale is about 23.62 units per mm, so a 20
        // mm band is about 472 units high.
        cb->height = std::max(0.0, clampMm(band.height)) * FScale;
        const bool sums = band.kind == BandKind::GroupFooter || band.kind == BandKind::Summary;
        cb->elements.reserve(band.elements.size());
        for (const Element &e : band.elements) {
            CompiledElement ce;
            ce.source = &e;
            const QRectF mm(clampMm(e.rect.x()), clampMm(e.rect.y()), clampMm(e.rect.width()),
                            clampMm(e.rect.height()));
            // normalized() turns a rectangle with negative width or height into the same area with
            // positive sizes.
            const QRectF r = mm.normalized();
            ce.rect =
                QRectF(r.x() * FScale, r.y() * FScale, r.width() * FScale, r.height() * FScale);
            ce.ref = FieldRef(e.field);
            // An aggregate field outside a footer or summary band does not accumulate; text()
            // prints it as the plain field value.
            ce.aggregates = sums && isSum(e);
            ce.pen = std::max(0.0, clampMm(e.penWidth)) * FScale;
            if (ce.isText())
                ce.font = FFonts.get(e.font);
            // An element reaching outside the body width or the band's height, beyond the
            // tolerance, is marked to be clipped.
            ce.clip = ce.rect.left() < -kEpsilon || ce.rect.right() > FBodyWidth + kEpsilon ||
                      ce.rect.top() < -kEpsilon || ce.rect.bottom() > cb->height + kEpsilon;
            cb->elements.push_back(std::move(ce));
        }
        return cb;
    }

    // Field names match regardless of case. An empty name forms a level with no key, which
    // changedLevel never reports as changed.
    static int levelOf(ScopeDef &def, const QString &field)
    {
        for (size_t i = 0; i < def.levels.size(); ++i)
            if (def.levels[i].key.field.compare(field, Qt::CaseInsensitive) == 0)
                return int(i);
        Level level;
        level.key = FieldRef(field);
        def.levels.push_back(std::move(level));
        return int(def.levels.size() - 1);
    }

    // Each aggregate goes into owner, whose accumulators are reset together, and into exactly one
    // feed list: childSums for dotted child references, rowSums for fields of this scope's rows.
    static void collectSums(ScopeDef &def, CompiledBand &band,
                            std::vector<CompiledElement *> &owner)
    {
        for (CompiledElement &ce : band.elements) {
            if (!ce.aggregates)
                continue;
            owner.push_back(&ce);
            if (ce.ref.dotted())
                def.childSums[ce.ref.childName.toLower()].push_back(&ce);
            else
                def.rowSums.push_back(&ce);
        }
    }

    // Only named, non-aggregate field elements are kept, and the snapshot < 0 test gives each
    // reference at most one slot however many roles its band has.
    static void keepFields(ScopeDef &def, CompiledBand &band)
    {
        for (CompiledElement &ce : band.elements)
            if (ce.source->kind == ElementKind::Field && !ce.aggregates && ce.ref.snapshot < 0 &&
                !ce.ref.field.isEmpty()) {
                ce.ref.snapshot = int(def.kept.size());
                def.kept.push_back(&ce.ref);
            }
    }

    FontCache &FFonts;
    double FScale;
    double FBodyWidth;
};

// One pass of a layout over its data onto a page sink.
class Engine : private ElementText {
public:
    // FDef is declared before FTop, so the scope definition exists by the time FTop binds to it.
    Engine(const ReportLayout &layout, ReportData &data, PageSink &sink, FontCache &fonts,
           double scale, int pageCount, const ValueFormatter &formatter)
        : FSink(sink), FFonts(fonts), FFormatter(formatter), FPageCount(pageCount),
          FBodyWidth(std::max(0.0, clampMm(layout.page.bodyWidth())) * scale),
          FBodyHeight(std::max(0.0, clampMm(layout.page.bodyHeight())) * scale),
          FDef(Compiler(layout, fonts, scale).scope(layout.bands, true)),
          FTop(*FDef, &data, nullptr)
    {}

    // Once the walk ends the data has no current row, so kept values feed the last page's footers.
    // Headers still pending are placed, and ensurePage guarantees at least one page. The result is
    // the number of pages made.
    int run()
    {
        walk(FTop, nullptr);
        FTop.useKept = true;
        flushPending();
        ensurePage();
        closePage();
        return FPage;
    }

private:
    struct Repeat {
        const CompiledBand *band;
        Scope *scope;
        int level;
    };
    struct Pending {
        LaidBand laid;
        Scope *scope;
        const CompiledBand *band;
    };

    // ---- values

    QVariant live(Scope &scope, const FieldRef &ref)
    {
        for (Scope *s = &scope; s; s = s->parent) {
            if (!s->data)
                continue;
            if (ref.dotted())
                if (ReportData *child = s->data->child(ref.childName))
                    return childFirst(*s, *child, ref.column);
            if (s->data->hasField(ref.field))
                return s->data->value(ref.field);
        }
        return QVariant();
    }

    // The child is rewound once per parent row. For example, with s.row at 5 and at 4, first() is
    // called and at becomes 5; later reads during row 5 skip the rewind.
    QVariant childFirst(Scope &s, ReportData &child, const QString &column)
    {
        qint64 &at = s.childAt[&child];
        if (at != s.row) {
            child.first();
            at = s.row;
        }
        return child.value(column);
    }

    QVariant fieldValue(Scope &scope, const FieldRef &ref)
    {
        if (scope.useKept && ref.snapshot >= 0)
            return scope.kept[size_t(ref.snapshot)];
        return live(scope, ref);
    }

    // Follows the same lookup as live() but only asks whether the field exists.
    bool knows(Scope &scope, const FieldRef &ref)
    {
        for (Scope *s = &scope; s; s = s->parent) {
            if (!s->data)
                continue;
            if (ref.dotted())
                if (ReportData *child = s->data->child(ref.childName))
                    return child->hasField(ref.column);
            if (s->data->hasField(ref.field))
                return true;
        }
        return false;
    }

    QString text(const CompiledElement &ce) override
    {
        const Element &e = *ce.source;
        switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::Field: {
            if (ce.aggregates) {
                // A Count with no field counts rows and always prints. Any other aggregate whose
                // rows never gave a valid value, and whose field no scope has, prints empty rather
                // than zero.
                const bool counted = e.aggregate == Aggregate::Count && e.field.isEmpty();
                if (!counted && !ce.acc.known && !knows(*FTextScope, ce.ref))
                    return QString();
                return ValueFormatter::fill(e.text,
                                            FFormatter.value(ce.acc.result(e.aggregate), e.format));
            }
            const QVariant v = fieldValue(*FTextScope, ce.ref);
            if (!v.isValid())
                return QString();
            return ValueFormatter::fill(e.text, FFormatter.value(v, e.format));
        }
        case ElementKind::System: {
            // In the counting pass FPageCount is 0, so the current page number stands in for the
            // count.
            const int count = FPageCount > 0 ? FPageCount : FPage;
            const QString value = FFormatter.system(e.system, e.format, FPage, count);
            if (e.system == SystemValue::PageOfPages)
                return ValueFormatter::fill(e.text.isEmpty() ? QStringLiteral("%1 of %2") : e.text,
                                            value, QString::number(count));
            return ValueFormatter::fill(e.text, value);
        }
        case ElementKind::Line:
        case ElementKind::Rectangle:
            break;
        }
        return QString();
    }

    // text() is called back from layBand and reads its values through FTextScope.
    LaidBand lay(const CompiledBand &band, Scope &scope)
    {
        FTextScope = &scope;
        return layBand(band, *this, FFonts.device());
    }

    // ---- sums

    void addToSums(Scope &scope)
    {
        // Row sums take this scope's current row. When a sub-report walk feeds its parent's child
        // sums, each child row is added to them as it passes.
        for (CompiledElement *ce : scope.def.rowSums)
            addTo(*ce, live(scope, ce->ref));
        if (scope.feeds)
            for (CompiledElement *ce : *scope.feeds)
                addTo(*ce, scope.data->value(ce->ref.column));
    }

    // Each row is counted, whatever its value. Any valid value marks the sum as known, and only
    // Sum adds the value itself.
    static void addTo(CompiledElement &ce, const QVariant &value)
    {
        ce.acc.addRow();
        if (value.isValid()) {
            ce.acc.known = true;
            if (ce.source->aggregate == Aggregate::Sum)
                ce.acc.add(value);
        }
    }

    // Sums over children that no sub-report walked for this row.
    void sumChildren(Scope &scope)
    {
        // The loop covers children summed by no sub-report this row: every row of such a child is
        // added. Its childAt entry is dropped because the child has moved, so the next live read
        // rewinds it. Clearing childrenSummed readies the next row.
        for (auto &[name, sums] : scope.def.childSums) {
            if (scope.childrenSummed.count(name))
                continue;
            ReportData *child = scope.data->child(sums.front()->ref.childName);
            if (!child)
                continue;
            for (bool row = child->first(); row; row = child->next())
                for (CompiledElement *ce : sums)
                    addTo(*ce, child->value(ce->ref.column));
            scope.childAt.erase(child);
        }
        scope.childrenSummed.clear();
    }

    // ---- walking the data

    void keep(Scope &scope)
    {
        for (size_t i = 0; i < scope.def.kept.size(); ++i)
            scope.kept[i] = live(scope, *scope.def.kept[i]);
    }

    // Summary sums are reset on each walk, so a sub-report's summary covers only the current
    // parent row's children. The row counter advances on each move so that childFirst rewinds
    // children. The top scope opens the first page here, so titles print even without data. The
    // sub-report band is printed in the parent's scope, and only when the child has rows.
    void walk(Scope &scope, const CompiledBand *heading)
    {
        ScopeDef &def = scope.def;
        for (CompiledElement *ce : def.summarySums)
            ce->acc.reset();
        bool row = scope.data && scope.data->first();
        ++scope.row;
        if (!scope.parent)
            ensurePage();
        if (!row) {
            // A report without rows still prints its summary; a sub-report prints nothing.
            if (!scope.parent) {
                scope.useKept = true;
                for (CompiledBand *b : def.summaries)
                    issue(*b, scope);
            }
            return;
        }
        if (heading && !heading->isEmpty() && scope.parent)
            issue(*heading, *scope.parent);
        openLevels(scope, 0);
        for (;;) {
            // Values are kept before any band prints, so footers issued after the next move still
            // see this row.
            keep(scope);
            addToSums(scope);
            for (CompiledBand *b : def.rowBands) {
                if (b->sub)
                    runSub(*b, scope);
                else
                    issue(*b, scope);
            }
            sumChildren(scope);
            row = scope.data->next();
            ++scope.row;
            if (!row)
                break;
            // A change at level i closes level i and every inner level, innermost first, then
            // reopens them with the new keys and fresh sums.
            const int changed = changedLevel(scope);
            if (changed >= 0) {
                closeLevels(scope, changed);
                openLevels(scope, changed);
            }
        }
        // The data has run out here, so footers and summaries read kept values.
        closeLevels(scope, 0);
        scope.useKept = true;
        for (CompiledBand *b : def.summaries)
            issue(*b, scope);
        // Keep-together headers left by the sub-report are placed before the parent goes on.
        if (scope.parent) {
            scope.useKept = false;
            flushPending();
        }
    }

    // A child named by the band that the data lacks is skipped. childAt is erased afterwards
    // because the walk left the child away from its first row.
    void runSub(const CompiledBand &band, Scope &parent)
    {
        ReportData *child = parent.data->child(band.source->data);
        if (!child)
            return;
        Scope sub(*band.sub, child, &parent);
        const QString name = band.source->data.toLower();
        if (auto it = parent.def.childSums.find(name); it != parent.def.childSums.end())
            if (!parent.childrenSummed.count(name)) {
                sub.feeds = &it->second;
                parent.childrenSummed.insert(name);
            }
        walk(sub, &band);
        parent.childAt.erase(child);
    }

    // Returns the outermost level whose key differs from the stored one, or -1 when none changed;
    // levels without a key are never reported.
    int changedLevel(Scope &scope)
    {
        for (size_t i = 0; i < scope.def.levels.size(); ++i) {
            const Level &level = scope.def.levels[i];
            if (!level.key.field.isEmpty() && live(scope, level.key) != level.value)
                return int(i);
        }
        return -1;
    }

    // Each reopened level stores its new key, resets its sums and then prints its headers.
    void openLevels(Scope &scope, int from)
    {
        for (size_t i = size_t(from); i < scope.def.levels.size(); ++i) {
            Level &level = scope.def.levels[i];
            if (!level.key.field.isEmpty())
                level.value = live(scope, level.key);
            for (CompiledElement *ce : level.sums)
                ce->acc.reset();
            for (CompiledBand *b : level.headers)
                issue(*b, scope);
        }
    }

    // Runs innermost to outermost. Footers read kept values because the data is already on the
    // next group's row or past the end. Repeats at this level and deeper are dropped, so a closed
    // group's headers stop repeating on new pages.
    void closeLevels(Scope &scope, int from)
    {
        scope.useKept = true;
        for (int i = int(scope.def.levels.size()) - 1; i >= from; --i) {
            for (CompiledBand *b : scope.def.levels[size_t(i)].footers)
                issue(*b, scope);
            // A header kept for its first row that got none is printed all the same.
            flushPending();
            std::erase_if(FRepeats,
                          [&](const Repeat &r) { return r.scope == &scope && r.level >= i; });
        }
        scope.useKept = false;
    }

    // ---- placing bands on pages

    void issue(const CompiledBand &band, Scope &scope)
    {
        if (band.isEmpty())
            return;
        ensurePage();
        LaidBand laid = lay(band, scope);
        if (band.source->kind == BandKind::GroupHeader && band.source->keepTogether) {
            FPending.push_back(Pending{std::move(laid), &scope, &band});
            return;
        }
        if (FPending.empty()) {
            put(laid, true);
        } else {
            double pending = 0;
            for (const Pending &p : FPending)
                pending += p.laid.height;
            const double capacity = FLimit - FContentTop;
            const double need = pending + std::min(laid.height, std::max(0.0, capacity - pending));
            if (need > FLimit - FY + kEpsilon && !atTop())
                newPage();
            flushPending();
            // The move decision was already made above, so the band is not moved again.
            put(laid, false);
        }
        repeatFrom(band, scope);
    }

    void repeatFrom(const CompiledBand &band, Scope &scope)
    {
        if (band.source->kind == BandKind::GroupHeader && band.source->repeatOnNewPage)
            FRepeats.push_back(Repeat{&band, &scope, band.level});
    }

    // FPending is emptied before placing, and each header becomes a repeat only once it is on a
    // page.
    void flushPending()
    {
        std::vector<Pending> pending;
        pending.swap(FPending);
        for (Pending &p : pending) {
            put(p.laid, false);
            repeatFrom(*p.band, *p.scope);
        }
    }

    // The page is at the top when nothing but titles, page headers and repeated headers has been
    // painted on it.
    bool atTop() const { return FY <= FContentTop + kEpsilon; }

    // Places a band at the current position: on the next page when it does not fit here
    // but fits a page (mayMove), otherwise continued from page to page.
    void put(const LaidBand &laid, bool mayMove)
    {
        ensurePage();
        const double height = laid.height;
        if (height <= FLimit - FY + kEpsilon) {
            paint(laid, FY, 0, height);
            FY += height;
            return;
        }
        if (mayMove && !atTop() && height <= FLimit - FContentTop + kEpsilon) {
            newPage();
            paint(laid, FY, 0, height);
            FY += height;
            return;
        }
        double from = 0;
        for (;;) {
            const double space = FLimit - FY;
            // Stops the loop when page footers leave no room even on an empty page.
            if (height - from <= space + kEpsilon || (space <= kEpsilon && atTop())) {
                // The rest fits, or the page has no room at all: print it and go on.
                paint(laid, FY, from, height);
                FY += height - from;
                return;
            }
            double to = space > kEpsilon ? laid.cut(from, from + space) : from;
            const bool clean = to < from + space - kEpsilon || cutsNothing(laid, from + space);
            if (!clean && !atTop()) {
                newPage();
                continue;
            }
            if (to <= from + kEpsilon)
                to = from + space;
            paint(laid, FY, from, to);
            FY += to - from;
            if (!laid.printsBelow(to))
                return;
            from = to;
            newPage();
        }
    }

    // True when no text line starts above at and ends below it.
    static bool cutsNothing(const LaidBand &laid, double at)
    {
        for (const LaidElement &e : laid.elements)
            for (const TextLine &line : e.lines)
                if (line.top < at - kEpsilon &&
                    line.top + e.element->font->lineSpacing > at + kEpsilon)
                    return false;
        return true;
    }

    // There is no painter in passes whose sink gives none, such as counting, so only positions are
    // worked out.
    void paint(const LaidBand &laid, double y, double from, double to)
    {
        if (FPainter)
            FPainter->paint(laid, y, from, to);
    }

    void ensurePage()
    {
        if (!FPageOpen)
            openPage();
    }

    void newPage()
    {
        closePage();
        openPage();
    }

    // The page limit is the body height less the page footers, laid out with FTop at opening time.
    // Titles appear on page 1 only, then page headers, then each repeated group header in its own
    // scope. FContentTop marks where content begins, which atTop uses.
    void openPage()
    {
        QPainter *painter = FSink.beginPage();
        ++FPage;
        FPageOpen = true;
        FPainter.reset();
        if (painter)
            FPainter.emplace(*painter, FBodyWidth);
        FY = 0;
        double footer = 0;
        for (CompiledBand *b : FDef->pageFooters)
            footer += lay(*b, FTop).height;
        FLimit = FBodyHeight - footer;
        if (FPage == 1)
            for (CompiledBand *b : FDef->titles)
                paintHere(*b, FTop);
        for (CompiledBand *b : FDef->pageHeaders)
            paintHere(*b, FTop);
        for (const Repeat &r : FRepeats)
            paintHere(*r.band, *r.scope);
        FContentTop = FY;
    }

    void paintHere(const CompiledBand &band, Scope &scope)
    {
        if (band.isEmpty())
            return;
        const LaidBand laid = lay(band, scope);
        paint(laid, FY, 0, laid.height);
        FY += laid.height;
    }

    // The footers are stacked so their last one ends at the bottom of the body.
    void closePage()
    {
        // Laid out again now, so that the footer shows the page it closes.
        std::vector<LaidBand> footers;
        double height = 0;
        for (CompiledBand *b : FDef->pageFooters) {
            footers.push_back(lay(*b, FTop));
            height += footers.back().height;
        }
        double y = FBodyHeight - height;
        for (const LaidBand &laid : footers) {
            paint(laid, y, 0, laid.height);
            y += laid.height;
        }
        FPainter.reset();
        FPageOpen = false;
        FSink.endPage();
    }

    PageSink &FSink;
    FontCache &FFonts;
    const ValueFormatter &FFormatter;
    int FPageCount;
    double FBodyWidth;
    double FBodyHeight;
    std::unique_ptr<ScopeDef> FDef;
    Scope FTop;
    Scope *FTextScope = nullptr;

    int FPage = 0;
    bool FPageOpen = false;
    std::optional<BandPainter> FPainter;
    double FY = 0;
    double FContentTop = 0;
    double FLimit = 0;
    std::vector<Repeat> FRepeats;
    std::vector<Pending> FPending;
};

} // namespace detail

using namespace detail;

namespace {

// Dots per inch for PDF output, giving a scale of 1200/25.4, about 47.24 units per mm.
const int kPdfResolution = 1200;

// Gives the device the layout's paper and margins; a printer that cannot print that close
// to the edge keeps its own margins and the origin makes up the difference.
QPointF prepareDevice(QPagedPaintDevice &device, const PageSetup &page, double scale)
{
    if (!device.setPageLayout(page.pageLayout())) {
        device.setPageSize(QPageSize(page.size));
        device.setPageOrientation(page.orientation);
        device.setPageMargins(page.margins, QPageLayout::Millimeter);
    }
    const QPointF margins(page.margins.left() * scale, page.margins.top() * scale);
    auto *printer = dynamic_cast<QPrinter *>(&device);
    if (printer && printer->fullPage())
        return margins;
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    return margins - QPointF(paint.topLeft());
}

} // namespace

namespace {

// Opening the file first gives the system's reason when it cannot be written; the
// painter would only say that it could not begin.
void requireWritable(const QString &fileName)
{
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        throw FileWriteFailure(QDir::toNativeSeparators(fileName), probe.errorString());
}

} // namespace

ReportRenderer::ReportRenderer(const ReportLayout &layout, ReportData &data)
    : FLayout(layout), FData(data)
{}

// A printer writing to a file checks the file first. The scale is device dots per mm, for example
// 600/25.4 ≈ 23.62. The inner block ends the sink before the printer state is read below.
int ReportRenderer::render(QPagedPaintDevice &device)
{
    if (auto *printer = dynamic_cast<QPrinter *>(&device);
        printer && !printer->outputFileName().isEmpty())
        requireWritable(printer->outputFileName());
    const double scale = device.logicalDpiX() / 25.4;
    const QPointF origin = prepareDevice(device, FLayout.page, scale);
    FontCache fonts(&device, device.logicalDpiY());
    const ValueFormatter formatter;
    int count = 0;
    if (FLayout.usesPageCount()) {
        CountingSink counting;
        count = Engine(FLayout, FData, counting, fonts, scale, 0, formatter).run();
    }
    {
        DeviceSink sink(device, origin);
        FPageCount = Engine(FLayout, FData, sink, fonts, scale, count, formatter).run();
    }
    // A printer that failed while taking the pages (its queue refused the job) says so
    // only in its state, once the painter has ended.
    if (auto *printer = dynamic_cast<QPrinter *>(&device);
        printer && printer->printerState() == QPrinter::Error)
        throw ReportError(QStringLiteral("The report was not printed: the printer %1 reported "
                                         "an error.")
                              .arg(printer->printerName()));
    return FPageCount;
}

// The file is probed before the writer is made, so an unwritable path fails with the system's
// reason.
int ReportRenderer::renderToPdf(const QString &fileName)
{
    requireWritable(fileName);
    QPdfWriter writer(fileName);
    writer.setResolution(kPdfResolution);
    writer.setTitle(FLayout.name);
    writer.setCreator(QStringLiteral("Tavermoss"));
    return render(writer);
}

// Works in points, 72/25.4 ≈ 2.835 units per mm, with a blank QPicture supplying the font metrics.
// PictureSink throws Enough once maxPages pages exist; the page count is then the counted total
// when the first pass ran, otherwise the number of pages made.
std::vector<QPicture> ReportRenderer::renderPictures(int maxPages)
{
    const double unitsPerInch = 72;
    const double scale = unitsPerInch / 25.4;
    QPicture metrics;
    FontCache fonts(&metrics, unitsPerInch);
    const ValueFormatter formatter;
    int count = 0;
    if (FLayout.usesPageCount()) {
        CountingSink counting;
        count = Engine(FLayout, FData, counting, fonts, scale, 0, formatter).run();
    }
    std::vector<QPicture> pages;
    const QSizeF paper = FLayout.page.paperSize() * scale;
    PictureSink sink(
        pages, maxPages,
        QPointF(FLayout.page.margins.left() * scale, FLayout.page.margins.top() * scale),
        QSize(qRound(paper.width()), qRound(paper.height())));
    try {
        FPageCount = Engine(FLayout, FData, sink, fonts, scale, count, formatter).run();
    } catch (const PictureSink::Enough &) {
        FPageCount = count > 0 ? count : int(pages.size());
    }
    return pages;
}

} // namespace kit::report
