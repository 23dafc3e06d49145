/*
 * Loads one VAT code row by vr_id, and finds the vr_id that belongs to a vr_code.
 */
#include "cVatRate.h"

TVatRate::TVatRate(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::VatRate);
}

void TVatRate::LoadVatRate(qint64 vatRateId)
{
    Load(QStringLiteral("select * from vat_rate where vr_id = :1"),
         {QVariant::fromValue<qlonglong>(vatRateId)}, {"n"});
}

qint64 TVatRate::VatRateIdByCode(const QString &code)
{
    // A code that FitsColumn rejects for 15 gives 0 at once and is never sent to the database.
    if (!FitsColumn(code, 15))
        return 0;
    return SelectValue(QStringLiteral("select vr_id from vat_rate where vr_code = :1"), {code},
                       {"s"})
        .toLongLong();
}
