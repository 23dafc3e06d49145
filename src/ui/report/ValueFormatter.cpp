/*
 * Turns values into printed text for report elements: data values by their type with an optional
 * format string, system values such as date, time and page numbers, and templates in which %1 and
 * %2 mark where values go. An empty format or "shortdate" picks the locale's short form for dates
 * and times. Numbers with a format go through formatFloat with the money settings. System dates
 * and times all come from the moment the formatter was built.
 */
#include "ValueFormatter.h"

namespace kit::report {

namespace {

// The only named format. Doubles treat it as no format at all, and integers print with it as plain
// digits.
const QString kShortDate = QStringLiteral("shortdate");

} // namespace

// Capturing the time once gives every Date or Time element in a run the same moment on every page.
ValueFormatter::ValueFormatter()
    : FMoney(FormatLocale::system()), FNow(QDateTime::currentDateTime())
{}

QString ValueFormatter::dateText(const QDate &date, const QString &format) const
{
    if (format.isEmpty() || format == kShortDate)
        return FLocale.toString(date, QLocale::ShortFormat);
    return date.toString(format);
}

// Null or invalid values print as empty text; strings print unchanged whatever the format.
QString ValueFormatter::value(const QVariant &value, const QString &format) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return formatFloat(format == kShortDate ? QString() : format, value.toDouble(), FMoney);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // An integer with no format prints as plain digits with no locale grouping.
        if (format.isEmpty() || format == kShortDate)
            return value.toString();
        return formatFloat(format, value.toDouble(), FMoney);
    case QMetaType::QDate:
        return dateText(value.toDate(), format);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (format == kShortDate)
            return dateText(dt.date(), format);
        if (format.isEmpty())
            return dt.time() == QTime(0, 0) ? dateText(dt.date(), format)
                                            : FLocale.toString(dt, QLocale::ShortFormat);
        return dt.toString(format);
    }
    case QMetaType::QTime:
        if (format.isEmpty() || format == kShortDate)
            return FLocale.toString(value.toTime(), QLocale::ShortFormat);
        return value.toTime().toString(format);
    case QMetaType::QByteArray:
        return QString(); // binary data has no printed form
    default:
        return value.toString();
    }
}

// PageOfPages returns only the page number; the caller supplies the count as the template's second
// value.
QString ValueFormatter::system(SystemValue what, const QString &format, int page,
                               int pageCount) const
{
    switch (what) {
    case SystemValue::Date:
        return dateText(FNow.date(), format);
    case SystemValue::Time:
        if (format.isEmpty() || format == kShortDate)
            return FLocale.toString(FNow.time(), QLocale::ShortFormat);
        return FNow.time().toString(format);
    case SystemValue::DateTime:
        if (format.isEmpty())
            return FLocale.toString(FNow, QLocale::ShortFormat);
        if (format == kShortDate)
            return dateText(FNow.date(), format);
        return FNow.toString(format);
    case SystemValue::PageNumber:
        return QString::number(page);
    case SystemValue::PageCount:
        return QString::number(pageCount);
    case SystemValue::PageOfPages:
        return QString::number(page);
    }
    return QString();
}

QString ValueFormatter::fill(const QString &templ, const QString &value)
{
    return substitute(templ, value, nullptr);
}

QString ValueFormatter::fill(const QString &templ, const QString &first, const QString &second)
{
    return substitute(templ, first, &second);
}

// An empty template gives the value alone. A template without %1 gets the value appended, so
// "Total: " with "12" gives "Total: 12". Otherwise %1 takes first and %2 takes second only when
// one is given, so "%1 of %2" with "3" and "7" gives "3 of 7", while a one-value fill leaves %2 as
// written.
QString ValueFormatter::substitute(const QString &templ, const QString &first,
                                   const QString *second)
{
    if (templ.isEmpty())
        return first;
    if (!templ.contains(QLatin1String("%1")))
        return templ + first;
    QString out;
    out.reserve(templ.size() + first.size() + (second ? second->size() : 0));
    const qsizetype n = templ.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar next = i + 1 < n ? templ[i + 1] : QChar();
        if (templ[i] == u'%' && (next == u'1' || (second && next == u'2'))) {
            out += next == u'1' ? first : *second;
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

} // namespace kit::report
