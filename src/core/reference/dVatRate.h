#pragma once

#include "cVatRate.h"
#include "dReference.h"

class TDmVatRate : public TDmReference {

public:
    explicit TDmVatRate(QObject *owner = nullptr);

    TVatRate VatRate;

    TPList ListVatRates() { return ListRows(); }
    void LoadVatRate(qint64 id) { LoadRow(id); }
    void NewVatRate() { NewRow(); }
    void SaveVatRate() { SaveRow(); }
    void CancelVatRate() { CancelRow(); }
    bool DeleteVatRate() { return DeleteRow(); }
};
