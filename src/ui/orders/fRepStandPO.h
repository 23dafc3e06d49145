#pragma once

#include "StandingOrderReport.h"

// "Standing Order Report": open standing orders, and with showClosed also the closed
// ones (no longer partial, more than one invoice), by vendor.
class TFmRepStandPO : public TStandingOrderReport {
public:
    explicit TFmRepStandPO(bool showClosed);
};
