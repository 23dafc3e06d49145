/*
 * Loads every row of the setup table into a key-to-text map with one select in a caller's
 * transaction; the getters then read single keys from that map and interpret them through TSetup's
 * helpers. TSettingsSnapshot keeps one such map per transaction generation and rereads the table
 * only when the generation it recorded no longer matches the transaction's.
 */
#include "Settings.h"

#include "base/FormatFloat.h"
#include "cSetup.h"
#include "cSimpleData.h"
#include "fb/Transaction.h"

TSettings TSettings::Read(fb::Attachment &db, fb::Transaction &tr)
{
    TSettings settings;
    TSimpleData query(&db, &tr);
    query.Prepare(QStringLiteral("select s_name, s_param from setup"), {}, {});
    query.Execute();
    while (!query.Eof()) {
        const TFieldValue value = query.Field(1);
        // Skipping NULL values makes a NULL key read exactly like a missing one, which Param turns
        // into an empty string.
        if (!value.IsNull())
            settings.FValues.insert(query.Field(0).AsString(), value.AsString());
        query.Next();
    }
    query.Close();
    return settings;
}

QString TSettings::Param(const QString &key) const
{
    const QString text = FValues.value(key);
    // A stored "-1" has always read as a missing key.
    return text == QLatin1String("-1") ? QString() : text;
}

bool TSettings::UseAccCode() const
{
    return TSetup::FlagOf(Param(QStringLiteral("UseAccCode")));
}

bool TSettings::UseJobCode() const
{
    return TSetup::FlagOf(Param(QStringLiteral("UseJobCode")));
}

int TSettings::PONumOrder() const
{
    return TSetup::NumberOf(Param(QStringLiteral("PONumOrder")), 0);
}

int TSettings::UnitDecimals() const
{
    return TSetup::NumberOf(Param(QStringLiteral("UnitDecimals")), 2);
}

QString TSettings::UnitPriceFormat() const
{
    // Unit prices use the configured UnitDecimals (2 when unset), while PriceFormat below takes
    // the locale's currency decimals.
    return amountFormat(FormatLocale::system().currencySymbol, UnitDecimals());
}

QString TSettings::PriceFormat() const
{
    const FormatLocale locale = FormatLocale::system();
    return amountFormat(locale.currencySymbol, locale.currencyDecimals);
}

const TSettings &TSettingsSnapshot::Current()
{
    FTr.ensureStarted();
    // Reads on the first call and whenever the transaction's generation has moved on since the
    // last read; otherwise the cached map is returned unchanged.
    if (!FSettings || FGeneration != FTr.generation()) {
        FSettings = TSettings::Read(FTr.database(), FTr);
        FGeneration = FTr.generation();
    }
    return *FSettings;
}
