#pragma once

#include "fRefBase.h"

#include <memory>

class TDmSites;

namespace Ui {
class FmSitesClient;
}

// The organisation's sites; the site of the user who prints an order gives the
// delivery contact and address printed on it.
class TFmSites : public TFmRefBase {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmSites(QWidget *owner);
    ~TFmSites() override;

    // Null once the screen has been closed.
    TDmSites *DmSites() const;

public slots:
    // The sites screen has no help topic.
    void bHelpClick() override {}

private:
    std::unique_ptr<Ui::FmSitesClient> ui;
};
