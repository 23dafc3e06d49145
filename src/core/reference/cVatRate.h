#pragma once

#include "data/cBOBase.h"

// VAT codes. A rate is the multiplier that turns a net amount into its VAT
// (17.5 % is stored as 0.175).
class TVatRate : public TCBOBase {
public:
    TVatRate(QObject *owner, const TBOContext &context);
    void LoadVatRate(qint64 vatRateId);
    // The id of a code; -1 when there is no such code.
    qint64 VatRateIdByCode(const QString &code);
};
