#pragma once

#include "DataSource.h"
#include "LookupCombo.h"
#include "base/FormatFloat.h"
#include "data/data.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QValidator>

namespace kit {

// The link of one control to one field of a data source's data set: it tells the
// control when to show the field afresh (the current row moved, the row changed,
// the data set opened, closed or changed state) and writes what the user enters.
class TFieldDataLink : public QObject {
    Q_OBJECT

public:
    explicit TFieldDataLink(QObject *parent = nullptr);

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return FSource; }
    void setDataField(const QString &field);
    const QString &dataField() const { return FField; }

    TData *dataSet() const;
    // The field's position in the open data set; -1 when unbound, closed or absent.
    int fieldIndex() const;
    // The current row's value; invalid for NULL and when there is no current row.
    QVariant value() const;
    // The characters the field holds (text fields); 0 when unlimited or not text.
    int fieldSize() const;
    // Writes what the user entered into the current row, putting the data set into
    // edit state first when it is browsing (an empty data set starts a new row).
    // Returns false, writing nothing, when the field cannot be written (no open
    // data set, no such field): the control then shows the field again.
    bool write(const QVariant &value);
    // True while the link writes: the writing control keeps what it shows.
    bool writing() const { return FWriting; }
    // Whether the user's rights let the control write the current row now.
    bool writable() const;
    // Makes the control read-only while the rights do not let it write, and gives it
    // back its own setting when they do. Called whenever the control shows the field.
    template <typename Control> void followRights(Control *control)
    {
        const bool locked = !writable();
        if (locked == FLocked)
            return;
        if (locked)
            FOwnReadOnly = control->isReadOnly();
        FLocked = locked;
        control->setReadOnly(locked || FOwnReadOnly);
    }

signals:
    void changed();

private:
    void announce();

    QPointer<TDataSource> FSource;
    QString FField;
    bool FWriting = false;
    bool FLocked = false;
    bool FOwnReadOnly = false;
    QMetaObject::Connection FConnections[4];
};

// A widget bound to one field of a data source through its own field link: the
// data-aware controls below are all made of one.
template <typename Control> class TDataAware : public Control {
public:
    explicit TDataAware(QWidget *parent) : Control(parent), FLink(new TFieldDataLink(this)) {}

    void setDataSource(TDataSource *source) { FLink->setDataSource(source); }
    TDataSource *dataSource() const { return FLink->dataSource(); }
    void setDataField(const QString &field) { FLink->setDataField(field); }
    QString dataField() const { return FLink->dataField(); }

protected:
    TFieldDataLink *const FLink;
};

// What a one-line field takes: tabs, line breaks and the other control characters
// (typed, pasted or dropped) become spaces, so that a stored field never runs over
// lines in the files and printouts made from it.
class TOneLineValidator : public QValidator {
    Q_OBJECT

public:
    explicit TOneLineValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    // The text with each control character replaced by a space.
    static QString oneLine(QString text);
};

// Gives a plain line edit the one-line rule of the data-aware edits.
void keepToOneLine(QLineEdit *edit);

// A single-line edit of a text field, limited to the field's size and to one line.
// Emptying it stores NULL, so that "not null" columns refuse an empty value.
class TDBEdit : public TDataAware<QLineEdit> {
    Q_OBJECT

public:
    explicit TDBEdit(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showField();
    void userEdited(const QString &text);
};

// A multi-line edit of a memo or text field, limited to the field's size when it
// has one.
class TDBMemo : public TDataAware<QPlainTextEdit> {
    Q_OBJECT

public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showField();
    void userEdited();

    bool FShowing = false;
};

// A date editor of a date-and-time field. A NULL field shows an empty editor;
// starting to edit an empty editor (a step key, a digit or the calendar button)
// fills in today's date, and Delete or Backspace over the whole text empties the
// field again. Editing the date keeps the time of day the field held.
class TDBDateEdit : public TDataAware<QDateEdit> {
    Q_OBJECT

public:
    explicit TDBDateEdit(QWidget *parent = nullptr);

    // True when the editor shows no date.
    bool isNull() const { return date() == minimumDate(); }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showField();
    void userChanged(QDate date);
    void startFromToday();

    bool FShowing = false;
};

// A check box over a flag field: ticked exactly when the field holds ValueChecked
// ("T" unless set otherwise); clicking writes ValueChecked or ValueUnchecked.
class TDBCheckBox : public TDataAware<QCheckBox> {
    Q_OBJECT

public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    void setValueChecked(const QString &value);
    const QString &valueChecked() const { return FChecked; }
    void setValueUnchecked(const QString &value) { FUnchecked = value; }
    const QString &valueUnchecked() const { return FUnchecked; }
    // A read-only box shows the field and ignores clicks.
    void setReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool isReadOnly() const { return FReadOnly; }

protected:
    void nextCheckState() override;

private:
    void showField();
    void userClicked(bool checked);

    QString FChecked = QStringLiteral("T");
    QString FUnchecked = QStringLiteral("F");
    bool FReadOnly = false;
};

// A lookup combo over a key field: it shows the row whose key the field holds and
// writes the key of the row the user chooses (NULL for no row).
class TDBLookupCombo : public TDataAware<TLookupCombo> {
    Q_OBJECT

public:
    explicit TDBLookupCombo(QWidget *parent = nullptr);

    // Loads the rows to choose from (FillComboGrid) and shows the field's row.
    void setLookupList(const TPList &list, const QStringList &captions);

    // A read-only combo shows the field and refuses choices.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return FReadOnly; }

    void showPopup() override;

private:
    void showField();
    void userChose(int key);

    bool FReadOnly = false;
};

// An amount edit: shows the field through a display format while it does not have
// the focus, and the plain number (at most Decimals decimals) while it is edited.
class TDBCurrencyEdit : public TDataAware<QLineEdit> {
    Q_OBJECT

public:
    explicit TDBCurrencyEdit(QWidget *parent = nullptr);

    // A formatFloat format; the system's amount format unless set.
    void setDisplayFormat(const QString &format);
    const QString &displayFormat() const { return FFormat; }
    void setDecimals(int decimals);
    int decimals() const { return FDecimals; }
    void setFormatLocale(const FormatLocale &locale);

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void userEdited(const QString &text);

    QRegularExpressionValidator *FValidator;
    FormatLocale FLocale;
    QString FFormat;
    int FDecimals = 2;
};

// What may be typed into an amount editor: an optional minus, digits, and at most
// `decimals` decimals after the system's decimal point or a full stop.
QRegularExpression amountInputPattern(const FormatLocale &locale, int decimals);

// The system's short date format with the year in four digits: a two-digit year
// would read typed years as the 1900s.
QString shortDateFormat();
// A date and time as a one-line edit shows it: the short date, then the time of day
// unless it is midnight.
QString dateTimeText(const QDateTime &when);

} // namespace kit
