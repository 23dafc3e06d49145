#pragma once

#include "ReportLayout.h"
#include "base/FormatFloat.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace kit::report {

// Turns the values of a run into the text printed: fields by their display format, the
// run's date and time, page numbers, and the "%1" templates of elements. The regional
// conventions and the run's time are taken once, when the run starts.
class ValueFormatter {
public:
    ValueFormatter();

    // Numbers through a formatFloat pattern; dates and times through a QDateTime pattern
    // or "shortdate"; everything else, and an empty pattern, as plain text. NULL: empty.
    QString value(const QVariant &value, const QString &format) const;
    // The text of a system element (without its template).
    QString system(SystemValue what, const QString &format, int page, int pageCount) const;
    // An element's text around its value: "%1" is replaced (in one pass, so a value holding
    // "%1" stays as it is); an empty template gives the value, a template without "%1" is
    // put before it.
    static QString fill(const QString &templ, const QString &value);
    // The same with "%2" as well, for the page of the page count.
    static QString fill(const QString &templ, const QString &first, const QString &second);

    const QDateTime &runTime() const { return FNow; }

private:
    static QString substitute(const QString &templ, const QString &first, const QString *second);
    QString dateText(const QDate &date, const QString &format) const;

    FormatLocale FMoney;
    QLocale FLocale;
    QDateTime FNow;
};

} // namespace kit::report
