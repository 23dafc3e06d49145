/*
 * Keeps editing fields coloured by their state through dynamic widget properties: setReadOnlyLook
 * and markRequiredField set a read-only flag or a required mark and then call showFieldLook, which
 * rewrites the palette's Base and Text colours. Before its first change, showFieldLook stores the
 * field's own palette in a property, and it puts that palette back once neither state applies.
 * installFieldLook adds one application-wide event filter that reapplies the look when a field is
 * polished, changes its read-only setting or sees the application palette change. A required mark
 * also gets a named child object, the watch, whose signal connections clear the mark once the
 * field has content; deleting the watch removes those connections.
 */
#include "FieldLook.h"

#include "Colours.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTextEdit>

namespace kit {

namespace {

// Names of the dynamic properties kept on each field: the read-only flag, the required mark, the
// object name used to find the watch child, and the palette the field had before the look changed
// it.
const char *const ReadOnly = "readOnly";
const char *const Required = "invalid";
const char *const RequiredWatch = "requiredMarkWatch";
const char *const OwnPalette = "ownPalette";

// The line edit inside a combo box or a date editor takes the look of what holds it.
bool isInnerEditor(const QWidget *widget)
{
    // A spin box parent includes date editors, which derive from QAbstractSpinBox, so only the
    // outer control gets the look and its inner line edit is skipped.
    const QWidget *parent = widget->parentWidget();
    return parent && (qobject_cast<const QComboBox *>(parent) ||
                      qobject_cast<const QAbstractSpinBox *>(parent));
}

bool isEditingField(const QWidget *widget)
{
    if (qobject_cast<const QTextBrowser *>(widget))
        return false; // a page to read, not a field
    if (qobject_cast<const QLineEdit *>(widget))
        return !isInnerEditor(widget);
    // A combo box counts only once setReadOnlyLook has given it the property, whether true or
    // false, because a plain combo has no read-only setting; spin boxes, date editors and text
    // edits always count.
    return qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QTextEdit *>(widget) ||
           (qobject_cast<const QComboBox *>(widget) && widget->property(ReadOnly).isValid());
}

// The palette the field would have by itself: its parent's, or the application's.
QPalette inherited(const QWidget *field)
{
    // A window has no parent palette to follow, so it uses the application's palette for its
    // widget class.
    return field->parentWidget() && !field->isWindow() ? field->parentWidget()->palette()
                                                       : QApplication::palette(field);
}

class FieldLookFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Only watches events and always returns false, so every event still reaches its widget;
    // Polish covers a field's first showing, and ReadOnlyChange covers a change of its own
    // read-only setting.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::ReadOnlyChange:
        case QEvent::ApplicationPaletteChange:
            if (watched->isWidgetType()) {
                auto *widget = static_cast<QWidget *>(watched);
                if (isEditingField(widget))
                    showFieldLook(widget);
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool isReadOnlyField(const QWidget *field)
{
    // Reads only the dynamic property; a field that never had it set reads as false.
    return field->property(ReadOnly).toBool();
}

void setReadOnlyLook(QWidget *control, bool readOnly)
{
    control->setProperty(ReadOnly, readOnly);
    showFieldLook(control);
}

void showFieldLook(QWidget *field)
{
    const bool marked = isMarkedRequired(field);
    const bool readOnly = isReadOnlyField(field);
    // The field's own colours (a screen may have chosen some) are kept aside while the
    // look changes them, and come back with the usual look.
    const QVariant own = field->property(OwnPalette);
    // With neither state, the stored own palette comes back and the store is emptied, so a later
    // look starts from whatever palette the field has at that time.
    if (!marked && !readOnly) {
        if (own.isValid()) {
            field->setProperty(OwnPalette, QVariant());
            field->setPalette(own.value<QPalette>());
        }
        return;
    }
    // The look is built from the stored own palette rather than the current one, so switching from
    // read-only to required never starts from colours the look already changed; the palette is
    // stored only once.
    QPalette look = own.isValid() ? own.value<QPalette>() : field->palette();
    if (!own.isValid())
        field->setProperty(OwnPalette, QVariant::fromValue(look));
    // Required takes precedence: a field that is both read-only and marked shows yellow.
    if (marked) {
        const QColor yellow = requiredFieldColour();
        look.setColor(QPalette::Base, yellow);
        look.setColor(QPalette::Text, textOn(yellow));
    } else {
        // The read-only face copies the button colours of the inherited palette, not the field's
        // own, so every read-only field gets the same face whatever colours a screen gave it.
        const QPalette standard = inherited(field);
        look.setColor(QPalette::Base, standard.color(QPalette::Button));
        look.setColor(QPalette::Text, standard.color(QPalette::ButtonText));
    }
    field->setPalette(look);
}

bool isMarkedRequired(const QWidget *field)
{
    return field->property(Required).toBool();
}

void markRequiredField(QWidget *field, bool marked)
{
    field->setProperty(Required, marked);
    showFieldLook(field);
    // Any earlier watch is deleted first, so marking a field twice never stacks connections;
    // deleting the watch also removes every connection it is the context of.
    delete field->findChild<QObject *>(QLatin1String(RequiredWatch), Qt::FindDirectChildrenOnly);
    if (!marked)
        return;
    // The watch goes with the mark, and with it its connections.
    auto *watch = new QObject(field);
    watch->setObjectName(QLatin1String(RequiredWatch));
    // Called by each connection below; filling the field unmarks it, and that deletes the watch
    // and with it the connection.
    const auto filledIn = [field](bool filled) {
        if (filled)
            markRequiredField(field, false);
    };
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        QObject::connect(edit, &QLineEdit::textChanged, watch,
                         [filledIn](const QString &text) { filledIn(!text.isEmpty()); });
    } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        QObject::connect(combo, &QComboBox::currentTextChanged, watch,
                         [filledIn](const QString &text) { filledIn(!text.isEmpty()); });
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(field)) {
        // A date editor's earliest date stands for no date.
        QObject::connect(
            date, &QDateTimeEdit::dateTimeChanged, watch,
            [filledIn, date](const QDateTime &when) { filledIn(when != date->minimumDateTime()); });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
        QObject::connect(memo, &QPlainTextEdit::textChanged, watch,
                         [filledIn, memo] { filledIn(!memo->toPlainText().isEmpty()); });
    } else if (auto *text = qobject_cast<QTextEdit *>(field)) {
        QObject::connect(text, &QTextEdit::textChanged, watch,
                         [filledIn, text] { filledIn(!text->toPlainText().isEmpty()); });
    } else if (auto *view = qobject_cast<QAbstractItemView *>(field); view && view->model()) {
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, watch,
                         [filledIn] { filledIn(true); });
    }
}

void installFieldLook()
{
    // QPointer becomes null if the filter is destroyed along with qApp, so a later application
    // object can install it again; with no application object nothing is installed.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    // Parented to qApp, which owns it and deletes it.
    installed = new FieldLookFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kit
