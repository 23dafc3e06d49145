/*
 * Builds an invoice's header fields and lines grid inside a screen, ties them to the data module's
 * invoice, and shows the linked order's vendor and total. The constructor creates the fields and
 * the line commands. The screen then places the fields with Arrange and attaches the data with
 * BindHeader and BindLines; Unbind detaches the lines again. Adding or removing a line first asks
 * the screen's linesMayChange callback. A change marks the screen as being edited and emits
 * linesChanged. The order total shown here is kept and passed on when a closing invoice is saved.
 */
#include "InvoiceEditor.h"

#include "InvoiceLinesGrid.h"
#include "base/FormatFloat.h"
#include "fInvClose.h"
#include "invoices/InvoiceColumns.h"
#include "invoices/dInvoice.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "orders/cOrders.h"
#include "reference/cVendor.h"
#include "shell/fBaseChild.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

TInvoiceEditor::TInvoiceEditor(TFmBaseChild *screen, TDmInvoice *dm, const Names &names,
                               bool withItemCode, std::function<bool()> linesMayChange)
    : QWidget(screen), FScreen(screen), FDm(dm), FLinesMayChange(std::move(linesMayChange))
{
    setObjectName(QStringLiteral("InvoiceEditor"));
    // The dialog reads FPriceFormat when it is called, not when it is set, so it uses the format
    // assigned just below.
    dm->CloseOrderDialog = [this](const TCloseQuestion &question) {
        return TFmInvClose::Ask(question, FPriceFormat, FScreen);
    };
    // This must come before buildFields, because the net and VAT fields take it as their display
    // format.
    FPriceFormat = dm->PriceFormat();
    buildFields(names);

    // The grid only exists once buildFields has run, so the lines grid is created after it.
    FLines = new TInvoiceLinesGrid(gInvoiceLines, dm, FPriceFormat, withItemCode);
    ldsLines = new kit::TDataSource(this);
    ldsLines->setObjectName(QStringLiteral("ldsLines"));
    // State changes of the lines source reach the screen's handler until Unbind disconnects them.
    connect(ldsLines, &kit::TDataSource::stateChanged, FScreen, &TFmBaseChild::ldsStateChange);
    buildCommands();
    connect(gInvoiceLines, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The request gives a position in viewport coordinates, so it is mapped to the screen
        // before the menu opens there.
        pmLines->popup(gInvoiceLines->viewport()->mapToGlobal(pos));
    });
}

void TInvoiceEditor::buildFields(const Names &names)
{
    eInvoiceNumber = new kit::TDBEdit(this);
    eInvoiceNumber->setObjectName(QStringLiteral("eInvoiceNumber"));
    eDate = new kit::TDBDateEdit(this);
    eDate->setObjectName(names.Date);
    eVendorName = new QLineEdit(this);
    eVendorName->setObjectName(QStringLiteral("eVendorName"));
    eVendorName->setReadOnly(true);
    eOrderAmount = new QLineEdit(this);
    eOrderAmount->setObjectName(QStringLiteral("eOrderAmount"));
    eOrderAmount->setReadOnly(true);
    eOrderAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eNet = new kit::TDBCurrencyEdit(this);
    eNet->setObjectName(names.Net);
    eNet->setReadOnly(true);
    eNet->setDisplayFormat(FPriceFormat);
    eVat = new kit::TDBCurrencyEdit(this);
    eVat->setObjectName(names.Vat);
    eVat->setDisplayFormat(FPriceFormat);
    // VAT is kept to four decimals, although it is shown with the price format.
    eVat->setDecimals(4);
    gInvoiceLines = new kit::TDBGrid(this);
    gInvoiceLines->setObjectName(QStringLiteral("gInvoiceLines"));
    // Without the custom policy the grid would not emit the request that opens pmLines.
    gInvoiceLines->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TInvoiceEditor::buildCommands()
{
    pmLines = new QMenu(this);
    pmLines->setObjectName(QStringLiteral("pmLines"));
    AddInvoiceLines1 = pmLines->addAction(tr("Add Invoice &Lines"));
    AddInvoiceLines1->setObjectName(QStringLiteral("AddInvoiceLines1"));
    AddInvoiceLines1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    RemoveInvoiceLine1 = pmLines->addAction(tr("&Remove Invoice Line"));
    RemoveInvoiceLine1->setObjectName(QStringLiteral("RemoveInvoiceLine1"));
    RemoveInvoiceLine1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // The keys work anywhere on the screen, not only in the grid.
    for (QAction *a : {AddInvoiceLines1, RemoveInvoiceLine1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // The actions must belong to the screen for their window-wide shortcuts to fire outside
        // the grid's focus.
        FScreen->addAction(a);
    }
    connect(AddInvoiceLines1, &QAction::triggered, this, &TInvoiceEditor::AddInvoiceLines1Click);
    connect(RemoveInvoiceLine1, &QAction::triggered, this,
            &TInvoiceEditor::RemoveInvoiceLine1Click);
    FScreen->MainMenu1->addSeparator();
    FScreen->MainMenu1->addAction(AddInvoiceLines1);
    FScreen->MainMenu1->addAction(RemoveInvoiceLine1);
}

void TInvoiceEditor::Arrange(const QList<Row> &left, const QList<Row> &right, bool framed)
{
    auto *header = new QGridLayout;
    const auto hasBeside = [](const QList<Row> &rows) {
        return std::any_of(rows.begin(), rows.end(), [](const Row &r) { return r.Beside; });
    };
    // If any left row has a side widget, the left side uses columns 0 to 2 and the right side
    // starts at 3; otherwise the left side uses 0 and 1 and the right side starts at 2.
    const int rightColumn = hasBeside(left) ? 3 : 2;
    const bool rightBeside = hasBeside(right);
    const auto place = [header](const Row &row, int line, int column, bool besideColumn) {
        auto *label = new QLabel(row.Caption);
        label->setBuddy(row.Field);
        header->addWidget(label, line, column);
        if (row.Beside) {
            header->addWidget(row.Field, line, column + 1);
            header->addWidget(row.Beside, line, column + 2);
        } else {
            // On a side with any side widget, a lone field spans both columns so that its edge
            // lines up with the rows that have one.
            header->addWidget(row.Field, line, column + 1, 1, besideColumn ? 2 : 1);
        }
    };
    for (int i = 0; i < left.size(); ++i)
        place(left[i], i, 0, false);
    for (int i = 0; i < right.size(); ++i)
        place(right[i], i, rightColumn, rightBeside);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (framed) {
        auto *gbHeader = new QGroupBox(tr("Invoice Header"), this);
        gbHeader->setObjectName(QStringLiteral("gbHeader"));
        gbHeader->setLayout(header);
        layout->addWidget(gbHeader);
        auto *gbLines = new QGroupBox(tr("Invoice Lines"), this);
        gbLines->setObjectName(QStringLiteral("gbLines"));
        auto *linesLayout = new QVBoxLayout(gbLines);
        linesLayout->addWidget(gInvoiceLines);
        layout->addWidget(gbLines);
    } else {
        layout->addLayout(header);
        layout->addWidget(gInvoiceLines);
    }

    // Row by row, as the header reads, then the lines.
    QWidget *previous = nullptr;
    // A null widget, such as a row without a side widget, is skipped, so the chain goes on from
    // the last real one.
    const auto chain = [&previous](QWidget *w) {
        if (!w)
            return;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    // Row i on the left is followed by row i on the right; when one list is shorter, only the
    // longer one goes on.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size()) {
            chain(left[i].Field);
            chain(left[i].Beside);
        }
        if (i < right.size()) {
            chain(right[i].Field);
            chain(right[i].Beside);
        }
    }
    chain(gInvoiceLines);
}

void TInvoiceEditor::BindHeader()
{
    kit::TDataSource *lds = FScreen->lds;
    lds->SetDataSet(FDm->Invoice().Data());
    eInvoiceNumber->setDataSource(lds);
    eInvoiceNumber->setDataField(Col::Invoices::InvoiceNumber);
    eDate->setDataSource(lds);
    eDate->setDataField(Col::Invoices::ReceivedDate);
    eNet->setDataSource(lds);
    eNet->setDataField(Col::Invoices::NetTotal);
    eVat->setDataSource(lds);
    eVat->setDataField(Col::Invoices::VatTotal);
}

void TInvoiceEditor::FillPickLists()
{
    FLines->FillPickLists();
}

void TInvoiceEditor::BindLines()
{
    FLines->Bind();
    ldsLines->SetDataSet(FDm->Invoice().Lines().Data());
}

void TInvoiceEditor::Unbind()
{
    // The disconnect comes first, so clearing the data set sends no state change to the screen.
    disconnect(ldsLines, nullptr, FScreen, nullptr);
    ldsLines->SetDataSet(nullptr);
    gInvoiceLines->setDataSet(nullptr);
}

void TInvoiceEditor::ShowOrder()
{
    TOrder &order = FDm->Invoice().Order();
    // Without an order, the amount drops to 0, and a closing save then compares against 0.
    if (order.Data()->IsEmpty()) {
        ClearOrder();
        return;
    }
    eVendorName->setText(order.Vendor().VendorName());
    // The amount is kept unformatted for SaveClosingInvoice.
    FOrderAmount = order.TotalAmount();
    eOrderAmount->setText(formatFloat(FPriceFormat, FOrderAmount));
}

void TInvoiceEditor::ClearOrder()
{
    eVendorName->clear();
    eOrderAmount->clear();
    FOrderAmount = 0;
}

void TInvoiceEditor::SetEditable(bool editable)
{
    // eNet is left out, so it stays read-only in every mode.
    for (QLineEdit *edit : std::initializer_list<QLineEdit *>{eInvoiceNumber, eVat})
        edit->setReadOnly(!editable);
    eDate->setReadOnly(!editable);
    SetLinesEditable(editable);
}

void TInvoiceEditor::SetLinesEditable(bool editable)
{
    FLines->SetEditable(editable);
}

TCloseResult TInvoiceEditor::SaveClosingInvoice()
{
    return FDm->SaveClosingInvoice(FDm->Invoice().NetTotal(), FOrderAmount);
}

void TInvoiceEditor::AddInvoiceLines1Click()
{
    if (!FLinesMayChange())
        return;
    if (!FDm->AddLine())
        return;
    FScreen->SetEditState(true);
    // The user goes on with the new line's description.
    const int row = FDm->Invoice().Lines().Data()->RecNo();
    kit::TGridModel *model = gInvoiceLines->gridModel();
    if (row >= 0 && row < model->rowCount()) {
        gInvoiceLines->setCurrentIndex(model->index(row, TInvoiceLinesGrid::cDesc));
        gInvoiceLines->setFocus();
    }
    emit linesChanged();
}

void TInvoiceEditor::RemoveInvoiceLine1Click()
{
    if (!FLinesMayChange())
        return;
    if (FDm->RemoveLine())
        FScreen->SetEditState(true);
    // The signal is sent even when nothing was removed.
    emit linesChanged();
}
