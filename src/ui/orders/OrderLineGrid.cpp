/*
 * Shows an order's lines in a data-aware grid and keeps each line's net cost in step with its
 * quantity and unit price. Bind attaches the module's line dataset to both the grid and the data
 * source. Edits then reach ldsOrderLinesDataChange, and moves between lines reach
 * currentLineChanged; both ask the module to recompute the price and re-take the snapshot of the
 * current line. FUpdating is set while this class writes to the dataset itself, so the change
 * signals those writes raise are ignored. Picking from a code list stores the code's id by its
 * index in the matching string list.
 */
#include "OrderLineGrid.h"

#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "kit/GridModel.h"
#include "orders/OrderColumns.h"
#include "orders/dOrder.h"
#include "shell/Validation.h"

#include <QHeaderView>

using kit::TGridColumn;

namespace {

// True only for a dataset in Edit or Insert state; a null dataset counts as not editing.
bool editing(const TData *data)
{
    return data &&
           (data->GetState() == TData::State::Edit || data->GetState() == TData::State::Insert);
}

// Looks the field up by name on every call and returns the current record's value, which may be an
// unsaved edit.
QVariant current(TData *data, const char *field)
{
    return data->CurrentValue(data->FieldIndex(QString::fromLatin1(field)));
}

} // namespace

TOrderLineGrid::TOrderLineGrid(kit::TDBGrid *grid, TDmOrder *dm, QObject *parent)
    : QObject(parent), FGrid(grid), FDm(dm), ldsOrderLines(new kit::TDataSource(this))
{
    ldsOrderLines->setObjectName(QStringLiteral("ldsOrderLines"));
    const int unitDecimals = dm->UnitDecimals();
    const QString priceFormat = dm->PriceFormat();
    // The code lists are filled only when their coding switch is on; otherwise they stay empty, so
    // the pick lists are empty and the columns are hidden below.
    const TBOContext coding = dm->Context();
    if (coding.UseAccCode)
        kit::FillStrings(FAccCodes, dm->AccountCodeList());
    if (coding.UseJobCode)
        kit::FillStrings(FJobCodes, dm->JobCodeList());

    // The cells of both amount columns show the system's currency format; the footer
    // shows the total in the organisation's price format.
    grid->setColumns({
        {.field = Col::OrderLines::ItemDesc,
         .caption = tr("Item Description"),
         .kind = TGridColumn::Kind::MultiLine},
        {.field = Col::OrderLines::ItemCode, .caption = tr("Item Code")},
        {.field = Col::OrderLines::UnitPrice,
         .caption = tr("Unit Price"),
         .kind = TGridColumn::Kind::Currency,
         .decimals = unitDecimals,
         .minimum = 0.0,
         .maximum = MaximumAmount,
         .strictDecimals = true},
        {.field = Col::OrderLines::Quantity,
         .caption = tr("Quantity"),
         .kind = TGridColumn::Kind::Number,
         .decimals = 2,
         .minimum = 0.0,
         .maximum = MaximumAmount},
        {.field = Col::OrderLines::Price,
         .caption = tr("Net Cost"),
         .kind = TGridColumn::Kind::Currency,
         .footerFormat = priceFormat,
         .readOnly = true,
         .footerSum = true},
        {.field = Col::OrderLines::AccountCodeText,
         .caption = tr("Acc Code"),
         .kind = TGridColumn::Kind::PickList,
         .pickList = FAccCodes.Texts()},
        {.field = Col::OrderLines::JobCodeText,
         .caption = tr("Job Code"),
         .kind = TGridColumn::Kind::PickList,
         .pickList = FJobCodes.Texts()},
    });
    // The Column enum gives the position of each entry in the list above, so reordering one means
    // reordering the other.
    grid->setColumnHidden(cAccCode, !coding.UseAccCode);
    grid->setColumnHidden(cJobCode, !coding.UseJobCode);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Every column can be resized by hand except the description, which takes up whatever width is
    // left.
    grid->horizontalHeader()->setSectionResizeMode(cItemDesc, QHeaderView::Stretch);

    // The row is ignored; the column decides which code list the picked index belongs to.
    connect(grid->gridModel(), &kit::TGridModel::pickListCloseUp, this,
            [this](int, int column, int pickIndex) {
                if (column == cAccCode)
                    cAccCodeCloseUp(pickIndex);
                else if (column == cJobCode)
                    cJobCodeCloseUp(pickIndex);
            });
    connect(grid->gridModel(), &kit::TGridModel::numberRefused, this,
            &TOrderLineGrid::amountRefused);
    connect(ldsOrderLines, &kit::TDataSource::dataChanged, this,
            &TOrderLineGrid::ldsOrderLinesDataChange);
    connect(ldsOrderLines, &kit::TDataSource::currentChanged, this,
            &TOrderLineGrid::currentLineChanged);
}

TOrderLineGrid::~TOrderLineGrid()
{
    // Detaches the dataset from both the source and the grid, so neither keeps pointing at it once
    // this object is gone.
    Unbind();
}

void TOrderLineGrid::Bind()
{
    TData *lines = FDm->Lines().Data();
    ldsOrderLines->SetDataSet(lines);
    FGrid->setDataSet(lines);
    // Takes the snapshot of the line just loaded, so the first edit is compared with real values
    // rather than empty ones.
    remember();
}

void TOrderLineGrid::Unbind()
{
    ldsOrderLines->SetDataSet(nullptr);
    FGrid->setDataSet(nullptr);
}

void TOrderLineGrid::SetEditable(bool editable)
{
    FGrid->gridModel()->setReadOnly(!editable);
}

void TOrderLineGrid::FocusDescription()
{
    TData *lines = ldsOrderLines->DataSet();
    // With no dataset or no current record (RecNo below zero) there is no cell to move to.
    if (!lines || lines->RecNo() < 0)
        return;
    FGrid->setCurrentIndex(FGrid->gridModel()->index(lines->RecNo(), cItemDesc));
    FGrid->setFocus();
}

void TOrderLineGrid::CheckLines()
{
    kit::TGridModel *model = FGrid->gridModel();
    const TIncompleteLine line = FDm->FirstIncompleteLine();
    // A negative row means no line failed, so the mark is cleared with (-1, -1).
    if (line.Row < 0) {
        model->setMarkedCell(-1, -1);
        return;
    }
    // Any field other than the unit price marks the quantity column; for example, a Field of
    // UnitPrice marks cUnitPrice.
    const int column =
        line.Field == QLatin1String(Col::OrderLines::UnitPrice) ? cUnitPrice : cQuantity;
    // The model can load rows in batches, so more are fetched until the failing row exists or
    // nothing more can be fetched.
    while (model->rowCount() <= line.Row && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    model->setMarkedCell(line.Row, column);
    const QModelIndex cell = model->index(line.Row, column);
    FGrid->setCurrentIndex(cell);
    FGrid->scrollTo(cell);
    if (FGrid->isVisible())
        FGrid->setFocus();
    // Throws only after the cell is marked and focused, so the user sees the cell while the caller
    // reports the message.
    throw EValidation(line.Message());
}

void TOrderLineGrid::remember()
{
    TData *lines = ldsOrderLines->DataSet();
    // Clears the snapshot to invalid values, so the next change on any line compares unequal and
    // triggers a recompute.
    if (!lines || !lines->Active() || lines->RecNo() < 0) {
        FLineId = FQuantity = FUnitPrice = QVariant();
        return;
    }
    FLineId = current(lines, Col::OrderLines::Id);
    FQuantity = current(lines, Col::OrderLines::Quantity);
    FUnitPrice = current(lines, Col::OrderLines::UnitPrice);
}

void TOrderLineGrid::ldsOrderLinesDataChange()
{
    TData *lines = ldsOrderLines->DataSet();
    // Changes raised by this class's own writes, or made while the dataset is not being edited,
    // need no recompute.
    if (FUpdating || !editing(lines))
        return;
    const QVariant quantity = current(lines, Col::OrderLines::Quantity);
    const QVariant unitPrice = current(lines, Col::OrderLines::UnitPrice);
    // Moving to another record counts as a change even if that record's quantity and price match
    // the old snapshot.
    const bool sameLine = current(lines, Col::OrderLines::Id) == FLineId;
    // An emptied code cell takes its id with it.
    for (const auto &[text, id] :
         {std::pair{Col::OrderLines::AccountCodeText, Col::OrderLines::AccountCodeId},
          std::pair{Col::OrderLines::JobCodeText, Col::OrderLines::JobCodeId}}) {
        // A code text that is now null but still has an id means the cell was emptied. The id is
        // cleared with FUpdating set, because the write raises this handler again.
        if (!current(lines, text).isValid() && current(lines, id).isValid()) {
            FUpdating = true;
            lines->SetCurrentValue(lines->FieldIndex(QString::fromLatin1(id)), QVariant());
            FUpdating = false;
        }
    }
    // An edit that touched neither the quantity nor the unit price, such as a description, leaves
    // the price as it is.
    if (sameLine && quantity == FQuantity && unitPrice == FUnitPrice)
        return;
    FUpdating = true;
    try {
        FDm->UpdateLinePrice();
    } catch (const Failure &) {
        // A net cost beyond what an amount can hold: the line keeps its last values.
        if (sameLine) {
            // Only when still on the snapshot's line are the old quantity and unit price put back
            // and the price recomputed from them. On another line the snapshot belongs to a
            // different record.
            lines->SetCurrentValue(lines->FieldIndex(Col::OrderLines::Quantity), FQuantity);
            lines->SetCurrentValue(lines->FieldIndex(Col::OrderLines::UnitPrice), FUnitPrice);
            FDm->UpdateLinePrice();
        }
        FUpdating = false;
        kit::showError(tr("The Net Cost of this line would be too large; the quantity and unit "
                          "price were left as they were."));
        // Re-takes the snapshot so that it matches the values as they now stand.
        remember();
        return;
    }
    FUpdating = false;
    remember();
}

void TOrderLineGrid::amountRefused(int, int column, const QString &entered,
                                   kit::TGridModel::Refusal why)
{
    // Said like the net cost's refusal: which cell, why, and that nothing changed.
    const kit::TGridColumn &settings = FGrid->gridModel()->column(column);
    QString reason;
    // Each refusal kind becomes a phrase that completes the message's sentence after the column
    // caption.
    switch (why) {
    case kit::TGridModel::Refusal::NotANumber:
        reason = tr("must be a number");
        break;
    case kit::TGridModel::Refusal::TooManyDecimals:
        // Uses %n for the plural with the column's own decimals; the quantity column's 2 gives
        // "takes at most 2 decimals".
        reason = tr("takes at most %n decimals", nullptr, settings.decimals);
        break;
    case kit::TGridModel::Refusal::BelowMinimum:
        reason = tr("cannot be negative");
        break;
    case kit::TGridModel::Refusal::AboveMaximum:
        reason = tr("cannot be more than %1").arg(formatFloat(QStringLiteral(",0"), MaximumAmount));
        break;
    }
    // For example: The Quantity must be a number; "abc" was not entered and the cell was left as
    // it was.
    kit::showError(tr("The %1 %2; \"%3\" was not entered and the cell was left as it was.")
                       .arg(settings.caption, reason, entered));
}

void TOrderLineGrid::currentLineChanged()
{
    TData *lines = ldsOrderLines->DataSet();
    // Arriving at a line while editing recomputes its price, unless this class's own write caused
    // the move.
    if (!FUpdating && editing(lines)) {
        FUpdating = true;
        try {
            FDm->UpdateLinePrice();
        } catch (...) {
            // Clears the flag before rethrowing, so one failed recompute does not leave every
            // later change ignored.
            FUpdating = false;
            throw;
        }
        FUpdating = false;
    }
    // Runs even without a recompute, so that the snapshot always describes the line now current.
    remember();
}

void TOrderLineGrid::cAccCodeCloseUp(int pickIndex)
{
    // An index outside the list, such as -1, is ignored. Texts and keys are read from the same
    // list, so an index of the pick list gives the matching key.
    if (pickIndex >= 0 && pickIndex < FAccCodes.Count())
        FDm->Lines().SetLineAccountCodeId(FAccCodes.Key(pickIndex));
}

void TOrderLineGrid::cJobCodeCloseUp(int pickIndex)
{
    if (pickIndex >= 0 && pickIndex < FJobCodes.Count())
        FDm->Lines().SetLineJobCodeId(FJobCodes.Key(pickIndex));
}
