// The report designer window on the offscreen platform: the bands and elements it
// shows, selecting, editing through the property panel, the keys and the mouse, adding
// and removing elements, band heights, saving, closing with changes, and the live
// preview.

#include "base/Failure.h"
#include "report/DesignerCanvas.h"
#include "report/ReportDesigner.h"
#include "report/ReportDesignerOutline.h"
#include "report/ReportDesignerPreview.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <cmath>
#include <functional>

using namespace kit::report;
using kit::MsgButton;
using kit::MsgType;

namespace {

// The exact question the tests script the seam to expect whenever a modified designer is closed;
// if the designer asked in other words, every scripted confirmation below would fail to match.
const QString SaveQuestion = QStringLiteral("Save changes to the report layout?");
// The names of the sample layout's elements.
const QStringList SampleNames{"Heading", "NameCaption", "GroupName", "Name",
                              "Amount",  "LineText",    "Total"};

// Only kind, name, text, field and rect are set; every other member keeps the default Element
// gives it, so a test can copy the sample and change one member to build its expected layout.
Element textElement(ElementKind kind, const QString &name, const QString &text,
                    const QString &field, QRectF rect)
{
    Element e;
    e.kind = kind;
    e.name = name;
    e.text = text;
    e.field = field;
    e.rect = rect;
    return e;
}

// The element vector is taken by value and moved in, so the brace lists written at the call sites
// are not copied a second time.
Band band(BandKind kind, double height, std::vector<Element> elements)
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.elements = std::move(elements);
    return b;
}

// A small order report: every kind of band the designer lists, a sub-report with its
// own detail band, and fields with formats and a total.
ReportLayout sampleLayout()
{
    // Tests address bands by index in this order: 0 Title, 1 Page Header, 2 Group Header, 3
    // Detail, 4 Sub-report, 5 Summary.
    ReportLayout layout;
    layout.name = QStringLiteral("Sample");

    Element heading = textElement(ElementKind::Label, QStringLiteral("Heading"),
                                  QStringLiteral("Purchase Order"), {}, QRectF(0, 0, 100, 8));
    heading.font.pointSize = 14;
    heading.font.bold = true;
    layout.bands.push_back(band(BandKind::Title, 10, {heading}));

    layout.bands.push_back(band(BandKind::PageHeader, 6,
                                {textElement(ElementKind::Label, QStringLiteral("NameCaption"),
                                             QStringLiteral("Name"), {}, QRectF(0, 0, 40, 5))}));

    Band group = band(
        BandKind::GroupHeader, 6,
        {textElement(ElementKind::Field, QStringLiteral("GroupName"), QStringLiteral("Vendor: %1"),
                     QStringLiteral("NAME"), QRectF(0, 0, 80, 5))});
    // The outline shows this field in the band's title, "Group Header: NAME", and the panel's band
    // label shows the same text.
    group.groupField = QStringLiteral("NAME");
    layout.bands.push_back(group);

    // Amount ends up as element 1 of the detail band, which the key and mouse tests reach as
    // bands[3].elements[1]; its rect (100, 1, 30, 4) is the base their expected changes are added
    // to.
    Element amount = textElement(ElementKind::Field, QStringLiteral("Amount"), {},
                                 QStringLiteral("AMOUNT"), QRectF(100, 1, 30, 4));
    amount.format = QStringLiteral(",0.00");
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    layout.bands.push_back(band(BandKind::Detail, 6,
                                {textElement(ElementKind::Field, QStringLiteral("Name"), {},
                                             QStringLiteral("NAME"), QRectF(0, 1, 60, 4)),
                                 amount}));

    // The sub-report has no height of its own and holds its rows in a nested band; its data name
    // "lines" matches the child source that sampleData adds.
    Band lines = band(BandKind::SubReport, 0, {});
    lines.data = QStringLiteral("lines");
    lines.bands.push_back(band(BandKind::Detail, 5,
                               {textElement(ElementKind::Field, QStringLiteral("LineText"), {},
                                            QStringLiteral("TEXT"), QRectF(10, 0, 80, 5))}));
    layout.bands.push_back(lines);

    // The preview test expects "Vendor: Alpha Tyres" from "Vendor: %1", so the designer's
    // rendering puts the field's value where %1 stands.
    Element total =
        textElement(ElementKind::Field, QStringLiteral("Total"), QStringLiteral("Total %1"),
                    QStringLiteral("AMOUNT"), QRectF(90, 1, 40, 5));
    total.aggregate = Aggregate::Sum;
    layout.bands.push_back(band(BandKind::Summary, 8, {total}));
    return layout;
}

std::unique_ptr<MemoryData> sampleData()
{
    // Two rows, each with a NAME and an AMOUNT; the preview test looks for both names in the
    // rendered text.
    auto data = std::make_unique<MemoryData>(
        QStringList{QStringLiteral("NAME"), QStringLiteral("AMOUNT")},
        std::vector<QVariantList>{{QStringLiteral("Alpha Tyres"), 10.5},
                                  {QStringLiteral("Beta Paints"), 2.0}});
    // For each parent row the "lines" child yields one row whose TEXT is the parent's name plus "
    // line". For example, "Alpha Tyres" gives "Alpha Tyres line", which the preview test expects,
    // so the sub-report has to read its rows per parent row.
    data->addChild(QStringLiteral("lines"), [](const MemoryData &parent) {
        return std::make_unique<MemoryData>(
            QStringList{QStringLiteral("TEXT")},
            std::vector<QVariantList>{
                {parent.value(QStringLiteral("NAME")).toString() + QStringLiteral(" line")}});
    });
    return data;
}

// The search is depth first and checks each band before the bands nested in it, so it returns the
// first match in page order; it returns null when nothing matches.
Band *bandIn(std::vector<Band> &bands, const std::function<bool(const Band &)> &match)
{
    for (Band &b : bands) {
        if (match(b))
            return &b;
        if (Band *found = bandIn(b.bands, match))
            return found;
    }
    return nullptr;
}

Band &bandOf(ReportLayout &layout, const QString &elementName)
{
    // Element names in the sample are all different, so the first band holding the name is the
    // only one.
    Band *b = bandIn(layout.bands, [&](const Band &candidate) {
        return std::any_of(candidate.elements.begin(), candidate.elements.end(),
                           [&](const Element &e) { return e.name == elementName; });
    });
    // Callers pass only names the layout holds; Q_ASSERT checks this only in debug builds.
    Q_ASSERT(b);
    return *b;
}

Element &elementOf(ReportLayout &layout, const QString &name)
{
    for (Element &e : bandOf(layout, name).elements)
        if (e.name == name)
            return e;
    // This is reached only if bandOf returned a band without the name, which its match rules out.
    Q_UNREACHABLE();
}

// This depends on sampleLayout's fixed band order, in which index 3 is the Detail band.
Band &detailBand(ReportLayout &layout)
{
    return layout.bands[3];
}

// Collects the text a page picture paints.
class TextEngine : public QPaintEngine {
public:
    // Claiming every feature means QPainter does not emulate anything for this engine, so text
    // arrives in drawTextItem as items.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    // Keeps each text run in the order it is painted; every other drawing call is dropped.
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

// A device with no pixels that only routes a replayed QPicture into TextEngine, so a test can read
// the text of a page.
class TextDevice : public QPaintDevice {
public:
    // paintEngine is const but painting changes the engine's list, which is why FEngine is
    // mutable.
    QPaintEngine *paintEngine() const override { return &FEngine; }
    QStringList texts() const { return FEngine.texts; }

protected:
    // Fixed metrics give a 600 by 850 unit page, so a replayed picture lays out the same way on
    // any machine. Every metric not listed, including the resolutions, returns 72.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return 600;
        case PdmHeight:
        case PdmHeightMM:
            return 850;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Reports the scale Qt uses for the scaled ratio, which matches a pixel ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 72;
        }
    }

private:
    mutable TextEngine FEngine;
};

// Replays one page into a TextDevice and joins the collected runs with newlines.
QString pageText(const QPicture &page)
{
    TextDevice device;
    {
        QPainter p(&device);
        p.drawPicture(0, 0, page);
    }
    return device.texts().join(QLatin1Char('\n'));
}

// flush comes first so that edits still waiting out the preview's delay show in the pages read;
// the last check of previewFollowsEdits reads straight after typing and depends on this.
QString previewText(ReportDesignerPreview &preview)
{
    preview.flush();
    QStringList pages;
    for (const QPicture &page : preview.pages())
        pages << pageText(page);
    return pages.join(QLatin1Char('\n'));
}

// The designer open and active on the sample layout and data, with a scripted seam and
// a save handler that keeps what it is given.
struct Fixture {
    // Each test scripts the messages it expects with expect, then checks them with
    // allExpectedShown, or checks shown when no message is allowed.
    ScriptedSeam seam;
    // data and original are declared before designer, so they exist when the designer is
    // constructed from them. The designer is destroyed first and never outlives the data it points
    // to.
    std::unique_ptr<MemoryData> data = sampleData();
    ReportLayout original = sampleLayout();
    ReportDesigner designer;
    // Every layout the save handler received, in order; a save that throws adds nothing.
    std::vector<ReportLayout> saved;
    // When set, this is called at the start of each save so that a test can make the handler throw
    // before the layout is recorded.
    std::function<void()> failSave;

    // withData false hands the designer a null data source, which previewWithoutSampleData uses.
    explicit Fixture(bool withData = true) : designer(original, withData ? data.get() : nullptr)
    {
        designer.setWindowTitle(QStringLiteral("Purchase Order Report Designer"));
        // The handler captures this; the Fixture owns the designer, so the handler never runs
        // after the Fixture is gone.
        designer.setSaveHandler([this](const ReportLayout &layout) {
            if (failSave)
                failSave();
            saved.push_back(layout);
        });
        // The window must be active before key clicks reach it. If it never becomes active there
        // is only a warning here, and the key tests fail later.
        designer.show();
        designer.activateWindow();
        if (!QTest::qWaitForWindowActive(&designer))
            qWarning("The designer did not become the active window");
    }

    // Looks up the designer's parts by object name; canvas, outline, preview and action wrap the
    // names the tests use.
    template <typename T> T *find(const char *name) { return child<T>(designer, name); }
    DesignerCanvas *canvas() { return find<DesignerCanvas>("designerCanvas"); }
    ReportDesignerOutline *outline() { return find<ReportDesignerOutline>("elementList"); }
    ReportDesignerPreview *preview() { return find<ReportDesignerPreview>("previewView"); }
    QAction *action(const char *name) { return find<QAction>(name); }

    // Selects through the outline's current item, the same way a click in the list would.
    void selectElement(const QString &name) { outline()->setCurrentItem(outline()->itemOf(name)); }
    // A band of the layout itself (not of a sub-report).
    void selectBand(const QString &title)
    {
        // Without Qt::MatchRecursive, findItems searches only top-level items, so "Detail" finds
        // the layout's detail band and not the sub-report's.
        const auto items = outline()->findItems(title, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        outline()->setCurrentItem(items.first());
    }
    // The name box is empty while a band is selected, as clickingSelects checks.
    QString selectedName() { return find<QLineEdit>("propName")->text(); }
    // Selecting all first makes the typed text replace the old value rather than add to it.
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// Compares through the JSON text first, so that a failure names the line that differs.
void compareLayouts(const ReportLayout &actual, const ReportLayout &expected)
{
    const QStringList got = QString::fromUtf8(actual.toJson()).split(QLatin1Char('\n'));
    const QStringList wanted = QString::fromUtf8(expected.toJson()).split(QLatin1Char('\n'));
    // Only the lines both texts share are compared here; a text that is longer or shorter is
    // caught by the size check after the loop.
    for (qsizetype i = 0; i < std::min(got.size(), wanted.size()); ++i)
        QVERIFY2(got[i] == wanted[i],
                 qPrintable(
                     QStringLiteral("line %1: %2, expected %3").arg(i + 1).arg(got[i], wanted[i])));
    QCOMPARE(got.size(), wanted.size());
    // The objects are compared too, so a difference that both JSON texts render alike still fails.
    QVERIFY(actual == expected);
}

// Sets a property widget as a user would.
void setWidget(QWidget *w, const QVariant &value)
{
    // Each kind of widget is driven the way a user would: typed for line edits and editable
    // combos, chosen by visible text for fixed combos, set for spin boxes, and clicked for check
    // boxes.
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, value.toString());
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // Editable combos such as field and format take typed text; any other combo needs the
        // value among its items.
        if (combo->isEditable()) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), value.toString());
        } else {
            const int index = combo->findText(value.toString());
            QVERIFY2(index >= 0, qPrintable(value.toString()));
            combo->setCurrentIndex(index);
        }
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
        // setValue emits valueChanged as a typed value would, and rounds the value to the box's
        // decimals.
        spin->setValue(value.toDouble());
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // A click is made only when the state differs, so asking for the current state changes
        // nothing and leaves the layout unmodified.
        if (check->isChecked() != value.toBool())
            check->click();
    } else {
        // QFAIL returns from this helper and marks the test as failed.
        QFAIL("a widget of an unknown kind");
    }
}

// One row of propertyEdits: its tag, the object name of the panel widget, the value setWidget puts
// into it, and the change the same edit should make to Amount in a copy of the sample.
struct PropertyEdit {
    const char *tag;
    const char *widget;
    QVariant value;
    std::function<void(Element &)> expect;
};

// The function-local static is built once and stays alive for both propertyEdits_data and
// propertyEdits, which index it by row.
const std::vector<PropertyEdit> &editTable()
{
    // Every value differs from Amount's own, for example x 100 becomes 12.5 and height 4 becomes
    // 7, so each row really changes the layout and undo has a step to take back.
    static const std::vector<PropertyEdit> edits{
        {"text", "propText", QStringLiteral("Net %1"),
         [](Element &e) { e.text = QStringLiteral("Net %1"); }},
        {"field", "propField", QStringLiteral("vendor.V_NAME"),
         [](Element &e) { e.field = QStringLiteral("vendor.V_NAME"); }},
        {"format", "propFormat", QStringLiteral("0.0"),
         [](Element &e) { e.format = QStringLiteral("0.0"); }},
        {"total", "propAggregate", QStringLiteral("Count"),
         [](Element &e) { e.aggregate = Aggregate::Count; }},
        {"kind", "propKind", QStringLiteral("Label"),
         [](Element &e) { e.kind = ElementKind::Label; }},
        {"font family", "propFontFamily", QStringLiteral("Xq Mono"),
         [](Element &e) { e.font.family = QStringLiteral("Xq Mono"); }},
        {"font size", "propFontSize", 14.5, [](Element &e) { e.font.pointSize = 14.5; }},
        {"bold", "propBold", true, [](Element &e) { e.font.bold = true; }},
        {"italic", "propItalic", true, [](Element &e) { e.font.italic = true; }},
        {"underline", "propUnderline", true, [](Element &e) { e.font.underline = true; }},
        // The vertical alignment stays as it was.
        {"centre", "propAlign", QStringLiteral("Centre"),
         [](Element &e) { e.alignment = Qt::AlignHCenter | Qt::AlignVCenter; }},
        {"left", "propAlign", QStringLiteral("Left"),
         [](Element &e) { e.alignment = Qt::AlignLeft | Qt::AlignVCenter; }},
        {"word wrap", "propWordWrap", true, [](Element &e) { e.wordWrap = true; }},
        {"stretch", "propStretch", true, [](Element &e) { e.stretch = true; }},
        {"x", "propX", 12.5, [](Element &e) { e.rect.moveLeft(12.5); }},
        {"y", "propY", 0.25, [](Element &e) { e.rect.moveTop(0.25); }},
        {"width", "propWidth", 44.75, [](Element &e) { e.rect.setWidth(44.75); }},
        {"height", "propHeight", 7, [](Element &e) { e.rect.setHeight(7); }},
    };
    return edits;
}

} // namespace

// Each private slot is a test; each slot ending in _data fills the row table of the test with the
// same name, and QFETCH reads from that table.
class TestDesigner : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheLayout();
    void clickingSelects();
    void propertyEdits_data();
    void propertyEdits();
    void panelFollowsTheSelection();
    void keysMoveAndResize_data();
    void keysMoveAndResize();
    void mouseDrags_data();
    void mouseDrags();
    void deleteRemoves_data();
    void deleteRemoves();
    void addElements_data();
    void addElements();
    void bandHeight();
    void groupHeaderPaging();
    void undoAndRedo();
    void saveHandsOverTheEditedLayout_data();
    void saveHandsOverTheEditedLayout();
    void failingSaveKeepsTheWindow_data();
    void failingSaveKeepsTheWindow();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void closingUnchangedDoesNotAsk();
    void previewFollowsEdits();
    void previewWithoutSampleData();
    void closedWindowReadsNoData();
    void opensOnAnEmptyLayout();
};

void TestDesigner::opensOnTheLayout()
{
    Fixture f;
    QCOMPARE(f.designer.windowTitle(), QStringLiteral("Purchase Order Report Designer"));
    QVERIFY(f.designer.isSizeGripEnabled());
    // A size grip and a minimum width below the maximum width mean the user can resize the window.
    QVERIFY(f.designer.minimumWidth() < f.designer.maximumWidth());
    // Centred on the screen, and smaller than it.
    const QRect screen = f.designer.screen()->availableGeometry();
    const QRect frame = f.designer.frameGeometry();
    QVERIFY(screen.contains(frame));
    // A 2 pixel slack on each axis allows for rounding when the window is centred.
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 2);

    // The element list: every band in page order, a sub-report's bands under it.
    ReportDesignerOutline *outline = f.outline();
    QStringList bands;
    // Top-level items are the bands; elements and a sub-report's bands are their children.
    for (int i = 0; i < outline->topLevelItemCount(); ++i)
        bands << outline->topLevelItem(i)->text(0);
    QCOMPARE(bands, (QStringList{"Title", "Page Header", "Group Header: NAME", "Detail",
                                 "Sub-report: lines", "Summary"}));
    // Index 4 is the sub-report, whose single child is its own Detail band, with LineText under
    // that.
    QTreeWidgetItem *sub = outline->topLevelItem(4);
    QCOMPARE(sub->childCount(), 1);
    QCOMPARE(sub->child(0)->text(0), QStringLiteral("Detail"));
    QCOMPARE(sub->child(0)->child(0)->text(0), QStringLiteral("LineText"));
    for (const QString &name : SampleNames)
        QVERIFY2(outline->itemOf(name), qPrintable(name));

    // The surface: each band a strip at its height, one under the other.
    DesignerCanvas *canvas = f.canvas();
    // pixelsPerMm scales millimetres to canvas pixels. It is above 1, so the 0.01 pixel tolerances
    // below are far finer than a millimetre.
    const double ppm = canvas->pixelsPerMm();
    QVERIFY(ppm > 1);
    // A path is the chain of indexes from the top level; {4, 0} is the sub-report's own detail
    // band, drawn between the sub-report strip and Summary.
    const std::vector<BandPath> paths{{0}, {1}, {2}, {3}, {4}, {4, 0}, {5}};
    double lastBottom = 0;
    for (const BandPath &path : paths) {
        const QRectF r = canvas->bandRect(path);
        const Band *b = &f.original.bands[size_t(path[0])];
        if (path.size() > 1)
            b = &b->bands[size_t(path[1])];
        QVERIFY(qAbs(r.height() - b->height * ppm) < 0.01);
        // Each strip starts strictly below the bottom of the one before it, and the first starts
        // strictly below the top of the canvas.
        QVERIFY(r.top() > lastBottom);
        lastBottom = r.bottom();
    }
    // Element 1 of band 3 is Amount. It is 30 mm wide and sits 1 mm below its band's top; at 4
    // pixels per mm that would be 120 pixels wide and 4 pixels down.
    const QRectF amount = canvas->elementRect({3}, 1);
    QVERIFY(qAbs(amount.width() - 30 * ppm) < 0.01);
    QVERIFY(qAbs(amount.top() - canvas->bandRect({3}).top() - 1 * ppm) < 0.01);

    // It opens on the first element, its properties in the panel.
    QCOMPARE(f.selectedName(), QStringLiteral("Heading"));
    QCOMPARE(f.find<QLineEdit>("propText")->text(), QStringLiteral("Purchase Order"));
    QCOMPARE(f.find<QCheckBox>("propBold")->isChecked(), true);
    QCOMPARE(f.find<QDoubleSpinBox>("propBandHeight")->value(), 10.0);
    // Opening and selecting the first element change nothing and show no message.
    QVERIFY(!f.designer.isModified());
    QVERIFY(f.seam.shown().empty());
}

void TestDesigner::clickingSelects()
{
    Fixture f;
    DesignerCanvas *canvas = f.canvas();
    // A click at the centre of Amount's box selects it both in the panel and in the outline.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->elementRect({3}, 1).center().toPoint());
    QCOMPARE(f.selectedName(), QStringLiteral("Amount"));
    QCOMPARE(f.outline()->currentItem()->text(0), QStringLiteral("Amount"));
    QCOMPARE(f.find<QComboBox>("propField")->currentText(), QStringLiteral("AMOUNT"));
    QCOMPARE(f.find<QComboBox>("propFormat")->currentText(), QStringLiteral(",0.00"));
    // The alignment is right with vertical centre, and the align box shows only the horizontal
    // part.
    QCOMPARE(f.find<QComboBox>("propAlign")->currentText(), QStringLiteral("Right"));

    // An empty place on a band selects the band.
    const QRectF summary = canvas->bandRect({5});
    // A point 3 pixels in from the Summary band's left edge lies outside Total, which starts 90 mm
    // across, so the click lands on the empty band.
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      QPoint(int(summary.left()) + 3, int(summary.center().y())));
    QCOMPARE(f.find<QLabel>("propBandKind")->text(), QStringLiteral("Summary"));
    QCOMPARE(f.selectedName(), QString());
    QVERIFY(!f.find<QLineEdit>("propText")->isEnabled());
    // With a band selected there is nothing to remove, but the band can take a new element.
    QVERIFY(!f.action("actionRemove")->isEnabled());
    QVERIFY(f.action("actionAddLabel")->isEnabled());
    // Changing the selection alone never counts as a modification.
    QVERIFY(!f.designer.isModified());
}

void TestDesigner::propertyEdits_data()
{
    QTest::addColumn<int>("row");
    // One row per table entry, tagged with the entry's tag and carrying only its index.
    for (size_t i = 0; i < editTable().size(); ++i)
        QTest::newRow(editTable()[i].tag) << int(i);
}

void TestDesigner::propertyEdits()
{
    QFETCH(int, row);
    const PropertyEdit &edit = editTable()[size_t(row)];
    Fixture f;
    f.selectElement(QStringLiteral("Amount"));
    QCOMPARE(f.selectedName(), QStringLiteral("Amount"));
    // find<QWidget> is enough, because setWidget works out the widget's real kind itself.
    setWidget(f.find<QWidget>(edit.widget), edit.value);

    ReportLayout expected = f.original;
    // The row's own change is applied to Amount in a copy of the opened layout.
    edit.expect(elementOf(expected, QStringLiteral("Amount")));
    compareLayouts(f.designer.layout(), expected);
    QVERIFY(f.designer.isModified());
    // One step back, however many keys the edit took.
    f.action("actionUndo")->trigger();
    compareLayouts(f.designer.layout(), f.original);
    // Undoing the only step brings back the opened layout, and isModified goes false with it.
    QVERIFY(!f.designer.isModified());
}

void TestDesigner::panelFollowsTheSelection()
{
    Fixture f;
    f.selectElement(QStringLiteral("Total"));
    QCOMPARE(f.find<QLineEdit>("propText")->text(), QStringLiteral("Total %1"));
    QCOMPARE(f.find<QComboBox>("propAggregate")->currentText(), QStringLiteral("Sum"));
    // 90 is the x of Total's rect, and 8 the height of its Summary band.
    QCOMPARE(f.find<QDoubleSpinBox>("propX")->value(), 90.0);
    QCOMPARE(f.find<QDoubleSpinBox>("propBandHeight")->value(), 8.0);
    QCOMPARE(f.find<QLabel>("propBandKind")->text(), QStringLiteral("Summary"));
    // The field box offers the columns the caller names and those the layout uses.
    f.designer.setFieldNames({QStringLiteral("O_ORDER_NUMBER"), QStringLiteral("AMOUNT")});
    auto *field = f.find<QComboBox>("propField");
    QStringList offered;
    for (int i = 0; i < field->count(); ++i)
        offered << field->itemText(i);
    // The caller's names come first in the order given, then the layout's fields not already
    // listed, in page order. NAME comes from GroupName and TEXT from LineText, while AMOUNT is
    // already listed.
    QCOMPARE(offered, (QStringList{"O_ORDER_NUMBER", "AMOUNT", "NAME", "TEXT"}));
    // Giving new field names keeps the selected element's own field as the current text.
    QCOMPARE(field->currentText(), QStringLiteral("AMOUNT"));

    // A line has no text or font; its pen width is what is edited.
    f.selectBand(QStringLiteral("Summary"));
    // The new line goes into the selected Summary band after Total, so it is elements.back() of
    // bands[5] and becomes the selection.
    f.action("actionAddLine")->trigger();
    QVERIFY(!f.find<QLineEdit>("propText")->isEnabled());
    QVERIFY(!f.find<QDoubleSpinBox>("propFontSize")->isEnabled());
    QVERIFY(f.find<QDoubleSpinBox>("propPenWidth")->isEnabled());
    setWidget(f.find<QDoubleSpinBox>("propPenWidth"), 0.8);
    QCOMPARE(f.designer.layout().bands[5].elements.back().penWidth, 0.8);
    QVERIFY(f.seam.shown().empty());
}

void TestDesigner::keysMoveAndResize_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QRectF>("change"); // x, y, width, height added

    // Plain arrows move 1 mm per press and Ctrl makes each press 0.1 mm. Shift resizes instead of
    // moving: right and left change the width, down and up the height. For example, two presses of
    // "lower finely" take the height from 4 to 3.8.
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << 1 << QRectF(1, 0, 0, 0);
    QTest::newRow("left three times") << int(Qt::Key_Left) << 0 << 3 << QRectF(-3, 0, 0, 0);
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 1 << QRectF(0, 1, 0, 0);
    QTest::newRow("up finely") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 3
                               << QRectF(0, -0.3, 0, 0);
    QTest::newRow("right finely") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 7
                                  << QRectF(0.7, 0, 0, 0);
    QTest::newRow("wider") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 2
                           << QRectF(0, 0, 2, 0);
    QTest::newRow("narrower") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << 1
                              << QRectF(0, 0, -1, 0);
    QTest::newRow("taller") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 1
                            << QRectF(0, 0, 0, 1);
    QTest::newRow("lower finely") << int(Qt::Key_Up) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                  << 2 << QRectF(0, 0, 0, -0.2);
}

void TestDesigner::keysMoveAndResize()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QFETCH(QRectF, change);
    Fixture f;
    f.selectElement(QStringLiteral("Amount"));
    DesignerCanvas *canvas = f.canvas();
    canvas->setFocus();
    // Each press is a separate key event, so several rows check that the steps add up.
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(canvas, Qt::Key(key), Qt::KeyboardModifiers::fromInt(modifiers));

    // Amount's rect is (100, 1, 30, 4). For example, "up finely" expects y to go from 1 to 0.7.
    const QRectF before = f.original.bands[3].elements[1].rect;
    const QRectF after = f.designer.layout().bands[3].elements[1].rect;
    // Steps add up to the decimal the user sees, without the binary remainder.
    QCOMPARE(after.x(), std::round((before.x() + change.x()) * 100) / 100);
    QCOMPARE(after.y(), std::round((before.y() + change.y()) * 100) / 100);
    QCOMPARE(after.width(), std::round((before.width() + change.width()) * 100) / 100);
    QCOMPARE(after.height(), std::round((before.height() + change.height()) * 100) / 100);
    // The panel's spin boxes follow a change made with the keys.
    QCOMPARE(f.find<QDoubleSpinBox>("propX")->value(), after.x());
    QCOMPARE(f.find<QDoubleSpinBox>("propHeight")->value(), after.height());
    const double ppm = canvas->pixelsPerMm();
    // The canvas redraws the element at its new width.
    QVERIFY(qAbs(canvas->elementRect({3}, 1).width() - after.width() * ppm) < 0.01);
    // Presses in a row are one step to undo.
    f.action("actionUndo")->trigger();
    compareLayouts(f.designer.layout(), f.original);
}

void TestDesigner::mouseDrags_data()
{
    // grab names where the press lands, moveMm is how far the pointer travels in millimetres, and
    // bandChange is the expected change to the detail band's height.
    QTest::addColumn<QString>("grab"); // where the mouse takes hold
    QTest::addColumn<QPointF>("moveMm");
    QTest::addColumn<QRectF>("change"); // of the element: x, y, width, height added
    QTest::addColumn<double>("bandChange");

    QTest::newRow("move") << "element" << QPointF(10, 2) << QRectF(10, 2, 0, 0) << 0.0;
    QTest::newRow("move left and up")
        << "element" << QPointF(-20, -1) << QRectF(-20, -1, 0, 0) << 0.0;
    QTest::newRow("resize at the corner")
        << "bottom right" << QPointF(15, 3) << QRectF(0, 0, 15, 3) << 0.0;
    // Taking the left edge moves x and widens by the same amount, so the right edge stays put; the
    // 4 mm vertical movement has no effect.
    QTest::newRow("resize at the left edge")
        << "left" << QPointF(-5, 4) << QRectF(-5, 0, 5, 0) << 0.0;
    // Dragging the band's bottom edge changes only its height, here from 6 to 14 mm or from 6 to 4
    // mm.
    QTest::newRow("band taller") << "band edge" << QPointF(0, 8) << QRectF() << 8.0;
    QTest::newRow("band lower") << "band edge" << QPointF(0, -2) << QRectF() << -2.0;
}

void TestDesigner::mouseDrags()
{
    QFETCH(QString, grab);
    QFETCH(QPointF, moveMm);
    QFETCH(QRectF, change);
    QFETCH(double, bandChange);
    Fixture f;
    f.selectElement(QStringLiteral("Amount"));
    DesignerCanvas *canvas = f.canvas();
    const double ppm = canvas->pixelsPerMm();
    const QRectF box = canvas->elementRect({3}, 1);
    QPointF from = box.center();
    if (grab == QLatin1String("bottom right"))
        from = box.bottomRight();
    else if (grab == QLatin1String("left"))
        from = QPointF(box.left(), box.center().y());
    else if (grab == QLatin1String("band edge"))
        from = QPointF(canvas->bandRect({3}).left() + 3, canvas->bandRect({3}).bottom());
    const QPoint start = from.toPoint();
    // Millimetres become pixels through ppm, and the end is rounded to a whole pixel.
    const QPoint end = (from + moveMm * ppm).toPoint();

    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    // A move halfway lets the canvas see a drag in progress before the pointer reaches its end.
    QTest::mouseMove(canvas, (start + end) / 2);
    QTest::mouseMove(canvas, end);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);

    // Whole pixels make the mouse land within a pixel of the millimetres wanted.
    const double tolerance = 1.0 / ppm + 0.05;
    // At 4 pixels per mm the tolerance is 0.3 mm.
    const QRectF before = f.original.bands[3].elements[1].rect;
    const QRectF after = f.designer.layout().bands[3].elements[1].rect;
    QVERIFY2(qAbs(after.x() - before.x() - change.x()) <= tolerance, qPrintable(grab));
    QVERIFY(qAbs(after.y() - before.y() - change.y()) <= tolerance);
    QVERIFY(qAbs(after.width() - before.width() - change.width()) <= tolerance);
    QVERIFY(qAbs(after.height() - before.height() - change.height()) <= tolerance);
    // The band's height is checked for every row; element drags expect no change to it.
    QVERIFY(qAbs(f.designer.layout().bands[3].height - f.original.bands[3].height - bandChange) <=
            tolerance);
    // To a tenth of a millimetre.
    for (double v :
         {after.x(), after.y(), after.width(), after.height(), f.designer.layout().bands[3].height})
        QCOMPARE(std::round(v * 10) / 10, v);
    // Every row changes something, so the layout counts as modified.
    QVERIFY(f.designer.isModified());
    // The whole drag is one step to undo.
    f.action("actionUndo")->trigger();
    compareLayouts(f.designer.layout(), f.original);
}

void TestDesigner::deleteRemoves_data()
{
    QTest::addColumn<QString>("from");
    // Each row names what takes the deletion: a widget to focus and send Delete to, or the toolbar
    // action.
    QTest::newRow("design surface") << "designerCanvas";
    QTest::newRow("element list") << "elementList";
    QTest::newRow("toolbar") << "actionRemove";
}

void TestDesigner::deleteRemoves()
{
    QFETCH(QString, from);
    Fixture f;
    f.selectElement(QStringLiteral("Amount"));
    if (from == QLatin1String("actionRemove")) {
        f.action("actionRemove")->trigger();
    } else {
        // Both the canvas and the outline act on Delete when they have the focus.
        QWidget *w = f.find<QWidget>(qPrintable(from));
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Delete);
    }
    ReportLayout expected = f.original;
    // Amount is element 1 of the detail band.
    detailBand(expected).elements.erase(detailBand(expected).elements.begin() + 1);
    compareLayouts(f.designer.layout(), expected);
    QVERIFY(!f.outline()->itemOf(QStringLiteral("Amount")));
    // The band stays selected, so another element can go in at once.
    QCOMPARE(f.find<QLabel>("propBandKind")->text(), QStringLiteral("Detail"));
    QVERIFY(!f.action("actionRemove")->isEnabled());
    // Undo restores both the element and its item in the outline.
    f.action("actionUndo")->trigger();
    compareLayouts(f.designer.layout(), f.original);
    QVERIFY(f.outline()->itemOf(QStringLiteral("Amount")));
}

void TestDesigner::addElements_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::newRow("label") << "actionAddLabel" << int(ElementKind::Label);
    QTest::newRow("field") << "actionAddField" << int(ElementKind::Field);
    QTest::newRow("line") << "actionAddLine" << int(ElementKind::Line);
    QTest::newRow("system value") << "actionAddSystem" << int(ElementKind::System);
    QTest::newRow("rectangle") << "actionAddRectangle" << int(ElementKind::Rectangle);
}

void TestDesigner::addElements()
{
    QFETCH(QString, action);
    QFETCH(int, kind);
    Fixture f;
    // Into the band of the selection, here the sub-report's own detail band.
    f.selectElement(QStringLiteral("LineText"));
    QAction *add = f.action(qPrintable(action));
    // Triggered twice, to check that two new elements get different names and different positions.
    add->trigger();
    add->trigger();

    // The sub-report's detail band is bands[4].bands[0]; LineText stays element 0 and the new
    // elements follow it.
    const Band &lines = f.designer.layout().bands[4].bands[0];
    QCOMPARE(int(lines.elements.size()), 3);
    const Element first = lines.elements[1];
    const Element second = lines.elements[2];
    for (const Element *e : {&first, &second}) {
        QCOMPARE(int(e->kind), kind);
        QVERIFY(!e->name.isEmpty());
        QVERIFY(f.outline()->itemOf(e->name));
        QVERIFY(e->rect.width() > 0);
    }
    QVERIFY(first.name != second.name);
    for (const QString &existing : SampleNames)
        QVERIFY(first.name != existing && second.name != existing);
    // Added one after another, they do not cover each other.
    QVERIFY(first.rect.topLeft() != second.rect.topLeft());
    // The element added last becomes the selection.
    QCOMPARE(f.selectedName(), second.name);

    // A new element is edited like any other.
    f.canvas()->setFocus();
    // One Down press moves the selected new element 1 mm lower.
    QTest::keyClick(f.canvas(), Qt::Key_Down);
    QCOMPARE(f.designer.layout().bands[4].bands[0].elements[2].rect.y(), second.rect.y() + 1);

    f.find<QWidget>("designerCanvas")->setFocus();
    // Delete removes the selected second element; the first is then selected by name and removed
    // with the action. Ending on the original layout shows that the additions left nothing else
    // behind.
    QTest::keyClick(f.canvas(), Qt::Key_Delete);
    f.selectElement(f.designer.layout().bands[4].bands[0].elements[1].name);
    f.action("actionRemove")->trigger();
    compareLayouts(f.designer.layout(), f.original);
}

void TestDesigner::bandHeight()
{
    Fixture f;
    f.selectBand(QStringLiteral("Detail"));
    QCOMPARE(f.find<QLabel>("propBandKind")->text(), QStringLiteral("Detail"));
    DesignerCanvas *canvas = f.canvas();
    const double ppm = canvas->pixelsPerMm();
    // The sub-report's top is taken before the change, to measure how far it moves.
    const double subTop = canvas->bandRect({4}).top();

    // The detail band goes from 6 to 12.5 mm, so everything below it moves down 6.5 mm.
    setWidget(f.find<QDoubleSpinBox>("propBandHeight"), 12.5);
    ReportLayout expected = f.original;
    detailBand(expected).height = 12.5;
    compareLayouts(f.designer.layout(), expected);
    QVERIFY(qAbs(canvas->bandRect({3}).height() - 12.5 * ppm) < 0.01);
    // The bands below move down with it.
    QVERIFY(qAbs(canvas->bandRect({4}).top() - subTop - 6.5 * ppm) < 0.01);

    // Shift with the up and down keys sets the height of a selected band.
    canvas->setFocus();
    // Shift+Down adds 1 mm, giving 13.5, and Shift+Ctrl+Up takes away 0.1 mm, giving 13.4.
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
    detailBand(expected).height = 13.4;
    compareLayouts(f.designer.layout(), expected);
    QCOMPARE(f.find<QDoubleSpinBox>("propBandHeight")->value(), 13.4);

    // Not below nothing.
    setWidget(f.find<QDoubleSpinBox>("propBandHeight"), 0.5);
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(f.designer.layout().bands[3].height, 0.0);
}

void TestDesigner::groupHeaderPaging()
{
    Fixture f;
    f.selectBand(QStringLiteral("Detail"));
    // Keeping a band together and repeating it on a new page apply only to group headers, so the
    // boxes are disabled for Detail.
    QVERIFY(!f.find<QCheckBox>("propKeepTogether")->isEnabled());
    QVERIFY(!f.find<QCheckBox>("propRepeatOnNewPage")->isEnabled());

    // Selecting an element shows its band's properties too, so the group header's options can be
    // edited while GroupName is selected.
    f.selectElement(QStringLiteral("GroupName"));
    QCOMPARE(f.find<QLabel>("propBandKind")->text(), QStringLiteral("Group Header: NAME"));
    setWidget(f.find<QCheckBox>("propKeepTogether"), true);
    setWidget(f.find<QCheckBox>("propRepeatOnNewPage"), true);
    ReportLayout expected = f.original;
    // Index 2 is the group header.
    expected.bands[2].keepTogether = true;
    expected.bands[2].repeatOnNewPage = true;
    compareLayouts(f.designer.layout(), expected);
}

void TestDesigner::undoAndRedo()
{
    Fixture f;
    // Nothing has been done at opening, so there is nothing to undo.
    QVERIFY(!f.action("actionUndo")->isEnabled());
    f.selectElement(QStringLiteral("Heading"));
    // The typing and the following key move are two separate undo steps.
    f.typeInto(f.find<QLineEdit>("propText"), QStringLiteral("Order Form"));
    f.canvas()->setFocus();
    QTest::keyClick(f.canvas(), Qt::Key_Right);
    ReportLayout edited = f.original;
    elementOf(edited, QStringLiteral("Heading")).text = QStringLiteral("Order Form");
    elementOf(edited, QStringLiteral("Heading")).rect.moveLeft(1);
    compareLayouts(f.designer.layout(), edited);

    // Ctrl+Z on the canvas undoes only the last step, the move.
    QTest::keyClick(f.canvas(), Qt::Key_Z, Qt::ControlModifier);
    ReportLayout textOnly = edited;
    elementOf(textOnly, QStringLiteral("Heading")).rect.moveLeft(0);
    compareLayouts(f.designer.layout(), textOnly);
    // The typing, however many keys it took, is undone as one step.
    f.action("actionUndo")->trigger();
    compareLayouts(f.designer.layout(), f.original);
    // The panel shows the restored text after an undo.
    QCOMPARE(f.find<QLineEdit>("propText")->text(), QStringLiteral("Purchase Order"));
    QVERIFY(!f.action("actionUndo")->isEnabled());
    QVERIFY(!f.designer.isModified());

    // Two redos replay both steps in order, and after the last one there is nothing left to redo.
    f.action("actionRedo")->trigger();
    f.action("actionRedo")->trigger();
    compareLayouts(f.designer.layout(), edited);
    QVERIFY(!f.action("actionRedo")->isEnabled());
    // Redo brings the selection back to the element it changed.
    QCOMPARE(f.selectedName(), QStringLiteral("Heading"));
}

void TestDesigner::saveHandsOverTheEditedLayout_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("button") << false;
    QTest::newRow("Ctrl+S") << true;
}

void TestDesigner::saveHandsOverTheEditedLayout()
{
    QFETCH(bool, shortcut);
    Fixture f;
    f.selectElement(QStringLiteral("Heading"));
    f.typeInto(f.find<QLineEdit>("propText"), QStringLiteral("Order Form"));
    f.selectElement(QStringLiteral("Name"));
    f.canvas()->setFocus();
    // Shift+Right widens Name by 1 mm, from 60 to 61.
    QTest::keyClick(f.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    ReportLayout expected = f.original;
    elementOf(expected, QStringLiteral("Heading")).text = QStringLiteral("Order Form");
    elementOf(expected, QStringLiteral("Name")).rect.setWidth(61);
    QVERIFY(f.designer.isModified());

    // Ctrl+S is sent to the canvas; the toolbar action is the other way to save.
    if (shortcut)
        QTest::keyClick(f.canvas(), Qt::Key_S, Qt::ControlModifier);
    else
        f.action("actionSave")->trigger();
    QCOMPARE(int(f.saved.size()), 1);
    compareLayouts(f.saved[0], expected);
    compareLayouts(f.designer.layout(), expected);
    // Saving clears the modified state and leaves the window open.
    QVERIFY(!f.designer.isModified());
    QVERIFY(f.designer.isVisible());
    QVERIFY(f.seam.shown().empty());

    // Saved, it closes without asking; the caller learns a layout was saved.
    f.designer.close();
    QVERIFY(!f.designer.isVisible());
    // The result is Accepted because a save took place; closing does not save a second time.
    QCOMPARE(f.designer.result(), int(QDialog::Accepted));
    QCOMPARE(int(f.saved.size()), 1);
}

void TestDesigner::failingSaveKeepsTheWindow_data()
{
    // failure picks what failSave throws: 0 a ReportError, 1 a Failure, 2 a std::runtime_error.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("report error") << 0 << "The layout is too large to store.";
    QTest::newRow("database failure") << 1 << "lock conflict on no wait transaction";
    QTest::newRow("other failure") << 2 << "out of memory";
}

void TestDesigner::failingSaveKeepsTheWindow()
{
    QFETCH(int, failure);
    QFETCH(QString, message);
    Fixture f;
    // Whichever exception is thrown, the designer has to show its message as an error.
    f.failSave = [failure, message] {
        if (failure == 0)
            throw ReportError(message);
        if (failure == 1)
            throw Failure(message);
        throw std::runtime_error(message.toStdString());
    };
    f.selectElement(QStringLiteral("Heading"));
    f.typeInto(f.find<QLineEdit>("propText"), QStringLiteral("Order Form"));
    // The edited layout is read before the failing save, to check that the failure leaves it as it
    // was.
    const ReportLayout edited = f.designer.layout();

    // The message has to match the text the exception carries, word for word.
    f.seam.expect(MsgType::Error, message);
    f.action("actionSave")->trigger();
    QVERIFY(f.seam.allExpectedShown());
    QVERIFY(f.designer.isVisible());
    QVERIFY(f.designer.isModified());
    compareLayouts(f.designer.layout(), edited);

    // Closing saves on Yes; when that fails too, the window stays with the edits.
    f.seam.expect(MsgType::Confirmation, SaveQuestion, MsgButton::Yes);
    f.seam.expect(MsgType::Error, message);
    f.designer.close();
    QVERIFY(f.seam.allExpectedShown());
    QVERIFY(f.designer.isVisible());
    compareLayouts(f.designer.layout(), edited);

    // With failSave cleared the next save succeeds. saved holds only that one layout, because each
    // failing save threw before push_back.
    f.failSave = nullptr;
    f.seam.expect(MsgType::Confirmation, SaveQuestion, MsgButton::Yes);
    f.designer.close();
    QVERIFY(f.seam.allExpectedShown());
    QVERIFY(!f.designer.isVisible());
    QCOMPARE(int(f.saved.size()), 1);
    compareLayouts(f.saved[0], edited);
}

void TestDesigner::closingWithChangesAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    for (const char *how : {"close button", "window", "Escape"}) {
        // Six rows in all: each way of closing, answered Yes and answered No; addRow builds tags
        // such as "Escape, no".
        QTest::addRow("%s, yes", how) << how << true;
        QTest::addRow("%s, no", how) << how << false;
    }
}

void TestDesigner::closingWithChangesAsks()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    Fixture f;
    f.selectElement(QStringLiteral("Amount"));
    f.canvas()->setFocus();
    // A single Down press gives the layout a change to ask about.
    QTest::keyClick(f.canvas(), Qt::Key_Down);
    const ReportLayout edited = f.designer.layout();
    QVERIFY(!(edited == f.original));

    f.seam.expect(MsgType::Confirmation, SaveQuestion, yes ? MsgButton::Yes : MsgButton::No);
    if (how == QLatin1String("close button"))
        f.find<QDialogButtonBox>("buttons")->button(QDialogButtonBox::Close)->click();
    else if (how == QLatin1String("window"))
        f.designer.close();
    else
        QTest::keyClick(f.canvas(), Qt::Key_Escape);
    QVERIFY(f.seam.allExpectedShown());
    QVERIFY(!f.designer.isVisible());
    // After either answer the designer is no longer modified: Yes saved the edits and No dropped
    // them.
    QVERIFY(!f.designer.isModified());
    if (yes) {
        QCOMPARE(int(f.saved.size()), 1);
        compareLayouts(f.saved[0], edited);
        compareLayouts(f.designer.layout(), edited);
        QCOMPARE(f.designer.result(), int(QDialog::Accepted));
    } else {
        QVERIFY(f.saved.empty());
        // On No the layout goes back to the opened one and the result is Rejected.
        compareLayouts(f.designer.layout(), f.original);
        QCOMPARE(f.designer.result(), int(QDialog::Rejected));
    }
}

void TestDesigner::closingUnchangedDoesNotAsk()
{
    Fixture f;
    // An edit undone leaves nothing to save.
    f.selectElement(QStringLiteral("Amount"));
    f.canvas()->setFocus();
    // Down then Up bring Amount back to where it was, and the test requires isModified to be false
    // once the layout matches the opened one.
    QTest::keyClick(f.canvas(), Qt::Key_Down);
    QTest::keyClick(f.canvas(), Qt::Key_Up);
    QVERIFY(!f.designer.isModified());
    f.designer.close();
    QVERIFY(!f.designer.isVisible());
    QVERIFY(f.seam.shown().empty());
    QVERIFY(f.saved.empty());
    // Nothing was saved, so the result is Rejected.
    QCOMPARE(f.designer.result(), int(QDialog::Rejected));
}

void TestDesigner::previewFollowsEdits()
{
    Fixture f;
    ReportDesignerPreview *preview = f.preview();
    // The spy counts each finished render of the preview.
    QSignalSpy rendered(preview, &ReportDesignerPreview::rendered);
    // The first render arrives on its own after opening, within 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 5000);
    QVERIFY2(preview->failure().isEmpty(), qPrintable(preview->failure()));
    QCOMPARE(int(preview->pages().size()), 1);
    QString text = previewText(*preview);
    // The expected text covers the title, the group value put into "Vendor: %1", one sub-report
    // row for each parent row, and the page header's caption.
    const QStringList expected{"Purchase Order", "Vendor: Alpha Tyres", "Alpha Tyres line",
                               "Beta Paints line", "Name"};
    for (const QString &shown : expected)
        QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" in ") + text));

    f.selectElement(QStringLiteral("Heading"));
    f.typeInto(f.find<QLineEdit>("propText"), QStringLiteral("Zebra Order"));
    // Typing does not render at every key: once, a moment after the last.
    QVERIFY(preview->isPending());
    // Straight after typing, the count is still 1.
    QCOMPARE(rendered.count(), 1);
    // Exactly one more render follows the whole run of keys.
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 2, 5000);
    text = previewText(*preview);
    QVERIFY2(text.contains(QStringLiteral("Zebra Order")), qPrintable(text));
    // The old title is gone from every page.
    QVERIFY(!text.contains(QStringLiteral("Purchase Order")));

    // A field moved to another column of the data shows that column.
    f.selectElement(QStringLiteral("LineText"));
    auto *field = f.find<QComboBox>("propField");
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("NAME"));
    // There is no wait here: previewText flushes the pending render, so the text already reflects
    // the new field.
    text = previewText(*preview);
    QVERIFY(!text.contains(QStringLiteral("Alpha Tyres line")));
}

void TestDesigner::previewWithoutSampleData()
{
    // No data source: the preview renders the layout alone.
    Fixture f(false);
    ReportDesignerPreview *preview = f.preview();
    // This reads without waiting, because previewText flushes before reading the pages.
    const QString text = previewText(*preview);
    QVERIFY2(preview->failure().isEmpty(), qPrintable(preview->failure()));
    QCOMPARE(int(preview->pages().size()), 1);
    QVERIFY2(text.contains(QStringLiteral("Purchase Order")), qPrintable(text));
    // With no data, no rows appear, only the layout's own labels.
    QVERIFY(!text.contains(QStringLiteral("Alpha")));
}

void TestDesigner::closedWindowReadsNoData()
{
    Fixture f;
    // Counts how often the preview starts reading the data.
    struct CountingData : MemoryData {
        using MemoryData::MemoryData;
        bool first() override
        {
            // Each start of a pass over the data calls first, so reads counts the passes.
            ++reads;
            return MemoryData::first();
        }
        int reads = 0;
    } data({QStringLiteral("NAME")}, {{QStringLiteral("Alpha Tyres")}});
    // A second designer over the counting data, apart from the Fixture's designer; the Fixture's
    // seam is what the test scripts for this designer's question as well.
    auto designer = std::make_unique<ReportDesigner>(f.original, &data);
    designer->show();
    auto *preview = designer->findChild<ReportDesignerPreview *>(QStringLiteral("previewView"));
    QSignalSpy rendered(preview, &ReportDesignerPreview::rendered);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 5000);
    // The count after the first render is the base, and no later read may add to it.
    const int reads = data.reads;
    QVERIFY(reads > 0);

    // Closed with its edits dropped, it changes back but renders nothing more.
    designer->findChild<DesignerCanvas *>(QStringLiteral("designerCanvas"))->setFocus();
    // Editing the heading's text is a change the preview would render after its delay.
    designer->findChild<QLineEdit *>(QStringLiteral("propText"))->setText(QStringLiteral("New"));
    // Answering No drops the edit; the preview must not render for the layout changing back, nor
    // for the edit.
    f.seam.expect(MsgType::Confirmation, SaveQuestion, MsgButton::No);
    designer->close();
    QVERIFY(f.seam.allExpectedShown());
    // The wait is twice the preview's delay plus 100 ms, longer than any pending render would take
    // to fire.
    QTest::qWait(2 * ReportDesignerPreview::DelayMs + 100);
    QCOMPARE(rendered.count(), 1);
    QCOMPARE(data.reads, reads);
    // Destroying the designer must not read the data either.
    designer.reset();
    QCOMPARE(data.reads, reads);
}

void TestDesigner::opensOnAnEmptyLayout()
{
    ScriptedSeam seam;
    // An empty layout has no band to add to and no element to remove.
    ReportDesigner designer(ReportLayout{}, nullptr);
    designer.show();
    QVERIFY(!designer.findChild<QAction *>(QStringLiteral("actionAddLabel"))->isEnabled());
    QVERIFY(!designer.findChild<QAction *>(QStringLiteral("actionRemove"))->isEnabled());
    QCOMPARE(designer.findChild<ReportDesignerOutline *>(QStringLiteral("elementList"))
                 ->topLevelItemCount(),
             0);
    auto *canvas = designer.findChild<DesignerCanvas *>(QStringLiteral("designerCanvas"));
    canvas->setFocus();
    // Delete, Shift+Right and a click on empty canvas have nothing to act on, and must change
    // nothing or show anything.
    QTest::keyClick(canvas, Qt::Key_Delete);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(!designer.isModified());
    // Unmodified, the window closes without asking.
    designer.close();
    QVERIFY(!designer.isVisible());
    QVERIFY(seam.shown().empty());
}

// QTEST_MAIN creates the application and runs each private slot, with its _data rows, in the order
// they are declared.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
