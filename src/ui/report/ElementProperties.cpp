/*
 * Builds the property panel for the selected report element and band, and keeps the panel and the
 * model in step in both directions. build creates one widget per property and lays them out in an
 * element box and a band box. connectEdits wires each widget's change signal to an edit of the
 * model's selected element or band. refresh writes the model's values back into the widgets with
 * their signals blocked, so showing a value is never taken for an edit. The field list merges
 * names set from outside with the fields the layout already uses.
 */
#include "ElementProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kit::report {

namespace {

QDoubleSpinBox *spin(const QString &name, double min, double max, double step,
                     const QString &suffix)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(name);
    s->setRange(min, max);
    // All spin boxes show two decimals; acceleration speeds the step up while an arrow is held.
    s->setDecimals(2);
    s->setSingleStep(step);
    s->setSuffix(suffix);
    s->setAccelerated(true);
    return s;
}

QCheckBox *check(const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
}

QComboBox *combo(const QString &name, bool editable)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(editable);
    // With NoInsert, typed text is taken as the value without being added to the list.
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    // Long font and column names must not widen the panel.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}

// A closed list of values, each shown by its name.
QComboBox *choice(const QString &name, const QList<std::pair<QString, int>> &values)
{
    QComboBox *c = combo(name, false);
    // Each item's data holds the enumeration's integer, so showData and the edit handlers match by
    // value and not by position.
    for (const auto &[text, value] : values)
        c->addItem(text, value);
    return c;
}

QLineEdit *edit(const QString &name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

// A row of a form: one widget, or several side by side.
struct FormRow {
    QFormLayout *form;
    QString caption;
    QList<QWidget *> widgets;
};

void addRow(const FormRow &row)
{
    // A single widget goes straight into the row; several go into a horizontal line with a
    // trailing stretch, which keeps them to the left.
    if (row.widgets.size() == 1) {
        row.form->addRow(row.caption, row.widgets.front());
        return;
    }
    auto *line = new QHBoxLayout;
    for (QWidget *w : row.widgets)
        line->addWidget(w);
    line->addStretch();
    row.form->addRow(row.caption, line);
}

// The panel follows the model without echoing its own updates back as edits.
void display(QLineEdit *w, const QString &text)
{
    // Setting the text only on a difference leaves a widget that is being typed in untouched, its
    // cursor included.
    if (w->text() != text) {
        // The blocker stops the change signal, so connectEdits never sends a displayed value back
        // to the model.
        const QSignalBlocker block(w);
        w->setText(text);
    }
}

void showText(QComboBox *w, const QString &text)
{
    if (w->currentText() != text) {
        const QSignalBlocker block(w);
        w->setCurrentText(text);
    }
}

void showData(QComboBox *w, int value)
{
    // findData gives -1 for a value not listed, and setting index -1 leaves no item selected.
    const int index = w->findData(value);
    if (w->currentIndex() != index) {
        const QSignalBlocker block(w);
        w->setCurrentIndex(index);
    }
}

void display(QDoubleSpinBox *w, double value)
{
    // The values are compared exactly, so any difference is written into the spin box.
    if (w->value() != value) {
        const QSignalBlocker block(w);
        w->setValue(value);
    }
}

void display(QCheckBox *w, bool checked)
{
    if (w->isChecked() != checked) {
        const QSignalBlocker block(w);
        w->setChecked(checked);
    }
}

bool isText(ElementKind kind)
{
    return kind == ElementKind::Label || kind == ElementKind::Field || kind == ElementKind::System;
}

int horizontalIndex(Qt::Alignment alignment)
{
    // Maps an alignment to FAlign's rows Left, Centre and Right. AlignRight | AlignVCenter gives
    // 2, and one with neither the centre nor the right flag gives 0.
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    return 0;
}

} // namespace

ElementProperties::ElementProperties(ReportDesignerModel &model, QWidget *parent)
    : QWidget(parent), FModel(model)
{
    // build runs before connectEdits because the connections need the widgets.
    build();
    connectEdits();
    // Selection and content changes rewrite the shown values; structure changes refill the field
    // list, which refreshes as well.
    connect(&FModel, &ReportDesignerModel::selectionChanged, this, &ElementProperties::refresh);
    connect(&FModel, &ReportDesignerModel::changed, this, &ElementProperties::refresh);
    connect(&FModel, &ReportDesignerModel::structureChanged, this,
            &ElementProperties::fillFieldList);
    fillFieldList();
    refresh();
}

void ElementProperties::build()
{
    FElementBox = new QGroupBox(tr("Element"));
    auto *form = new QFormLayout(FElementBox);
    FBandBox = new QGroupBox(tr("Band"));
    auto *bandForm = new QFormLayout(FBandBox);
    const QString mm = tr(" mm");

    QList<std::pair<QString, int>> kinds;
    // The kinds are listed under the model's names, in this order.
    for (ElementKind kind : {ElementKind::Label, ElementKind::Field, ElementKind::System,
                             ElementKind::Line, ElementKind::Rectangle})
        kinds.append({ReportDesignerModel::kindName(kind), int(kind)});

    FName = edit(QStringLiteral("propName"));
    FKind = choice(QStringLiteral("propKind"), kinds);
    FText = edit(QStringLiteral("propText"));
    FField = combo(QStringLiteral("propField"), true);
    FAggregate = choice(QStringLiteral("propAggregate"), {{tr("None"), int(Aggregate::None)},
                                                          {tr("Sum"), int(Aggregate::Sum)},
                                                          {tr("Count"), int(Aggregate::Count)}});
    FSystem = choice(QStringLiteral("propSystem"),
                     {{tr("Date"), int(SystemValue::Date)},
                      {tr("Time"), int(SystemValue::Time)},
                      {tr("Date and time"), int(SystemValue::DateTime)},
                      {tr("Page number"), int(SystemValue::PageNumber)},
                      {tr("Page count"), int(SystemValue::PageCount)},
                      {tr("Page of pages"), int(SystemValue::PageOfPages)}});
    FFormat = combo(QStringLiteral("propFormat"), true);
    FFontFamily = combo(QStringLiteral("propFontFamily"), true);
    // Font sizes run from 1 to 200 pt.
    FFontSize = spin(QStringLiteral("propFontSize"), 1, 200, 1, tr(" pt"));
    FBold = check(QStringLiteral("propBold"), tr("Bold"));
    FItalic = check(QStringLiteral("propItalic"), tr("Italic"));
    FUnderline = check(QStringLiteral("propUnderline"), tr("Underline"));
    FAlign = choice(QStringLiteral("propAlign"), {{tr("Left"), int(Qt::AlignLeft)},
                                                  {tr("Centre"), int(Qt::AlignHCenter)},
                                                  {tr("Right"), int(Qt::AlignRight)}});
    FWordWrap = check(QStringLiteral("propWordWrap"), tr("Word wrap"));
    FStretch = check(QStringLiteral("propStretch"), tr("Stretch"));
    FPenWidth = spin(QStringLiteral("propPenWidth"), 0, 10, 0.1, mm);
    // Positions may be negative, left of the margin or above the band; sizes start at zero.
    FX = spin(QStringLiteral("propX"), -1000, 1000, 1, mm);
    FY = spin(QStringLiteral("propY"), -1000, 1000, 1, mm);
    FWidth = spin(QStringLiteral("propWidth"), 0, 1000, 1, mm);
    FHeight = spin(QStringLiteral("propHeight"), 0, 1000, 1, mm);
    FBandKind = new QLabel;
    FBandHeight = spin(QStringLiteral("propBandHeight"), 0, 1000, 1, mm);
    FKeepTogether = check(QStringLiteral("propKeepTogether"), tr("Keep together"));
    FRepeatOnNewPage = check(QStringLiteral("propRepeatOnNewPage"), tr("Repeat on new page"));

    // clang-format off
    const std::pair<QWidget *, QString> toolTips[] = {
        {FText,            tr("A label's text. For a field or a system value, \"%1\" stands for the "
                              "value; leave it empty to show the value alone.")},
        {FAggregate,       tr("In a group footer or summary: the total of the field over "
                              "the rows of the group or report.")},
        {FFormat,          tr("Numbers: a pattern such as ,0.00; dates: a pattern such as "
                              "dd/MM/yyyy, or shortdate.")},
        {FFontFamily,      tr("Empty: the standard font.")},
        {FStretch,         tr("The element and its band grow downwards to fit the text.")},
        {FKeepTogether,    tr("A group header is never the last thing on a page.")},
        {FRepeatOnNewPage, tr("The group header is printed again at the top of each page while its "
                              "group goes on.")},
    };

    // Rows are added in this order, the element rows into the Element box and the band rows into
    // the Band box; an empty caption puts its widgets on a line of their own.
    const FormRow rows[] = {
        {form,      tr("Name"),        {FName}},
        {form,      tr("Kind"),        {FKind}},
        {form,      tr("Text"),        {FText}},
        {form,      tr("Field"),       {FField}},
        {form,      tr("Total"),       {FAggregate}},
        {form,      tr("Value"),       {FSystem}},
        {form,      tr("Format"),      {FFormat}},
        {form,      tr("Font"),        {FFontFamily}},
        {form,      tr("Size"),        {FFontSize}},
        {form,      QString(),         {FBold, FItalic, FUnderline}},
        {form,      tr("Alignment"),   {FAlign}},
        {form,      QString(),         {FWordWrap, FStretch}},
        {form,      tr("Line width"),  {FPenWidth}},
        {form,      tr("Left"),        {FX}},
        {form,      tr("Top"),         {FY}},
        {form,      tr("Width"),       {FWidth}},
        {form,      tr("Height"),      {FHeight}},
        {bandForm,  tr("Band"),        {FBandKind}},
        {bandForm,  tr("Height"),      {FBandHeight}},
        {bandForm,  QString(),         {FKeepTogether}},
        {bandForm,  QString(),         {FRepeatOnNewPage}},
    };
    // clang-format on

    FName->setReadOnly(true);
    // The band kind label is made directly instead of through the helpers, so it is named here.
    FBandKind->setObjectName(QStringLiteral("propBandKind"));
    // The first preset is empty, so the list also offers no format at all.
    FFormat->addItems({QString(), QStringLiteral(",0.00"), QStringLiteral("0.00"),
                       QStringLiteral("0"), QStringLiteral("shortdate"),
                       QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy hh:mm")});
    // A pattern is typed exactly; completing "0.0" to a preset would change it.
    FFormat->setCompleter(nullptr);
    // The empty first family is the tooltip's "standard font" choice.
    FFontFamily->addItem(QString());
    FFontFamily->addItems(QFontDatabase::families());
    for (const auto &[widget, tip] : toolTips)
        widget->setToolTip(tip);
    for (const FormRow &row : rows)
        addRow(row);

    // The two boxes are stacked in a margin-free column, and the stretch keeps them at the top.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(FElementBox);
    column->addWidget(FBandBox);
    column->addStretch();
}

void ElementProperties::editElement(const QString &property,
                                    const std::function<void(Element &)> &edit)
{
    const Element *e = FModel.selectedElement();
    // With no element selected, the change is dropped.
    if (!e)
        return;
    // The merge key joins the property and the element's name, such as "size:Label1", so edits of
    // one property on one element share a key.
    FModel.editElement(edit, property + QLatin1Char(':') + e->name);
}

void ElementProperties::connectEdits()
{
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] {
        // Each handler reads the widget's value when the signal fires and passes the model a
        // lambda that sets one property.
        const auto kind = ElementKind(FKind->currentData().toInt());
        editElement(QStringLiteral("kind"), [kind](Element &e) { e.kind = kind; });
    });
    connect(FText, &QLineEdit::textChanged, this, [this](const QString &text) {
        editElement(QStringLiteral("text"), [&text](Element &e) { e.text = text; });
    });
    connect(FField, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // Field names and font families are trimmed; label text and formats are kept as typed.
        editElement(QStringLiteral("field"), [&text](Element &e) { e.field = text.trimmed(); });
    });
    connect(FAggregate, &QComboBox::currentIndexChanged, this, [this] {
        const auto aggregate = Aggregate(FAggregate->currentData().toInt());
        editElement(QStringLiteral("aggregate"),
                    [aggregate](Element &e) { e.aggregate = aggregate; });
    });
    connect(FSystem, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = SystemValue(FSystem->currentData().toInt());
        editElement(QStringLiteral("system"), [value](Element &e) { e.system = value; });
    });
    connect(FFormat, &QComboBox::editTextChanged, this, [this](const QString &text) {
        editElement(QStringLiteral("format"), [&text](Element &e) { e.format = text; });
    });
    connect(FFontFamily, &QComboBox::editTextChanged, this, [this](const QString &text) {
        editElement(QStringLiteral("family"),
                    [&text](Element &e) { e.font.family = text.trimmed(); });
    });
    connect(FFontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        editElement(QStringLiteral("size"), [size](Element &e) { e.font.pointSize = size; });
    });
    connect(FBold, &QCheckBox::toggled, this, [this](bool on) {
        editElement(QStringLiteral("bold"), [on](Element &e) { e.font.bold = on; });
    });
    connect(FItalic, &QCheckBox::toggled, this, [this](bool on) {
        editElement(QStringLiteral("italic"), [on](Element &e) { e.font.italic = on; });
    });
    connect(FUnderline, &QCheckBox::toggled, this, [this](bool on) {
        editElement(QStringLiteral("underline"), [on](Element &e) { e.font.underline = on; });
    });
    connect(FAlign, &QComboBox::currentIndexChanged, this, [this] {
        const auto horizontal = Qt::Alignment::fromInt(FAlign->currentData().toInt());
        editElement(QStringLiteral("align"), [horizontal](Element &e) {
            // Only the horizontal bits are replaced, so AlignLeft | AlignVCenter set to Centre
            // becomes AlignHCenter | AlignVCenter.
            e.alignment = (e.alignment & ~Qt::Alignment(Qt::AlignHorizontal_Mask)) | horizontal;
        });
    });
    connect(FWordWrap, &QCheckBox::toggled, this, [this](bool on) {
        editElement(QStringLiteral("wrap"), [on](Element &e) { e.wordWrap = on; });
    });
    connect(FStretch, &QCheckBox::toggled, this, [this](bool on) {
        editElement(QStringLiteral("stretch"), [on](Element &e) { e.stretch = on; });
    });
    connect(FPenWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        editElement(QStringLiteral("pen"), [width](Element &e) { e.penWidth = width; });
    });
    connect(FX, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editElement(QStringLiteral("x"), [v](Element &e) { e.rect.moveLeft(v); });
    });
    connect(FY, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editElement(QStringLiteral("y"), [v](Element &e) { e.rect.moveTop(v); });
    });
    connect(FWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editElement(QStringLiteral("width"), [v](Element &e) { e.rect.setWidth(v); });
    });
    connect(FHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editElement(QStringLiteral("height"), [v](Element &e) { e.rect.setHeight(v); });
    });

    connect(FBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // The band height uses one fixed merge key, whichever band is selected.
        FModel.editBand([v](Band &b) { b.height = v; }, QStringLiteral("band-height"));
    });
    // The keep-together and repeat edits pass no merge key.
    connect(FKeepTogether, &QCheckBox::toggled, this,
            [this](bool on) { FModel.editBand([on](Band &b) { b.keepTogether = on; }); });
    connect(FRepeatOnNewPage, &QCheckBox::toggled, this,
            [this](bool on) { FModel.editBand([on](Band &b) { b.repeatOnNewPage = on; }); });
}

void ElementProperties::setFieldNames(const QStringList &names)
{
    // Names from outside are stored, and the list is rebuilt with them.
    FFieldNames = names;
    fillFieldList();
}

void ElementProperties::fillFieldList()
{
    QStringList items = FFieldNames;
    // A field the layout uses is added unless it is already listed under any letter case, so it
    // can still be picked.
    for (const QString &field : FModel.fieldsInUse())
        if (!items.contains(field, Qt::CaseInsensitive))
            items << field;
    // Blocked while clearing and refilling, which would otherwise send the changing text to the
    // element as edits.
    const QSignalBlocker block(FField);
    const QString current = FField->currentText();
    FField->clear();
    FField->addItems(items);
    // Puts back the text that was shown before the refill.
    FField->setCurrentText(current);
    // The refresh then shows the selected element's own field again.
    refresh();
}

void ElementProperties::focusText()
{
    // The text editor takes focus only when it is enabled, which is the case only for labels,
    // fields and system values.
    if (FText->isEnabled()) {
        FText->setFocus(Qt::OtherFocusReason);
        FText->selectAll();
    }
}

void ElementProperties::refresh()
{
    refreshElement(FModel.selectedElement());
    refreshBand(FModel.selectedBand());
}

void ElementProperties::refreshElement(const Element *e)
{
    FElementBox->setEnabled(e != nullptr);
    // With no element, a default Element supplies the values, so every widget shows something
    // consistent while the box is disabled.
    const Element none;
    const Element &shown = e ? *e : none;
    // The name is blanked instead of showing a default one.
    display(FName, e ? shown.name : QString());
    showData(FKind, int(shown.kind));
    display(FText, shown.text);
    showText(FField, shown.field);
    showData(FAggregate, int(shown.aggregate));
    showData(FSystem, int(shown.system));
    showText(FFormat, shown.format);
    showText(FFontFamily, shown.font.family);
    display(FFontSize, shown.font.pointSize);
    display(FBold, shown.font.bold);
    display(FItalic, shown.font.italic);
    display(FUnderline, shown.font.underline);
    {
        // The alignment is set by index, not by data, because it may carry vertical bits that no
        // item's data matches.
        const QSignalBlocker block(FAlign);
        FAlign->setCurrentIndex(horizontalIndex(shown.alignment));
    }
    display(FWordWrap, shown.wordWrap);
    display(FStretch, shown.stretch);
    display(FPenWidth, shown.penWidth);
    display(FX, shown.rect.x());
    display(FY, shown.rect.y());
    display(FWidth, shown.rect.width());
    display(FHeight, shown.rect.height());

    // Text widgets serve labels, fields and system values. Field and total serve fields only, the
    // value serves system values, format serves both, and line width serves only lines and
    // rectangles.
    const bool text = isText(shown.kind);
    FText->setEnabled(text);
    FField->setEnabled(shown.kind == ElementKind::Field);
    FAggregate->setEnabled(shown.kind == ElementKind::Field);
    FSystem->setEnabled(shown.kind == ElementKind::System);
    FFormat->setEnabled(shown.kind == ElementKind::Field || shown.kind == ElementKind::System);
    for (QWidget *w : std::initializer_list<QWidget *>{FFontFamily, FFontSize, FBold, FItalic,
                                                       FUnderline, FAlign, FWordWrap, FStretch})
        w->setEnabled(text);
    FPenWidth->setEnabled(!text);
}

void ElementProperties::refreshBand(const Band *b)
{
    FBandBox->setEnabled(b != nullptr);
    FBandKind->setText(b ? ReportDesignerModel::bandTitle(*b) : QString());
    // With no band, the height shows 0 and both boxes are unchecked.
    display(FBandHeight, b ? b->height : 0);
    display(FKeepTogether, b && b->keepTogether);
    display(FRepeatOnNewPage, b && b->repeatOnNewPage);
    // Keep together and repeat on new page are offered only for group header bands.
    const bool header = b && b->kind == BandKind::GroupHeader;
    FKeepTogether->setEnabled(header);
    FRepeatOnNewPage->setEnabled(header);
}

} // namespace kit::report
