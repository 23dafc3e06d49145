/*
 * The VAT code module lists codes in the SQL's order, and turns a repeated vr_code into the
 * message "Vat Code X already exists."
 */
#include "dVatRate.h"

TDmVatRate::TDmVatRate(QObject *owner)
    : TDmReference(owner, QStringLiteral("select vr_id, vr_code from vat_rate order by vr_code"),
                   false),
      VatRate(this, Context())
{
    SetObject(&VatRate, QStringLiteral("VAT code"), [this](qint64 id) { VatRate.LoadVatRate(id); });
    SetUniqueColumn(QStringLiteral("vr_code"), QStringLiteral("uq_vat_rate_code"),
                    QStringLiteral("Vat Code %1 already exists."));
}
