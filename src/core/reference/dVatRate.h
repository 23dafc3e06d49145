/*
 * Declares the VAT code module, with VAT-named wrappers over the shared new-row and save steps.
 */
#pragma once

#include "cVatRate.h"
#include "dReference.h"

class TDmVatRate : public TDmReference {

public:
    explicit TDmVatRate(QObject *owner = nullptr);

    TVatRate VatRate;

    void NewVatRate() { NewRow(); }
    void SaveVatRate() { SaveRow(); }
};
