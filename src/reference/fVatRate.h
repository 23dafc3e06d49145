#pragma once

#include "fRefBase.h"

#include <memory>

class TDmVatRate;

namespace Ui {
class FmVatRateClient;
}

// VAT codes and their rates. A rate is entered as the multiplier that gives the
// VAT of a net amount (0.175 for 17.5 %).
class TFmVatRate : public TFmRefBase {
    Q_OBJECT

public:
    explicit TFmVatRate(QWidget *owner);
    ~TFmVatRate() override;

    // Null once the screen has been closed.
    TDmVatRate *DmVatRate() const;

private:
    std::unique_ptr<Ui::FmVatRateClient> ui;
};
