#pragma once

#include "shell/fBaseChild.h"

#include <memory>

class TDmExportBatch;
class QAction;

namespace kit {
class TColumnListBox;
class TDBGrid;
} // namespace kit
namespace Ui {
class FmExportBatchClient;
}

// "Export Batch Maintenance": the batches by number, the chosen batch's fields and
// the invoices it holds. Add makes a new batch of the invoices the user ticks, Save
// commits it with its invoices' stamps, Cancel discards both; a saved batch can be
// written to a batch file for the accounts system.
class TFmExportBatch : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmExportBatch(QWidget *owner);
    ~TFmExportBatch() override;

    kit::TColumnListBox *lbExportBatches;
    kit::TDBGrid *gInvoices;
    QAction *baSaveFile;

    // Null once the screen has been closed.
    TDmExportBatch *DmExportBatch() const;
    // How Total Net, Total Vat and the grid's sums are shown.
    const QString &TotalsFormat() const { return FTotalsFormat; }

    void FormClose() override;

public slots:
    void bAddClick() override;
    void bCancelClick() override;
    void lbExportBatchesClick();
    // "Save Batch File...": asks where, then writes the shown batch's file.
    void bSaveFileClick();

protected:
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void FillList();
    void ShowBatch();

    std::unique_ptr<Ui::FmExportBatchClient> ui;
    QString FTotalsFormat;
    QString FLastFolder;
    // The listed batch shown before Add, shown again by Cancel; -1 for none.
    int FKeyBeforeAdd = -1;
};
