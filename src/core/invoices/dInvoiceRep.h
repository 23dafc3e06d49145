#pragma once

#include "base/PivotCube.h"
#include "data/dBase.h"
#include "fb/Statement.h"

#include <functional>

// The data module of the invoice summary: the grouped query of invoiced line amounts
// by vendor, job code, account code and VAT code, read in the module's own
// transaction (never committed) into a pivot cube.
class TDmInvoiceRep : public TDmBase {
    Q_OBJECT

public:
    // The cube's dimensions and summaries, in the order DefineCube adds them.
    enum Dimension { dVendor, dJobCode, dAccountCode, dVatRate };
    enum Summary { sInvoiceSum, sNumberOfInvoices, sCountAll, sAverage };

    explicit TDmInvoiceRep(QObject *owner = nullptr);
    // On another connection than the data module's.
    TDmInvoiceRep(QObject *owner, fb::Attachment &db);
    ~TDmInvoiceRep() override;

    static const QString SummarySql;
    static void DefineCube(kit::PivotCube &cube);

    // Runs the query afresh and hands every row to the cube, which forgets what it
    // held; progress is told the rows read so far. Returns the rows read.
    qint64 OpenSummary(kit::PivotCube &cube, const std::function<void(qint64)> &progress = {});

    fb::Statement qInvSummary;
};
