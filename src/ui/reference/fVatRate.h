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
    static const TScreenPreamble Preamble;

    // Rates such as 0.08875 (8.875 %) need five; six leave room.
    static constexpr int RateDecimals = 6;

    explicit TFmVatRate(QWidget *owner);
    ~TFmVatRate() override;

    // Null once the screen has been closed.
    TDmVatRate *DmVatRate() const;

protected:
    // A rate above 1 (more than 100 %) is most likely a percentage typed as such:
    // it is saved only once the user confirms it.
    bool SaveChanges() override;

private:
    bool RateConfirmed();

    std::unique_ptr<Ui::FmVatRateClient> ui;
};
