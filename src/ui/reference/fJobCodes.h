#pragma once

#include "fRefBase.h"

#include <memory>

class TDmJobCodes;

namespace Ui {
class FmJobCodesClient;
}

// Job codes, and the switch that puts them on order and invoice lines.
class TFmJobCodes : public TFmCodesBase {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmJobCodes(QWidget *owner);
    ~TFmJobCodes() override;

    // Null once the screen has been closed.
    TDmJobCodes *DmJobCodes() const;

private:
    std::unique_ptr<Ui::FmJobCodesClient> ui;
};
