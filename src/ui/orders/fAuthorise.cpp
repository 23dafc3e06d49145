#include "fAuthorise.h"

#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "kit/Colours.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "orders/OrderColumns.h"
#include "orders/dAuthorise.h"
#include "ui_fAuthorise.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

enum ListColumn { cNumber, cTotal };
enum LineColumn { cDesc, cUnitPrice, cQuantity, cPrice, cAccCode, cJobCode };

// Draws a row of the order list in the colours the screen gives it: the order
// number only.
class TOrderRowDelegate : public QStyledItemDelegate {
public:
    TOrderRowDelegate(const TFmAuthorise *screen, QObject *parent)
        : QStyledItemDelegate(parent), FScreen(screen)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const TFmAuthorise::RowColours colours =
            FScreen->lbOrdersDrawItem(index.row(), option.state & QStyle::State_Selected);
        painter->save();
        painter->fillRect(option.rect, colours.background);
        painter->setPen(colours.text);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    const TFmAuthorise *FScreen;
};

} // namespace

const TScreenPreamble TFmAuthorise::Preamble = {"FmAuthorise", nullptr, "A&uthorisation", 12};

TFmAuthorise::TFmAuthorise(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmAuthorise>(), Preamble),
      ui(std::make_unique<Ui::FmAuthoriseClient>())
{
    ui->setupUi(GroupBox1);
    lbOrders = ui->lbOrders;
    gLines = ui->gLines;
    gbAuthorise = ui->gbAuthorise;

    TDmAuthorise *dm = DmAuthorise();
    const TSettings &settings = dm->Settings();
    const QString priceFormat = settings.PriceFormat();
    const QString footerFormat = amountFormat(FormatLocale::system().currencySymbol, 2);
    gLines->setColumns({
        {.field = Col::OrderLines::ItemDesc,
         .caption = tr("Item Description"),
         .kind = kit::TGridColumn::Kind::MultiLine,
         .readOnly = true},
        {.field = Col::OrderLines::UnitPrice,
         .caption = tr("Unit Price"),
         .kind = kit::TGridColumn::Kind::Currency,
         .displayFormat = settings.UnitPriceFormat(),
         .readOnly = true},
        {.field = Col::OrderLines::Quantity,
         .caption = tr("Quantity"),
         .kind = kit::TGridColumn::Kind::Number,
         .readOnly = true},
        {.field = Col::OrderLines::Price,
         .caption = tr("Price"),
         .kind = kit::TGridColumn::Kind::Currency,
         .displayFormat = priceFormat,
         .footerFormat = footerFormat,
         .readOnly = true,
         .footerSum = true},
        {.field = Col::OrderLines::AccountCodeText, .caption = tr("Acc Code"), .readOnly = true},
        {.field = Col::OrderLines::JobCodeText, .caption = tr("Job Code"), .readOnly = true},
    });
    const TBOContext coding = dm->Context();
    gLines->setColumnHidden(cAccCode, !coding.UseAccCode);
    gLines->setColumnHidden(cJobCode, !coding.UseJobCode);
    gLines->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gLines->horizontalHeader()->setSectionResizeMode(cDesc, QHeaderView::Stretch);
    // The footer's sum is wider than the prices above it and is drawn in bold: the
    // column keeps room for a large one, so it is never cut short.
    QFont bold = gLines->font();
    bold.setBold(true);
    gLines->horizontalHeader()->setSectionResizeMode(cPrice, QHeaderView::Fixed);
    gLines->setColumnWidth(
        cPrice, QFontMetrics(bold).horizontalAdvance(formatFloat(footerFormat, 99999999.99)) + 16);

    kit::FillComboGrid(ui->cbVendor, dm->VendorList(), {tr("Vendor Name")});

    ui->eOrderNumber->setDataSource(lds);
    ui->eOrderNumber->setDataField(Col::Orders::OrderNumber);
    ui->eOrderDate->setDataSource(lds);
    ui->eOrderDate->setDataField(Col::Orders::OrderDate);
    ui->eOrderTotal->setDataSource(lds);
    ui->eOrderTotal->setDataField(Col::Orders::TotalAmt);
    ui->eOrderTotal->setDisplayFormat(priceFormat);
    ui->eVendorRef->setDataSource(lds);
    ui->eVendorRef->setDataField(Col::Orders::VendorRef);
    // Shown to read, never chosen here: the order is changed in order search.
    ui->cbVendor->setReadOnly(true);
    ui->cbVendor->setDataSource(lds);
    ui->cbVendor->setDataField(Col::Orders::VendorId);
    ui->eDateInvoiced->setDataSource(lds);
    ui->eDateInvoiced->setDataField(Col::Orders::DateInvoice);
    ui->eAuthoriseDate->setDataSource(lds);
    ui->eAuthoriseDate->setDataField(Col::Orders::AuthoriseDate);
    gbAuthorise->setDataSource(lds);
    gbAuthorise->setDataField(Col::Orders::Authorised);
    gbAuthorise->setVisible(false);
    lds->SetDataSet(dm->Order().Data());

    // The limit is compared as the amount it stands for, like the totals.
    FLimit = Currency::fromDouble(dm->UserAuthorisationLevel());
    Label1->setText(tr("Purchase Orders Authorisation - Limit : ") +
                    formatFloat(priceFormat, FLimit.toDouble()));
    setWindowTitle(Label1->text());

    // The list shows the order number only; the total rides along in a hidden column.
    lbOrders->setCaptions({tr("Order Number"), QStringLiteral("Total")});
    lbOrders->horizontalHeader()->setHidden(false);
    lbOrders->setItemDelegate(new TOrderRowDelegate(this, lbOrders));
    HideRecordCommands();

    connect(lds, &kit::TDataSource::currentChanged, this, [this] { ldsDataChange(); });
    connect(gbAuthorise, &QCheckBox::clicked, this, [this] { gbAuthoriseClick(); });
    FillList();
    lbOrders->setColumnHidden(cTotal, true);
    connect(lbOrders, &kit::TColumnListBox::currentKeyChanged, this, [this] { lbOrdersClick(); });
}

TFmAuthorise::~TFmAuthorise()
{
    disconnect(lds, nullptr, this, nullptr);
    gLines->setDataSet(nullptr);
}

TDmAuthorise *TFmAuthorise::DmAuthorise() const
{
    return static_cast<TDmAuthorise *>(DataModule());
}

Currency TFmAuthorise::RowTotal(int row) const
{
    const QString text = kit::TColumnListModel::part(lbOrders->item(row).Text, cTotal);
    return text.isEmpty() ? Currency() : Currency::fromDouble(text.toDouble());
}

TFmAuthorise::RowColours TFmAuthorise::lbOrdersDrawItem(int row, bool selected) const
{
    if (selected)
        return {Qt::white, Qt::blue};
    if (RowTotal(row) > FLimit)
        return {Qt::white, kit::overLimitColour()};
    // The list's own colours: black on white on a light desktop, readable on a dark one.
    const QPalette &palette = lbOrders->palette();
    return {palette.color(QPalette::Text), palette.color(QPalette::Base)};
}

void TFmAuthorise::FillList()
{
    TDmAuthorise *dm = DmAuthorise();
    qint64 first = -1;
    {
        // The first row is loaded below, once.
        const QSignalBlocker quiet(lbOrders);
        first = kit::FillListBox(lbOrders, dm->UnauthorisedOrderList());
    }
    dm->LoadOrder(first);
    ShowAuthoriseFor(lbOrders->count() > 0 ? 0 : -1);
}

void TFmAuthorise::ShowAuthoriseFor(int row)
{
    // Without an order (row -1) the box is neither offered nor able to take a click,
    // which would make a new row; over the limit it is not offered either.
    const bool offered = row >= 0 && RowTotal(row) <= FLimit;
    gbAuthorise->setVisible(offered);
    gbAuthorise->setReadOnly(!offered || !CanModify());
}

void TFmAuthorise::lbOrdersClick()
{
    TDmAuthorise *dm = DmAuthorise();
    const int row = lbOrders->itemIndex();
    if (!dm || row < 0)
        return;
    // An untick is posted before the next order replaces it in the data set; it
    // stays pending in the transaction until Save.
    if (!postPending())
        return;
    dm->LoadOrder(lbOrders->item(row).Key);
    ShowAuthoriseFor(row);
    lbOrders->viewport()->update();
}

void TFmAuthorise::ldsDataChange()
{
    TDmAuthorise *dm = DmAuthorise();
    if (!dm)
        return;
    TData *order = dm->Order().Data();
    if (!order->Active() || order->IsEmpty()) {
        gLines->setDataSet(nullptr);
        return;
    }
    gLines->setDataSet(dm->Order().Lines().Data());
}

void TFmAuthorise::gbAuthoriseClick()
{
    TDmAuthorise *dm = DmAuthorise();
    TData *order = dm ? dm->Order().Data() : nullptr;
    if (!order || !order->Active() || order->IsEmpty() || !CanModify())
        return;
    FModified = true;
    SetEditState(true);
    if (!gbAuthorise->isChecked())
        return; // "F" stays in the row until Save posts it; user and date stay as they were
    try {
        dm->AuthoriseCurrentOrder();
    } catch (const ERecordConflict &e) {
        showConflict(e);
    }
}

bool TFmAuthorise::postPending()
{
    try {
        DmAuthorise()->Order().Save();
        return true;
    } catch (const ERecordConflict &e) {
        showConflict(e);
        return false;
    }
}

void TFmAuthorise::showConflict(const ERecordConflict &e)
{
    // Another workstation changed or deleted the order since it was shown: the stored
    // state is shown again instead of being overwritten, and the user is told.
    TData *order = DmAuthorise()->Order().Data();
    order->Cancel();
    if (e.kind() == ERecordConflict::Kind::Changed)
        order->Refresh();
    kit::showWarning(e.message());
}

bool TFmAuthorise::SaveChanges()
{
    const TAuthorisationSave saved = DmAuthorise()->SaveAuthorisations();
    if (saved.Refused.empty())
        return true;
    const QString format = DmAuthorise()->Settings().PriceFormat();
    QStringList orders;
    for (const TRefusedAuthorisation &refused : saved.Refused)
        orders << (refused.Authorise ? tr("%1: authorising it (total %2)")
                                     : tr("%1: taking its authorisation back (total %2)"))
                      .arg(refused.OrderNumber, formatFloat(format, refused.Total.toDouble()));
    QString text = tr("These changes were not saved: the order's total is above your "
                      "authorisation limit of %1. Another workstation changed the order, or "
                      "your limit, after it was shown here.\n%2\nThe orders are shown as they "
                      "are stored.")
                       .arg(formatFloat(format, saved.Level.toDouble()), orders.join('\n'));
    if (saved.Saved > 0)
        text += tr(" Your other changes were saved.");
    kit::showWarning(text);
    // The refused orders are back as stored: nothing is left to save.
    return true;
}

void TFmAuthorise::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    TDmAuthorise *dm = DmAuthorise();
    dm->CancelChanges();
    // The rollback closed the order: the selected one is shown again as stored.
    const int row = lbOrders->itemIndex();
    dm->LoadOrder(row >= 0 ? lbOrders->item(row).Key : -1);
}

void TFmAuthorise::RightsApplied()
{
    ShowAuthoriseFor(lbOrders->itemIndex());
}

void TFmAuthorise::FormClose()
{
    gLines->setDataSet(nullptr);
    kit::ClearListBox(lbOrders);
    TFmBaseChild::FormClose();
}
