/*
 * Reads and writes named text settings in the setup table, one row for each s_name. Typed helpers
 * store booleans as True or False and integers as their digits. WriteParam updates the key's row
 * when it exists and inserts one otherwise, so callers need not know which case applies. It also
 * builds display formats for unit prices and prices from the system locale.
 */
#include "cSetup.h"

#include "fb/Failure.h"
#include "kit/format.h"

TSetup::TSetup(QObject *owner, fb::Attachment *db, fb::Transaction *tr) : TCBOBase(owner, db, tr)
{
}

QString TSetup::ReadParam(const QString &key)
{
    const QVariant value = SelectValue(QStringLiteral("select s_param from setup where s_name = :1"),
                                       {key}, {QStringLiteral("s")});
    const QString text = value.toString();
    // A stored -1 counts as no value: it is overwritten with empty text and empty is returned, so
    // later reads find empty as well.
    if (text == QLatin1String("-1")) {
        WriteParam(key, QString());
        return QString();
    }
    return text;
}

void TSetup::WriteParam(const QString &key, const QString &value)
{
    // The count decides between update and insert, because an update of a key that has no row
    // would change nothing.
    const QVariant count = SelectValue(
        QStringLiteral("select count(*) cnt from setup where s_name = :1"), {key},
        {QStringLiteral("s")});
    const QStringList codes{QStringLiteral("s"), QStringLiteral("s")};
    if (count.toLongLong() != 0)
        ExecSQL(QStringLiteral("update setup set s_param = :2 where s_name = :1"), {key, value},
                codes);
    else
        ExecSQL(QStringLiteral("insert into setup (s_name, s_param) values (:1, :2)"),
                {key, value}, codes);
}

bool TSetup::readBool(const QString &key)
{
    return ReadParam(key) == QLatin1String("True");
}

void TSetup::writeBool(const QString &key, bool value)
{
    WriteParam(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

int TSetup::readInt(const QString &key, int fallback)
{
    const QString text = ReadParam(key);
    // Empty text, including a -1 that has been cleared, gives the fallback; surrounding spaces are
    // ignored, and text such as 12a raises a Failure that quotes it.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

void TSetup::writeInt(const QString &key, int value)
{
    WriteParam(key, QString::number(value));
}

QString TSetup::UnitPriceFormat()
{
    // Unit prices use the system currency symbol with UnitDecimals places; PriceFormat uses the
    // locale's own currency decimals instead.
    return amountFormat(FormatLocale::system().currencySymbol, UnitDecimals());
}

QString TSetup::PriceFormat()
{
    const FormatLocale locale = FormatLocale::system();
    return amountFormat(locale.currencySymbol, locale.currencyDecimals);
}
