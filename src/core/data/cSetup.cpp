#include "cSetup.h"

#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "fb/Transaction.h"

TSetup::TSetup(QObject *owner, const TBOContext &context) : TCBOBase(owner, context) {}

QString TSetup::ReadParam(const QString &key)
{
    const std::optional<QVariant> value =
        FindValue(QStringLiteral("select s_param from setup where s_name = :1"), {key},
                  {QStringLiteral("s")});
    const QString text = value ? value->toString() : QString();
    // A stored "-1" has always read as a missing key, and still does.
    if (!value || text == QLatin1String("-1")) {
        // A row holding NULL or "-1" is reset where it is; a missing one is created.
        if (SelectValue(QStringLiteral("select count(*) cnt from setup where s_name = :1"), {key},
                        {QStringLiteral("s")})
                .toLongLong() > 0)
            WriteParam(key, QString());
        else
            createEmpty(key);
        return QString();
    }
    return text;
}

// A missing key is created empty in a short transaction of its own, committed at once:
// created in the caller's transaction it would stay locked there, and any other screen
// (or the order report) reading the same missing key would wait on it and then fail.
void TSetup::createEmpty(const QString &key)
{
    try {
        fb::TransactionScope scope(*Database());
        TSimpleData query(Database(), &scope.transaction());
        query.Prepare(
            QStringLiteral("update or insert into setup (s_name, s_param) values (:1, :2) "
                           "matching (s_name)"),
            {key, QString()}, {QStringLiteral("s"), QStringLiteral("s")});
        query.Execute();
        query.Close();
        scope.commit();
    } catch (const Failure &) {
        // Another workstation created the key at the same moment; it is empty either way.
    }
}

void TSetup::WriteParam(const QString &key, const QString &value)
{
    if (TSettingsSnapshot *snapshot = Context().Settings)
        snapshot->Invalidate();
    const QVariant count =
        SelectValue(QStringLiteral("select count(*) cnt from setup where s_name = :1"), {key},
                    {QStringLiteral("s")});
    const QStringList codes{QStringLiteral("s"), QStringLiteral("s")};
    if (count.toLongLong() != 0)
        ExecSQL(QStringLiteral("update setup set s_param = :2 where s_name = :1"), {key, value},
                codes);
    else
        ExecSQL(QStringLiteral("insert into setup (s_name, s_param) values (:1, :2)"), {key, value},
                codes);
}

bool TSetup::FlagOf(const QString &text)
{
    return text == QLatin1String("True");
}

int TSetup::NumberOf(const QString &text, int fallback)
{
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool TSetup::readBool(const QString &key)
{
    return FlagOf(ReadParam(key));
}

void TSetup::writeBool(const QString &key, bool value)
{
    WriteParam(key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

int TSetup::readInt(const QString &key, int fallback)
{
    return NumberOf(ReadParam(key), fallback);
}

void TSetup::writeInt(const QString &key, int value)
{
    WriteParam(key, QString::number(value));
}

QString TSetup::UnitPriceFormat()
{
    return amountFormat(FormatLocale::system().currencySymbol, UnitDecimals());
}

QString TSetup::PriceFormat()
{
    const FormatLocale locale = FormatLocale::system();
    return amountFormat(locale.currencySymbol, locale.currencyDecimals);
}
