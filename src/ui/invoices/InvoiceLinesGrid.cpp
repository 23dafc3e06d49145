/*
 * Builds the invoice lines grid over the data module's current invoice lines and turns grid events
 * into data-module calls. The constructor sets the columns and connects two grid-model signals:
 * pick-list close-up and finished cell edit. FillPickLists must run before a pick is made, because
 * a pick's position is mapped back to an id through the lists it filled. A finished edit of the
 * amount or any code column recomputes the invoice's totals and emits totalsChanged.
 */
#include "InvoiceLinesGrid.h"

#include "invoices/InvoiceColumns.h"
#include "invoices/dInvoice.h"
#include "kit/GridModel.h"

#include <QHeaderView>

using kit::TGridColumn;

TInvoiceLinesGrid::TInvoiceLinesGrid(kit::TDBGrid *grid, TDmInvoice *dm,
                                     const QString &amountFormat, bool withItemCode)
    : QObject(grid), FGrid(grid), FDm(dm)
{
    // The entries must stay in the order of the Column enum, since later calls address columns as
    // cItemCode, cAccCode and so on. Amount edits with four decimals, and its footer sums the
    // column.
    grid->setColumns({
        {.field = Col::InvoiceLines::Desc, .caption = tr("Item Description")},
        {.field = Col::InvoiceLines::ItemCode, .caption = tr("Item Code")},
        {.field = Col::InvoiceLines::Amount,
         .caption = tr("Amount"),
         .kind = TGridColumn::Kind::Currency,
         .displayFormat = amountFormat,
         .footerFormat = amountFormat,
         .decimals = 4,
         .footerSum = true},
        {.field = Col::InvoiceLines::VatCodeText,
         .caption = tr("Vat Code"),
         .kind = TGridColumn::Kind::PickList},
        {.field = Col::InvoiceLines::AccountCodeText,
         .caption = tr("Acc Code"),
         .kind = TGridColumn::Kind::PickList},
        {.field = Col::InvoiceLines::JobCodeText,
         .caption = tr("Job Code"),
         .kind = TGridColumn::Kind::PickList},
    });
    grid->setColumnHidden(cItemCode, !withItemCode);
    // The account and job columns show only where the data module's coding context switches them
    // on; FillPickLists reads the same switches.
    const TBOContext coding = dm->Context();
    grid->setColumnHidden(cAccCode, !coding.UseAccCode);
    grid->setColumnHidden(cJobCode, !coding.UseJobCode);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(cDesc, QHeaderView::Stretch);
    // Moving with Enter as with Tab; lines come and go only through the commands.
    grid->setTabKeyNavigation(true);
    connect(grid->gridModel(), &kit::TGridModel::pickListCloseUp, this,
            &TInvoiceLinesGrid::pickListCloseUp);
    connect(grid->gridModel(), &kit::TGridModel::cellEdited, this, &TInvoiceLinesGrid::cellEdited);
}

// Replaces only the pick-list texts and writes the other settings back unchanged.
void TInvoiceLinesGrid::setPickList(int column, const kit::TStrings &codes)
{
    TGridColumn settings = FGrid->gridModel()->column(column);
    settings.pickList = codes.Texts();
    FGrid->gridModel()->setColumn(column, settings);
}

void TInvoiceLinesGrid::FillPickLists()
{
    // Clearing before refilling keeps repeated calls from duplicating entries, and a code that is
    // switched off still gets an empty list.
    FVatCodes.Clear();
    kit::FillStrings(FVatCodes, FDm->VatRateList());
    setPickList(cVatCode, FVatCodes);
    const TBOContext coding = FDm->Context();
    FAccountCodes.Clear();
    if (coding.UseAccCode)
        kit::FillStrings(FAccountCodes, FDm->AccountCodeList());
    setPickList(cAccCode, FAccountCodes);
    FJobCodes.Clear();
    if (coding.UseJobCode)
        kit::FillStrings(FJobCodes, FDm->JobCodeList());
    setPickList(cJobCode, FJobCodes);
}

void TInvoiceLinesGrid::Bind()
{
    FGrid->setDataSet(FDm->Invoice().Lines().Data());
}

void TInvoiceLinesGrid::SetEditable(bool editable)
{
    FGrid->gridModel()->setReadOnly(!editable);
}

void TInvoiceLinesGrid::pickListCloseUp(int, int column, int pickIndex)
{
    // A negative index means the list closed without a choice, so the line is left as it was.
    if (pickIndex < 0)
        return;
    TInvoiceLines &lines = FDm->Invoice().Lines();
    switch (column) {
    case cVatCode:
        // The pick index is a position in the list as filled, so Key gives that entry's id. For
        // example, the third text picked sets the id stored at index 2.
        lines.SetLineVatRateId(FVatCodes.Key(pickIndex));
        break;
    case cAccCode:
        lines.SetLineAccountCodeId(FAccountCodes.Key(pickIndex));
        break;
    case cJobCode:
        lines.SetLineJobCodeId(FJobCodes.Key(pickIndex));
        break;
    default:
        break;
    }
}

void TInvoiceLinesGrid::cellEdited(int, int column)
{
    // Edits to the description or item code return here without recomputing.
    if (column != cAmount && column != cVatCode && column != cAccCode && column != cJobCode)
        return;
    FDm->RecalcInvoiceTotals();
    emit totalsChanged();
}
