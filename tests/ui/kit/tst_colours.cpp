// The colours screens paint themselves (the authorisation list's rows, a required
// field's yellow, read-only fields, warnings, legends, links, the title band) read
// under the light palette and under the dark one that `--dark` gives: every text
// keeps a contrast of 4.5 to its background.

#include "base/FormatFloat.h"
#include "data/cData.h"
#include "fb/Transaction.h"
#include "invoices/fInvClose.h"
#include "invoices/fVenImport.h"
#include "kit/Colours.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/FieldLook.h"
#include "kit/GridModel.h"
#include "kit/StatusPane.h"
#include "orders/fAuthorise.h"
#include "shell/Validation.h"
#include "shell/fError.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// A text colour paired with the background it is read against. Every helper below returns one, and
// textReadsOnItsBackground passes the pair to kit::contrastRatio.
struct Look {
    QColor text;
    QColor background;
};

// Waiting orders of one vendor, each with one line of the total given.
void addOrders(DmFixture &f, const QList<std::pair<QString, double>> &orders)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    // Order ids count up from 1, and each order's single line takes the same id. For example, the
    // third pair gets o_id 3 and ol_id 3, and every order belongs to vendor 1.
    int id = 0;
    for (const auto &[number, total] : orders) {
        ++id;
        // Each order is inserted unauthorised ('F') with the same date. Its one line has quantity
        // 1 and both prices equal to the total, so the line sums to o_total_amt.
        exec(f,
             "insert into orders (o_id, o_vendor_id, o_order_number, o_order_date, o_authorised, "
             "o_total_amt) values (?, 1, ?, ?, 'F', ?)",
             {id, number, QDateTime(QDate(2026, 5, 4), QTime(9, 15)), total});
        exec(f,
             "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_unit_price, "
             "ol_quantity, ol_price) values (?, ?, 'Item', ?, 1, ?)",
             {id, id, total, total});
    }
}

int rowOf(const TFmAuthorise &screen, const QString &number)
{
    // Compares the first column of each row's text with the order number. Returns -1 when no row
    // matches.
    for (int r = 0; r < screen.lbOrders->count(); ++r)
        if (kit::TColumnListModel::part(screen.lbOrders->item(r).Text, 0) == number)
            return r;
    return -1;
}

Look authoriseRow(const QString &which)
{
    DmFixture f;
    // With user 1's level at 1000, PO2's total of 1500 is above it, while PO1's 500 and PO3's 20
    // are not.
    exec(f, "update users set u_authorisation_level = 1000 where u_id = 1");
    addOrders(f, {{"PO1", 500}, {"PO2", 1500}, {"PO3", 20}});
    TFmAuthorise screen(nullptr);
    Look look;
    // "title" reads the palette of the band label instead of any row.
    if (which == "title") {
        const QPalette band = screen.Label1->palette();
        look = {band.color(QPalette::WindowText), band.color(QPalette::Window)};
    } else {
        // The first order is the selected one.
        const bool selected = which == "selected";
        // "selected" takes PO1 and "over" takes PO2. Any other name, "within" included, takes PO3.
        // Only PO1 is drawn with the selected flag set.
        const QString number = selected ? "PO1" : which == "over" ? "PO2" : "PO3";
        const TFmAuthorise::RowColours colours =
            screen.lbOrdersDrawItem(rowOf(screen, number), selected);
        look = {colours.text, colours.background};
    }
    // The fixture f is declared first, so it is destroyed after the screen and is still there
    // while the screen closes.
    screen.FormClose();
    return look;
}

// As drawn: polishing applies what a style sheet says.
Look fieldLook(QWidget &field)
{
    field.ensurePolished();
    // An editable field draws its contents as Text on Base, so that is the pair checked.
    return {field.palette().color(QPalette::Text), field.palette().color(QPalette::Base)};
}

Look labelLook(QWidget &label)
{
    label.ensurePolished();
    // Labels are read as WindowText on Window rather than the field pair.
    return {label.palette().color(QPalette::WindowText), label.palette().color(QPalette::Window)};
}

// The order entry marks the first incomplete line's cell in a grid.
Look markedGridCell()
{
    DmFixture f;
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    // The scope is declared before the data set, so its transaction outlives the data set that
    // reads through it.
    fb::TransactionScope scope(f.dm->DB);
    TData data(&f.dm->DB, &scope.transaction());
    data.SetSelectSQL("select v_id, v_name from vendors");
    data.Open();
    kit::TDBGrid grid;
    kit::TGridModel *model = grid.gridModel();
    model->setColumns({kit::TGridColumn{.field = "v_name", .caption = "Vendor Name"}});
    grid.setDataSet(&data);
    // The grid holds one vendor row and one column, so (0, 0) is its only cell.
    model->setMarkedCell(0, 0);
    const QModelIndex cell = model->index(0, 0);
    const QVariant text = cell.data(Qt::ForegroundRole);
    const QVariant background = cell.data(Qt::BackgroundRole);
    // Without colours of its own a cell is drawn in the grid's.
    return {text.isValid() ? text.value<QColor>() : grid.palette().color(QPalette::Text),
            background.isValid() ? background.value<QColor>()
                                 : grid.palette().color(QPalette::Base)};
}

Look importLegend(const QString &which)
{
    DmFixture f;
    TFmVenImport screen(nullptr);
    // Any name other than "new" or "duplicate" picks the update legend.
    QLabel *label = which == "new"         ? screen.lNewVendor
                    : which == "duplicate" ? screen.lDuplicateVendor
                                           : screen.lUpdateVendor;
    const Look look = labelLook(*label);
    screen.FormClose();
    return look;
}

// The row name chooses what is built. Prefixes pass on the words that follow: "authorise over"
// gives section(' ', 1) = "over", and "import legend duplicate" gives section(' ', 2) =
// "duplicate". An unknown name stops the whole run through qFatal.
Look lookOf(const QString &widget)
{
    if (widget.startsWith("authorise "))
        return authoriseRow(widget.section(' ', 1));
    if (widget.startsWith("required field ")) {
        QLineEdit field;
        // Every required-field case starts marked. "passed" then unmarks the field, "filled in"
        // types into the still-marked field, and "marked" leaves it as it is.
        MarkControl(&field, true);
        if (widget.endsWith("passed"))
            MarkControl(&field, false);
        if (widget.endsWith("filled in"))
            QTest::keyClicks(&field, "Acme");
        return fieldLook(field);
    }
    if (widget == "grid cell marked")
        return markedGridCell();
    if (widget == "read-only field") {
        kit::TDBEdit field;
        field.setReadOnly(true);
        return fieldLook(field);
    }
    if (widget == "read-only lookup combo") {
        kit::TDBLookupCombo combo;
        combo.setReadOnly(true);
        return fieldLook(combo);
    }
    if (widget == "status pane") {
        kit::TStatusPane pane;
        return labelLook(pane);
    }
    if (widget == "close question excess") {
        // The dialog is given a pound amount format with two decimals, and only its excess label
        // is read.
        TFmInvClose dialog(amountFormat(QStringLiteral("£"), 2));
        return labelLook(*dialog.lOver);
    }
    if (widget.startsWith("import legend "))
        return importLegend(widget.section(' ', 2));
    if (widget == "error log link") {
        TFmError dialog;
        return labelLook(*dialog.lLog);
    }
    qFatal("no such widget: %s", qPrintable(widget));
}

} // namespace

class TestColours : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textReadsOnItsBackground_data();
    void textReadsOnItsBackground();
    void readableColourKeepsItsHue_data();
    void readableColourKeepsItsHue();
    void darkPaletteReads_data();
    void darkPaletteReads();

private:
    // The palette and style name are saved once in initTestCase, after the field look is
    // installed. Rows switch to Fusion or the dark look, so cleanup restores both after each row.
    QPalette FPalette;
    QString FStyle;
    // A fresh seam is made for each row in init. Cleanup checks that every expected message was
    // shown, then drops it.
    std::unique_ptr<ScriptedSeam> FSeam;
};

void TestColours::initTestCase()
{
    // As the application keeps its fields' looks.
    kit::installFieldLook();
    FPalette = QApplication::palette();
    FStyle = QApplication::style()->name();
}

void TestColours::init()
{
    FSeam = std::make_unique<ScriptedSeam>();
    kit::Seam::install(FSeam.get());
}

void TestColours::cleanup()
{
    // The seam is uninstalled before it is reset, so kit::Seam is never left pointing at a freed
    // object.
    kit::Seam::install(nullptr);
    QVERIFY(FSeam->allExpectedShown());
    FSeam.reset();
    // The style is rebuilt from its saved name because setStyle takes a new style object. The
    // palette is set after it because switching styles puts the palette back to defaults.
    QApplication::setStyle(QStyleFactory::create(FStyle));
    QApplication::setPalette(FPalette);
}

void TestColours::textReadsOnItsBackground_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("widget");
    const QStringList widgets{"authorise selected",
                              "authorise over",
                              "authorise within",
                              "authorise title",
                              "required field marked",
                              "required field passed",
                              "required field filled in",
                              "read-only lookup combo",
                              "grid cell marked",
                              "read-only field",
                              "status pane",
                              "close question excess",
                              "import legend new",
                              "import legend duplicate",
                              "import legend update",
                              "error log link"};
    // Each of the 16 widget names runs under both palettes, giving 32 rows with names like "dark,
    // status pane".
    for (const bool dark : {false, true})
        for (const QString &widget : widgets)
            QTest::addRow("%s, %s", dark ? "dark" : "light", qPrintable(widget)) << dark << widget;
}

void TestColours::textReadsOnItsBackground()
{
    QFETCH(bool, dark);
    QFETCH(QString, widget);
    if (dark) {
        kit::useDarkLook();
        QVERIFY(kit::isDark(QApplication::palette()));
    } else {
        // The light case uses Fusion's standard palette, so the result does not depend on the
        // desktop's own palette. As in cleanup, the palette is set after the style.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QVERIFY(!kit::isDark(QApplication::palette()));
    }
    // lookOf builds its widgets only now, after the palette has been chosen, so they take it up.
    const Look look = lookOf(widget);
    // An invalid colour would make the ratio meaningless, so both must be valid before it is
    // computed.
    QVERIFY(look.text.isValid() && look.background.isValid());
    const double contrast = kit::contrastRatio(look.text, look.background);
    // On failure the message names both colours and the ratio to two places, in the form "#000000
    // on #ffffff: 21.00".
    QVERIFY2(contrast >= kit::ReadableContrast,
             qPrintable(QStringLiteral("%1 on %2: %3")
                            .arg(look.text.name(), look.background.name())
                            .arg(contrast, 0, 'f', 2)));
}

void TestColours::readableColourKeepsItsHue_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::newRow("red on a light dialog") << QColor(Qt::red) << QColor(0xef, 0xef, 0xef);
    QTest::newRow("red on a dark dialog") << QColor(Qt::red) << QColor(0x35, 0x35, 0x35);
    QTest::newRow("blue on black") << QColor(Qt::blue) << QColor(Qt::black);
    QTest::newRow("yellow on white") << QColor(Qt::yellow) << QColor(Qt::white);
    // Dark blue on white already passes, so this row exercises the final check that such a colour
    // comes back unchanged.
    QTest::newRow("already readable") << QColor(Qt::darkBlue) << QColor(Qt::white);
}

void TestColours::readableColourKeepsItsHue()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    // readableOn must reach the contrast and keep the HSL hue. A colour that already passes must
    // be returned as it is.
    const QColor readable = kit::readableOn(colour, background);
    QVERIFY(kit::contrastRatio(readable, background) >= kit::ReadableContrast);
    QCOMPARE(readable.hslHue(), colour.hslHue());
    if (kit::contrastRatio(colour, background) >= kit::ReadableContrast)
        QCOMPARE(readable, colour);
}

void TestColours::darkPaletteReads_data()
{
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("text");
    QTest::addColumn<QPalette::ColorRole>("background");
    // Three colour groups times seven text/background pairs give 21 rows. The selection row is
    // added for the active group only, making 22.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const char *name = group == QPalette::Active     ? "active"
                           : group == QPalette::Inactive ? "inactive"
                                                         : "disabled";
        QTest::addRow("%s window", name) << group << QPalette::WindowText << QPalette::Window;
        QTest::addRow("%s field", name) << group << QPalette::Text << QPalette::Base;
        QTest::addRow("%s alternate row", name)
            << group << QPalette::Text << QPalette::AlternateBase;
        QTest::addRow("%s button", name) << group << QPalette::ButtonText << QPalette::Button;
        // A read-only field shows the button face behind the field's text.
        QTest::addRow("%s read-only field", name) << group << QPalette::Text << QPalette::Button;
        QTest::addRow("%s tool tip", name)
            << group << QPalette::ToolTipText << QPalette::ToolTipBase;
        QTest::addRow("%s link", name) << group << QPalette::Link << QPalette::Base;
    }
    QTest::newRow("selection") << QPalette::Active << QPalette::HighlightedText
                               << QPalette::Highlight;
}

void TestColours::darkPaletteReads()
{
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, text);
    QFETCH(QPalette::ColorRole, background);
    // The palette comes from kit::darkPalette alone, without touching the application's palette.
    const QPalette palette = kit::darkPalette();
    const QColor fore = palette.color(group, text);
    const QColor back = palette.color(group, background);
    // The ratio is computed a second time only to build the failure message.
    QVERIFY2(kit::contrastRatio(fore, back) >= kit::ReadableContrast,
             qPrintable(QStringLiteral("%1 on %2: %3")
                            .arg(fore.name(), back.name())
                            .arg(kit::contrastRatio(fore, back), 0, 'f', 2)));
}

QTEST_MAIN(TestColours)
#include "tst_colours.moc"
