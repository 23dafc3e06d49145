/*
 * Draws a report layout as a vertical stack of band strips and turns mouse and key input into
 * edits on a shared ReportDesignerModel. relayout rebuilds the strips' pixel geometry from the
 * model's strips, band heights, page width and zoom whenever the model changes, and painting, hit
 * testing and the rectangle queries all read that cached geometry. A press records a Hit and the
 * starting rectangle or band height. Moves past a small threshold open a model drag that each
 * later move updates from those start values, and the release closes it.
 */
#include "DesignerCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kit::report {

namespace {

constexpr double Gap = 12;           // pixels around the page
constexpr double CaptionHeight = 18; // pixels, above each band
// Side of a square resize handle in pixels; an element needs at least twice this along an axis to
// get handles on that axis's sides.
constexpr double HandleSize = 7;
constexpr double EdgeGrab = 4;   // how near a band's bottom edge the mouse takes it
constexpr double MinHitSize = 6; // lines are picked within this many pixels

// Mouse positions come to a tenth of a millimetre, key steps to a hundredth, so that
// the geometry reads as the user typed it.
double tenths(double mm)
{
    // For example 12.34 mm becomes 12.3 mm.
    return std::round(mm * 10) / 10;
}

double hundredths(double mm)
{
    // For example 12.346 mm becomes 12.35 mm.
    return std::round(mm * 100) / 100;
}

QString systemPlaceholder(SystemValue value)
{
    // PageNumber and PageOfPages share the page placeholder; shownText fills the second slot of
    // PageOfPages with the page-count one.
    switch (value) {
    case SystemValue::Date:
        return DesignerCanvas::tr("[Date]");
    case SystemValue::Time:
        return DesignerCanvas::tr("[Time]");
    case SystemValue::DateTime:
        return DesignerCanvas::tr("[Date Time]");
    case SystemValue::PageNumber:
    case SystemValue::PageOfPages:
        return DesignerCanvas::tr("[Page]");
    case SystemValue::PageCount:
        return DesignerCanvas::tr("[Pages]");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

// What a text element shows on the surface: labels their text, fields and system values
// their text with a placeholder in brackets where the value goes, as the renderer fills
// it in (the value alone for an empty text, after a text without "%1").
QString shownText(const Element &e)
{
    QString value;
    switch (e.kind) {
    case ElementKind::Label:
        return e.text;
    case ElementKind::Field:
        value = QStringLiteral("[%1]").arg(e.field);
        // An aggregate replaces the plain placeholder with one naming the total.
        if (e.aggregate == Aggregate::Sum)
            value = DesignerCanvas::tr("[Sum of %1]").arg(e.field);
        else if (e.aggregate == Aggregate::Count)
            value = DesignerCanvas::tr("[Count of %1]").arg(e.field);
        break;
    case ElementKind::System:
        value = systemPlaceholder(e.system);
        break;
    case ElementKind::Line:
    case ElementKind::Rectangle:
        // Lines and rectangles carry no text to show.
        return QString();
    }
    if (e.text.isEmpty())
        return value;
    // For example, the text "Total: " on field AMOUNT shows "Total: [AMOUNT]".
    if (!e.text.contains(QLatin1String("%1")))
        return e.text + value;
    QString shown = QString(e.text).replace(QLatin1String("%1"), value);
    // Only PageOfPages has a second slot: "Page %1 of %2" shows as "Page [Page] of [Pages]".
    if (e.kind == ElementKind::System && e.system == SystemValue::PageOfPages)
        shown.replace(QLatin1String("%2"), systemPlaceholder(SystemValue::PageCount));
    return shown;
}

QRectF hitBox(const QRectF &box)
{
    // Normalised first so a box with a negative width or height, such as a line drawn towards the
    // upper left, still contains its points.
    QRectF r = box.normalized();
    if (r.width() < MinHitSize)
        r.adjust(-(MinHitSize - r.width()) / 2, 0, (MinHitSize - r.width()) / 2, 0);
    if (r.height() < MinHitSize)
        r.adjust(0, -(MinHitSize - r.height()) / 2, 0, (MinHitSize - r.height()) / 2);
    return r;
}

} // namespace

DesignerCanvas::DesignerCanvas(ReportDesignerModel &model, QWidget *parent)
    : QWidget(parent), FModel(model)
{
    // Strong focus lets arrow keys and Delete reach keyPressEvent; mouse tracking lets the cursor
    // follow hover without a pressed button.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Content and structure changes both rebuild the geometry, since band heights and the strip
    // list can change; a selection change only repaints.
    connect(&FModel, &ReportDesignerModel::changed, this, &DesignerCanvas::relayout);
    connect(&FModel, &ReportDesignerModel::structureChanged, this, &DesignerCanvas::relayout);
    connect(&FModel, &ReportDesignerModel::selectionChanged, this,
            qOverload<>(&DesignerCanvas::update));
    relayout();
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zoom is kept between a quarter and eight times; an unchanged value skips the relayout.
    zoom = std::clamp(zoom, 0.25, 8.0);
    if (zoom == FZoom)
        return;
    FZoom = zoom;
    relayout();
}

double DesignerCanvas::pixelsPerMm() const
{
    // At 96 dpi and zoom 1 this gives about 3.78 px per mm.
    return logicalDpiY() / 25.4 * FZoom;
}

QSize DesignerCanvas::sizeHint() const
{
    return FContentSize;
}

void DesignerCanvas::relayout()
{
    const double ppm = pixelsPerMm();
    // Strips span the page's full width, margins included; elements are then placed from originX,
    // inside the left margin.
    const double pageWidth =
        FModel.layout().page.pageLayout().fullRect(QPageLayout::Millimeter).width() * ppm;
    double y = Gap;
    FStrips.clear();
    // Each strip takes a caption row and then its band body, stacked downwards from Gap; a
    // negative band height is drawn as zero.
    for (const DesignerStrip &strip : FModel.strips()) {
        Strip s;
        s.strip = strip;
        s.caption = QRectF(Gap, y, pageWidth, CaptionHeight);
        y += CaptionHeight;
        s.body = QRectF(Gap, y, pageWidth, std::max(0.0, FModel.band(strip.path)->height) * ppm);
        y += s.body.height();
        FStrips.push_back(std::move(s));
    }
    // For a 210 mm page at 3.78 px per mm the width is ceil(793.7 + 24) = 818 px.
    FContentSize = QSize(int(std::ceil(pageWidth + 2 * Gap)), int(std::ceil(y + Gap)));
    // The minimum size and the size hint both equal the content, so the widget is never laid out
    // smaller than the strips it draws.
    setMinimumSize(FContentSize);
    updateGeometry();
    update();
}

const DesignerCanvas::Strip *DesignerCanvas::stripAt(const BandPath &band) const
{
    // A linear search over the cached strips; null for a band that has no strip.
    for (const Strip &s : FStrips)
        if (s.strip.path == band)
            return &s;
    return nullptr;
}

double DesignerCanvas::originX() const
{
    // The left edge of the page body in pixels: the gap plus the left margin at the current scale.
    return Gap + FModel.layout().page.margins.left() * pixelsPerMm();
}

QRectF DesignerCanvas::toPixels(const Strip &strip, const QRectF &mm) const
{
    const double ppm = pixelsPerMm();
    // Element millimetres count from the left margin and the band's top; x 10 mm with a 20 mm
    // margin at 3.78 px per mm lands at 12 + 30 × 3.78 ≈ 125 px.
    return QRectF(originX() + mm.x() * ppm, strip.body.top() + mm.y() * ppm, mm.width() * ppm,
                  mm.height() * ppm);
}

QRectF DesignerCanvas::bandRect(const BandPath &band) const
{
    const Strip *s = stripAt(band);
    return s ? s->body : QRectF();
}

QRectF DesignerCanvas::elementRect(const BandPath &band, int element) const
{
    const Strip *s = stripAt(band);
    const Band *b = FModel.band(band);
    // A missing strip, a missing band or an out-of-range index all give an empty rectangle.
    if (!s || !b || element < 0 || element >= int(b->elements.size()))
        return QRectF();
    return toPixels(*s, b->elements[size_t(element)].rect);
}

std::vector<std::pair<int, QRectF>> DesignerCanvas::handles(const QRectF &box) const
{
    const QRectF r = box.normalized();
    // An axis gets handles only when the box is at least two handle sizes long on it. A 50 × 3 px
    // line is wide only and gets its two end handles. A box too small both ways gets just the
    // bottom-right corner handle.
    const bool wide = r.width() >= 2 * HandleSize;
    const bool tall = r.height() >= 2 * HandleSize;
    std::vector<std::pair<int, QPointF>> points;
    if (wide && tall)
        points = {{LeftEdge | TopEdge, r.topLeft()},
                  {RightEdge | TopEdge, r.topRight()},
                  {RightEdge | BottomEdge, r.bottomRight()},
                  {LeftEdge | BottomEdge, r.bottomLeft()},
                  {TopEdge, QPointF(r.center().x(), r.top())},
                  {BottomEdge, QPointF(r.center().x(), r.bottom())},
                  {LeftEdge, QPointF(r.left(), r.center().y())},
                  {RightEdge, QPointF(r.right(), r.center().y())}};
    else if (wide) // a flat element such as a line: only its length
        points = {{LeftEdge, QPointF(r.left(), r.center().y())},
                  {RightEdge, QPointF(r.right(), r.center().y())}};
    else if (tall)
        points = {{TopEdge, QPointF(r.center().x(), r.top())},
                  {BottomEdge, QPointF(r.center().x(), r.bottom())}};
    else
        points = {{RightEdge | BottomEdge, r.bottomRight()}};
    std::vector<std::pair<int, QRectF>> out;
    // Each point becomes a HandleSize square centred on it, tagged with the edges a drag on it
    // moves.
    for (const auto &[edges, at] : points)
        out.emplace_back(edges, QRectF(at.x() - HandleSize / 2, at.y() - HandleSize / 2, HandleSize,
                                       HandleSize));
    return out;
}

DesignerCanvas::Hit DesignerCanvas::hitTest(const QPointF &pos) const
{
    const DesignerSelection &sel = FModel.selection();
    // The selected element is tested first, handles before body, so that it stays grabbable where
    // it overlaps other elements or a band edge.
    if (sel.hasElement()) {
        const QRectF box = elementRect(sel.band, sel.element);
        for (const auto &[edges, handle] : handles(box))
            if (handle.contains(pos))
                return {Drag::Resize, sel, edges};
        if (hitBox(box).contains(pos))
            return {Drag::Move, sel, NoEdge};
    }
    // Any band's bottom edge, within EdgeGrab pixels, comes before the elements, including those
    // at the top of the next band.
    for (const Strip &s : FStrips)
        if (pos.x() >= s.body.left() && pos.x() <= s.body.right() &&
            std::abs(pos.y() - s.body.bottom()) <= EdgeGrab)
            return {Drag::BandHeight, {s.strip.path, -1}, NoEdge};
    for (const Strip &s : FStrips) {
        if (!s.body.contains(pos))
            continue;
        const Band *b = FModel.band(s.strip.path);
        // Searched from the last element back, because later elements are painted over earlier
        // ones.
        for (int i = int(b->elements.size()) - 1; i >= 0; --i)
            if (hitBox(toPixels(s, b->elements[size_t(i)].rect)).contains(pos))
                return {Drag::Move, {s.strip.path, i}, NoEdge};
        // A point in a band but over no element targets the band with nothing to drag.
        return {Drag::None, {s.strip.path, -1}, NoEdge};
    }
    // A click on a caption selects its band.
    for (const Strip &s : FStrips)
        if (s.caption.contains(pos))
            return {Drag::None, {s.strip.path, -1}, NoEdge};
    // A default Hit has no band, so a press there selects nothing.
    return {};
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x8c, 0x92, 0x9c));
    for (const Strip &s : FStrips)
        paintStrip(p, s);
    // The selection is painted last so that it lies over every strip.
    paintSelection(p);
}

void DesignerCanvas::paintStrip(QPainter &p, const Strip &s) const
{
    const bool selected = FModel.selection().band == s.strip.path;
    // Captions darken per sub-report level, capped at three levels. Depth 2 subtracts 28 from red
    // and green and 14 from blue.
    const int shade = std::min(s.strip.depth, 3) * 14;
    p.fillRect(s.caption, selected ? QColor(0xa9, 0xc4, 0xec)
                                   : QColor(0xdd - shade, 0xe3 - shade, 0xec - shade / 2));
    // Bands of a sub-report are marked with a bar per level beside their caption.
    for (int level = 0; level < s.strip.depth; ++level)
        p.fillRect(QRectF(s.caption.left() + 3 + level * 8, s.caption.top() + 3, 4,
                          s.caption.height() - 6),
                   QColor(0x5b, 0x7d, 0xb1));
    QFont captionFont = font();
    captionFont.setBold(selected);
    p.setFont(captionFont);
    p.setPen(Qt::black);
    // The caption text is indented past the level bars, 8 px per level.
    p.drawText(s.caption.adjusted(6 + s.strip.depth * 8, 0, -4, 0),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, s.strip.title);

    p.fillRect(s.body, Qt::white);
    const PageSetup &page = FModel.layout().page;
    const double ppm = pixelsPerMm();
    const double left = originX();
    const double right = left + page.bodyWidth() * ppm;
    // These two fills shade the margins, from the strip's edges to the dotted lines marking the
    // page body.
    p.fillRect(QRectF(s.body.left(), s.body.top(), left - s.body.left(), s.body.height()),
               QColor(0xf2, 0xf2, 0xf2));
    p.fillRect(QRectF(right, s.body.top(), s.body.right() - right, s.body.height()),
               QColor(0xf2, 0xf2, 0xf2));
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
    p.drawLine(QPointF(left, s.body.top()), QPointF(left, s.body.bottom()));
    p.drawLine(QPointF(right, s.body.top()), QPointF(right, s.body.bottom()));

    p.save();
    // Elements are clipped to their own band here; paintSelection draws without a clip.
    p.setClipRect(s.body);
    for (const Element &e : FModel.band(s.strip.path)->elements)
        paintElement(p, s, e);
    // Restoring drops the clip before the band's bottom line is drawn.
    p.restore();
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawLine(s.body.bottomLeft(), s.body.bottomRight());
}

void DesignerCanvas::paintElement(QPainter &p, const Strip &s, const Element &e) const
{
    const QRectF box = toPixels(s, e.rect);
    // The pen width scales with the zoom but never drops below one pixel.
    const double penWidth = std::max(1.0, e.penWidth * pixelsPerMm());
    switch (e.kind) {
    case ElementKind::Line:
        p.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::FlatCap));
        // A line runs from its box's top-left to its bottom-right, so the sign of the box's width
        // and height gives its direction.
        p.drawLine(box.topLeft(), box.bottomRight());
        return;
    case ElementKind::Rectangle:
        p.setPen(QPen(Qt::black, penWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        return;
    case ElementKind::Label:
    case ElementKind::Field:
    case ElementKind::System:
        break;
    }
    // Text elements get a faint dotted frame so that their extent shows even when the text is
    // empty.
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);

    QFont f;
    if (!e.font.family.isEmpty())
        f.setFamily(e.font.family);
    // The point size is scaled by the zoom alone; Qt already converts points to pixels through the
    // logical resolution that pixelsPerMm also uses.
    f.setPointSizeF(std::max(1.0, e.font.pointSize * FZoom));
    f.setBold(e.font.bold);
    f.setItalic(e.font.italic);
    f.setUnderline(e.font.underline);
    p.setFont(f);
    // Labels are drawn black, and fields and system values blue.
    p.setPen(e.kind == ElementKind::Label ? QColor(Qt::black) : QColor(0x1a, 0x3c, 0x8c));
    // The element's own alignment flags, plus either word wrap or a single line.
    const int flags = e.alignment.toInt() | (e.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    p.drawText(box, flags, shownText(e));
}

void DesignerCanvas::paintSelection(QPainter &p) const
{
    const DesignerSelection &sel = FModel.selection();
    if (!sel.hasElement())
        return;
    // Drawn over everything and unclipped, so that an element reaching out of its band
    // shows its whole extent while it is selected.
    const QRectF box = elementRect(sel.band, sel.element).normalized();
    const QColor blue(0x1f, 0x5f, 0xd0);
    p.setPen(QPen(blue, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(blue);
    // The same handles that hitTest offers for resizing.
    for (const auto &handle : handles(box))
        p.drawRect(handle.second);
}

void DesignerCanvas::updateCursor(const Hit &hit)
{
    switch (hit.drag) {
    case Drag::Move:
        setCursor(Qt::SizeAllCursor);
        return;
    case Drag::BandHeight:
        setCursor(Qt::SizeVerCursor);
        return;
    case Drag::Resize:
        // A corner pair picks a diagonal cursor; a left or right edge alone gives the horizontal
        // cursor, and a top or bottom edge the vertical one.
        if (hit.edges == (LeftEdge | TopEdge) || hit.edges == (RightEdge | BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (hit.edges == (RightEdge | TopEdge) || hit.edges == (LeftEdge | BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (hit.edges == LeftEdge || hit.edges == RightEdge)
            setCursor(Qt::SizeHorCursor);
        else
            setCursor(Qt::SizeVerCursor);
        return;
    case Drag::None:
        unsetCursor();
        return;
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to QWidget and leave any drag state alone.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const Hit hit = hitTest(event->position());
    // Any previous drag state is cleared even when the press hits nothing.
    FDrag = {};
    FDragStarted = false;
    if (!hit.target.hasBand())
        return;
    // Selecting first means selectedElement and selectedBand below return the item just hit.
    FModel.select(hit.target);
    FDrag = hit;
    FPressPos = event->position();
    // Every move adds its whole offset to these start values, so the rounding of one move never
    // builds on another's.
    if (const Element *e = FModel.selectedElement())
        FStartRect = e->rect;
    if (const Band *b = FModel.selectedBand())
        FStartHeight = b->height;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // With no drag, or with the left button up, a move only updates the hover cursor.
    if (FDrag.drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        updateCursor(hitTest(event->position()));
        return;
    }
    const QPointF delta = event->position() - FPressPos;
    if (!FDragStarted) {
        // A move under 3 px in Manhattan length still counts as a click, so a plain click opens no
        // drag on the model.
        if (delta.manhattanLength() < 3)
            return;
        FDragStarted = true;
        // beginDrag is called once per drag and is matched by endDrag on release.
        FModel.beginDrag();
    }
    const double ppm = pixelsPerMm();
    // The pixel offset is turned into millimetres at the current scale.
    const double dx = delta.x() / ppm;
    const double dy = delta.y() / ppm;
    switch (FDrag.drag) {
    case Drag::Move:
        // A move rounds only the position to tenths and keeps the size as it was.
        FModel.dragElement(QRectF(tenths(FStartRect.x() + dx), tenths(FStartRect.y() + dy),
                                  FStartRect.width(), FStartRect.height()));
        break;
    case Drag::Resize: {
        double left = FStartRect.left(), top = FStartRect.top();
        double right = FStartRect.right(), bottom = FStartRect.bottom();
        // Each dragged edge is rounded and held from passing the opposite edge. Pulling the left
        // edge 5 mm past a right edge at 40 mm leaves left at 40 and width 0.
        if (FDrag.edges & LeftEdge)
            left = std::min(tenths(left + dx), right);
        if (FDrag.edges & RightEdge)
            right = std::max(tenths(right + dx), left);
        if (FDrag.edges & TopEdge)
            top = std::min(tenths(top + dy), bottom);
        if (FDrag.edges & BottomEdge)
            bottom = std::max(tenths(bottom + dy), top);
        // The width and height come from subtracting rounded edges and are rounded again to two
        // decimal places.
        FModel.dragElement(QRectF(left, top, hundredths(right - left), hundredths(bottom - top)));
        break;
    }
    case Drag::BandHeight:
        // The band height is the start height plus the offset, rounded and never below zero.
        FModel.dragBandHeight(std::max(0.0, tenths(FStartHeight + dy)));
        break;
    case Drag::None:
        break;
    }
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // endDrag is called only when beginDrag was, so a click leaves the model alone.
    if (FDragStarted)
        FModel.endDrag();
    FDrag = {};
    FDragStarted = false;
    // The cursor is refreshed for what now lies under the mouse.
    updateCursor(hitTest(event->position()));
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(event->position());
    // Only a double click on an element selects it and asks for editing; one on a band does
    // nothing.
    if (hit.target.hasElement()) {
        FModel.select(hit.target);
        emit editRequested();
    }
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // Only Shift and Ctrl count; other modifiers are masked off.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Delete or Backspace is consumed only when the model removes something; otherwise the key
    // goes on to the handling below.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        modifiers == Qt::NoModifier && FModel.removeSelected()) {
        event->accept();
        return;
    }
    // With an element selected, the arrows edit the element; otherwise they may edit the band.
    const bool done = FModel.selectedElement() ? keyEditElement(event->key(), modifiers)
                                               : keyEditBand(event->key(), modifiers);
    if (done)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool DesignerCanvas::keyEditElement(int key, Qt::KeyboardModifiers modifiers)
{
    // 1 mm per press, or 0.1 mm with Ctrl.
    const double step = modifiers.testFlag(Qt::ControlModifier) ? 0.1 : 1;
    double dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        return false;
    }
    const bool resize = modifiers.testFlag(Qt::ShiftModifier);
    // Repeated presses of the same kind on the same element give the model the same merge key;
    // moving and resizing use different keys.
    const QString mergeKey = (resize ? QStringLiteral("key-size:") : QStringLiteral("key-move:")) +
                             FModel.selectedElement()->name;
    FModel.editElement(
        [&](Element &e) {
            if (resize) {
                // Resizing keeps the top-left corner and stops at zero, so Shift+Left from a width
                // of 1 mm gives 0.
                e.rect.setWidth(std::max(0.0, hundredths(e.rect.width() + dx)));
                e.rect.setHeight(std::max(0.0, hundredths(e.rect.height() + dy)));
            } else {
                // A move keeps the size and rounds the new position to hundredths.
                e.rect.moveTo(hundredths(e.rect.x() + dx), hundredths(e.rect.y() + dy));
            }
        },
        mergeKey);
    return true;
}

bool DesignerCanvas::keyEditBand(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift+Up or Shift+Down with a band selected changes the band; anything else goes back
    // to QWidget.
    if (!FModel.selectedBand() || !modifiers.testFlag(Qt::ShiftModifier) ||
        (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    // Ctrl+Shift+Up gives a step of -0.1 mm, and Shift+Down +1 mm.
    const double step =
        (modifiers.testFlag(Qt::ControlModifier) ? 0.1 : 1) * (key == Qt::Key_Up ? -1 : 1);
    QString mergeKey = QStringLiteral("key-height:");
    // The merge key spells out the band path; the path {0, 2} gives "key-height:0.2.".
    for (int i : FModel.selection().band)
        mergeKey += QString::number(i) + QLatin1Char('.');
    // The height is rounded to hundredths and never goes below zero.
    FModel.editBand([step](Band &b) { b.height = std::max(0.0, hundredths(b.height + step)); },
                    mergeKey);
    return true;
}

} // namespace kit::report
