/*
 * Maintains export batches. A list box holds the stored batches, the chosen batch's fields are
 * bound through lds, and a read-only grid shows its invoices with footer sums. Choosing an entry
 * opens that batch in the data module, and ShowBatch rebinds the grid and fills the net and VAT
 * totals from the footer sums. Adding asks the data module to create a batch; it calls back
 * through SelectInvoicesDialog so the user can tick invoices. Saving refills the list, and
 * cancelling reopens the batch shown before the add. Only a saved batch can be written to a file,
 * and the delete commands stay hidden.
 */
#include "fExportBatch.h"

#include "base/Failure.h"
#include "base/FileWriteFailure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "fExpInvSelect.h"
#include "invoices/BatchAmounts.h"
#include "invoices/InvoiceColumns.h"
#include "invoices/cInvoice.h"
#include "invoices/dExportBatch.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "ui_fExportBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace {

// Positions of the list box's three captions; only cNumber stays visible.
enum ListColumn { cNumber, cExported, cDateExported };

// The system's money format ("%m"): its currency symbol and decimals.
QString moneyFormat()
{
    const FormatLocale locale = FormatLocale::system();
    return amountFormat(locale.currencySymbol, locale.currencyDecimals);
}

// An included invoice's amounts as its batch file carries them: rounded to the
// penny, so the rows, the footers and the batch's totals add up as the file does.
BatchAmounts writtenAmounts(TData &data, int row)
{
    // An absent or NULL field becomes nullopt, so the cell shows blank rather than 0; any other
    // value goes through Currency::fromDouble.
    const auto stored = [&](const QString &field) -> std::optional<Currency> {
        const QVariant value = data.Value(row, data.FieldIndex(field));
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return Currency::fromDouble(value.toDouble());
    };
    return BatchAmounts::written(stored(Col::Invoices::NetTotal), stored(Col::Invoices::VatTotal));
}

QVariant shown(const std::optional<Currency> &amount)
{
    // nullopt maps to an invalid variant, which the grid shows as empty.
    return amount ? QVariant(amount->toDouble()) : QVariant();
}

} // namespace

const TScreenPreamble TFmExportBatch::Preamble = {"FmExportBatch", "Export Batch Maintenance",
                                                  "&Export Batch", 52};

// The totals format always uses two decimals, whatever the locale's currency decimals; cells and
// the selection dialog use moneyFormat instead. The file dialog first opens in the home folder.
TFmExportBatch::TFmExportBatch(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmExportBatch>(), Preamble),
      ui(std::make_unique<Ui::FmExportBatchClient>()),
      FTotalsFormat(amountFormat(FormatLocale::system().currencySymbol, 2)),
      FLastFolder(QDir::homePath())
{
    ui->setupUi(GroupBox1);
    lbExportBatches = ui->lbExportBatches;
    gInvoices = ui->gInvoices;

    TDmExportBatch *dm = DmExportBatch();
    const QString money = moneyFormat();
    // Each amount column takes its value from a callback instead of its stored field. The row's
    // stored net and VAT become written amounts and one part is picked, so net, VAT and gross all
    // come from the same rounded pair. The field name still lets columnOf find the column.
    const auto amountColumn = [&](const char *field, const QString &caption,
                                  std::optional<Currency> (*written)(const BatchAmounts &)) {
        return kit::TGridColumn{.field = QString::fromLatin1(field),
                                .caption = caption,
                                .kind = kit::TGridColumn::Kind::Currency,
                                .displayFormat = money,
                                .footerFormat = FTotalsFormat,
                                .readOnly = true,
                                .footerSum = true,
                                .value = [written](TData &data, int row) {
                                    return shown(written(writtenAmounts(data, row)));
                                }};
    };
    gInvoices->setColumns({
        {.field = Col::Invoices::InvoiceNumber, .caption = tr("Invoice Number"), .readOnly = true},
        {.field = Col::Invoices::ReceivedDate,
         .caption = tr("Invoice Date"),
         .kind = kit::TGridColumn::Kind::Date,
         .readOnly = true},
        amountColumn(Col::Invoices::NetTotal, tr("Invoice Net"),
                     [](const BatchAmounts &a) { return a.net; }),
        amountColumn(Col::Invoices::VatTotal, tr("Invoice Vat"),
                     [](const BatchAmounts &a) { return a.vat; }),
        amountColumn(Col::Invoices::Gross, tr("Invoice Gross"),
                     [](const BatchAmounts &a) { return a.gross(); }),
    });
    gInvoices->gridModel()->setReadOnly(true);
    gInvoices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    ui->eBatchNumber->setDataSource(lds);
    ui->eBatchNumber->setDataField(Col::ExportBatches::Number);
    ui->eExportDate->setDataSource(lds);
    ui->eExportDate->setDataField(Col::ExportBatches::Date);
    ui->eNoInvoices->setDataSource(lds);
    ui->eNoInvoices->setDataField(Col::ExportBatches::NoInvoices);
    // The totals the batch file will carry, added up from the included invoices as
    // the grid shows them; the stored totals keep the unrounded sums the batch file
    // checks the invoices against.
    ui->eDateExported->setDataSource(lds);
    ui->eDateExported->setDataField(Col::ExportBatches::DateExported);
    ui->eCfacsRef->setDataSource(lds);
    ui->eCfacsRef->setDataField(Col::ExportBatches::CfacsRef);
    // Binding the batch data set to lds makes the header fields follow whichever batch the data
    // module has open.
    lds->SetDataSet(dm->Batch().Data());

    // Batches are never deleted: the framework's Delete is not offered.
    QList<QAction *> deleteCommands{baDelete};
    // The toolbar copy of Delete is found through bRemove's "toolbarAction" property and is hidden
    // only if that property holds a QAction.
    if (auto *action =
            qobject_cast<QAction *>(bRemove->property("toolbarAction").value<QObject *>()))
        deleteCommands << action;
    for (QAction *action : std::as_const(deleteCommands)) {
        action->setVisible(false);
        // If anything shows the action again, its changed signal hides it at once. The isVisible
        // check keeps the hiding's own changed signal from acting again.
        connect(action, &QAction::changed, this, [action] {
            if (action->isVisible())
                action->setVisible(false);
        });
    }

    baSaveFile = new QAction(tr("Save &Batch File..."), this);
    baSaveFile->setObjectName(QStringLiteral("baSaveFile"));
    baSaveFile->setToolTip(tr("Write the batch's invoices to a file for the accounts system"));
    MainMenu1->addSeparator();
    MainMenu1->addAction(baSaveFile);
    TB97->addSeparator();
    TB97->addAction(baSaveFile);
    connect(baSaveFile, &QAction::triggered, this, [this] { bSaveFileClick(); });

    // The data module calls this when invoices must be chosen for a new batch. The dialog edits
    // the selection in place and uses the same money format as the grid cells.
    dm->SelectInvoicesDialog = [this, money](ExportSelection &selection, const QString &number) {
        TFmExpInvSelect::Select(selection, number, money, this);
    };

    lbExportBatches->setCaptions(
        {tr("Batch Number"), QStringLiteral("Exported"), QStringLiteral("Date Exported")});
    lbExportBatches->horizontalHeader()->setHidden(false);
    // FillList loads the list and opens a batch before the Exported and Date Exported columns are
    // hidden.
    FillList();
    lbExportBatches->setColumnHidden(cExported, true);
    lbExportBatches->setColumnHidden(cDateExported, true);
    // Connected after the first FillList, so the initial filling does not run
    // lbExportBatchesClick.
    connect(lbExportBatches, &kit::TColumnListBox::currentKeyChanged, this,
            [this] { lbExportBatchesClick(); });
}

TFmExportBatch::~TFmExportBatch()
{
    // The body runs before the base class, which holds the data module, is torn down, so the grid
    // lets go of the invoices' data set while it still exists.
    gInvoices->setDataSet(nullptr);
}

TDmExportBatch *TFmExportBatch::DmExportBatch() const
{
    // The static_cast holds because the constructor hands the base a TDmExportBatch.
    return static_cast<TDmExportBatch *>(DataModule());
}

void TFmExportBatch::FillList()
{
    TDmExportBatch *dm = DmExportBatch();
    qint64 first = -1;
    {
        // The first batch is loaded below, once.
        const QSignalBlocker quiet(lbExportBatches);
        // Blocking signals keeps each row added from triggering lbExportBatchesClick and reopening
        // a batch. first takes the key FillListBox returns and is then opened once.
        first = kit::FillListBox(lbExportBatches, dm->ExportBatchList());
    }
    dm->OpenBatch(first);
    ShowBatch();
}

void TFmExportBatch::ShowBatch()
{
    TDmExportBatch *dm = DmExportBatch();
    TData *batch = dm->Batch().Data();
    // With no open batch or an empty one, the grid is detached and the totals are emptied so the
    // previous batch's figures do not remain.
    if (!batch->Active() || batch->IsEmpty()) {
        gInvoices->setDataSet(nullptr);
        ui->eTotalNet->clear();
        ui->eTotalVat->clear();
        return;
    }
    gInvoices->setDataSet(dm->Batch().BatchInvoices().Data());
    kit::TGridModel *grid = gInvoices->gridModel();
    // The totals are the grid's footer sums of the rounded written amounts, so they equal the sum
    // of the rows as shown, formatted with two decimals.
    ui->eTotalNet->setText(
        formatFloat(FTotalsFormat, grid->footerSum(grid->columnOf(Col::Invoices::NetTotal))));
    ui->eTotalVat->setText(
        formatFloat(FTotalsFormat, grid->footerSum(grid->columnOf(Col::Invoices::VatTotal))));
}

void TFmExportBatch::lbExportBatchesClick()
{
    TDmExportBatch *dm = DmExportBatch();
    const int row = lbExportBatches->itemIndex();
    // A negative row, meaning nothing is chosen, does nothing.
    if (!dm || row < 0)
        return;
    if (FModified) {
        // A new batch stays shown until it is saved or cancelled; it is not in the
        // list, so no listed batch may look chosen meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QSignalBlocker quiet(lbExportBatches);
                lbExportBatches->setItemIndex(-1);
            },
            Qt::QueuedConnection);
        return;
    }
    dm->OpenBatch(lbExportBatches->item(row).Key);
    ShowBatch();
}

void TFmExportBatch::bAddClick()
{
    TFmBaseChild::bAddClick();
    TDmExportBatch *dm = DmExportBatch();
    // The batch shown until now comes back on Cancel.
    FKeyBeforeAdd = lbExportBatches->selectedKey();
    {
        const QSignalBlocker quiet(lbExportBatches);
        lbExportBatches->setItemIndex(-1);
    }
    // Detached before CreateBatch so the grid does not show the old batch's invoices while the new
    // one is built.
    gInvoices->setDataSet(nullptr);
    dm->CreateBatch();
    ShowBatch();
    // CreateBatch leaves in TakenInvoices the invoices another workstation claimed first. The
    // warning names the new batch and lists them joined by commas.
    if (!dm->TakenInvoices().isEmpty())
        kit::showWarning(
            tr("Another workstation put these invoices into its own batch while you were "
               "choosing them, so batch %1 does not hold them:\r\n%2")
                .arg(dm->Batch().BatchNumber(), dm->TakenInvoices().join(QStringLiteral(", "))));
}

bool TFmExportBatch::SaveChanges()
{
    // Failures from SaveBatch are not caught here, and the method returns true whenever SaveBatch
    // returns.
    DmExportBatch()->SaveBatch();
    return true;
}

void TFmExportBatch::AfterSave()
{
    // Refilling shows the newly saved batch in the list, and FillList then reopens the key
    // FillListBox returns.
    FillList();
}

void TFmExportBatch::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    TDmExportBatch *dm = DmExportBatch();
    gInvoices->setDataSet(nullptr);
    dm->CancelChanges();
    // The earlier batch is chosen again only when nothing is selected and the add recorded a key.
    // Blocking keeps the selection from opening it a second time through lbExportBatchesClick.
    if (lbExportBatches->itemIndex() < 0 && FKeyBeforeAdd >= 0) {
        const QSignalBlocker quiet(lbExportBatches);
        lbExportBatches->selectKey(FKeyBeforeAdd);
    }
    // Reset so that a later cancel with no add before it restores nothing stale.
    FKeyBeforeAdd = -1;
    const int row = lbExportBatches->itemIndex();
    // With nothing selected, OpenBatch gets -1.
    dm->OpenBatch(row >= 0 ? lbExportBatches->item(row).Key : -1);
    ShowBatch();
}

void TFmExportBatch::bSaveFileClick()
{
    TDmExportBatch *dm = DmExportBatch();
    TData *batch = dm ? dm->Batch().Data() : nullptr;
    if (!batch || !batch->Active() || batch->IsEmpty()) {
        kit::showInformation(tr("There is no batch to write."));
        return;
    }
    // FModified marks an unsaved new batch, whose invoices are not yet stored.
    if (FModified) {
        kit::showInformation(
            tr("Save the batch before writing its file: only a saved batch goes to the "
               "accounts system."));
        return;
    }
    const QString fileName = kit::Seam::instance().saveFileName(
        tr("Save Batch File"), QDir(FLastFolder).filePath(dm->DefaultBatchFileName()),
        tr("Comma-separated files (*.csv);;All files (*)"));
    // An empty name means the user cancelled the file dialog.
    if (fileName.isEmpty())
        return;
    // The chosen file's folder is where the next save starts.
    FLastFolder = QFileInfo(fileName).absolutePath();
    try {
        dm->WriteBatchFile(fileName);
    } catch (const FileWriteFailure &e) {
        kit::showWarning(e.message());
        return;
    } catch (const Failure &e) {
        kit::showError(e.message());
        return;
    }
    kit::showInformation(tr("Batch %1 was written to \"%2\".")
                             .arg(dm->Batch().BatchNumber(), QDir::toNativeSeparators(fileName)));
}

void TFmExportBatch::FormClose()
{
    // The grid is detached and the list cleared before the base class's closing runs.
    gInvoices->setDataSet(nullptr);
    kit::ClearListBox(lbExportBatches);
    TFmBaseChild::FormClose();
}
