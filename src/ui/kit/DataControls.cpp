/*
 * Binds Qt editing widgets to one field of a data source's data set. Each control owns a
 * TFieldDataLink: the link's changed signal makes the control show the field afresh, and the
 * control's edit signal writes back through the link's write. While write runs, the link's writing
 * flag makes showField return early, so a control never overwrites what the user is typing.
 * Controls whose widgets also signal on programmatic changes keep an FShowing flag, so that
 * showing a value writes nothing. Every showField first calls followRights, which locks the
 * control read-only while the data source refuses writes.
 */
#include "DataControls.h"

#include "FieldLook.h"
#include "ListFillers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace kit {

namespace {

// Restores a flag on every way out, exceptions included.
class FlagScope {
public:
    // Sets the flag to true on entry; the destructor sets it to false, not back to whatever it
    // held before.
    explicit FlagScope(bool &flag) : FFlag(flag) { FFlag = true; }
    ~FlagScope() { FFlag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &FFlag;
};

// An invalid variant, for NULL or for no current row, reads as an empty string, so such a field
// shows as an empty control.
QString textOf(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

} // namespace

QRegularExpression amountInputPattern(const FormatLocale &locale, int decimals)
{
    // The point goes last in the class: "[." would open a collating element.
    const QString point = QRegularExpression::escape(QString(locale.decimalPoint));
    // The fraction group takes either the locale's point or a full stop, followed by up to
    // decimals digits. With 2 decimals and a comma point, "-12,5" and "12.50" pass but a third
    // decimal does not. With 0 decimals the group is left out, so no point can be typed. The
    // integer part is capped at 15 digits.
    const QString fraction =
        decimals > 0 ? QStringLiteral("(?:[%1\\.]\\d{0,%2})?").arg(point).arg(decimals) : QString();
    return QRegularExpression(QStringLiteral("-?\\d{0,15}") + fraction);
}

QString shortDateFormat()
{
    // For example, "dd/MM/yy" becomes "dd/MM/yyyy". A format that already has "yyyy" is left
    // alone, and one with no year letters stays unchanged.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

// A stored moment reads as the date editors show dates, with the time of day when it
// has one, rather than as a machine's timestamp with milliseconds.
QString dateTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    const QString date = QLocale().toString(when.date(), shortDateFormat());
    // Only exact midnight, with zero seconds and milliseconds, drops the time. The time shown has
    // no seconds, so 09:30:45 reads "09:30".
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + QLocale().toString(when.time(), QStringLiteral("HH:mm"));
}

// ---------------------------------------------------------------------------

TFieldDataLink::TFieldDataLink(QObject *parent) : QObject(parent) {}

void TFieldDataLink::setDataSource(TDataSource *source)
{
    // The old connections are dropped first, so a link never keeps announcing changes from a
    // previous source.
    for (auto &c : FConnections)
        disconnect(c);
    FSource = source;
    if (source) {
        FConnections[0] =
            connect(source, &TDataSource::stateChanged, this, &TFieldDataLink::announce);
        FConnections[1] =
            connect(source, &TDataSource::dataChanged, this, &TFieldDataLink::announce);
        FConnections[2] =
            connect(source, &TDataSource::currentChanged, this, &TFieldDataLink::announce);
        FConnections[3] =
            connect(source, &TDataSource::writableChanged, this, &TFieldDataLink::announce);
    }
    // This is announced for a null source too, so the control shows the cleared field at once.
    announce();
}

void TFieldDataLink::setDataField(const QString &field)
{
    FField = field;
    // Renaming the field shows the control afresh; an empty name unbinds it, since fieldIndex then
    // returns -1.
    announce();
}

void TFieldDataLink::announce()
{
    emit changed();
}

TData *TFieldDataLink::dataSet() const
{
    return FSource ? FSource->DataSet() : nullptr;
}

int TFieldDataLink::fieldIndex() const
{
    TData *data = dataSet();
    if (!data || !data->Active() || FField.isEmpty())
        return -1;
    return data->FieldIndex(FField);
}

QVariant TFieldDataLink::value() const
{
    const int field = fieldIndex();
    // CurrentValue is reached only with a valid index, which implies an open data set.
    return field < 0 ? QVariant() : dataSet()->CurrentValue(field);
}

int TFieldDataLink::fieldSize() const
{
    const int field = fieldIndex();
    return field < 0 ? 0 : dataSet()->FieldSize(field);
}

bool TFieldDataLink::writable() const
{
    // An unbound link counts as writable, so followRights leaves an unbound control with its own
    // read-only setting. write still refuses, because fieldIndex is then -1.
    return !FSource || FSource->CanWrite();
}

bool TFieldDataLink::write(const QVariant &value)
{
    const int field = fieldIndex();
    if (field < 0 || !writable())
        return false;
    TData *data = dataSet();
    // Keeps writing() true through Edit and SetCurrentValue. The changed signals these set off
    // reach the control's showField, which then returns early instead of resetting the text and
    // cursor the user is working in.
    FlagScope scope(FWriting);
    // Only a browsing data set is put into edit state; one already in Edit or Insert takes the
    // value directly.
    if (data->GetState() == TData::State::Browse)
        data->Edit();
    data->SetCurrentValue(field, value);
    return true;
}

// ---------------------------------------------------------------------------

TOneLineValidator::TOneLineValidator(QObject *parent) : QValidator(parent) {}

QString TOneLineValidator::oneLine(QString text)
{
    // Other_Control covers tab, carriage return and line feed. Each is replaced in place, so the
    // text keeps its length.
    for (QChar &c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return text;
}

QValidator::State TOneLineValidator::validate(QString &input, int &) const
{
    // The line edit takes the text as changed here; one character for one keeps the
    // cursor where it was.
    input = oneLine(input);
    // Input is never rejected or marked intermediate; it is only rewritten.
    return Acceptable;
}

void keepToOneLine(QLineEdit *edit)
{
    // The validator is parented to the edit and goes with it; it replaces any validator the edit
    // had.
    edit->setValidator(new TOneLineValidator(edit));
}

// ---------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent) : TDataAware(parent)
{
    keepToOneLine(this);
    connect(FLink, &TFieldDataLink::changed, this, &TDBEdit::showField);
    // textEdited fires only for the user's own edits, not for setText, so showing the field never
    // writes it back.
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::userEdited);
}

void TDBEdit::showField()
{
    // This runs before the writing check, so the rights are followed even while the control is
    // writing.
    FLink->followRights(this);
    if (FLink->writing())
        return;
    const int size = FLink->fieldSize();
    // A field with no size limit gets QLineEdit's default maximum of 32767 characters.
    setMaxLength(size > 0 ? size : 32767);
    const QVariant value = FLink->value();
    const QString text =
        value.typeId() == QMetaType::QDateTime ? dateTimeText(value.toDateTime()) : textOf(value);
    // The text is replaced only when it differs, so an unchanged field keeps its cursor and
    // selection.
    if (text != this->text())
        setText(text);
}

void TDBEdit::userEdited(const QString &text)
{
    // Emptying the edit stores NULL; a refused write puts the stored value back into the edit.
    if (!FLink->write(text.isEmpty() ? QVariant() : QVariant(text)))
        showField();
}

void TDBEdit::changeEvent(QEvent *event)
{
    // Read-only changes, including those followRights makes, go to showFieldLook before the base
    // handling.
    if (event->type() == QEvent::ReadOnlyChange)
        showFieldLook(this);
    QLineEdit::changeEvent(event);
}

// ---------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget *parent) : TDataAware(parent)
{
    connect(FLink, &TFieldDataLink::changed, this, &TDBMemo::showField);
    // textChanged fires for setPlainText too; the FShowing guard in userEdited keeps shown text
    // from being written back.
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::userEdited);
}

void TDBMemo::showField()
{
    FLink->followRights(this);
    if (FLink->writing())
        return;
    const QString text = textOf(FLink->value());
    if (text != toPlainText()) {
        FlagScope scope(FShowing);
        setPlainText(text);
    }
}

void TDBMemo::userEdited()
{
    if (FShowing)
        return;
    const int size = FLink->fieldSize();
    QString text = toPlainText();
    if (size > 0 && text.size() > size) {
        // What went over the limit is what was just typed or pasted, before the cursor.
        QTextCursor cursor = textCursor();
        // For example, with a limit of 10 and 13 characters after a paste, with the cursor after
        // the pasted text, the three characters left of the cursor are selected and removed.
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(text.size()) - size);
        {
            // Removing the text emits textChanged again, and FShowing makes that nested call
            // return at once.
            FlagScope scope(FShowing);
            cursor.removeSelectedText();
        }
        text = toPlainText();
    }
    if (!FLink->write(text.isEmpty() ? QVariant() : QVariant(text)))
        showField();
}

void TDBMemo::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange)
        showFieldLook(this);
    QPlainTextEdit::changeEvent(event);
}

// ---------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget *parent) : TDataAware(parent)
{
    // The earliest date stands for NULL and shows as an empty editor.
    setMinimumDate(QDate(1900, 1, 1));
    // The special value text shows in place of the minimum date, so NULL reads as a blank editor.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDisplayFormat(shortDateFormat());
    {
        FlagScope scope(FShowing);
        // Set under FShowing, so the initial empty date writes nothing to the field.
        setDate(minimumDate());
    }
    connect(FLink, &TFieldDataLink::changed, this, &TDBDateEdit::showField);
    // dateChanged fires for programmatic setDate too; userChanged returns while FShowing is set.
    connect(this, &QDateEdit::dateChanged, this, &TDBDateEdit::userChanged);
}

void TDBDateEdit::showField()
{
    FLink->followRights(this);
    if (FLink->writing())
        return;
    const QVariant value = FLink->value();
    const QDate date = value.isValid() ? value.toDateTime().date() : QDate();
    FlagScope scope(FShowing);
    // A missing date, or one on or before the minimum, shows as empty, so a stored minimum date
    // also reads as NULL.
    setDate(date.isValid() && date > minimumDate() ? date : minimumDate());
}

void TDBDateEdit::userChanged(QDate date)
{
    if (FShowing)
        return;
    if (date == minimumDate()) {
        if (!FLink->write(QVariant()))
            showField();
        return;
    }
    const QVariant old = FLink->value();
    // A field holding 14:30 keeps 14:30 on the new day. A NULL field gets midnight, which
    // dateTimeText then shows without a time.
    const QTime time = old.isValid() ? old.toDateTime().time() : QTime(0, 0);
    if (!FLink->write(QDateTime(date, time)))
        showField();
}

// This is not under FShowing, so today's date goes through userChanged and is written to the
// field.
void TDBDateEdit::startFromToday()
{
    // The date being entered is most often today's.
    setDate(QDate::currentDate());
}

void TDBDateEdit::keyPressEvent(QKeyEvent *event)
{
    // An empty editor has no day, month or year for Tab to step through, and the date
    // editor would keep the focus: Tab goes on to the next field.
    if (isNull() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Calls QWidget's focusNextPrevChild directly, passing over QDateEdit's own, which would
        // step between date sections. Shift+Tab and Backtab move backwards.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    // A read-only editor passes every key other than Tab straight to the base editor.
    if (!isReadOnly()) {
        const int key = event->key();
        if (isNull()) {
            const bool step = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                              key == Qt::Key_PageDown;
            const bool digit = !event->text().isEmpty() && event->text().front().isDigit();
            if (step) {
                // On an empty editor a step key only fills in today and is consumed, so the date
                // never steps from the minimum.
                startFromToday();
                event->accept();
                return;
            }
            // A digit fills in today and then goes on to the base editor, which types it into the
            // current section.
            if (digit)
                startFromToday();
        } else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) &&
                   lineEdit()->selectedText() == lineEdit()->text()) {
            // Deleting the whole selected text empties the editor, and userChanged then writes
            // NULL.
            setDate(minimumDate());
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void TDBDateEdit::mousePressEvent(QMouseEvent *event)
{
    if (!isReadOnly() && isNull() && event->button() == Qt::LeftButton) {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        // Hit-tests the click against the combo-box arrow, the calendar popup button. Today is set
        // before the base handler opens the popup, so the calendar opens on today rather than on
        // the minimum date.
        if (style()->hitTestComplexControl(QStyle::CC_ComboBox, &option,
                                           event->position().toPoint(),
                                           this) == QStyle::SC_ComboBoxArrow)
            startFromToday();
    }
    QDateEdit::mousePressEvent(event);
}

void TDBDateEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange)
        showFieldLook(this);
    QDateEdit::changeEvent(event);
}

// ---------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget *parent) : TDataAware(parent)
{
    connect(FLink, &TFieldDataLink::changed, this, &TDBCheckBox::showField);
    // setChecked in showField does not emit clicked, so showing the field never writes.
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::userClicked);
}

void TDBCheckBox::setValueChecked(const QString &value)
{
    FChecked = value;
    // The box is shown again at once; setValueUnchecked does not do this, since the unchecked
    // value matters only when written.
    showField();
}

void TDBCheckBox::showField()
{
    FLink->followRights(this);
    if (FLink->writing())
        return;
    // Only the exact checked value ticks the box; NULL and anything else do not.
    setChecked(textOf(FLink->value()) == FChecked);
}

void TDBCheckBox::nextCheckState()
{
    // A read-only box never toggles, though clicked is still emitted and userClicked ignores it.
    // Rights locks reach FReadOnly too, because followRights calls this class's setReadOnly.
    if (!FReadOnly)
        QCheckBox::nextCheckState();
}

void TDBCheckBox::userClicked(bool checked)
{
    if (FReadOnly)
        return;
    if (!FLink->write(checked ? FChecked : FUnchecked))
        showField();
}

// ---------------------------------------------------------------------------

TDBLookupCombo::TDBLookupCombo(QWidget *parent) : TDataAware(parent)
{
    connect(FLink, &TFieldDataLink::changed, this, &TDBLookupCombo::showField);
    connect(this, &TLookupCombo::keyChosen, this, &TDBLookupCombo::userChose);
    // A refilled list shows the field's row again.
    connect(lookupModel(), &QAbstractItemModel::modelReset, this, &TDBLookupCombo::showField);
}

void TDBLookupCombo::setLookupList(const TPList &list, const QStringList &captions)
{
    FillComboGrid(this, list, captions);
}

void TDBLookupCombo::setReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    lineEdit()->setReadOnly(readOnly);
    // Its line edit takes the combo's look.
    setReadOnlyLook(this, readOnly);
}

void TDBLookupCombo::showPopup()
{
    // A read-only combo never opens its list.
    if (!FReadOnly)
        TLookupCombo::showPopup();
}

void TDBLookupCombo::showField()
{
    FLink->followRights(this);
    if (FLink->writing())
        return;
    const QVariant value = FLink->value();
    // NULL shows the row standing for an empty list where there is one.
    selectKey(value.isValid() ? int(value.toLongLong()) : -1);
}

void TDBLookupCombo::userChose(int key)
{
    // When the combo is read-only or the write is refused, the field's row replaces the user's
    // choice; a negative key writes NULL.
    if (FReadOnly || !FLink->write(key < 0 ? QVariant() : QVariant(key)))
        showField();
}

// ---------------------------------------------------------------------------

TDBCurrencyEdit::TDBCurrencyEdit(QWidget *parent)
    : TDataAware(parent), FValidator(new QRegularExpressionValidator(this)),
      FLocale(FormatLocale::system())
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Typing is checked against the plain number; shown amounts are set around it.
    FValidator->setRegularExpression(amountInputPattern(FLocale, FDecimals));
    // The validator is parented to this edit, so the setters below only swap its pattern.
    setValidator(FValidator);
    connect(FLink, &TFieldDataLink::changed, this, &TDBCurrencyEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &TDBCurrencyEdit::userEdited);
}

void TDBCurrencyEdit::setDisplayFormat(const QString &format)
{
    FFormat = format;
    showField();
}

void TDBCurrencyEdit::setDecimals(int decimals)
{
    // Negative counts clamp to 0, which allows no fraction at all.
    FDecimals = std::max(0, decimals);
    FValidator->setRegularExpression(amountInputPattern(FLocale, FDecimals));
    showField();
}

void TDBCurrencyEdit::setFormatLocale(const FormatLocale &locale)
{
    FLocale = locale;
    FValidator->setRegularExpression(amountInputPattern(FLocale, FDecimals));
    showField();
}

void TDBCurrencyEdit::showField()
{
    FLink->followRights(this);
    if (FLink->writing())
        return;
    const QVariant value = FLink->value();
    QString text;
    // Editing means focused and not read-only; then the plain number is shown, otherwise the
    // display format.
    const bool editing = hasFocus() && !isReadOnly();
    if (value.isValid()) {
        const double number = value.toDouble();
        if (editing) {
            // For example, 1234.5 with 2 decimals and a comma point shows "1234,50" while editing.
            text = QString::number(number, 'f', FDecimals);
            if (FLocale.decimalPoint != u'.')
                text.replace(u'.', FLocale.decimalPoint);
        } else {
            // Without a format of its own, the edit uses the one amountFormat builds from the
            // locale's currency symbol and currency decimals.
            const QString format =
                FFormat.isEmpty() ? amountFormat(FLocale.currencySymbol, FLocale.currencyDecimals)
                                  : FFormat;
            text = formatFloat(format, number, FLocale);
        }
    }
    if (text != this->text())
        setText(text);
}

void TDBCurrencyEdit::userEdited(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank or whitespace-only text stores NULL.
    if (trimmed.isEmpty()) {
        if (!FLink->write(QVariant()))
            showField();
        return;
    }
    QString plain = trimmed;
    if (FLocale.decimalPoint != u'.')
        plain.replace(FLocale.decimalPoint, u'.');
    bool ok = false;
    const double number = plain.toDouble(&ok);
    // A sign or point alone is an amount still being typed.
    if (ok && !FLink->write(number))
        showField();
}

void TDBCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first, so hasFocus() is already true and showField switches to the
    // plain number. focusOutEvent likewise shows the formatted amount once focus has gone.
    QLineEdit::focusInEvent(event);
    showField();
}

void TDBCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    showField();
}

void TDBCurrencyEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange) {
        showFieldLook(this);
        // A read-only change switches between the plain and the formatted text.
        showField();
    }
    QLineEdit::changeEvent(event);
}

} // namespace kit
