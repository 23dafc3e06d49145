#include "fSearchInvoice.h"

#include "InvoiceLinesGrid.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "fInvClose.h"
#include "invoices/dInvoice.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "kit/LookupCombo.h"
#include "orders/cOrders.h"
#include "reference/cVendor.h"
#include "ui_fSearchInvoice.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolBar>

const TScreenPreamble TFmSearchInvoice::Preamble = {"FmSearchInvoice", "Search for Invoices",
                                                    "&Invoices", 14};

TFmSearchInvoice::TFmSearchInvoice(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmInvoice>(), Preamble),
      ui(std::make_unique<Ui::FmSearchInvoiceClient>())
{
    ui->setupUi(GroupBox1);
    lbInvoices = ui->lbInvoices;
    eOrderNumber = ui->eOrderNumber;
    eInvoiceNumber = ui->eInvoiceNumber;
    eInvoiceDate = ui->eInvoiceDate;
    eInvoiceNet = ui->eInvoiceNet;
    eInvoiceVat = ui->eInvoiceVat;
    eInvoiceGross = ui->eInvoiceGross;
    eVendorName = ui->eVendorName;
    eOrderAmount = ui->eOrderAmount;
    LMDDBEdit1 = ui->LMDDBEdit1;
    DBDateEdit2 = ui->DBDateEdit2;
    gInvoiceLines = ui->gInvoiceLines;
    lbInvoices->setCaptions({tr("Invoice Number")});

    TDmInvoice *dm = DmInvoice();
    dm->CloseOrderDialog = [this](const TCloseQuestion &question) {
        return TFmInvClose::Ask(question, FPriceFormat, this);
    };
    FPriceFormat = dm->PriceFormat();
    eInvoiceNet->setDisplayFormat(FPriceFormat);
    eInvoiceVat->setDisplayFormat(FPriceFormat);
    eInvoiceVat->setDecimals(4);

    buildFilters();
    buildCommands();
    // Invoices are recorded on the entry screen; here they are only corrected.
    HideRecordCommands();

    FLines = new TInvoiceLinesGrid(gInvoiceLines, dm, FPriceFormat, false);
    ldsLines = new kit::TDataSource(this);
    ldsLines->setObjectName(QStringLiteral("ldsLines"));
    connect(ldsLines, &kit::TDataSource::stateChanged, this, &TFmSearchInvoice::ldsStateChange);
    connect(lds, &kit::TDataSource::dataChanged, this, &TFmSearchInvoice::ShowGross);
    connect(lbInvoices, &kit::TColumnListBox::currentKeyChanged, this,
            &TFmSearchInvoice::lbInvoicesChange);
    connect(gInvoiceLines, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmLines->popup(gInvoiceLines->viewport()->mapToGlobal(pos));
    });

    OpenInvoice(-1);
    TPList vendors = dm->VendorList();
    kit::FillComboGrid(cbsVendors, vendors, {tr("Vendor Name")});
    TPList jobCodes = dm->JobCodeDescList();
    kit::FillComboGrid(cbJobCode, jobCodes, {tr("Job Code"), tr("Job Desc")});
    FLines->FillPickLists();

    lds->SetDataSet(dm->Invoice().Data());
    eInvoiceNumber->setDataSource(lds);
    eInvoiceNumber->setDataField(QStringLiteral("i_invoice_number"));
    eInvoiceDate->setDataSource(lds);
    eInvoiceDate->setDataField(QStringLiteral("i_received_date"));
    eInvoiceNet->setDataSource(lds);
    eInvoiceNet->setDataField(QStringLiteral("i_net_total"));
    eInvoiceVat->setDataSource(lds);
    eInvoiceVat->setDataField(QStringLiteral("i_vat_total"));
    LMDDBEdit1->setDataSource(lds);
    LMDDBEdit1->setDataField(QStringLiteral("i_export_batch"));
    DBDateEdit2->setDataSource(lds);
    DBDateEdit2->setDataField(QStringLiteral("i_exported_date"));
    ShowInvoice();
}

TFmSearchInvoice::~TFmSearchInvoice()
{
    disconnect(lds, nullptr, this, nullptr);
    disconnect(ldsLines, nullptr, this, nullptr);
    disconnect(lbInvoices, nullptr, this, nullptr);
    ldsLines->SetDataSet(nullptr);
    gInvoiceLines->setDataSet(nullptr);
}

TDmInvoice *TFmSearchInvoice::DmInvoice() const
{
    return static_cast<TDmInvoice *>(DataModule());
}

void TFmSearchInvoice::buildFilters()
{
    auto *selectorLabel = new QLabel(tr("Filtrer By"), TB97);
    cbSelector = new QComboBox(TB97);
    cbSelector->setObjectName(QStringLiteral("cbSelector"));
    cbSelector->addItems(
        {tr("By Date"), tr("By Vendor"), tr("By Number"), tr("By JobCode"), tr("All Invoices")});
    cbSelector->setCurrentIndex(-1);
    TB97->addSeparator();
    TB97->addWidget(selectorLabel);
    TB97->addWidget(cbSelector);
    connect(cbSelector, &QComboBox::activated, this, &TFmSearchInvoice::cbSelectorChange);

    const QDate today = QDate::currentDate();
    tbDate = new QToolBar(tr("Data Selector Toolbar"));
    tbDate->setObjectName(QStringLiteral("tbDate"));
    tbDate->addWidget(new QLabel(tr("From"), tbDate));
    ceFrom = new QDateEdit(today.addMonths(-1), tbDate);
    ceFrom->setObjectName(QStringLiteral("ceFrom"));
    ceFrom->setCalendarPopup(true);
    ceFrom->setDisplayFormat(kit::shortDateFormat());
    tbDate->addWidget(ceFrom);
    tbDate->addWidget(new QLabel(tr("To"), tbDate));
    ceTo = new QDateEdit(today, tbDate);
    ceTo->setObjectName(QStringLiteral("ceTo"));
    ceTo->setCalendarPopup(true);
    ceTo->setDisplayFormat(kit::shortDateFormat());
    tbDate->addWidget(ceTo);
    bSearchDate = tbDate->addAction(tr("Search"));
    bSearchDate->setObjectName(QStringLiteral("bSearchDate"));
    connect(bSearchDate, &QAction::triggered, this, &TFmSearchInvoice::SearchByDate);

    tbVendor = new QToolBar(tr("Vendor Toolbar"));
    tbVendor->setObjectName(QStringLiteral("tbVendor"));
    cbsVendors = new kit::TLookupCombo(tbVendor);
    cbsVendors->setObjectName(QStringLiteral("cbsVendors"));
    cbsVendors->setMinimumWidth(220);
    tbVendor->addWidget(cbsVendors);
    connect(cbsVendors, &kit::TLookupCombo::keyChosen, this, &TFmSearchInvoice::SearchByVendor);

    tbNumber = new QToolBar(tr("Order Number Toolbar"));
    tbNumber->setObjectName(QStringLiteral("tbNumber"));
    tbNumber->addWidget(new QLabel(tr("Invoice Number"), tbNumber));
    esOrderNumber = new QLineEdit(tbNumber);
    esOrderNumber->setObjectName(QStringLiteral("esOrderNumber"));
    esOrderNumber->setMaxLength(30);
    tbNumber->addWidget(esOrderNumber);
    connect(esOrderNumber, &QLineEdit::returnPressed, this, &TFmSearchInvoice::SearchByNumber);

    tbJobCode = new QToolBar(tr("Job Code Toolbar"));
    tbJobCode->setObjectName(QStringLiteral("tbJobCode"));
    cbJobCode = new kit::TLookupCombo(tbJobCode);
    cbJobCode->setObjectName(QStringLiteral("cbJobCode"));
    cbJobCode->setMinimumWidth(220);
    tbJobCode->addWidget(cbJobCode);
    connect(cbJobCode, &kit::TLookupCombo::keyChosen, this, &TFmSearchInvoice::SearchByJobCode);

    for (QToolBar *bar : {tbDate, tbVendor, tbNumber, tbJobCode}) {
        DockToolbar(bar);
        bar->hide();
    }
}

void TFmSearchInvoice::buildCommands()
{
    pmLines = new QMenu(this);
    pmLines->setObjectName(QStringLiteral("pmLines"));
    AddInvoiceLines1 = pmLines->addAction(tr("Add Invoice &Lines"));
    AddInvoiceLines1->setObjectName(QStringLiteral("AddInvoiceLines1"));
    AddInvoiceLines1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    RemoveInvoiceLine1 = pmLines->addAction(tr("&Remove Invoice Line"));
    RemoveInvoiceLine1->setObjectName(QStringLiteral("RemoveInvoiceLine1"));
    RemoveInvoiceLine1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction *a : {AddInvoiceLines1, RemoveInvoiceLine1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(AddInvoiceLines1, &QAction::triggered, this, &TFmSearchInvoice::AddInvoiceLines1Click);
    connect(RemoveInvoiceLine1, &QAction::triggered, this,
            &TFmSearchInvoice::RemoveInvoiceLine1Click);
    MainMenu1->addSeparator();
    MainMenu1->addAction(AddInvoiceLines1);
    MainMenu1->addAction(RemoveInvoiceLine1);
}

void TFmSearchInvoice::RightsApplied()
{
    ShowInvoice();
}

void TFmSearchInvoice::showEvent(QShowEvent *event)
{
    TFmBaseChild::showEvent(event);
    // Of the filters' tool bars only the chosen one's shows.
    ShowFilterBar();
}

void TFmSearchInvoice::ShowFilterBar()
{
    const int index = cbSelector->currentIndex();
    tbDate->setVisible(index == ByDate);
    tbVendor->setVisible(index == ByVendor);
    tbNumber->setVisible(index == ByNumber);
    tbJobCode->setVisible(index == ByJobCode);
}

void TFmSearchInvoice::cbSelectorChange(int index)
{
    cbSelector->setCurrentIndex(index);
    ShowFilterBar();
    if (index == AllInvoices)
        SearchAll();
}

void TFmSearchInvoice::ShowResults(const TPList &list)
{
    int key = -1;
    {
        QScopedValueRollback<bool> filling(FFilling, true);
        key = kit::FillListBox(lbInvoices, list);
    }
    OpenInvoice(key);
}

void TFmSearchInvoice::SearchByDate()
{
    // The whole To day counts: the upper bound is the start of the day after.
    const QDateTime from = ceFrom->date().startOfDay();
    const QDateTime to = ceTo->date().addDays(1).startOfDay();
    ShowResults(DmInvoice()->InvoiceListByDate(from, to));
}

void TFmSearchInvoice::SearchByVendor(int vendorId)
{
    if (vendorId < 0)
        return;
    ShowResults(DmInvoice()->InvoiceListByVendor(vendorId));
}

void TFmSearchInvoice::SearchByJobCode(int jobCodeId)
{
    if (jobCodeId < 0)
        return;
    TPList list;
    DmInvoice()->InvoiceListByJobCode(list, jobCodeId);
    ShowResults(list);
}

void TFmSearchInvoice::SearchAll()
{
    ShowResults(DmInvoice()->InvoiceList());
}

void TFmSearchInvoice::SearchByNumber()
{
    TDmInvoice *dm = DmInvoice();
    TInvoice &invoice = dm->Invoice();
    if (invoice.IsEditing()) {
        try {
            invoice.Save();
        } catch (const Failure &e) {
            kit::showError(e.message());
            return;
        }
    }
    if (!dm->FindInvoice(esOrderNumber->text())) {
        kit::showError(tr("No such Order Number!"));
        return;
    }
    FShownId = invoice.InvoiceId();
    ShowInvoice();
}

void TFmSearchInvoice::lbInvoicesChange(int key)
{
    if (FFilling || key < 0 || key == FShownId)
        return;
    OpenInvoice(key);
}

void TFmSearchInvoice::OpenInvoice(qint64 invoiceId)
{
    TDmInvoice *dm = DmInvoice();
    TInvoice &invoice = dm->Invoice();
    // Edits of the invoice shown so far are posted, not dropped: they stay pending
    // until Save or Cancel.
    try {
        if (invoice.Data()->Active() && invoice.IsEditing())
            invoice.Save();
        TInvoiceLines &lines = invoice.Lines();
        if (lines.Data()->Active() && lines.IsEditing())
            lines.Save();
    } catch (const Failure &e) {
        kit::showError(e.message());
        QScopedValueRollback<bool> filling(FFilling, true);
        lbInvoices->selectKey(int(FShownId));
        return;
    }
    dm->OpenInvoice(invoiceId);
    FShownId = invoiceId;
    ShowInvoice();
}

void TFmSearchInvoice::ShowInvoice()
{
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    TInvoice &invoice = dm->Invoice();
    FLines->Bind();
    ldsLines->SetDataSet(invoice.Lines().Data());
    const bool shown = invoice.Data()->Active() && !invoice.Data()->IsEmpty();
    if (shown) {
        TOrder &order = invoice.Order();
        const bool hasOrder = !order.Data()->IsEmpty();
        eOrderNumber->setText(hasOrder ? order.OrderNumber() : QString());
        eVendorName->setText(hasOrder ? order.Vendor().VendorName() : QString());
        FOrderAmount = hasOrder ? order.TotalAmount() : 0;
        eOrderAmount->setText(hasOrder ? formatFloat(FPriceFormat, FOrderAmount) : QString());
    } else {
        eOrderNumber->clear();
        eVendorName->clear();
        eOrderAmount->clear();
        FOrderAmount = 0;
    }
    ShowGross();
    const bool editable = shown && dm->IsNotExported() && CanModify();
    for (QLineEdit *edit : std::initializer_list<QLineEdit *>{eInvoiceNumber, eInvoiceVat})
        edit->setReadOnly(!editable);
    eInvoiceDate->setReadOnly(!editable);
    FLines->SetEditable(editable);
}

void TFmSearchInvoice::ShowGross()
{
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    TInvoice &invoice = dm->Invoice();
    if (!invoice.Data()->Active() || invoice.Data()->IsEmpty()) {
        eInvoiceGross->clear();
        return;
    }
    eInvoiceGross->setText(formatFloat(FPriceFormat, invoice.GrossTotal()));
}

bool TFmSearchInvoice::LinesMayChange()
{
    TDmInvoice *dm = DmInvoice();
    TInvoice &invoice = dm->Invoice();
    if (!CanModify() || !invoice.Data()->Active() || invoice.Data()->IsEmpty())
        return false;
    if (!dm->IsNotExported()) {
        kit::showError(tr("This invoice is in export batch %1: its lines can no longer be "
                          "changed.")
                           .arg(invoice.ExportBatch()));
        return false;
    }
    return true;
}

void TFmSearchInvoice::AddInvoiceLines1Click()
{
    if (!LinesMayChange())
        return;
    TDmInvoice *dm = DmInvoice();
    if (!dm->AddLine())
        return;
    SetEditState(true);
    const int row = dm->Invoice().Lines().Data()->RecNo();
    kit::TGridModel *model = gInvoiceLines->gridModel();
    if (row >= 0 && row < model->rowCount()) {
        gInvoiceLines->setCurrentIndex(model->index(row, TInvoiceLinesGrid::cDesc));
        gInvoiceLines->setFocus();
    }
}

void TFmSearchInvoice::RemoveInvoiceLine1Click()
{
    if (!LinesMayChange())
        return;
    if (DmInvoice()->RemoveLine())
        SetEditState(true);
    ShowGross();
}

bool TFmSearchInvoice::SaveChanges()
{
    TInvoice &invoice = DmInvoice()->Invoice();
    if (!HasInvoice())
        return true;
    // The header's own checks come before the close question: a refused VAT total
    // leaves nothing to ask about.
    if (invoice.IsEditing()) {
        try {
            invoice.Save();
        } catch (const Failure &e) {
            kit::showError(e.message());
            return false;
        }
    }
    return DmInvoice()->SaveClosingInvoice(invoice.NetTotal(), FOrderAmount) == TCloseResult::Saved;
}

void TFmSearchInvoice::AfterSave()
{
    if (HasInvoice())
        ShowInvoice();
}

bool TFmSearchInvoice::HasInvoice() const
{
    const TInvoice &invoice = DmInvoice()->Invoice();
    return invoice.Data()->Active() && !invoice.Data()->IsEmpty();
}

void TFmSearchInvoice::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    // Everything since the last save goes, as on the entry screen; the invoice shown
    // is read again as stored.
    dm->CancelChanges();
    dm->OpenInvoice(FShownId);
    ShowInvoice();
    SetEditState(false);
}

void TFmSearchInvoice::FormClose()
{
    ldsLines->SetDataSet(nullptr);
    gInvoiceLines->setDataSet(nullptr);
    kit::ClearListBox(lbInvoices);
    TFmBaseChild::FormClose();
}
