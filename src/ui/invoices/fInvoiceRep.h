#pragma once

#include "base/PivotCube.h"
#include "shell/fBaseChild.h"

class TDmInvoiceRep;

namespace kit {
class TPivotBar;
class TPivotGrid;
} // namespace kit

// "Invoice Summary Query": the invoiced line amounts by vendor, job code, account code
// and VAT code as a cross-tab the user arranges. Read-only: the query runs in the
// screen's own transaction and nothing is ever saved.
class TFmInvoiceRep : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmInvoiceRep(QWidget *owner);
    ~TFmInvoiceRep() override;

    kit::PivotCube DecisionCube;
    kit::TPivotBar *pbSummary;
    kit::TPivotGrid *gSummary;

    // Null once the screen has been closed.
    TDmInvoiceRep *DmInvoiceRep() const;
    // Runs the query and builds the cube, once; the screen does it as soon as it is
    // first shown, so the progress indicator can be seen.
    void OpenSummary();
    bool SummaryOpen() const { return FOpened; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FOpened = false;
};
