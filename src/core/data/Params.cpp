/*
 * Binds the positional parameters of a Firebird statement from a list of values and a list of type
 * codes. Each code picks one of toInteger, toDateTime or toFloat, or a direct text or "T"/"F"
 * binding. The three conversions are public so other code converts values the same way.
 */
#include "Params.h"

#include "base/Failure.h"
#include "fb/Statement.h"

#include <QLocale>
#include <cmath>

namespace Params {

namespace {

// Delphi-style day numbers (days since 30 December 1899) as some callers pass dates.
QDateTime fromDayNumber(double days)
{
    // Day 0 is 30 December 1899 at midnight, and fractions are times of day: 1.5 gives 31 December
    // 1899 at 12:00, rounded to the millisecond.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(qint64(std::llround(days * 86400000.0)));
}

} // namespace

bool toInteger(const QVariant &value, qint64 &result)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN and infinity are refused, leaving result untouched, so an "n" parameter binds NULL.
        if (!std::isfinite(d))
            return false;
        // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
        result = qint64(std::nearbyint(d)); // ties to even, as the currency rounding
        return true;
    }
    case QMetaType::Bool:
        result = value.toBool() ? 1 : 0;
        return true;
    default: {
        bool ok = false;
        // Integers and text go through toString, so "12" converts but "12.0" and "" do not.
        result = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    }
}

QDateTime toDateTime(const QVariant &value)
{
    // An invalid or NULL value gives the current local time, never a NULL parameter.
    if (!value.isValid() || value.isNull())
        return QDateTime::currentDateTime();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Any non-zero number is a day number, so the integer 1 means 31 December 1899.
        return d == 0 ? QDateTime::currentDateTime() : fromDayNumber(d);
    }
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("0"))
        return QDateTime::currentDateTime();
    // Formats are tried in turn: ISO with milliseconds, plain ISO, an ISO date alone, then the
    // system locale's short date and time, then its short date. The first that parses wins.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            parsed = date.startOfDay();
    }
    if (!parsed.isValid())
        parsed = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!parsed.isValid()) {
        const QDate date = QLocale().toDate(text, QLocale::ShortFormat);
        if (date.isValid())
            parsed = date.startOfDay();
    }
    if (!parsed.isValid())
        throw Failure(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return parsed;
}

double toFloat(const QVariant &value)
{
    // Unlike toInteger, an empty value is an error, so an "f" parameter can never be bound to
    // NULL.
    if (!value.isValid() || value.isNull())
        throw Failure(QStringLiteral("A number is required, not an empty value"));
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (!ok)
        throw Failure(
            QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    return d;
}

void bind(fb::Statement &statement, const QVariantList &values, const QStringList &codes, Mode mode)
{
    // With either list empty, nothing is bound in any mode.
    if (values.isEmpty() || codes.isEmpty())
        return;
    // Only DataSet mode goes on when the first code is empty; Plain and LookupList then bind
    // nothing.
    if (mode != Mode::DataSet && codes.first().isEmpty())
        return;
    if (values.size() != codes.size())
        throw Failure(QStringLiteral("Parameters and Data count don't match. Aborting."));
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Parameters are named by 1-based position, so values[0] binds ":1". positionsOf can
        // return several places, and each gets the same value.
        const QString name = QString::number(i + 1);
        const std::vector<int> positions = statement.positionsOf(name);
        if (positions.empty())
            throw Failure(QStringLiteral("Parameter :%1 is not in the statement").arg(name));
        const QVariant &value = values[i];
        // An empty code becomes a null QChar, which matches no branch, so that parameter stays as
        // it was.
        const QChar code = codes[i].isEmpty() ? QChar() : codes[i][0];
        for (int position : positions) {
            if (code == u's') {
                if (!value.isValid() || value.isNull())
                    statement.setNull(position);
                else
                    statement.setString(position, value.toString());
            } else if (code == u'n') {
                qint64 n = 0;
                if (toInteger(value, n))
                    statement.setInt(position, n);
                else
                    statement.setNull(position);
            } else if (code == u'd') {
                statement.setDateTime(position, toDateTime(value));
            } else if (code == u'f') {
                // The value is narrowed to single precision, which keeps about seven significant
                // digits.
                statement.setFloat(position, float(toFloat(value)));
            } else if (code == u'b' && mode == Mode::Plain) {
                // Text reads as true for "T" or any casing of "true"; any other text is false.
                // Other types go through toBool.
                const bool yes = value.typeId() == QMetaType::QString
                                     ? value.toString() == QLatin1String("T") ||
                                           value.toString().compare(QLatin1String("true"),
                                                                    Qt::CaseInsensitive) == 0
                                     : value.toBool();
                statement.setString(position, yes ? QStringLiteral("T") : QStringLiteral("F"));
            }
        }
    }
}

} // namespace Params
