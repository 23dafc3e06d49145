#include "fReprintOrder.h"

#include "base/OrderNumber.h"
#include "base/Seam.h"
#include "data/data.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "orders/OrderColumns.h"
#include "orders/dReprintOrder.h"
#include "report/ReportOutput.h"
#include "ui_fReprintOrder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolBar>

using kit::TGridColumn;

namespace {

enum OrderColumn { cNumber, cPrint, cId };

bool printsToFile(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// The file an order of a run goes to when the printer writes files: beside the first
// one, named after the order ("orders-PO10002.pdf"), with nothing in the number that
// could lead elsewhere.
QString fileForOrder(const QString &firstFile, const QString &orderNumber)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QFileInfo first(firstFile);
    const QString suffix = first.suffix().isEmpty() ? QStringLiteral("pdf") : first.suffix();
    return first.dir().filePath(first.completeBaseName() + u'-' +
                                QString(orderNumber).replace(unsafe, QStringLiteral("_")) + u'.' +
                                suffix);
}

// A queue entry; the queue sorts itself by order number, and prints from its end.
class TQueueItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        return OrderNumber::less(text(), other.text());
    }
};

} // namespace

const TScreenPreamble TFmRePrintOrder::Preamble = {
    "FmReprintOrder", "Print & Reprint Purchase Orders", "&Reprint Orders", 10};

TFmRePrintOrder::TFmRePrintOrder(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmReprintOrder>(), Preamble),
      ui(std::make_unique<Ui::FmReprintOrderClient>())
{
    ui->setupUi(GroupBox1);
    lbSelect = ui->lbSelect;
    gPOs = ui->gPOs;
    gLines = ui->gLines;
    lbPOQ = ui->lbPOQ;

    TDmReprintOrder *dm = DmReprintOrder();
    const TSettings &settings = dm->Settings();
    const QString priceFormat = settings.PriceFormat();
    const QString unitPriceFormat = settings.UnitPriceFormat();

    // Only the "Print?" tick can be changed here; orders are never added or removed.
    gPOs->setColumns({
        {.field = Col::Orders::OrderNumber, .caption = tr("Order Number"), .readOnly = true},
        {.field = Col::Orders::Printed,
         .caption = tr("Print?"),
         .kind = TGridColumn::Kind::CheckBox},
        {.field = Col::Orders::Id, .caption = "o_id", .readOnly = true},
    });
    gPOs->setColumnHidden(cId, true);
    gLines->setColumns({
        {.field = Col::OrderLines::ItemDesc,
         .caption = tr("Item Description"),
         .kind = TGridColumn::Kind::MultiLine,
         .readOnly = true},
        {.field = Col::OrderLines::UnitPrice,
         .caption = tr("Unit Price"),
         .kind = TGridColumn::Kind::Currency,
         .displayFormat = unitPriceFormat,
         .readOnly = true},
        {.field = Col::OrderLines::Quantity,
         .caption = tr("Quantity"),
         .kind = TGridColumn::Kind::Number,
         .readOnly = true},
        {.field = Col::OrderLines::Price,
         .caption = tr("Price"),
         .kind = TGridColumn::Kind::Currency,
         .displayFormat = priceFormat,
         .footerFormat = priceFormat,
         .readOnly = true,
         .footerSum = true},
        {.field = Col::OrderLines::AccountCodeText, .caption = tr("Acc Code"), .readOnly = true},
        {.field = Col::OrderLines::JobCodeText, .caption = tr("Job Code"), .readOnly = true},
    });
    const TBOContext coding = dm->Context();
    gLines->setColumnHidden(4, !coding.UseAccCode);
    gLines->setColumnHidden(5, !coding.UseJobCode);
    // The amounts and codes are as wide as they need; the description takes the
    // rest of the width the window gives the grid.
    gLines->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gLines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gPOs->horizontalHeader()->setSectionResizeMode(cNumber, QHeaderView::Stretch);

    ui->eOrderNumber->setDataSource(lds);
    ui->eOrderNumber->setDataField(Col::Orders::OrderNumber);
    ui->eOrderDate->setDataSource(lds);
    ui->eOrderDate->setDataField(Col::Orders::OrderDate);
    ui->eVendorRef->setDataSource(lds);
    ui->eVendorRef->setDataField(Col::Orders::VendorRef);
    ui->eOrderTotal->setDataSource(lds);
    ui->eOrderTotal->setDataField(Col::Orders::TotalAmt);
    ui->eOrderTotal->setDisplayFormat(priceFormat);
    // Shown to read, never chosen here: the order is changed in order search.
    ui->cbVendor->setReadOnly(true);
    ui->cbVendor->setDataSource(lds);
    ui->cbVendor->setDataField(Col::Orders::VendorId);
    TPList vendors;
    DM->VendorList(vendors, dm->TMain);
    kit::FillComboGrid(ui->cbVendor, vendors, {tr("Vendor Name")});

    buildCommands();
    HideRecordCommands();

    lbSelect->setCurrentIndex(0);
    connect(lbSelect, &QComboBox::currentIndexChanged, this, [this] { lbSelectChange(); });
    connect(lds, &kit::TDataSource::currentChanged, this, [this] { ldsDataChange(); });
    connect(gPOs, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmViewPopup();
        pmView->popup(gPOs->viewport()->mapToGlobal(pos));
    });
    connect(lbPOQ, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmQPopup();
        pmQ->popup(lbPOQ->viewport()->mapToGlobal(pos));
    });
    FillList();
}

TFmRePrintOrder::~TFmRePrintOrder()
{
    disconnect(lds, nullptr, this, nullptr);
    gLines->setDataSet(nullptr);
    gPOs->setDataSet(nullptr);
}

TDmReprintOrder *TFmRePrintOrder::DmReprintOrder() const
{
    return static_cast<TDmReprintOrder *>(DataModule());
}

void TFmRePrintOrder::buildCommands()
{
    ToolbarButton971 = new QAction(tr("&Print Order"), this);
    ToolbarButton971->setObjectName(QStringLiteral("ToolbarButton971"));
    ToolbarButton971->setToolTip(tr("Print the orders in the reprint queue"));
    ToolbarButton971->setShortcut(QKeySequence::Print);
    tbPSetup = new QAction(tr("Printer Se&tup"), this);
    tbPSetup->setObjectName(QStringLiteral("tbPSetup"));
    const QList<QAction *> bar = TB97->actions();
    QAction *before = bar.isEmpty() ? nullptr : bar.last();
    TB97->insertAction(before, ToolbarButton971);
    TB97->insertAction(before, tbPSetup);
    TB97->insertSeparator(before);
    MainMenu1->addSeparator();
    MainMenu1->addAction(ToolbarButton971);
    MainMenu1->addAction(tbPSetup);
    connect(ToolbarButton971, &QAction::triggered, this, [this] { ToolbarButton971Click(); });
    connect(tbPSetup, &QAction::triggered, this, [this] { tbPSetupClick(); });

    pmView = new QMenu(this);
    pmView->setObjectName(QStringLiteral("pmView"));
    AddPOtoReprintQueue1 = pmView->addAction(tr("Add PO to Reprint Queue"));
    AddPOtoReprintQueue1->setObjectName(QStringLiteral("AddPOtoReprintQueue1"));
    connect(AddPOtoReprintQueue1, &QAction::triggered, this,
            [this] { AddPOtoReprintQueue1Click(); });
    pmQ = new QMenu(this);
    pmQ->setObjectName(QStringLiteral("pmQ"));
    RemovefromQueue1 = pmQ->addAction(tr("Remove from Queue"));
    RemovefromQueue1->setObjectName(QStringLiteral("RemovefromQueue1"));
    ClearReprintQueue1 = pmQ->addAction(tr("Clear Reprint Queue"));
    ClearReprintQueue1->setObjectName(QStringLiteral("ClearReprintQueue1"));
    connect(RemovefromQueue1, &QAction::triggered, this, [this] { RemovefromQueue1Click(); });
    connect(ClearReprintQueue1, &QAction::triggered, this, [this] { ClearReprintQueue1Click(); });
}

void TFmRePrintOrder::RightsApplied()
{
    gPOs->gridModel()->setReadOnly(!CanModify());
    // A print run marks the orders printed: it writes, like the tick. Looking at the
    // orders, queueing them and setting up the printer do not.
    ToolbarButton971->setEnabled(CanModify());
}

void TFmRePrintOrder::FillList()
{
    TDmReprintOrder *dm = DmReprintOrder();
    if (lbSelect->currentIndex() == 0)
        dm->LoadUnprintedOrders();
    else
        dm->LoadAuthorisedOrders();
    // Binding the data source shows the current order's lines (ldsDataChange).
    TData *orders = dm->Order().Data();
    lds->SetDataSet(orders);
    gPOs->setDataSet(orders);
    gPOs->clearSelection();
}

void TFmRePrintOrder::lbSelectChange()
{
    if (DmReprintOrder())
        FillList();
}

void TFmRePrintOrder::ldsDataChange()
{
    TDmReprintOrder *dm = DmReprintOrder();
    if (!dm || !dm->Order().Data()->Active())
        return;
    gLines->setDataSet(dm->Order().Lines().Data());
}

void TFmRePrintOrder::AddToQueue(const TPORef &ref)
{
    auto *item = new TQueueItem(ref.OrderNumber);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(ref.OrderId));
    lbPOQ->addItem(item);
}

void TFmRePrintOrder::AddPOtoReprintQueue1Click()
{
    const QModelIndexList rows = gPOs->selectionModel()->selectedRows();
    kit::TGridModel *model = gPOs->gridModel();
    for (const QModelIndex &row : rows) {
        TPORef ref;
        ref.OrderNumber = model->index(row.row(), cNumber).data(Qt::DisplayRole).toString();
        ref.OrderId = model->index(row.row(), cId).data(Qt::EditRole).toLongLong();
        AddToQueue(ref);
    }
}

void TFmRePrintOrder::RemovefromQueue1Click()
{
    qDeleteAll(lbPOQ->selectedItems());
}

void TFmRePrintOrder::ClearReprintQueue1Click()
{
    lbPOQ->clear();
}

void TFmRePrintOrder::pmViewPopup()
{
    AddPOtoReprintQueue1->setEnabled(gPOs->selectionModel() &&
                                     gPOs->selectionModel()->hasSelection());
}

void TFmRePrintOrder::pmQPopup()
{
    const bool any = lbPOQ->count() > 0;
    RemovefromQueue1->setEnabled(any);
    ClearReprintQueue1->setEnabled(any);
}

QList<TPORef> TFmRePrintOrder::Queue() const
{
    QList<TPORef> queue;
    for (int i = 0; i < lbPOQ->count(); ++i) {
        const QListWidgetItem *item = lbPOQ->item(i);
        queue.append({item->text(), item->data(Qt::UserRole).toLongLong()});
    }
    return queue;
}

void TFmRePrintOrder::ToolbarButton971Click()
{
    TDmReprintOrder *dm = DmReprintOrder();
    const QList<TPORef> queue = Queue();
    if (queue.isEmpty() || !CanModify())
        return;
    // A "Print?" tick changed in the grid is posted first, so that it cannot later
    // overwrite the printed date the run writes.
    dm->Order().Save();
    // The printed flags are written as each order goes to the printer; they stay
    // pending until the user confirms the run. Cancelling the print dialog ends the
    // run there, without marking the order it was for.
    // A printer that writes a file would replace it with every order of the run: the
    // first order keeps the file chosen, the others get files of their own beside it.
    SetEditState(true);
    QPrinter &printer = kit::report::applicationPrinter();
    QString firstFile;
    const auto restoreFile = qScopeGuard([&] {
        if (!firstFile.isEmpty())
            printer.setOutputFileName(firstFile);
    });
    bool marked = false;
    bool completed = true;
    for (qsizetype i = queue.size() - 1; i >= 0; --i) {
        if (!dm->Order().OrderExists(queue[i].OrderId)) {
            kit::showError(tr("Purchase order %1 is no longer in the database: another "
                              "workstation deleted it after it was queued. It was not printed.")
                               .arg(queue[i].OrderNumber));
            continue;
        }
        if (!firstFile.isEmpty())
            printer.setOutputFileName(fileForOrder(firstFile, queue[i].OrderNumber));
        if (!DM->PrintOrder(queue[i].OrderId, dm->TMain, false)) {
            completed = false;
            break;
        }
        if (firstFile.isEmpty() && printsToFile(printer))
            firstFile = printer.outputFileName();
        dm->MarkPrinted(queue[i].OrderId);
        marked = true;
    }
    // The list is read again: it shows the flags the run wrote, and a tick changed
    // now starts from them.
    if (marked)
        FillList();
    if (!completed)
        return;
    if (kit::confirmYesNo(tr("Did the Purchase Orders reprint without error?"))) {
        bSaveClick();
        lbPOQ->clear();
    }
}

void TFmRePrintOrder::tbPSetupClick()
{
    kit::report::printerSetup(this);
}

bool TFmRePrintOrder::SaveChanges()
{
    DmReprintOrder()->Save();
    return true;
}

void TFmRePrintOrder::AfterSave()
{
    FillList();
}

void TFmRePrintOrder::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    DmReprintOrder()->CancelChanges();
    FillList();
}

void TFmRePrintOrder::FormClose()
{
    lbPOQ->clear();
    gLines->setDataSet(nullptr);
    gPOs->setDataSet(nullptr);
    TFmBaseChild::FormClose();
}
