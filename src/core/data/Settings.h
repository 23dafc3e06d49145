#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The organisation's settings as one piece of work sees them: every key of the setup
// table, read in one statement. The getters interpret the texts as TSetup's do; a key
// that is missing, NULL or "-1" reads as empty.
class TSettings {
public:
    TSettings() = default;
    static TSettings Read(fb::Attachment &db, fb::Transaction &tr);

    QString Param(const QString &key) const;

    QString OrderPrefix() const { return Param(QStringLiteral("OrderPrefix")); }
    bool UseAccCode() const;
    bool UseJobCode() const;
    int PONumOrder() const;
    int UnitDecimals() const;
    // Display formats for amounts, as TSetup gives them.
    QString UnitPriceFormat() const;
    QString PriceFormat() const;

private:
    QHash<QString, QString> FValues;
};

// The settings of one screen's transaction: read at the first question, and again once
// the transaction has been committed or rolled back, so that what another workstation
// changed meanwhile holds from the screen's next piece of work on, and never halfway
// through one.
class TSettingsSnapshot {
public:
    explicit TSettingsSnapshot(fb::Transaction &tr) : FTr(tr) {}
    TSettingsSnapshot(const TSettingsSnapshot &) = delete;
    TSettingsSnapshot &operator=(const TSettingsSnapshot &) = delete;

    const TSettings &Current();
    // The transaction itself wrote a setting: the next question reads them again.
    void Invalidate() { FSettings.reset(); }

private:
    fb::Transaction &FTr;
    std::optional<TSettings> FSettings;
    quint64 FGeneration = 0;
};
