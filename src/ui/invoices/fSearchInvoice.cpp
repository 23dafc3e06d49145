/*
 * The search and correction screen for invoices that have already been recorded. A selector either
 * shows one of four docked filter bars (date, vendor, invoice number, job code) or lists all
 * invoices. Every search fills lbInvoices through ShowResults, which opens the key FillListBox
 * returns. Choosing in the list or in the number matches calls OpenInvoice, which posts pending
 * edits before switching. FShownId tracks the invoice on screen, and FFilling stops list signals
 * while the list is filled or reset. ShowInvoice refreshes the order, the gross total and whether
 * editing is allowed, which needs an invoice not yet exported and the right to modify. Save posts
 * the header and asks the close question; Cancel drops everything and reads the shown invoice
 * again.
 */
#include "fSearchInvoice.h"

#include "InvoiceEditor.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "invoices/InvoiceColumns.h"
#include "invoices/dInvoice.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListExport.h"
#include "kit/ListFillers.h"
#include "kit/LookupCombo.h"
#include "kit/MatchList.h"
#include "orders/cOrders.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolBar>

const TScreenPreamble TFmSearchInvoice::Preamble = {"FmSearchInvoice", "Search for Invoices",
                                                    "&Invoices", 14};

TFmSearchInvoice::TFmSearchInvoice(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmInvoice>(), Preamble)
{
    TDmInvoice *dm = DmInvoice();
    // The editor gets LinesMayChange as a callback, so edits to lines on an exported invoice are
    // refused with a message.
    Editor = new TInvoiceEditor(this, dm, {"eInvoiceDate", "eInvoiceNet", "eInvoiceVat"}, false,
                                [this] { return LinesMayChange(); });
    buildFields();
    buildFilters();
    // Invoices are recorded on the entry screen; here they are only corrected.
    HideRecordCommands();

    // The gross total is recomputed whenever a header field or the lines change.
    connect(lds, &kit::TDataSource::dataChanged, this, &TFmSearchInvoice::ShowGross);
    connect(Editor, &TInvoiceEditor::linesChanged, this, &TFmSearchInvoice::ShowGross);
    connect(lbInvoices, &kit::TColumnListBox::currentKeyChanged, this,
            &TFmSearchInvoice::lbInvoicesChange);

    // Opening with -1 sets FShownId to -1 and opens the data before the header is bound below.
    OpenInvoice(-1);
    TPList vendors = dm->VendorList();
    kit::FillComboGrid(cbsVendors, vendors, {tr("Vendor Name")});
    TPList jobCodes = dm->JobCodeDescList();
    kit::FillComboGrid(cbJobCode, jobCodes, {tr("Job Code"), tr("Job Desc")});
    Editor->FillPickLists();

    // The header is bound after the data are opened; the export batch and export date fields are
    // bound to their own columns and are read-only.
    Editor->BindHeader();
    LMDDBEdit1->setDataSource(lds);
    LMDDBEdit1->setDataField(Col::Invoices::ExportBatch);
    DBDateEdit2->setDataSource(lds);
    DBDateEdit2->setDataField(Col::Invoices::ExportedDate);
    ShowInvoice();
}

TFmSearchInvoice::~TFmSearchInvoice()
{
    // Signals are cut before Unbind, so neither the data nor the list call back into a screen
    // being destroyed.
    disconnect(lds, nullptr, this, nullptr);
    disconnect(lbInvoices, nullptr, this, nullptr);
    Editor->Unbind();
}

void TFmSearchInvoice::buildFields()
{
    eInvoiceNumber = Editor->eInvoiceNumber;
    eInvoiceDate = Editor->eDate;
    eInvoiceNet = Editor->eNet;
    eInvoiceVat = Editor->eVat;
    eVendorName = Editor->eVendorName;
    eOrderAmount = Editor->eOrderAmount;
    gInvoiceLines = Editor->gInvoiceLines;

    lbInvoices = new kit::TColumnListBox(this);
    lbInvoices->setObjectName(QStringLiteral("lbInvoices"));
    lbInvoices->setMinimumWidth(160);
    lbInvoices->setMaximumWidth(240);
    lbInvoices->setCaptions({tr("Invoice Number")});
    kit::addListExport(lbInvoices, QStringLiteral("Invoices"));
    eOrderNumber = new QLineEdit(this);
    eOrderNumber->setObjectName(QStringLiteral("eOrderNumber"));
    eOrderNumber->setReadOnly(true);
    eInvoiceGross = new QLineEdit(this);
    eInvoiceGross->setObjectName(QStringLiteral("eInvoiceGross"));
    eInvoiceGross->setReadOnly(true);
    eInvoiceGross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LMDDBEdit1 = new kit::TDBEdit(this);
    LMDDBEdit1->setObjectName(QStringLiteral("LMDDBEdit1"));
    LMDDBEdit1->setReadOnly(true);
    DBDateEdit2 = new kit::TDBDateEdit(this);
    DBDateEdit2->setObjectName(QStringLiteral("DBDateEdit2"));
    // The export batch and export date are only shown and never edited here.
    DBDateEdit2->setReadOnly(true);

    Editor->Arrange({{tr("&Order Number"), eOrderNumber},
                     {tr("Invoice &Number"), eInvoiceNumber},
                     {tr("Invoice &Date"), eInvoiceDate},
                     {tr("In&voice Net"), eInvoiceNet},
                     {tr("Invoi&ce Vat"), eInvoiceVat},
                     {tr("Invoice &Gross"), eInvoiceGross}},
                    {{tr("V&endor Name"), eVendorName},
                     {tr("O&rder Amount"), eOrderAmount},
                     {tr("E&xport Batch Ref"), LMDDBEdit1},
                     {tr("Ex&port Date"), DBDateEdit2}},
                    true);
    auto *layout = new QHBoxLayout(GroupBox1);
    layout->addWidget(lbInvoices);
    layout->addWidget(Editor);
    // Tab goes from the results list into the editor's first field.
    setTabOrder(lbInvoices, eOrderNumber);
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
    // Item indexes are what ShowFilterBar and cbSelectorChange compare against ByDate through
    // AllInvoices, so this order and those values must agree.
    cbSelector->addItems(
        {tr("By Date"), tr("By Vendor"), tr("By Number"), tr("By JobCode"), tr("All Invoices")});
    // With no item chosen, the index is -1, which matches no filter, so every filter bar stays
    // hidden.
    cbSelector->setCurrentIndex(-1);
    TB97->addSeparator();
    TB97->addWidget(selectorLabel);
    TB97->addWidget(cbSelector);
    // activated fires on each user choice, even of the current item, so choosing All Invoices
    // again reruns the search.
    connect(cbSelector, &QComboBox::activated, this, &TFmSearchInvoice::cbSelectorChange);

    const QDate today = QDate::currentDate();
    tbDate = new QToolBar(tr("Data Selector Toolbar"));
    tbDate->setObjectName(QStringLiteral("tbDate"));
    tbDate->addWidget(new QLabel(tr("From"), tbDate));
    // The date range starts one month back and ends today.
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
    // Enter opens the invoice whose number matches exactly.
    connect(esOrderNumber, &QLineEdit::returnPressed, this, &TFmSearchInvoice::SearchByNumber);
    InvoiceNumberMatches = new kit::TMatchList(esOrderNumber, [this](const QString &text) {
        return DmInvoice()->InvoiceNumberMatches(text);
    });
    // A match is shown as a click on a result row shows it; the result list stays.
    connect(InvoiceNumberMatches, &kit::TMatchList::matchChosen, this, [this](int key) {
        if (key != FShownId)
            OpenInvoice(key);
    });
    connect(InvoiceNumberMatches, &kit::TMatchList::moreChosen, this, [this](const QString &text) {
        // Asking for more lists every invoice whose number starts with the text.
        ShowResults(DmInvoice()->InvoiceListByNumberPrefix(text));
    });

    tbJobCode = new QToolBar(tr("Job Code Toolbar"));
    tbJobCode->setObjectName(QStringLiteral("tbJobCode"));
    cbJobCode = new kit::TLookupCombo(tbJobCode);
    cbJobCode->setObjectName(QStringLiteral("cbJobCode"));
    cbJobCode->setMinimumWidth(220);
    tbJobCode->addWidget(cbJobCode);
    connect(cbJobCode, &kit::TLookupCombo::keyChosen, this, &TFmSearchInvoice::SearchByJobCode);

    // The bars are docked hidden; showEvent and ShowFilterBar show only the chosen one.
    for (QToolBar *bar : {tbDate, tbVendor, tbNumber, tbJobCode}) {
        DockToolbar(bar);
        bar->hide();
    }
}

void TFmSearchInvoice::RightsApplied()
{
    // Whether the invoice is editable depends on the rights, so ShowInvoice is run again.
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
    // At most one bar is visible; AllInvoices and -1 show none.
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
        // FFilling keeps lbInvoicesChange from opening each row as FillListBox moves the
        // selection; whatever key it returns, -1 included, is opened once afterwards.
        QScopedValueRollback<bool> filling(FFilling, true);
        key = kit::FillListBox(lbInvoices, list);
    }
    OpenInvoice(key);
}

void TFmSearchInvoice::SearchByDate()
{
    // The whole To day counts: the upper bound is the start of the day after.
    const QDateTime from = ceFrom->date().startOfDay();
    // From day D to day E searches from the start of D up to, but not including, the start of E+1,
    // so invoices timed late on E are found.
    const QDateTime to = ceTo->date().addDays(1).startOfDay();
    ShowResults(DmInvoice()->InvoiceListByDate(from, to));
}

void TFmSearchInvoice::SearchByVendor(int vendorId)
{
    // A negative id means no vendor was chosen; nothing is searched.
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
    // Pending header edits are posted before the search moves the invoice; if posting fails, the
    // search stops and the invoice stays as it is.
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
    // FShownId follows the found invoice, so the list and the match handlers compare against it.
    FShownId = invoice.InvoiceId();
    ShowInvoice();
}

void TFmSearchInvoice::lbInvoicesChange(int key)
{
    // No reopening happens while the list is being filled, for no selection, or for the invoice
    // already shown.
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
        // Posting is attempted only on open data sets that are being edited, first the header and
        // then the lines.
        if (invoice.Data()->Active() && invoice.IsEditing())
            invoice.Save();
        TInvoiceLines &lines = invoice.Lines();
        if (lines.Data()->Active() && lines.IsEditing())
            lines.Save();
    } catch (const Failure &e) {
        kit::showError(e.message());
        // When posting fails, the list goes back to the shown invoice; FFilling stops that change
        // from opening it again.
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
    // Lines are bound again on each call, so the grid follows the invoice now opened.
    Editor->BindLines();
    const bool shown = invoice.Data()->Active() && !invoice.Data()->IsEmpty();
    if (shown) {
        TOrder &order = invoice.Order();
        // An invoice whose order is missing shows a blank order number.
        eOrderNumber->setText(order.Data()->IsEmpty() ? QString() : order.OrderNumber());
        Editor->ShowOrder();
    } else {
        eOrderNumber->clear();
        Editor->ClearOrder();
    }
    ShowGross();
    // Editing needs an invoice on screen, one not yet exported, and the right to modify.
    Editor->SetEditable(shown && dm->IsNotExported() && CanModify());
}

void TFmSearchInvoice::ShowGross()
{
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    TInvoice &invoice = dm->Invoice();
    // With no invoice open, or an empty one, the gross field is left blank.
    if (!invoice.Data()->Active() || invoice.Data()->IsEmpty()) {
        eInvoiceGross->clear();
        return;
    }
    eInvoiceGross->setText(formatFloat(Editor->PriceFormat(), invoice.GrossTotal()));
}

bool TFmSearchInvoice::LinesMayChange()
{
    TDmInvoice *dm = DmInvoice();
    TInvoice &invoice = dm->Invoice();
    // Missing rights or no invoice refuse silently; only an exported invoice explains why, quoting
    // its batch.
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

bool TFmSearchInvoice::SaveChanges()
{
    TInvoice &invoice = DmInvoice()->Invoice();
    // With no invoice shown there is nothing to save, and that counts as success.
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
    // Success means the close question ended in Saved; any other result keeps the screen unsaved.
    return Editor->SaveClosingInvoice() == TCloseResult::Saved;
}

void TFmSearchInvoice::AfterSave()
{
    // After a save, the invoice is shown again, refreshing its gross total and whether it is
    // editable.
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
    // The shown invoice is read back as stored, and only then is the screen marked unmodified.
    dm->OpenInvoice(FShownId);
    ShowInvoice();
    SetEditState(false);
}

void TFmSearchInvoice::FormClose()
{
    // The editor is unbound and the list emptied before the base class closes the screen and its
    // data.
    Editor->Unbind();
    kit::ClearListBox(lbInvoices);
    TFmBaseChild::FormClose();
}
