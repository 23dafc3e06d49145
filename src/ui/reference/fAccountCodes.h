#pragma once

#include "fRefBase.h"

#include <memory>

class TDmAccountCodes;

namespace Ui {
class FmAccountCodesClient;
}

// Account codes, and the switch that puts them on order and invoice lines.
class TFmAccountCodes : public TFmCodesBase {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmAccountCodes(QWidget *owner);
    ~TFmAccountCodes() override;

    // Null once the screen has been closed.
    TDmAccountCodes *DmAccountCodes() const;

private:
    std::unique_ptr<Ui::FmAccountCodesClient> ui;
};
