/*
 * Converts one column value, held as a QVariant, into the text, integer, float, date or flag a
 * caller asks for. A NULL value reads as empty, zero, an invalid date or false. DateTimeText
 * formats dates for display by writing digits straight into a buffer.
 */
#include "FieldValue.h"

#include "base/Failure.h"

namespace {

// Writes value right to left, padded with zeros to the given width, then moves at past it. For
// example, month 3 at width 2 gives "03".
void putDigits(QChar *&at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    at += digits;
}

} // namespace

QString DateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QDate date = value.date();
    const QTime time = value.time();
    // Only exactly 00:00:00.000 counts as midnight. Milliseconds are never shown in either form.
    const bool midnight = time == QTime(0, 0);
    // A grid shows thousands of these: the digits are put in place instead of a
    // format being read for every value. Years a database cannot hold keep Qt's text.
    if (date.year() < 1 || date.year() > 9999)
        return midnight ? date.toString(Qt::ISODate)
                        : value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // 10 characters for "yyyy-MM-dd", or 19 with " hh:mm:ss". The steps below fill every slot
    // before the text is returned.
    QString text(midnight ? 10 : 19, Qt::Uninitialized);
    QChar *at = text.data();
    putDigits(at, date.year(), 4);
    *at++ = u'-';
    putDigits(at, date.month(), 2);
    *at++ = u'-';
    putDigits(at, date.day(), 2);
    if (!midnight) {
        *at++ = u' ';
        putDigits(at, time.hour(), 2);
        *at++ = u':';
        putDigits(at, time.minute(), 2);
        *at++ = u':';
        putDigits(at, time.second(), 2);
    }
    return text;
}

QString TFieldValue::AsString() const
{
    if (IsNull())
        return QString();
    switch (FValue.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits, so 0.1 shows as "0.1" rather than its full binary expansion.
        return QString::number(FValue.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return DateTimeText(FValue.toDateTime());
    default:
        return FValue.toString();
    }
}

qint64 TFieldValue::AsInteger() const
{
    if (IsNull())
        return 0;
    switch (FValue.typeId()) {
    case QMetaType::Double:
        // qRound64 rounds halves away from zero (2.5 gives 3). Params::toInteger rounds halves to
        // even (2.5 gives 2).
        return qRound64(FValue.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are trimmed, so " 42 " reads as 42, but "4.0" is refused.
        const qint64 n = FValue.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Failure(
                QStringLiteral("'%1' is not a valid integer value").arg(FValue.toString()));
        return n;
    }
    default:
        return FValue.toLongLong();
    }
}

double TFieldValue::AsFloat() const
{
    if (IsNull())
        return 0.0;
    bool ok = false;
    const double d = FValue.typeId() == QMetaType::QString
                         ? FValue.toString().trimmed().toDouble(&ok)
                         : FValue.toDouble(&ok);
    if (!ok)
        throw Failure(
            QStringLiteral("'%1' is not a valid floating point value").arg(FValue.toString()));
    return d;
}

QDateTime TFieldValue::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    // A date-only value becomes the start of that day in local time.
    if (FValue.typeId() == QMetaType::QDate)
        return FValue.toDate().startOfDay();
    return FValue.toDateTime();
}

bool TFieldValue::AsBoolean() const
{
    if (IsNull())
        return false;
    // Only "T" in upper case is true; "t" or "true" read as false. Params::bind also accepts
    // "true".
    if (FValue.typeId() == QMetaType::QString)
        return FValue.toString() == QLatin1String("T");
    if (FValue.typeId() == QMetaType::Bool)
        return FValue.toBool();
    // Any other type is true when its numeric value is not zero.
    return FValue.toDouble() != 0.0;
}
