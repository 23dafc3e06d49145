#pragma once

#include "cBOBase.h"

// The organisation's settings in the setup table, one row per key, every value
// text. Nothing is cached: each getter reads the table again, in the caller's
// transaction.
class TSetup : public TCBOBase {
public:
    TSetup(QObject *owner, const TBOContext &context);

    // The key's value; a missing key (or one holding "-1") is created empty and
    // committed at once.
    QString ReadParam(const QString &key);
    void WriteParam(const QString &key, const QString &value);

    QString SiteName() { return ReadParam(QStringLiteral("SiteName")); }
    QString ContactName() { return ReadParam(QStringLiteral("ContactName")); }
    QString OrderAddress() { return ReadParam(QStringLiteral("OrderAddress")); }
    QString CostCode() { return ReadParam(QStringLiteral("CostCode")); }
    QString ContactPhone() { return ReadParam(QStringLiteral("ContactPhone")); }
    QString OrderPrefix() { return ReadParam(QStringLiteral("OrderPrefix")); }
    void SetOrderPrefix(const QString &v) { WriteParam(QStringLiteral("OrderPrefix"), v); }

    bool UseAccCode() { return readBool(QStringLiteral("UseAccCode")); }
    bool UseJobCode() { return readBool(QStringLiteral("UseJobCode")); }
    void SetUseJobCode(bool v) { writeBool(QStringLiteral("UseJobCode"), v); }

    int POrderTopMargin() { return readInt(QStringLiteral("POrderTopMargin"), 0); }
    int PONumOrder() { return readInt(QStringLiteral("PONumOrder"), 0); }
    int UnitDecimals() { return readInt(QStringLiteral("UnitDecimals"), 2); }
    void SetUnitDecimals(int v) { writeInt(QStringLiteral("UnitDecimals"), v); }
    int TaxText() { return readInt(QStringLiteral("TaxText"), 0); }

    // How the getters read a stored text: a flag is true only for "True"; a number
    // is the fallback when empty, and a text that is no number raises.
    static bool FlagOf(const QString &text);
    static int NumberOf(const QString &text, int fallback);

    // Display formats for amounts in the "£,0.00;-£,0.00" language: unit prices
    // with UnitDecimals decimals, other amounts with the currency's own decimals.
    QString UnitPriceFormat();
    QString PriceFormat();

private:
    void createEmpty(const QString &key);
    bool readBool(const QString &key);
    void writeBool(const QString &key, bool value);
    int readInt(const QString &key, int fallback);
    void writeInt(const QString &key, int value);
};
